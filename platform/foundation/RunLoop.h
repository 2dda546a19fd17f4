#pragma once
// The main run loop: deferred calls (the main queue), timers on absolute deadlines in run-loop
// modes, display links and a per-frame step for animation, layout and painting. Its clock is
// injected: the system clock in the application, a manual clock in tests, which `advance` moves
// forward in frame steps so timers and animations interleave as they would on a device.
//
// Frames run on demand: only while a display link runs, an observer wants every frame, or
// somebody asked for the next one (`requestFrame`: an animation, a view to lay out or draw). At
// rest nothing is due but the timers, and the loop sleeps until one is due or a call is posted.
//
// Everything except `post` belongs to the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/runtime/Object.h"

namespace pf {

class RunLoop;

// A set of modes. A timer added in Common runs in both; a Default-only timer pauses while the
// loop is in Tracking mode (the user is dragging).
enum class RunLoopMode : unsigned { Default = 1, Tracking = 2, Common = 3 };
inline bool modeIncludes(RunLoopMode set, RunLoopMode mode) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(mode)) != 0;
}

class Timer : public Object {
    PF_OBJECT(Timer, Object)
public:
    using Callback = std::function<void(Timer&)>;

    // A timer that first fires `interval` seconds after it is added, unless a fire date is set.
    static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback);
    // A timer whose target is held weakly: once the target is gone the timer invalidates itself
    // instead of firing.
    template <class T>
    static std::shared_ptr<Timer> create(double interval, bool repeats, const std::shared_ptr<T>& target,
                                         std::function<void(T&, Timer&)> callback) {
        std::weak_ptr<T> weak = target;
        return create(interval, repeats, [weak, callback = std::move(callback)](Timer& t) {
            if (auto strong = weak.lock()) callback(*strong, t);
            else t.invalidate();
        });
    }
    // Created and added to the main run loop (default mode).
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);

    Timer(double interval, bool repeats, Callback callback);

    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    bool isValid() const { return m_valid; }
    // Monotonic time of the next firing (the run loop's clock).
    double fireDate() const { return m_fireDate; }
    void setFireDate(double monotonicTime);
    // Stops the timer for good and drops its callback (and what the callback holds).
    void invalidate();
    // Fires now without changing the schedule.
    void fire();

    Value userInfo;

private:
    friend class RunLoop;
    double m_interval;
    bool m_repeats;
    bool m_valid = true;
    bool m_fireDateSet = false;
    double m_fireDate = 0;
    Callback m_callback;
};

class DisplayLink : public Object {
    PF_OBJECT(DisplayLink, Object)
public:
    using Callback = std::function<void(DisplayLink&)>;
    static std::shared_ptr<DisplayLink> create(Callback callback);
    explicit DisplayLink(Callback callback) : m_callback(std::move(callback)) {}

    void addToRunLoop(RunLoop& loop, RunLoopMode modes);
    void invalidate();
    bool isValid() const { return m_valid; }
    bool paused = false;
    // Time of the frame being delivered (the run loop's monotonic clock).
    double timestamp() const { return m_timestamp; }
    double duration() const { return m_duration; }

private:
    friend class RunLoop;
    Callback m_callback;
    bool m_valid = true;
    double m_timestamp = 0;
    double m_duration = 0;
};

class RunLoop {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;

    explicit RunLoop(std::shared_ptr<Clock> clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main run loop. One is created with the system clock on first use; tests and the
    // application install their own with `installMain` on the main thread before anything runs.
    static RunLoop& main();
    // Replaces the main loop (tests do, at every start). Other threads may go on posting: the
    // replaced loop stays valid but retired, and what is posted to it, before or after, never
    // runs; it is dropped on the main thread, here or at the next replacement. Its timers,
    // display links and frame observers go at once.
    static void installMain(std::shared_ptr<Clock> clock);
    static bool isMainThread();

    Clock& clock() const { return *m_clock; }
    // The clock itself, for work on other threads that stamps times on it (the loop may be
    // replaced meanwhile; its clock lives as long as they hold it).
    const std::shared_ptr<Clock>& sharedClock() const { return m_clock; }
    double now() const { return m_clock->now(); }

    // ----- the main queue: callable from any thread -----
    void post(std::function<void()> fn);
    // For a host that runs this loop inside an event loop of its own (the desktop window): called
    // on the posting thread when a call is posted to a loop with nothing posted waiting, so the
    // host wakes at once and runs the loop. Calls are coalesced: the next one comes only after the
    // loop has taken what was posted. The call holds the loop's post lock: it must only hand the
    // wake-up on (post an event), never call into this loop. Setting an empty handler waits for a
    // call in progress, so a host that clears it as it goes is never called afterwards.
    void setWakeHandler(std::function<void()> handler);

    // ----- timers -----
    void addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode modes = RunLoopMode::Default);
    // A one-shot call after a delay, in the default mode. Whatever `fn` captures (a strong
    // reference to its target, say) stays alive until it fires or is cancelled.
    std::shared_ptr<Timer> performAfter(double delay, std::function<void()> fn,
                                        RunLoopMode modes = RunLoopMode::Default);

