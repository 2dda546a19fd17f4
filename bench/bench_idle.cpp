// bench_idle: what the application costs while nothing moves, and while something does, in a real
// desktop window on an X server, each figure beside a plain Qt window measured in the same run.
//
//   bench_idle [--seconds N] [--posts N] [--spacing-ms N] [--only ROW,...] [--display]
//              [--pictures DIR] [--threads]
//
// Every row runs in a child process of its own (this program started again with --child ROW):
// the application, launched as the program launches it, in the desktop window host, brought to a
// screen and left to settle; or a plain QRasterWindow of the same size. The child says when it
// is ready; this process then reads the child's CPU time (utime + stime in /proc/PID/stat, in
// ticks of 10 ms) and the context switches of its threads (voluntary and not, summed over
// /proc/PID/task/*/status: each is a wake-up or a preemption) before and after N seconds
// (--seconds, 20 by default), and ends it. What is measured is the child's whole process, every
// thread of it; the fake API server that answers the application runs in this process, apart.
//
// The latency rows time a call posted from another thread until it runs on the main thread:
// the application's main run loop inside its window host, against a queued call into the plain
// window's Qt loop. The posts go one at a time, each --spacing-ms after the last one ran, so
// each meets a loop at rest, plus a random part of a frame, so they meet a loop that works in
// frames at every point of a frame alike.
//
// --pictures DIR writes a picture of each application row's window once it is ready, to see
// what was measured; --threads adds the wake-ups of the busiest threads, by name, to each row.
//
// It starts its own virtual X server (Xvfb) unless --display says to use $DISPLAY. It is no
// test: run it by hand (scripts/bench_idle.sh builds and runs it).
#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/UIViewController+Vk.h"
#include "app/UserRecords.h"
#include "app/Utility.h"
#include "app/program/Launch.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/render/ViewRenderer.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/TouchDriver.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// ----- the rows -----

enum class Kind { App, Plain };
enum class Measure { Cpu, Latency };

// What a row must stay under; 0: no goal, a figure to compare.
struct Goal {
    long ticks = 0;           // over 20 s, scaled to the row's length
    double wakeUps = 0;       // a second
    double corePercent = 0;
};

struct Row {
    const char* name;   // for --only and --child
    const char* title;  // what the table says
    Kind kind;
    Measure measure = Measure::Cpu;
    Goal goal{};
};

constexpr Goal kStill{6, 5, 0};
constexpr Goal kHomeAtRest{0, 0, 1};

// Each application row next to the plain windows it is read against.
const Row kRows[] = {
    {"mine", "app: 我的, signed in, nothing moving", Kind::App, Measure::Cpu, kStill},
    {"login", "app: the login screen, nothing moving", Kind::App, Measure::Cpu, kStill},
    {"plain-rest", "plain window at rest", Kind::Plain},
    {"home", "app: 首页 at rest, its carousel turning", Kind::App, Measure::Cpu, kHomeAtRest},
    {"result", "app: the game's result screen, nothing moving", Kind::App, Measure::Cpu, kStill},
    {"push", "app: a screen pushed and popped, sliding most of the time", Kind::App},
    {"plain-full", "plain window, its whole area repainted at 60 Hz", Kind::Plain},
    {"plain-strip", "plain window, a 375 x 30 strip repainted at 60 Hz", Kind::Plain},
    {"latency", "app: a post from another thread to its run (window host loop, login screen)", Kind::App,
     Measure::Latency},
    {"plain-latency", "plain window: a queued call from another thread to its run", Kind::Plain, Measure::Latency},
};

const Row* rowNamed(const std::string& name) {
    for (const Row& row : kRows)
        if (name == row.name) return &row;
    return nullptr;
}

