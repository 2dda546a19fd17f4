#include <atomic>
#include <cmath>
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
