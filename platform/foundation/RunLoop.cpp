#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pf {

namespace {
// The installed main loop. Other threads read it (`MainQueue::async`) while the main thread may
// replace it, so it is published atomically, fully built.
std::atomic<RunLoop*>& mainLoopSlot() {
    static std::atomic<RunLoop*> slot{nullptr};
    return slot;
}
// Creating and replacing the main loop, and the loops it replaced. A replaced loop is retired,
// never destroyed: another thread may hold it between `RunLoop::main()` and `post`, or still read
// its clock. A retired loop is a few hundred bytes with everything it scheduled already dropped.
struct Retired {
    std::mutex mutex;
    std::vector<std::unique_ptr<RunLoop>> loops;
    // Closures posted to a retired loop, kept until the main thread drops them at the next
    // replacement: they may hold the last reference to main-thread objects. Taken after a loop's
    // post lock, never before it.
    std::mutex strayMutex;
    std::vector<std::function<void()>> strays;
};
Retired& retired() {
    static auto* r = new Retired;
    return *r;
}
std::atomic<std::thread::id>& mainThreadId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}
// Keeps a repeating timer with a zero interval from spinning the loop.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

// ----- Timer -----

void Timer::declareClass(ClassBuilder<Timer>& c) {
    c.method("invalidate", &Timer::invalidate).method("fire", &Timer::fire);
}

Timer::Timer(double interval, bool repeats, Callback callback)
    : m_interval(std::max(interval, 0.0)), m_repeats(repeats), m_callback(std::move(callback)) {}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback) {
    return std::make_shared<Timer>(interval, repeats, std::move(callback));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    auto t = create(interval, repeats, std::move(callback));
    RunLoop::main().addTimer(t, RunLoopMode::Default);
    return t;
}

void Timer::setFireDate(double monotonicTime) {
    m_fireDate = monotonicTime;
    m_fireDateSet = true;
}

void Timer::invalidate() {
    m_valid = false;
    // Dropped after the call so a callback that invalidates its own timer stays alive meanwhile.
    Callback dropped = std::move(m_callback);
    m_callback = nullptr;
}

void Timer::fire() {
    if (!m_valid || !m_callback) return;
    auto keepAlive = std::static_pointer_cast<Timer>(shared_from_this());
    Callback cb = m_callback;  // the callback may invalidate this timer
    cb(*this);
    if (!m_repeats) invalidate();
}

// ----- DisplayLink -----

void DisplayLink::declareClass(ClassBuilder<DisplayLink>& c) { c.method("invalidate", &DisplayLink::invalidate); }

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    return std::make_shared<DisplayLink>(std::move(callback));
}

void DisplayLink::addToRunLoop(RunLoop& loop, RunLoopMode modes) {
    loop.addDisplayLink(std::static_pointer_cast<DisplayLink>(shared_from_this()), modes);
}

void DisplayLink::invalidate() {
    m_valid = false;
    Callback dropped = std::move(m_callback);
    m_callback = nullptr;
}

// ----- RunLoop -----

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {
    if (!m_clock) m_clock = std::make_shared<SystemClock>();
    m_nextFrameTime = m_clock->now();
}

RunLoop::~RunLoop() { dropScheduled(); }

void RunLoop::dropScheduled() {
    // Invalidate so callbacks (and what they hold) go now, not at some later destruction.
    for (auto& t : m_timers) t.timer->invalidate();
    for (auto& l : m_links) l.link->invalidate();
    m_timers.clear();
    m_links.clear();
    m_frameObservers.clear();
    m_everyFrameObservers = 0;
    m_frameRequested = false;
}

RunLoop& RunLoop::main() {
    if (RunLoop* loop = mainLoopSlot().load(std::memory_order_acquire)) return *loop;
    std::lock_guard lock(retired().mutex);
    if (RunLoop* loop = mainLoopSlot().load(std::memory_order_acquire)) return *loop;
    mainThreadId() = std::this_thread::get_id();
    auto* loop = new RunLoop(std::make_shared<SystemClock>());
    mainLoopSlot().store(loop, std::memory_order_release);
    return *loop;
}

void RunLoop::installMain(std::shared_ptr<Clock> clock) {
    mainThreadId() = std::this_thread::get_id();
    auto next = std::make_unique<RunLoop>(std::move(clock));
    RunLoop* previous = nullptr;
    std::vector<std::function<void()>> dropped;
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard lock(retired().mutex);
        previous = mainLoopSlot().exchange(next.release(), std::memory_order_acq_rel);
        if (previous) {
            // From here on a post to the old loop is decided under its lock as a stray.
            std::lock_guard postLock(previous->m_postMutex);
            previous->m_retired = true;
            pending.swap(previous->m_posted);
            retired().loops.emplace_back(previous);
        }
    }
    {
        std::lock_guard lock(retired().strayMutex);
        dropped.swap(retired().strays);
    }
    // Dropped here, on the main thread, outside the locks: their destructors may post again.
    pending.clear();
    dropped.clear();
    if (previous) previous->dropScheduled();
}