struct Options {
    double seconds = 20;
    int posts = 1000;
    double spacingMs = 2;
    std::vector<std::string> only;
    bool useDisplay = false;
    bool threads = false;
    std::string pictures;
    std::string child;  // the row this process runs, as a child
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc && arg != "--display" && arg != "--threads") return false;
        if (arg == "--seconds") o.seconds = std::atof(argv[++i]);
        else if (arg == "--posts") o.posts = std::atoi(argv[++i]);
        else if (arg == "--spacing-ms") o.spacingMs = std::atof(argv[++i]);
        else if (arg == "--child") o.child = argv[++i];
        else if (arg == "--display") o.useDisplay = true;
        else if (arg == "--threads") o.threads = true;
        else if (arg == "--pictures") o.pictures = std::filesystem::absolute(argv[++i]).string();
        else if (arg == "--only") {
            std::stringstream names(argv[++i]);
            for (std::string name; std::getline(names, name, ',');) {
                if (!rowNamed(name)) {
                    std::fprintf(stderr, "bench_idle: no row '%s'\n", name.c_str());
                    return false;
                }
                o.only.push_back(name);
            }
        } else return false;
    }
    return o.seconds > 0 && o.posts > 0 && o.spacingMs >= 0;
}

// Tells the parent, on standard output, one line at a time.
void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ----- post latency, in either loop -----

// Posts `count` calls one at a time from a thread of its own, each `spacing` after the last one
// ran, and times each from its post to its run on the main thread. `done` runs on the main
// thread after the last, with the times in microseconds.
class PostTimer {
public:
    using Post = std::function<void(std::function<void()>)>;
    PostTimer(int count, double spacingMs, Post post, std::function<void(std::vector<double>)> done)
        : m_count(count), m_spacing(spacingMs), m_post(std::move(post)), m_done(std::move(done)) {}
    ~PostTimer() {
        if (m_thread.joinable()) m_thread.join();
    }
    PostTimer(const PostTimer&) = delete;
    PostTimer& operator=(const PostTimer&) = delete;

    void start() { m_thread = std::thread([this] { run(); }); }

private:
    void run() {
        std::mt19937 random(57);  // the same spacings every run
        std::uniform_real_distribution<double> partOfFrame(0, 1000 * pf::RunLoop::kFrameInterval);
        for (int i = 0; i < m_count; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(m_spacing + partOfFrame(random)));
            const auto posted = Clock::now();
            m_post([this, posted] {
                m_times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - posted).count());
                std::lock_guard lock(m_mutex);
                ++m_ran;
                m_ranSignal.notify_one();
            });
            std::unique_lock lock(m_mutex);
            if (!m_ranSignal.wait_for(lock, std::chrono::seconds(5), [&] { return m_ran > i; })) break;
        }
        m_post([this] { m_done(m_times); });
    }

    int m_count;
    double m_spacing;
    Post m_post;
    std::function<void(std::vector<double>)> m_done;
    std::vector<double> m_times;  // the main thread's
    std::mutex m_mutex;
    std::condition_variable m_ranSignal;
    int m_ran = 0;
    std::thread m_thread;
};

double quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

void reportLatency(const std::vector<double>& micros) {
    char line[160];
    std::snprintf(line, sizeof line, "latency %zu %.1f %.1f %.1f", micros.size(), quantile(micros, 0.5),
                  quantile(micros, 0.9), quantile(micros, 1));
    report(line);
}

// ----- a child: the plain window -----

constexpr int kWidth = 375;   // the 4.7-inch phone's screen, which the application's window takes
constexpr int kHeight = 667;
constexpr int kStripHeight = 30;

class PlainWindow : public QRasterWindow {
public:
    int frame = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), frame % 2 ? QColor(0xf0, 0xf0, 0xf0) : QColor(0xe0, 0xe8, 0xff));
    }
};

int runPlain(const Row& row, const Options& o, int argc, char** argv) {
    QGuiApplication application(argc, argv);
    PlainWindow window;
    window.resize(kWidth, kHeight);
    window.show();
    const std::string name = row.name;
    // Repainting at 60 Hz: the whole window, or a strip along its top.
    QTimer repaint;
    repaint.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repaint, &QTimer::timeout, [&window, name] {
        ++window.frame;
        if (name == "plain-strip") window.update(QRect(0, 0, kWidth, kStripHeight));
        else window.update();
    });
    auto posts = std::make_unique<PostTimer>(
        o.posts, o.spacingMs,
        [&window](std::function<void()> fn) { QMetaObject::invokeMethod(&window, std::move(fn), Qt::QueuedConnection); },
        [](std::vector<double> times) {
            reportLatency(times);
            QGuiApplication::quit();
        });
    // A second to be shown and painted first, as the application gets.
    QTimer::singleShot(1000, [&] {
        if (name == "plain-full" || name == "plain-strip") repaint.start(1000 / 60);
        if (row.measure == Measure::Latency) posts->start();
        else report("ready QRasterWindow");
    });
    const int status = QGuiApplication::exec();
    posts.reset();
    return status;
}

