#pragma once
// A ratio between two sides measured in the same run, the way our performance goals are stated:
// "this costs at most N times that". A shared machine makes absolute times worthless and even a
// ratio of two separate runs unreliable, so:
//  - the two sides are interleaved round by round (the order swapped every round), so a change
//    of load meets both alike;
//  - each side is timed in CPU time: the calling thread's, or the whole process's where the work
//    crosses threads (a request centre's workers, a server in the process); wall time can be
//    reported beside it;
//  - each side repeats its work within a round until the round lasts long enough to time, both
//    sides about equally long; a warm-up run of each side comes first and is not counted, so no
//    figure is a single first-touch run;
//  - the ratio is the median of the per-round ratios, over at least kMinCaseSeconds a case;
//  - a case may run under a background load: one busy process per core, forked for the case and
//    killed after it (its CPU time is not this process's).
//
// Usage: register cases with `benchratio::add`, then run the program through
// `benchratio::runBenchmarks` (or call `printSummary()` after the benchmarks); each case prints
// its ratio with its goal beside it.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace benchratio {

enum class Clock { Thread, Process };
enum class Load { Quiet, Busy };

// One side of a ratio: `run` is timed; `prepare`, when given, runs untimed before each `run`.
// `units` is what one run covers (goods mapped, requests sent): the ratio compares the cost per
// unit, so 100,000 goods against 1,000 compares the cost per good. (Members that may be left
// out come last, so designated initializers can leave them out.)
struct Side {
    std::function<void()> run{};
    double units = 1;
    std::function<void()> prepare{};
};

struct Case {
    std::string name;   // the benchmark's name (for --benchmark_filter)
    std::string title;  // what is compared, as the goal names it
    Side measured;
    Side baseline;
    double goal = 0;  // the CPU-time ratio not to exceed; 0: none, a comparison only
    Clock clock = Clock::Thread;
    Load load = Load::Quiet;
    double wallGoal = 0;  // when above 0, the wall-time ratio is reported against it as well
};

inline constexpr double kMinCaseSeconds = 3.0;
// The least a side lasts in one round; a CPU clock reads finely, but scheduling and interrupts
// blur anything much shorter.
inline constexpr double kMinSideSeconds = 0.02;
// A busy process ends by itself after this long, whatever happens to this one.
inline constexpr unsigned kBusyProcessLimitSeconds = 600;