    // ----- frames -----
    void addDisplayLink(const std::shared_ptr<DisplayLink>& link, RunLoopMode modes);
    // Work done in frames (animation, layout, painting). An observer that wants every frame keeps
    // frames coming for as long as it is registered (the headless snapshot tour's recorder); one
    // that runs on request makes no frame run, it only takes part in those that run for another
    // reason (a request, a running display link). Answers a token for removal.
    enum class FrameDemand { EveryFrame, OnRequest };
    std::uint64_t addFrameObserver(std::function<void(double now)> fn, FrameDemand demand = FrameDemand::EveryFrame);
    void removeFrameObserver(std::uint64_t token);
    // Asks for one frame at the next frame time (main thread). A frame's work that needs another
    // frame asks again.
    void requestFrame();
    // Whether a frame is wanted: requested while an observer or a display link could run it, a
    // display link that runs in the current mode and is not paused, or an observer that wants
    // every frame.
    bool needsFrame() const;

    // ----- modes -----
    RunLoopMode currentMode() const { return m_mode; }
    void setCurrentMode(RunLoopMode mode);

    // ----- driving -----
    // One pass at the current time: posted calls, due timers of the current mode, a frame when
    // one is due. Answers whether anything ran.
    bool runOnce();
    // Passes at the current time until nothing is left to do. Answers false when it gave up
    // after `maxPasses` (something keeps re-posting itself).
    bool runUntilIdle(int maxPasses = 100000);
    // Manual clock only: moves time forward by `seconds`, stopping at every timer deadline and
    // frame on the way and running what is due there.
    void advance(double seconds);
    // Blocks the calling (main) thread until something is posted or `realSeconds` pass in real
    // time; used while waiting for work that other threads do. Answers whether a post arrived.
    bool waitForPost(double realSeconds);
    // The application's loop (headless): runs until `stop`, sleeping until the next timer or
    // frame is due or a call is posted.
    void run();
    void stop();

    // Seconds until the next timer of the current mode or a wanted frame is due (infinity when
    // nothing is).
    double timeToNextEvent() const;
    bool hasPendingPosts() const;
    std::size_t timerCount() const { return m_timers.size(); }

private:
    struct ScheduledTimer {
        std::shared_ptr<Timer> timer;
        RunLoopMode modes;
    };
    struct ScheduledLink {
        std::shared_ptr<DisplayLink> link;
        RunLoopMode modes;
    };
    bool runPosted();
    bool fireDueTimers(double now);
    bool runFrameIfDue(double now);
    // Anything that could take a frame: observers, valid display links.
    bool hasFrameClients() const;
    // The next timer or frame time; `frameGrid` counts frame times even when no frame is wanted
    // (the manual clock steps through them, so frames keep the times they would have had).
    double nextDeadline(bool frameGrid) const;
    // Invalidates and forgets every timer, display link and frame observer.
    void dropScheduled();

    std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_postMutex;
    std::condition_variable m_postSignal;
    std::deque<std::function<void()>> m_posted;
    bool m_stopRequested = false;
    bool m_retired = false;  // replaced as the main loop; posts become strays (under m_postMutex)
    std::function<void()> m_wakeHandler;  // under m_postMutex
    bool m_wakePending = false;           // the handler was called and the loop has not run since

    std::vector<ScheduledTimer> m_timers;
    std::vector<ScheduledLink> m_links;
    struct FrameObserver {
        std::uint64_t token;
        FrameDemand demand;
        std::shared_ptr<std::function<void(double)>> fn;
    };
    std::vector<FrameObserver> m_frameObservers;
    std::uint64_t m_nextFrameObserver = 1;
    std::size_t m_everyFrameObservers = 0;
    bool m_frameRequested = false;
    double m_nextFrameTime = 0;
    RunLoopMode m_mode = RunLoopMode::Default;
};

// The main queue, as the rest of the system speaks of it.
namespace MainQueue {
inline void async(std::function<void()> fn) { RunLoop::main().post(std::move(fn)); }
}  // namespace MainQueue

}  // namespace pf