// ----- a child: the application -----

constexpr double kPoll = 0.1;
constexpr double kSettle = 1.0;
constexpr double kLoadTimeout = 20;
constexpr double kAdvertisementTimeout = 5;
constexpr double kGameTimeout = 40;  // intro, three seconds of play, the reply, the envelope opening
constexpr double kPushPeriod = pf::UINavigationController::kTransitionDuration + 0.1;
constexpr const char* kSampleUser = "13800138000";  // the fake server answers for any name

// Calls `then` once `ready` holds, looking every tenth of a second, or after `timeout` seconds
// (saying so on the standard error, with `what` did not come).
void when(std::function<bool()> ready, double timeout, std::function<void()> then, const char* what) {
    if (timeout <= 0 || ready()) {
        if (timeout <= 0) std::fprintf(stderr, "bench_idle: %s did not come; going on\n", what);
        then();
        return;
    }
    pf::RunLoop::main().performAfter(kPoll, [=] { when(ready, timeout - kPoll, then, what); });
}

bool quiet() {
    return pf::HttpRequestCentre::shared().pendingCount() == 0 && pf::viewImageLoader().downloadCount() == 0 &&
           !pf::RunLoop::main().hasPendingPosts();
}

bool stillAndQuiet() { return quiet() && !pf::ViewAnimator::shared().hasActiveAnimations(); }

// The screen the user looks at: what is presented, else the selected tab's top screen.
pf::UIViewController* visibleScreen(pf::UIWindow& window) {
    pf::UIViewController* top = window.topmostViewController();
    if (auto* tabs = dynamic_cast<app::MoxTabBarController*>(top)) top = tabs->selectedViewController();
    if (auto* nav = dynamic_cast<pf::UINavigationController*>(top)) top = nav->topViewController();
    return top;
}

// Sends a control's events as a tap would; false when the view is not on screen.
bool tapId(pf::UIWindow& window, const std::string& id, pf::UIControlEvents events) {
    auto* control = dynamic_cast<pf::UIControl*>(pf::test::TouchDriver(window).findById(id));
    if (control) control->sendActionsForControlEvents(events);
    return control != nullptr;
}

void signIn() {
    app::Utility::saveUsername(pf::Value(kSampleUser));
    auto record = pf::make<app::CreateguestMolde>();
    record->setToken(pf::Value("user-token"));
    app::Utility::setSaveUserInfo(record);
}

void openMineTab(pf::UIWindow& window) {
    tapId(window, "tabbar.item." + std::to_string(app::MoxTabBarController::kMineTabIndex), pf::UIControlEventTouchDown);
}

// Pushes a form on the selected tab's stack and pops it again, over and over.
void pushAndPop(std::weak_ptr<pf::UIWindow> weakWindow, bool push) {
    auto window = weakWindow.lock();
    auto* tabs = window ? dynamic_cast<app::MoxTabBarController*>(window->topmostViewController()) : nullptr;
    auto* nav = tabs ? dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController()) : nullptr;
    if (!nav) return;
    if (push) vk::pushVC(*nav->topViewController(), "ChangePassWordVC");
    else nav->popViewControllerAnimated(true);
    pf::RunLoop::main().performAfter(kPushPeriod, [weakWindow, push] { pushAndPop(weakWindow, !push); });
}

