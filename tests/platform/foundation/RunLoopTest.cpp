#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "tests/platform/foundation/FoundationFixture.h"

using pf::RunLoopMode;
using pf::Timer;

using RunLoopTest = FoundationTest;

TEST_F(RunLoopTest, OneShotTimerFiresOnceAtItsDeadline) {
    std::vector<double> fired;
    auto t = Timer::scheduled(2.0, false, [&](Timer&) { fired.push_back(clock->now()); });
    loop().advance(1.9);
    EXPECT_TRUE(fired.empty());
    loop().advance(0.2);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_DOUBLE_EQ(fired[0], 2.0);
    loop().advance(10);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsGridOverAThousandPeriods) {
    std::vector<double> fired;
    auto t = Timer::scheduled(0.1, true, [&](Timer&) {
        fired.push_back(clock->now());
        clock->advance(0.04);  // the callback's own work takes time; the schedule must not slide
    });
    loop().advance(100.05);
    ASSERT_EQ(fired.size(), 1000u);
    for (std::size_t k = 0; k < fired.size(); ++k) ASSERT_NEAR(fired[k], 0.1 * double(k + 1), 1e-6) << k;
    t->invalidate();
}

TEST_F(RunLoopTest, TrackingModePausesDefaultTimersOnly) {
    int defaultFires = 0, commonFires = 0;
    auto d = Timer::create(1.0, true, [&](Timer&) { ++defaultFires; });
    auto c = Timer::create(1.0, true, [&](Timer&) { ++commonFires; });
    loop().addTimer(d, RunLoopMode::Default);
    loop().addTimer(c, RunLoopMode::Common);

    loop().setCurrentMode(RunLoopMode::Tracking);  // the user drags
    loop().advance(3.5);
    EXPECT_EQ(defaultFires, 0);
    EXPECT_EQ(commonFires, 3);

    loop().setCurrentMode(RunLoopMode::Default);
    loop().advance(0.1);
    EXPECT_EQ(defaultFires, 1);  // the missed periods are skipped, not fired in a burst
    loop().advance(0.5);
    EXPECT_EQ(defaultFires, 2);  // back on its grid at 4.0
    EXPECT_EQ(commonFires, 4);
}

namespace {
class Target : public pf::Object {
    PF_OBJECT(Target, pf::Object)
public:
    int fires = 0;
};
}  // namespace
void Target::declareClass(pf::ClassBuilder<Target>&) {}