bool RunLoop::isMainThread() { return std::this_thread::get_id() == mainThreadId().load(); }

void RunLoop::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard lock(m_postMutex);
        if (m_retired) {
            // Too late for the loop it was meant for: never run against the one that replaced
            // it, and not destroyed here, off the main thread.
            std::lock_guard strayLock(retired().strayMutex);
            retired().strays.push_back(std::move(fn));
            return;
        }
        m_posted.push_back(std::move(fn));
        if (m_wakeHandler && !m_wakePending) {
            m_wakePending = true;
            m_wakeHandler();
        }
    }
    m_postSignal.notify_all();
}

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::function<void()> old;
    std::lock_guard lock(m_postMutex);
    old.swap(m_wakeHandler);
    m_wakeHandler = std::move(handler);
    // Something already waits: the new host hears of it.
    m_wakePending = false;
    if (m_wakeHandler && !m_posted.empty()) {
        m_wakePending = true;
        m_wakeHandler();
    }
}

bool RunLoop::hasPendingPosts() const {
    std::lock_guard lock(m_postMutex);
    return !m_posted.empty();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode modes) {
    if (!timer || !timer->isValid()) return;
    for (auto& t : m_timers) {
        if (t.timer == timer) {
            t.modes = static_cast<RunLoopMode>(static_cast<unsigned>(t.modes) | static_cast<unsigned>(modes));
            return;
        }
    }
    if (!timer->m_fireDateSet) timer->setFireDate(now() + timer->interval());
    m_timers.push_back({timer, modes});
}

std::shared_ptr<Timer> RunLoop::performAfter(double delay, std::function<void()> fn, RunLoopMode modes) {
    auto t = Timer::create(delay, false, [fn = std::move(fn)](Timer&) { fn(); });
    addTimer(t, modes);
    return t;
}

void RunLoop::addDisplayLink(const std::shared_ptr<DisplayLink>& link, RunLoopMode modes) {
    if (!link || !link->isValid()) return;
    if (!hasFrameClients()) m_nextFrameTime = std::max(m_nextFrameTime, now());
    m_links.push_back({link, modes});
}

std::uint64_t RunLoop::addFrameObserver(std::function<void(double)> fn, FrameDemand demand) {
    if (!hasFrameClients()) m_nextFrameTime = std::max(m_nextFrameTime, now());
    const auto token = m_nextFrameObserver++;
    m_frameObservers.push_back({token, demand, std::make_shared<std::function<void(double)>>(std::move(fn))});
    if (demand == FrameDemand::EveryFrame) ++m_everyFrameObservers;
    return token;
}

void RunLoop::removeFrameObserver(std::uint64_t token) {
    for (auto it = m_frameObservers.begin(); it != m_frameObservers.end(); ++it) {
        if (it->token != token) continue;
        if (it->demand == FrameDemand::EveryFrame) --m_everyFrameObservers;
        m_frameObservers.erase(it);
        return;
    }
}

void RunLoop::requestFrame() { m_frameRequested = true; }

bool RunLoop::needsFrame() const {
    // A frame asked for with nobody to run it is not due: a host would wake for it at once, for
    // ever. The request stands for an observer or link that comes later.
    if (m_everyFrameObservers > 0) return true;
    if (m_frameRequested && hasFrameClients()) return true;
    return std::any_of(m_links.begin(), m_links.end(), [this](const auto& l) {
        return l.link->isValid() && !l.link->paused && modeIncludes(l.modes, m_mode);
    });
}

void RunLoop::setCurrentMode(RunLoopMode mode) {
    m_mode = mode == RunLoopMode::Common ? RunLoopMode::Default : mode;
}

bool RunLoop::runPosted() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_postMutex);
        batch.swap(m_posted);
        m_wakePending = false;
    }
    for (auto& fn : batch) fn();
    return !batch.empty();
}