// Brings the launched application to the row's screen; `opened` runs once it is there (the
// application may still be loading).
void openScreen(const std::string& row, const std::shared_ptr<app::AppDelegate>& delegate, std::function<void()> opened) {
    pf::UIWindow& window = *delegate->window;
    if (row == "mine" || row == "push") {
        signIn();
        openMineTab(window);
    } else if (row == "login" || row == "latency") {
        openMineTab(window);  // a guest gets the login screen
    } else if (row == "result") {
        const pf::Class* gameClass = pf::Class::named("PalyGameVC");
        auto game = gameClass ? std::dynamic_pointer_cast<pf::UIViewController>(gameClass->create()) : nullptr;
        if (auto tabs = delegate->viewController(); game && tabs) tabs->presentViewController(game, true);
        // The round runs out untouched; the result panel comes in after the reply.
        std::weak_ptr<pf::UIWindow> weak = delegate->window;
        when(
            [weak] {
                auto w = weak.lock();
                auto* leave = w ? pf::test::TouchDriver(*w).findById("game.leave") : nullptr;
                return leave && stillAndQuiet();
            },
            kGameTimeout, std::move(opened), "the game's result");
        return;
    }
    opened();
}

int runApp(const Row& row, const Options& o) {
    // Started as app/program/main.cpp starts it, with a desktop window.
    pf::UIScreen::setMainProfile(pf::ScreenProfile::phone47());
    const auto delegate = program::launchApplication();
    if (!delegate) return 1;

    pf::render::WindowHost host(delegate->window);
    host.setTitle(std::string("bench_idle ") + row.name);
    host.show();

    const std::string name = row.name;
    auto posts = std::make_unique<PostTimer>(
        o.posts, o.spacingMs, [](std::function<void()> fn) { pf::RunLoop::main().post(std::move(fn)); },
        [&host](std::vector<double> times) {
            reportLatency(times);
            host.quit();
        });
    const std::string pictures = o.pictures;
    auto ready = [delegate, name, pictures, &posts] {
        if (name == "push") pushAndPop(delegate->window, true);
        if (name == "latency") {
            posts->start();
            return;
        }
        pf::UIViewController* screen = visibleScreen(*delegate->window);
        if (!pictures.empty()) pf::render::writePng(*delegate->window, pictures + "/" + name + ".png");
        report(std::string("ready ") + (screen ? screen->className() : "-"));
    };
    // The launch advertisement skipped as the user would, the first data loaded; then the row's
    // screen, its data, and a second to settle.
    std::weak_ptr<pf::UIWindow> weak = delegate->window;
    auto skipAdvertisement = [weak] {
        auto w = weak.lock();
        return w && tapId(*w, "launchad.skip", pf::UIControlEventTouchUpInside);
    };
    when(
        skipAdvertisement, kAdvertisementTimeout,
        [=] {
            when(
                stillAndQuiet, kLoadTimeout,
                [=] {
                    openScreen(name, delegate, [=] {
                        when(
                            name == "home" ? quiet : stillAndQuiet, kLoadTimeout,
                            [=] { pf::RunLoop::main().performAfter(kSettle, ready); }, "the screen's rest");
                    });
                },
                "the launch's rest");
        },
        "the launch advertisement");
    const int status = host.exec();
    posts.reset();
    return status;
}

// ----- the parent: measuring a child -----

struct Sample {
    long ticks = 0;
    std::map<int, long> switches;  // by thread id
    std::map<int, std::string> names;
    Clock::time_point at;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

long switchesOf(const std::string& status) {
    long total = 0;
    std::stringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"})
            if (line.rfind(key, 0) == 0) total += std::atol(line.c_str() + std::string(key).size());
    }
    return total;
}

