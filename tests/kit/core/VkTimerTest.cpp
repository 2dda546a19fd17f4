/*
 * Tests per-object named timers and the shared tick source against a manual clock installed as the
 * main run loop, so time moves only when a test advances it. Clocked records the second argument
 * each handler receives, and Silent answers no handler at all. Each test starts timers or tick
 * observers, advances simulated time by a known span, then checks what was delivered and whether
 * the timers are still valid or registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/NSObject+VkTimer.h"
#include "kit/core/VkTicker.h"

namespace {

class Clocked : public pf::Object {
    PF_OBJECT(Clocked, pf::Object)
public:
    // Second argument passed to the "clock" handler on each firing; the tests show it equals the
    // seconds since that timer started, so a one-second repeat gives 0, 1, 2 and so on.
    std::vector<double> clock;
    std::vector<double> alarm;
    std::vector<double> ticks;
};

void Clocked::declareClass(pf::ClassBuilder<Clocked>& c) {
    // The names "clock" and "alarm" given to vk::timer reach these selectors, and the first
    // argument is the firing timer itself.
    c.method("clockTimerHandle:duration:", [](Clocked& o, pf::Args a) {
         EXPECT_TRUE(a[0].as<vk::VkTimer>());
         o.clock.push_back(a[1].doubleValue());
     })
        .method("alarmTimerHandle:duration:", [](Clocked& o, pf::Args a) { o.alarm.push_back(a[1].doubleValue()); })
        .method("handleTick:", [](Clocked& o, pf::Args a) { o.ticks.push_back(a[0].doubleValue()); });
}

class Silent : public pf::Object {
    PF_OBJECT(Silent, pf::Object)
};
void Silent::declareClass(pf::ClassBuilder<Silent>&) {}

struct TimerTest : ::testing::Test {
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>();
    // Installs this fixture's manual clock as the main loop's time source before each test; loop()
    // then reaches that loop.
    void SetUp() override { pf::RunLoop::installMain(clock); }
    pf::RunLoop& loop() { return pf::RunLoop::main(); }
};

}  // namespace

TEST_F(TimerTest, RepeatingTimerFiresAtOnceThenEveryInterval) {
    auto o = std::make_shared<Clocked>();
    auto t = vk::timer(*o, 1.0, true, "clock");
    ASSERT_TRUE(t);
    // A one-second repeat fires at 0, 1, 2 and 3 within 3.5 seconds: four calls, with durations 0
    // through 3.
    loop().advance(3.5);
    ASSERT_EQ(o->clock.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(o->clock[i], double(i));
}

TEST_F(TimerTest, RestartingANameReplacesTheRunningTimer) {
    auto o = std::make_shared<Clocked>();
    auto first = vk::timer(*o, 1.0, true, "clock");
    loop().advance(0.5);  // first fired once, at 0
    // Starting a timer under a name already in use invalidates the earlier timer, and only one
    // entry for the name stays in the owner's table.
    auto second = vk::timer(*o, 2.0, true, "clock");
    EXPECT_FALSE(first->isValid());
    // The second timer measures from its own start at 0.5, so its firings at 0.5 and 2.5 report 0
    // and 2.
    loop().advance(2.0);  // second fires at 0.5 and 2.5
    EXPECT_EQ(o->clock, (std::vector<double>{0.0, 0.0, 2.0}));
    EXPECT_EQ(vk::Vktimers(*o).entries.size(), 1u);
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndStaysRegistered) {
    auto o = std::make_shared<Clocked>();
    vk::timer(*o, 5.0, "alarm");
    // The one-shot fires once, at 5, and its entry stays under "alarm" even after it has fired.
    loop().advance(20);
    EXPECT_EQ(o->alarm.size(), 1u);
    EXPECT_EQ(vk::Vktimers(*o).entries.count("alarm"), 1u);
}

TEST_F(TimerTest, BlockTimerWithoutNameIsCancelledByTheEmptyName) {
    auto o = std::make_shared<Silent>();
    int fired = 0;
    // With a block, the empty name still registers the timer; cancelTimer with "" stops it, while
    // an unknown name changes nothing.
    auto t = vk::timer(*o, 1.0, true, "", [&](vk::VkTimer&, double) { ++fired; });
    loop().advance(1.5);
    // Firings at 0 and 1 within 1.5 seconds.
    EXPECT_EQ(fired, 2);
    vk::cancelTimer(*o, "");
    vk::cancelTimer(*o, "unknown");
    loop().advance(5);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(t->isValid());
}

TEST_F(TimerTest, CancelAllAndOwnerDestructionStopEverything) {
    auto o = std::make_shared<Clocked>();
    vk::cancelAllTimer(*o);  // nothing to cancel
    vk::timer(*o, 1.0, true, "clock");
    vk::timer(*o, 1.0, true, "alarm");
    // runUntilIdle delivers each timer's immediate first firing without moving the clock, so each
    // list holds exactly one entry when cancelAll runs.
    loop().runUntilIdle();
    vk::cancelAllTimer(*o);
    loop().advance(3);
    EXPECT_EQ(o->clock.size(), 1u);
    EXPECT_EQ(o->alarm.size(), 1u);

    int blockCalls = 0;
    auto t = vk::timer(*o, 1.0, true, "clock");
    auto b = vk::timer(*o, 1.0, true, "b", [&](vk::VkTimer&, double) { ++blockCalls; });
    // Dropping the last owner reference invalidates both the handler timer and the block timer and
    // removes them from the loop, so neither runs afterwards.
    o.reset();
    loop().advance(3);
    EXPECT_EQ(blockCalls, 0);
    EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(b->isValid());
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(TimerTest, OwnerWithoutTheHandlerIsSentNothing) {
    auto o = std::make_shared<Silent>();
    // A name the owner has no handler for still gives a valid repeating timer; its firings are
    // simply not delivered.
    auto t = vk::timer(*o, 1.0, true, "clock");
    loop().advance(2);  // would crash or misbehave if the handler were sent blindly
    EXPECT_TRUE(t->isValid());
}

TEST_F(TimerTest, TickerDeliversEveryEighthRefreshAt60Hz) {
    auto o = std::make_shared<Clocked>();
    auto ticker = vk::VkTicker::sharedInstance();
    vk::observeTick(*o);
    vk::observeTick(*o);  // listed once
    // The first receiver starts the ticker's own timer.
    ASSERT_TRUE(ticker->timer());
    // 48 refreshes after the start frame.
    loop().advance(48.0 / 60.0 + 1e-9);
    // 48 refreshes at 60 Hz, delivered every eighth, give six ticks, each reporting about 8/60 of
    // a second, which is just over 0.125.
    ASSERT_EQ(o->ticks.size(), 6u);
    for (double e : o->ticks) {
        EXPECT_GE(e, 0.125);
        EXPECT_NEAR(e, 8.0 / 60.0, 1e-6);
    }
    vk::unobserveTick(*o);
    // Removing the last receiver stops the ticker's timer.
    EXPECT_FALSE(ticker->timer());

    // A new receiver restarts the link and the time stamp.
    loop().advance(10);
    vk::observeTick(*o);
    EXPECT_TRUE(ticker->timer());
    // A restart resets the time stamp to the loop's current time, so the ten idle seconds are not
    // counted in the next elapsed value.
    EXPECT_DOUBLE_EQ(ticker->timestamp(), loop().now());
    vk::unobserveTick(*o);
}

TEST_F(TimerTest, TickerDropsDeadReceiversAndStopsWhenNoneLive) {
    auto ticker = vk::VkTicker::sharedInstance();
    auto o = std::make_shared<Clocked>();
    auto silent = std::make_shared<Silent>();
    vk::observeTick(*o);
    vk::observeTick(*silent);  // answers no handleTick: and is skipped
    loop().advance(0.2);
    // 0.2 seconds passes one 8/60 ≈ 0.133 second interval, so o gets exactly one tick.
    EXPECT_EQ(o->ticks.size(), 1u);
    o.reset();
    silent.reset();
    loop().advance(0.2);
    // Once every receiver is gone, the next refresh drops the dead entries and then stops the
    // timer.
    EXPECT_FALSE(ticker->timer());
    EXPECT_EQ(ticker->receiverCount(), 0u);
}