TEST_F(RunLoopTest, TimerWithDeadTargetInvalidatesItself) {
    auto target = pf::make<Target>();
    int calls = 0;
    auto t = Timer::create<Target>(1.0, true, target, [&](Target& tg, Timer&) {
        ++tg.fires;
        ++calls;
    });
    loop().addTimer(t);
    loop().advance(1.0);
    EXPECT_EQ(calls, 1);
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());  // the timer does not keep its target alive
    loop().advance(5.0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(RunLoopTest, TimerAddedFromATimerCallbackRuns) {
    std::vector<std::pair<const char*, double>> fired;
    std::shared_ptr<Timer> inner, immediate;
    Timer::scheduled(1.0, false, [&](Timer&) {
        fired.emplace_back("outer", clock->now());
        inner = Timer::scheduled(0.5, false, [&](Timer&) { fired.emplace_back("inner", clock->now()); });
        immediate = Timer::scheduled(0.0, false, [&](Timer&) { fired.emplace_back("immediate", clock->now()); });
    });
    loop().advance(1.2);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_STREQ(fired[1].first, "immediate");
    EXPECT_DOUBLE_EQ(fired[1].second, 1.0);
    loop().advance(0.4);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_STREQ(fired[2].first, "inner");
    EXPECT_DOUBLE_EQ(fired[2].second, 1.5);
}

TEST_F(RunLoopTest, InvalidatingAnotherTimerInTheSamePassStopsIt) {
    int secondFires = 0;
    std::shared_ptr<Timer> second;
    auto first = Timer::scheduled(1.0, false, [&](Timer&) { second->invalidate(); });
    second = Timer::scheduled(1.0, false, [&](Timer&) { ++secondFires; });
    loop().advance(2.0);
    EXPECT_EQ(secondFires, 0);
}

TEST_F(RunLoopTest, PostedCallsRunInOrderAndMayPostAgain) {
    std::vector<int> order;
    loop().post([&] {
        order.push_back(1);
        loop().post([&] { order.push_back(3); });
    });
    loop().post([&] { order.push_back(2); });
    EXPECT_TRUE(loop().runUntilIdle());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Tests replace the main loop while threads of process-wide objects (the shared request centre,
// image loader, work queues) still post into it. A post must land in a loop that stays valid;
// what reached a replaced loop never runs in the new one, and every closure, which may hold the
// last reference to main-thread objects, is destroyed on the main thread.
TEST_F(RunLoopTest, ReplacingTheMainLoopWhileAThreadPostsRunsNothingStaleAndFreesOnTheMainThread) {
    struct Counts {
        std::atomic<int> made{0}, freed{0}, offMainFrees{0}, ranInAnotherLoop{0};
    } counts;
    struct Probe {
        explicit Probe(Counts* c) : counts(c) {}
        Counts* counts;
        ~Probe() {
            ++counts->freed;
            if (!pf::RunLoop::isMainThread()) ++counts->offMainFrees;
        }
    };
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            // A few closures ahead of the main thread at most, so each replacement finds some.
            if (counts.made.load() - counts.freed.load() > 64) {
                std::this_thread::yield();
                continue;
            }
            auto probe = std::make_shared<Probe>(&counts);
            ++counts.made;
            pf::RunLoop* target = &pf::RunLoop::main();
            // The closure holds the probe's only reference.
            target->post([target, probe = std::move(probe)] {
                if (target != &pf::RunLoop::main()) ++probe->counts->ranInAnotherLoop;
            });
        }
    });
    for (int replacement = 0; replacement < 300; ++replacement) {
        pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
        // The thread goes on posting into the new loop before the next replacement, so every
        // replacement races a post; how many more it manages depends on the machine's load.
        if (!pf::RunLoop::main().waitForPost(10)) {
            ADD_FAILURE() << "nothing posted after replacement " << replacement;
            break;
        }
        if (replacement % 2) pf::RunLoop::main().runOnce();
    }
    stop = true;
    poster.join();
    pf::RunLoop::main().runUntilIdle();
    pf::RunLoop::installMain(clock);  // drops what reached replaced loops meanwhile
    EXPECT_EQ(counts.freed.load(), counts.made.load());
    EXPECT_EQ(counts.ranInAnotherLoop.load(), 0);
    EXPECT_EQ(counts.offMainFrees.load(), 0);
}

// Frames run on demand: an observer that runs on request makes no frame run; a request, a
// running display link or an observer that wants every frame does, and at rest only the timers
// are due. Frames that run keep the times they would have had (the grid from the loop's start).
TEST_F(RunLoopTest, AFrameIsDueOnlyWhileSomethingWantsOne) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> frames;
    loop().addFrameObserver([&](double now) { frames.push_back(now); }, pf::RunLoop::FrameDemand::OnRequest);
    EXPECT_EQ(loop().timeToNextEvent(), inf);
    auto timer = Timer::scheduled(5.0, false, [](Timer&) {});
    EXPECT_NEAR(loop().timeToNextEvent(), 5.0, 1e-9);
    loop().advance(1.0);
    EXPECT_TRUE(frames.empty());

    // One request, one frame, at the next frame time.
    loop().requestFrame();
    EXPECT_LE(loop().timeToNextEvent(), pf::RunLoop::kFrameInterval);
    loop().advance(0.5);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0], 1.0 - 1e-9);
    EXPECT_LT(frames[0], 1.0 + pf::RunLoop::kFrameInterval);
    EXPECT_NEAR(loop().timeToNextEvent(), 3.5, 1e-9);

    // A frame's work that asks again gets the next frame, until it stops asking.
    int more = 3;
    loop().addFrameObserver([&](double) {
        if (more-- > 0) loop().requestFrame();
    }, pf::RunLoop::FrameDemand::OnRequest);
    frames.clear();
    loop().requestFrame();
    loop().advance(0.5);
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_NEAR(loop().timeToNextEvent(), 3.0, 1e-9);

    // A display link wants frames while it is not paused and runs in the current mode.
    int ticks = 0;
    auto link = pf::DisplayLink::create([&](pf::DisplayLink&) { ++ticks; });
    link->addToRunLoop(loop(), RunLoopMode::Default);
    EXPECT_LE(loop().timeToNextEvent(), pf::RunLoop::kFrameInterval);
    loop().advance(0.1);
    EXPECT_GE(ticks, 5);
    link->paused = true;
    EXPECT_NEAR(loop().timeToNextEvent(), 2.9, 1e-9);
    link->paused = false;
    loop().setCurrentMode(RunLoopMode::Tracking);
    EXPECT_DOUBLE_EQ(loop().timeToNextEvent(), inf);  // a default-mode timer and link both wait
    loop().setCurrentMode(RunLoopMode::Default);
    link->invalidate();
    EXPECT_NEAR(loop().timeToNextEvent(), 2.9, 1e-9);

    // An observer that wants every frame keeps them coming.
    const auto every = loop().addFrameObserver([](double) {});
    EXPECT_LE(loop().timeToNextEvent(), pf::RunLoop::kFrameInterval);
    loop().removeFrameObserver(every);
    EXPECT_NEAR(loop().timeToNextEvent(), 2.9, 1e-9);
    timer->invalidate();
}