bool RunLoop::fireDueTimers(double t) {
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& s : m_timers)
        if (s.timer->isValid() && modeIncludes(s.modes, m_mode) && s.timer->fireDate() <= t) due.push_back(s.timer);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
    for (const auto& timer : due) {
        if (!timer->isValid()) continue;  // invalidated by an earlier timer of this pass
        const double scheduledAt = timer->fireDate();
        Timer::Callback cb = timer->m_callback;
        if (cb) cb(*timer);
        if (!timer->isValid()) continue;
        if (!timer->repeats()) {
            timer->invalidate();
            continue;
        }
        if (timer->fireDate() != scheduledAt) continue;  // the callback set a new fire date
        // Next firing on the original grid: missed periods are skipped, never accumulated.
        const double interval = std::max(timer->interval(), kMinimumInterval);
        double next = scheduledAt + interval;
        if (next <= t) next = scheduledAt + interval * (std::floor((t - scheduledAt) / interval) + 1);
        timer->m_fireDate = next;
    }
    std::erase_if(m_timers, [](const auto& s) { return !s.timer->isValid(); });
    return !due.empty();
}

bool RunLoop::hasFrameClients() const {
    if (!m_frameObservers.empty()) return true;
    return std::any_of(m_links.begin(), m_links.end(), [](const auto& l) { return l.link->isValid(); });
}

bool RunLoop::runFrameIfDue(double t) {
    if (!hasFrameClients() || t < m_nextFrameTime) return false;
    // The frame times move on whether or not a frame runs, so a frame that is asked for runs at
    // the time it would have had if frames had run all along.
    m_nextFrameTime += kFrameInterval;
    if (m_nextFrameTime <= t) m_nextFrameTime = t + kFrameInterval;
    if (!needsFrame()) return false;

    const auto links = m_links;
    for (const auto& l : links) {
        if (!l.link->isValid() || l.link->paused || !modeIncludes(l.modes, m_mode)) continue;
        l.link->m_timestamp = t;
        l.link->m_duration = kFrameInterval;
        auto cb = l.link->m_callback;
        if (cb) cb(*l.link);
    }
    std::erase_if(m_links, [](const auto& l) { return !l.link->isValid(); });
    // What the links changed is part of this frame; what the observers ask for is another one.
    m_frameRequested = false;
    const auto observers = m_frameObservers;
    for (const auto& observer : observers) {
        const auto token = observer.token;
        const bool stillThere = std::any_of(m_frameObservers.begin(), m_frameObservers.end(),
                                            [token](const auto& o) { return o.token == token; });
        if (stillThere) (*observer.fn)(t);
    }
    return true;
}

bool RunLoop::runOnce() {
    bool did = runPosted();
    const double t = now();
    did |= fireDueTimers(t);
    did |= runFrameIfDue(t);
    return did;
}

bool RunLoop::runUntilIdle(int maxPasses) {
    for (int i = 0; i < maxPasses; ++i)
        if (!runOnce()) return true;
    std::fprintf(stderr, "RunLoop: still busy after %d passes\n", maxPasses);
    return false;
}

double RunLoop::nextDeadline(bool frameGrid) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& s : m_timers)
        if (s.timer->isValid() && modeIncludes(s.modes, m_mode)) next = std::min(next, s.timer->fireDate());
    if (frameGrid ? hasFrameClients() : needsFrame()) next = std::min(next, m_nextFrameTime);
    return next;
}

double RunLoop::timeToNextEvent() const { return std::max(0.0, nextDeadline(false) - now()); }

void RunLoop::advance(double seconds) {
    auto* manual = dynamic_cast<ManualClock*>(m_clock.get());
    if (!manual) {
        std::fprintf(stderr, "RunLoop::advance needs a manual clock\n");
        return;
    }
    const double end = now() + std::max(seconds, 0.0);
    runUntilIdle();
    while (true) {
        const double next = nextDeadline(true);
        if (next > end) break;
        if (next > now()) manual->advanceTo(next);
        runUntilIdle();
    }
    manual->advanceTo(end);
    runUntilIdle();
}

bool RunLoop::waitForPost(double realSeconds) {
    std::unique_lock lock(m_postMutex);
    return m_postSignal.wait_for(lock, std::chrono::duration<double>(std::max(realSeconds, 0.0)),
                                 [this] { return !m_posted.empty() || m_stopRequested; }) &&
           !m_posted.empty();
}

void RunLoop::run() {
    {
        std::lock_guard lock(m_postMutex);
        m_stopRequested = false;
    }
    while (true) {
        runUntilIdle();
        const double wait = timeToNextEvent();
        std::unique_lock lock(m_postMutex);
        if (m_stopRequested) break;
        if (!m_posted.empty()) continue;
        const auto woken = [this] { return !m_posted.empty() || m_stopRequested; };
        // Nothing due: asleep until a call is posted or the loop is stopped.
        if (std::isinf(wait)) m_postSignal.wait(lock, woken);
        else m_postSignal.wait_for(lock, std::chrono::duration<double>(wait), woken);
        if (m_stopRequested) break;
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(m_postMutex);
        m_stopRequested = true;
    }
    m_postSignal.notify_all();
}

}  // namespace pf
