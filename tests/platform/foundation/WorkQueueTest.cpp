/*
 * Tests the work queue against the fixture's manual-clock main loop. Work given to a queue runs
 * off the main thread and hands results back through MainQueue::async. The test collects those
 * results by pumping the main loop. Delayed work waits on a main-loop timer that the fixture's
 * clock drives.
 */
#include <thread>
#include <vector>

#include "platform/foundation/WorkQueue.h"
#include "tests/platform/foundation/FoundationFixture.h"

using WorkQueueTest = FoundationTest;

namespace {
// Runs the main loop until `done` holds, waiting for posts from other threads with a bounded
// real timeout.
template <class Done>
bool pumpUntil(pf::RunLoop& loop, Done done) {
    // At most 200 rounds of a 0.05 s real wait bound the pumping to about 10 s, then done()
    // decides.
    for (int i = 0; i < 200 && !done(); ++i) {
        loop.waitForPost(0.05);
        loop.runUntilIdle();
    }
    return done();
}
}  // namespace

TEST_F(WorkQueueTest, ResultsComeBackOnTheMainQueueInOrder) {
    pf::WorkQueue queue("com.test.queue");
    std::vector<int> results;
    bool allOnMain = true, allOffMain = true;
    for (int i = 0; i < 5; ++i) {
        queue.async([i, &results, &allOnMain, &allOffMain] {
            if (pf::RunLoop::isMainThread()) allOffMain = false;
            const int value = i * i;  // the work, off the main thread
            pf::MainQueue::async([value, &results, &allOnMain] {
                if (!pf::RunLoop::isMainThread()) allOnMain = false;
                results.push_back(value);
            });
        });
    }
    ASSERT_TRUE(pumpUntil(loop(), [&] { return results.size() == 5; }));
    // Squares in index order show that the queue runs its items first in, first out, and that
    // their posts reach the main loop in that order.
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16}));
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(allOffMain);
}

TEST_F(WorkQueueTest, SyncWaitsAndDelayedWorkFollowsTheManualClock) {
    pf::WorkQueue queue("com.test.delayed");
    int value = 0;
    queue.sync([&] { value = 7; });
    EXPECT_EQ(value, 7);

    bool delivered = false;
    queue.asyncAfter(1.5, [&] { pf::MainQueue::async([&] { delivered = true; }); });
    loop().advance(1.4);
    // The delayed item is one timer on the main loop, due at 1.5 on the manual clock.
    EXPECT_EQ(loop().timerCount(), 1u);  // still waiting on the clock
    loop().advance(0.2);
    EXPECT_EQ(loop().timerCount(), 0u);
    // The item then runs on the queue's thread and posts back, so the loop must still be pumped
    // for delivery.
    EXPECT_TRUE(pumpUntil(loop(), [&] { return delivered; }));
}