// A frame asked for while nothing could run it (no frame observer, no valid display link) is not
// due: the headless loop would spin and a host would re-arm a timer of 0 ms without end. The
// request stands for whoever comes to run it.
TEST_F(RunLoopTest, AFrameAskedForWithNobodyToRunItIsNotDue) {
    const double inf = std::numeric_limits<double>::infinity();
    loop().requestFrame();
    EXPECT_FALSE(loop().needsFrame());
    EXPECT_EQ(loop().timeToNextEvent(), inf);
    loop().advance(1.0);
    auto timer = Timer::scheduled(2.0, false, [](Timer&) {});
    EXPECT_NEAR(loop().timeToNextEvent(), 2.0, 1e-9);

    auto link = pf::DisplayLink::create([](pf::DisplayLink&) {});
    link->addToRunLoop(loop(), RunLoopMode::Default);
    link->invalidate();
    loop().requestFrame();
    EXPECT_NEAR(loop().timeToNextEvent(), 2.0, 1e-9);

    int frames = 0;
    loop().addFrameObserver([&](double) { ++frames; }, pf::RunLoop::FrameDemand::OnRequest);
    EXPECT_LE(loop().timeToNextEvent(), pf::RunLoop::kFrameInterval);
    loop().advance(0.5);
    EXPECT_EQ(frames, 1);
    EXPECT_NEAR(loop().timeToNextEvent(), 1.5, 1e-9);
    timer->invalidate();
}

// A host that runs the loop inside its own event loop is told of posts from any thread, once
// until the loop has run what was posted, and never after it let go of the handler.
TEST_F(RunLoopTest, PostsFromAnyThreadWakeTheHostOnceUntilTheLoopRuns) {
    std::atomic<int> wakes{0};
    loop().setWakeHandler([&] { ++wakes; });
    int ran = 0;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i) loop().post([&] { ++ran; });
    });
    poster.join();
    EXPECT_EQ(wakes.load(), 1);
    loop().runUntilIdle();
    EXPECT_EQ(ran, 1000);
    std::thread([&] { loop().post([&] { ++ran; }); }).join();
    EXPECT_EQ(wakes.load(), 2);
    loop().runUntilIdle();
    loop().setWakeHandler({});
    std::thread([&] { loop().post([&] { ++ran; }); }).join();
    EXPECT_EQ(wakes.load(), 2);
    loop().runUntilIdle();
    EXPECT_EQ(ran, 1002);
}

// The headless loop sleeps while nothing is due (no frame observer keeps it turning) and a post
// from another thread wakes it.
TEST_F(RunLoopTest, ASleepingRunWakesForAPostFromAnotherThread) {
    int frames = 0;
    loop().addFrameObserver([&](double) { ++frames; }, pf::RunLoop::FrameDemand::OnRequest);
    loop().post([] {});
    std::thread poster([&] {
        // Posted once the loop has run the first call: it then finds nothing due and sleeps.
        while (loop().hasPendingPosts()) std::this_thread::yield();
        loop().post([&] { loop().stop(); });
    });
    loop().run();
    poster.join();
    EXPECT_EQ(frames, 0);
}