Sample sample(pid_t pid) {
    Sample s;
    s.at = Clock::now();
    const std::string proc = "/proc/" + std::to_string(pid);
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name's ')'.
    const std::string stat = readFile(proc + "/stat");
    std::stringstream fields(stat.substr(stat.rfind(')') + 1));
    std::vector<std::string> after((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    if (after.size() > 12) s.ticks = std::atol(after[11].c_str()) + std::atol(after[12].c_str());
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
        const int tid = std::atoi(task.path().filename().c_str());
        s.switches[tid] = switchesOf(readFile(task.path().string() + "/status"));
        std::string name = readFile(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        s.names[tid] = name;
    }
    return s;
}

struct Figures {
    double seconds = 0;
    long ticks = 0;
    long switches = 0;      // every thread's that lived to the end of the stretch
    long mainSwitches = 0;  // the main thread's
    std::map<std::string, long> switchesByName;  // threads of one name together
};

Figures between(const Sample& a, const Sample& b, pid_t pid) {
    Figures f;
    f.seconds = std::chrono::duration<double>(b.at - a.at).count();
    f.ticks = b.ticks - a.ticks;
    for (const auto& [tid, count] : b.switches) {
        const auto before = a.switches.find(tid);
        const long delta = count - (before == a.switches.end() ? 0 : before->second);
        f.switches += delta;
        f.switchesByName[tid == pid ? "main" : b.names.at(tid)] += delta;
        if (tid == pid) f.mainSwitches = delta;
    }
    return f;
}

// A row's process: this program again, with the row's name, its output read here line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], STDOUT_FILENO);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line the child writes; false when it ends or says nothing for `seconds`.
    bool readLine(std::string& line, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{m_out, POLLIN, 0};
            if (left <= 0 || m_out < 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[512];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0) return false;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Waits `seconds`, watching the child: false when it ended meanwhile.
    bool livesFor(double seconds) {
        std::string line;
        while (readLine(line, seconds)) {
        }
        return waitpid(m_pid, nullptr, WNOHANG) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

constexpr double kReadyTimeout = 90;  // the game's row takes the longest to reach its screen

std::string percentOf(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The threads that woke most, by name, a second.
void printThreads(const Figures& f) {
    std::vector<std::pair<long, std::string>> threads;
    for (const auto& [name, count] : f.switchesByName)
        if (count > 0) threads.emplace_back(count, name);
    std::sort(threads.rbegin(), threads.rend());
    std::printf("         wake-ups/s by thread:");
    for (std::size_t i = 0; i < threads.size() && i < 6; ++i)
        std::printf(" %s %.1f", threads[i].second.c_str(), static_cast<double>(threads[i].first) / f.seconds);
    std::printf("%s\n", threads.empty() ? " none" : "");
}

// Runs one row; prints its line of the table.
bool runRow(const Row& row, const Options& o, const std::string& sandboxRoot) {
    const std::string sandbox = sandboxRoot + "/" + row.name;
    std::filesystem::create_directories(sandbox);
    setenv(pf::Sandbox::kRootVariable, sandbox.c_str(), 1);
    char spacing[32];
    std::snprintf(spacing, sizeof spacing, "%g", o.spacingMs);
    std::vector<std::string> args{"bench_idle", "--child", row.name, "--posts", std::to_string(o.posts), "--spacing-ms", spacing};
    if (!o.pictures.empty()) args.insert(args.end(), {"--pictures", o.pictures});
    Child child(args);
    std::string line;
    if (row.measure == Measure::Latency) {
        if (!child.readLine(line, kReadyTimeout + o.posts * (o.spacingMs + 40) / 1000)) {
            std::printf("  %-58s  no answer\n", row.title);
            return false;
        }
        std::size_t count = 0;
        double median = 0, p90 = 0, max = 0;
        std::sscanf(line.c_str(), "latency %zu %lf %lf %lf", &count, &median, &p90, &max);
        std::printf("  %8.1f %8.1f %9.1f %6zu   %s\n", median, p90, max, count, row.title);
        return count == static_cast<std::size_t>(o.posts);
    }
    if (!child.readLine(line, kReadyTimeout) || line.rfind("ready ", 0) != 0) {
        std::printf("  %s: the child never became ready\n", row.title);
        return false;
    }
    const Sample before = sample(child.pid());
    if (!child.livesFor(o.seconds)) {
        std::printf("  %s: the child ended while measured\n", row.title);
        return false;
    }
    const Figures f = between(before, sample(child.pid()), child.pid());
    const long hz = sysconf(_SC_CLK_TCK);
    const double corePercent = 100.0 * static_cast<double>(f.ticks) / static_cast<double>(hz) / f.seconds;
    const double wakeUps = static_cast<double>(f.switches) / f.seconds;
    std::string verdict;
    const Goal& g = row.goal;
    if (g.ticks > 0 || g.wakeUps > 0 || g.corePercent > 0) {
        bool met = true;
        verdict = "  goal";
        if (g.ticks > 0) {
            const double allowed = static_cast<double>(g.ticks) * f.seconds / 20.0;
            met = met && static_cast<double>(f.ticks) <= allowed;
            verdict += " <= " + std::to_string(g.ticks) + " ticks in 20 s";
        }
        if (g.wakeUps > 0) {
            met = met && wakeUps <= g.wakeUps;
            verdict += ", <= " + percentOf(g.wakeUps) + " wake-ups/s";
        }
        if (g.corePercent > 0) {
            met = met && corePercent <= g.corePercent;
            verdict += " <= " + percentOf(g.corePercent) + "% of a core";
        }
        verdict += met ? ": met" : ": NOT met";
    }
    std::printf("  %6ld %7.2f %9.1f %10.1f %10.1f   %s [%s]%s\n", f.ticks, corePercent,
                1000.0 * static_cast<double>(f.ticks) / static_cast<double>(hz) / f.seconds, wakeUps,
                static_cast<double>(f.mainSwitches) / f.seconds, row.title, line.substr(6).c_str(), verdict.c_str());
    if (o.threads) printThreads(f);
    std::fflush(stdout);
    return true;
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

int runParent(const Options& o) {
    // Xvfb is started before any thread: it is forked.
    pf::test::VirtualDisplay display("1280x1024x24");
    if (!o.useDisplay) {
        if (!display.start()) {
            std::fprintf(stderr, "bench_idle: cannot start Xvfb (scripts/setup.sh installs it); or pass --display\n");
            return 1;
        }
        setenv("DISPLAY", display.display().c_str(), 1);
    } else if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_idle: --display, but DISPLAY is not set\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    std::string root = (std::filesystem::temp_directory_path() / "bench-idle-XXXXXX").string();
    if (!mkdtemp(root.data())) return 1;
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", root.c_str(), 1);  // Qt asks for one, private
    if (!o.pictures.empty()) std::filesystem::create_directories(o.pictures);
    testsupport::FakeApiServer server;
    server.setKeepAlive(true);
    if (!server.start()) return 1;
    setenv(vk::VkPerformance::kApiBaseVariable, server.baseUrl().c_str(), 1);

    std::printf("bench_idle: %g s a row on X display %s, windows of %d x %d, load %.2f at the start\n", o.seconds,
                std::getenv("DISPLAY"), kWidth, kHeight, loadAverage());
    std::printf("Each row is a process of its own, measured whole (every thread); the fake API server runs in\n"
                "the bench's process, not measured. CPU: utime + stime from /proc/PID/stat (ticks of %ld ms).\n"
                "Wake-ups: voluntary + involuntary context switches of the process's threads, a second\n"
                "(/proc/PID/task/*/status; a thread that ends within the stretch is left out).\n\n",
                1000 / sysconf(_SC_CLK_TCK));
    std::vector<const Row*> rows;
    for (const Row& row : kRows)
        if (o.only.empty() || std::find(o.only.begin(), o.only.end(), row.name) != o.only.end()) rows.push_back(&row);
    bool ok = true;
    const Row* previous = nullptr;
    for (const Row* row : rows) {
        if (!previous || previous->measure != row->measure) {
            if (row->measure == Measure::Cpu) {
                std::printf("   ticks  %%core  CPU ms/s  wake-ups/s  main thr/s   row [screen]\n");
            } else {
                std::printf("\n  post to run, in microseconds: %d posts, each %g ms and a random part of a frame after the\n"
                            "  last one ran\n",
                            o.posts, o.spacingMs);
                std::printf("    median      90%%       max  posts   row\n");
            }
        }
        previous = row;
        ok = runRow(*row, o, root) && ok;
    }
    std::printf("\nload %.2f at the end\n", loadAverage());
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_idle [--seconds N] [--posts N] [--spacing-ms N] [--only ROW,...] [--display]\n"
                             "                  [--pictures DIR] [--threads]\nrows:");
        for (const Row& row : kRows) std::fprintf(stderr, " %s", row.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (o.child.empty()) return runParent(o);
    const Row* row = rowNamed(o.child);
    if (!row) return 2;
    // Threads take their creator's name: the ones that give themselves none read so in --threads
    // (the main thread is named "main" there).
    prctl(PR_SET_NAME, "unnamed");
    return row->kind == Kind::App ? runApp(*row, o) : runPlain(*row, o, argc, argv);
}