inline double cpuSeconds(Clock clock) {
    timespec ts{};
    clock_gettime(clock == Clock::Process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The one-minute load average, as the figures are reported with it.
inline double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// One busy process per core for as long as the object lives. Each child only spins: it is forked
// from a process with threads, so it calls nothing but what is safe there, and it dies with its
// parent or after kBusyProcessLimitSeconds.
class BackgroundLoad {
public:
    explicit BackgroundLoad(unsigned processes) {
        for (unsigned i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                alarm(kBusyProcessLimitSeconds);
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) m_children.push_back(pid);
        }
    }
    ~BackgroundLoad() {
        for (pid_t pid : m_children) kill(pid, SIGKILL);
        for (pid_t pid : m_children) waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};

struct Result {
    const Case* spec = nullptr;
    int rounds = 0;
    double ratio = 0;  // median of the per-round CPU-time ratios
    double lowQuartile = 0;
    double highQuartile = 0;
    double wallRatio = 0;  // median of the per-round wall-time ratios
    // Medians of each side's CPU time per unit, in seconds: what the ratio is made of.
    double measuredPerUnit = 0;
    double baselinePerUnit = 0;
    double load = 0;  // the load average when the case ended
};

namespace detail {

struct Registered {
    Case spec;
    int measuredReps = 0;  // fixed at the first run, so every round of every run compares alike
    int baselineReps = 0;
    Result result;
};

inline std::vector<std::unique_ptr<Registered>>& registry() {
    static std::vector<std::unique_ptr<Registered>> cases;
    return cases;
}

struct Timing {
    double cpu = 0;
    double wall = 0;
};

inline Timing timeSide(const Side& side, int reps, Clock clock) {
    Timing total;
    // Without a preparation the runs are timed as one stretch: reading the clocks around every
    // run would weigh on a short run.
    const int stretches = side.prepare ? reps : 1;
    const int runsPerStretch = side.prepare ? 1 : reps;
    for (int i = 0; i < stretches; ++i) {
        if (side.prepare) side.prepare();
        const double cpu = cpuSeconds(clock);
        const double wall = wallSeconds();
        for (int j = 0; j < runsPerStretch; ++j) side.run();
        total.cpu += cpuSeconds(clock) - cpu;
        total.wall += wallSeconds() - wall;
    }
    return total;
}

// Sorts `values`; answers the value at `fraction` of the way through them.
inline double quantile(std::vector<double>& values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(at));
    const auto high = static_cast<std::size_t>(std::ceil(at));
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

inline void calibrate(Registered& r) {
    const Case& c = r.spec;
    // Warm-up, not counted: first touches of memory, caches, connections.
    timeSide(c.measured, 1, c.clock);
    timeSide(c.baseline, 1, c.clock);
    const double measured = std::max(timeSide(c.measured, 1, c.clock).cpu, 1e-7);
    const double baseline = std::max(timeSide(c.baseline, 1, c.clock).cpu, 1e-7);
    const double side = std::max({kMinSideSeconds, measured, baseline});
    r.measuredReps = static_cast<int>(std::ceil(side / measured - 0.25));
    r.baselineReps = static_cast<int>(std::ceil(side / baseline - 0.25));
    r.measuredReps = std::max(r.measuredReps, 1);
    r.baselineReps = std::max(r.baselineReps, 1);
}

inline void runRounds(benchmark::State& state, Registered& r) {
    const Case& c = r.spec;
    BackgroundLoad busy(c.load == Load::Busy ? std::max(1u, std::thread::hardware_concurrency()) : 0u);
    if (r.measuredReps == 0) calibrate(r);
    const double measuredUnits = c.measured.units * r.measuredReps;
    const double baselineUnits = c.baseline.units * r.baselineReps;
    std::vector<double> ratios, wallRatios, measuredCosts, baselineCosts;
    bool baselineFirst = false;
    for (auto _ : state) {
        Timing measured, baseline;
        if (baselineFirst) {
            baseline = timeSide(c.baseline, r.baselineReps, c.clock);
            measured = timeSide(c.measured, r.measuredReps, c.clock);
        } else {
            measured = timeSide(c.measured, r.measuredReps, c.clock);
            baseline = timeSide(c.baseline, r.baselineReps, c.clock);
        }
        baselineFirst = !baselineFirst;
        measuredCosts.push_back(measured.cpu / measuredUnits);
        baselineCosts.push_back(baseline.cpu / baselineUnits);
        ratios.push_back(measuredCosts.back() / std::max(baselineCosts.back(), 1e-12));
        wallRatios.push_back((measured.wall / measuredUnits) / std::max(baseline.wall / baselineUnits, 1e-12));
        state.SetIterationTime(measured.cpu + baseline.cpu);
    }
    Result& out = r.result;
    out.spec = &r.spec;
    out.rounds = static_cast<int>(ratios.size());
    out.lowQuartile = quantile(ratios, 0.25);
    out.ratio = quantile(ratios, 0.5);
    out.highQuartile = quantile(ratios, 0.75);
    out.wallRatio = quantile(wallRatios, 0.5);
    out.measuredPerUnit = quantile(measuredCosts, 0.5);
    out.baselinePerUnit = quantile(baselineCosts, 0.5);
    out.load = loadAverage();
    state.counters["ratio"] = out.ratio;
    if (c.goal > 0) state.counters["goal"] = c.goal;
    if (c.wallGoal > 0) {
        state.counters["wall_ratio"] = out.wallRatio;
        state.counters["wall_goal"] = c.wallGoal;
    }
    state.counters["load"] = out.load;
}

}  // namespace detail

// Registers a case as a benchmark: each iteration is one round of both sides, and the time it
// reports is the round's CPU time, so kMinCaseSeconds is CPU time spent on the two sides.
inline benchmark::internal::Benchmark* add(Case c) {
    auto& cases = detail::registry();
    cases.push_back(std::make_unique<detail::Registered>());
    detail::Registered* r = cases.back().get();
    r->spec = std::move(c);
    return benchmark::RegisterBenchmark(r->spec.name.c_str(), [r](benchmark::State& state) { detail::runRounds(state, *r); })
        ->UseManualTime()
        ->MinTime(kMinCaseSeconds)
        ->Unit(benchmark::kMillisecond);
}

// The results of the cases that ran, in the order they were added.
inline std::vector<Result> results() {
    std::vector<Result> out;
    for (const auto& r : detail::registry())
        if (r->result.rounds > 0) out.push_back(r->result);
    return out;
}

// One line per case that ran: the ratio and its goal side by side.
inline void printSummary() {
    const auto all = results();
    if (all.empty()) return;
    std::printf("\nratios: median of per-round ratios, sides interleaved, in CPU time\n");
    for (const Result& r : all) {
        const Case& c = *r.spec;
        std::printf("  %s\n    %.2fx (middle half %.2f-%.2fx)", c.title.c_str(), r.ratio, r.lowQuartile, r.highQuartile);
        if (c.goal > 0) std::printf(", goal %gx: %s", c.goal, r.ratio <= c.goal ? "met" : "NOT met");
        else std::printf(", for comparison");
        if (c.wallGoal > 0)
            std::printf("; wall time %.2fx, goal %gx: %s", r.wallRatio, c.wallGoal,
                        r.wallRatio <= c.wallGoal ? "met" : "NOT met");
        std::printf("\n    [%.3g against %.3g us a unit; %s CPU, %s, %d rounds, load %.2f]\n", r.measuredPerUnit * 1e6,
                    r.baselinePerUnit * 1e6, c.clock == Clock::Process ? "process" : "thread",
                    c.load == Load::Busy ? "busy process on every core" : "no added load", r.rounds, r.load);
    }
    std::fflush(stdout);
}

// A benchmark program's main: runs the cases asked for, then prints the ratios of those that ran
// and whatever `afterSummary` adds.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& afterSummary = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    if (afterSummary) afterSummary();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchratio
