// Scroll views: dragging in tracking mode, paging, deceleration, animated offsets, delegates.
#include <gtest/gtest.h>

#include "platform/ui/UIScrollView.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// Keeps the named delegate callbacks in the order they arrive, and counts scrollViewDidScroll
// apart from them, because it fires on every frame of movement and would bury the sequence the
// tests compare.
struct Recorder : UIScrollViewDelegate {
    std::vector<std::string> events;
    int scrolls = 0;
    void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(UIScrollView&) override { events.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        events.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { events.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { events.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { events.push_back("didEndScrollingAnimation"); }
};

class ScrollTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // A 300x400 view over content 4000 tall gives a vertical range of 0 to 3600 (4000 - 400),
        // enough room for the flings below in both directions.
        scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 300, 400});
        scroll->setContentSize({300, 4000});
        window().addSubview(scroll);
        recorder = std::make_shared<Recorder>();
        scroll->setDelegate(recorder);
    }
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(ScrollTest, SlowDragMovesWithTheFingerAndStops) {
    // The finger moves 200 points up over half a second with no fling speed, so the drag should
    // end without deceleration.
    driver().drag({150, 300}, {150, 100}, 0.5);
    // The content follows the finger from where the pan was recognised (just past the slop).
    EXPECT_GE(scroll->contentOffset().y, 200 - 2 * UIPanGestureRecognizer::kSlop);
    EXPECT_LE(scroll->contentOffset().y, 200 - UIPanGestureRecognizer::kSlop);
    // A slow drag reports didEndDragging without the decelerate flag and no deceleration callbacks
    // at all.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
    EXPECT_GT(recorder->scrolls, 5);
    // Once the finger lifts and nothing decelerates, the run loop leaves tracking mode.
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
}

TEST_F(ScrollTest, FlingDeceleratesAndEndsInsideTheContent) {
    struct Case {
        const char* name;
        CGPoint from, to;
        double speed;
    };
    // The cases share one scroll view in order: the second starts wherever the first fling stopped
    // near the end and throws back towards the top.
    const Case cases[] = {{"towards the end, hard", {150, 350}, {150, 50}, 20000},
                          {"back past the start", {150, 50}, {150, 350}, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so back() below checks the last callback of this case alone.
        recorder->events.clear();
        driver().drag(c.from, c.to, 0.2, c.speed);
        EXPECT_TRUE(scroll->isDecelerating());
        EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Tracking) << "deceleration keeps tracking mode";
        // Four seconds lets both flings come to rest, which the next line checks.
        advance(4);
        EXPECT_FALSE(scroll->isDecelerating());
        const double y = scroll->contentOffset().y;
        // Deceleration may overshoot into a bounce, but it must settle between the minimum and
        // maximum offsets.
        EXPECT_GE(y, scroll->minimumContentOffset().y);
        EXPECT_LE(y, scroll->maximumContentOffset().y);
        EXPECT_EQ(recorder->events.back(), "didEndDecelerating");
        EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    }
    EXPECT_EQ(scroll->contentOffset().y, 0) << "the fling back ends at the top edge, not beyond";
}

TEST_F(ScrollTest, PagingSnapsToTheNearestPageInTheFlingDirection) {
    // A 300-wide frame over content 1200 wide gives four pages, at x offsets 0, 300, 600 and 900.
    scroll->setFrame({0, 0, 300, 400});
    scroll->setContentSize({1200, 400});
    scroll->pagingEnabled = true;
    struct Case {
        CGFloat dragBy;
        double speed;
        CGFloat expected;
    };
    // The cases run on one view without a reset: from 0, -100 returns to 0 and -200 reaches 300;
    // from 300, the fast -60 reaches 600; from 600, the fast +60 returns to 300.
    const Case cases[] = {
        {-100, 0, 0},        // less than half, no speed: back to page 0
        {-200, 0, 300},      // past half: page 1
        {-60, 1500, 600},    // short but fast: one more page
        {60, 1500, 300},     // fast back: one page back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragBy);
        driver().drag({200, 200}, {200 + c.dragBy, 200}, 0.3, c.speed);
        // One second is enough for the snap to its page to finish.
        advance(1);
        EXPECT_EQ(scroll->contentOffset().x, c.expected);
        // The snap to a page reports didEndDecelerating even when the drag had no speed.
        EXPECT_EQ(recorder->events.back(), "didEndDecelerating");
    }
}

TEST_F(ScrollTest, DefaultModeTimerPausesWhileDragging) {
    int defaultTicks = 0, commonTicks = 0;
    // Two repeating 0.1 s timers that differ only in the run loop mode they are added to.
    auto d = Timer::create(0.1, true, [&](Timer&) { ++defaultTicks; });
    auto c = Timer::create(0.1, true, [&](Timer&) { ++commonTicks; });
    RunLoop::main().addTimer(d, RunLoopMode::Default);
    RunLoop::main().addTimer(c, RunLoopMode::Common);
    // During the drag the run loop is in tracking mode, which runs Common timers but not Default
    // ones; one second at 0.1 s per tick gives about ten Common ticks, and the test allows nine.
    driver().drag({150, 350}, {150, 50}, 1.0);  // a slow drag of one second
    EXPECT_LE(defaultTicks, 1) << "at most the tick due before the pan began";
    EXPECT_GE(commonTicks, 9);
    // Half a second back in default mode is five intervals; four or more ticks show the Default
    // timer resumed.
    advance(0.5);
    EXPECT_GE(defaultTicks, 4) << "released: default-mode timers run again";
}

TEST_F(ScrollTest, AnimatedOffsetEndsWithTheScrollingAnimationCallback) {
    scroll->setContentOffset({0, 500}, true);
    // Halfway through the animation, the offset must lie strictly between the start and the
    // target.
    advance(UIScrollView::kAnimationDuration / 2);
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_LT(scroll->contentOffset().y, 500);
    advance(UIScrollView::kAnimationDuration);
    EXPECT_EQ(scroll->contentOffset().y, 500);
    // An offset set in code gives no dragging or deceleration callbacks, only the end of the
    // scrolling animation.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"didEndScrollingAnimation"});
}

TEST_F(ScrollTest, TouchStopsDeceleration) {
    // A hard fling; after 0.1 s it must still be decelerating for the tap to have something to
    // stop.
    driver().drag({150, 350}, {150, 50}, 0.2, 6000);
    advance(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    driver().tap({150, 200});
    // The offset is read just after the tap; a further second must not move it at all.
    const double stopped = scroll->contentOffset().y;
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, stopped);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_FALSE(scroll->isTracking());  // the finger lifted: nothing holds the content now
}

TEST_F(ScrollTest, ContentThatFitsDoesNotScrollUnlessItAlwaysBounces) {
    // Content 200 tall fits inside the 400-tall view, so the maximum offset is 0 and there is
    // nothing to scroll.
    scroll->setContentSize({300, 200});
    driver().drag({150, 300}, {150, 100}, 0.4);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // Not even willBeginDragging: the pan never starts on content that fits.
    EXPECT_TRUE(recorder->events.empty());
    // With alwaysBounceVertical set, a drag starts even on content that fits, and the view springs
    // back once it is released.
    scroll->alwaysBounceVertical = true;
    driver().drag({150, 100}, {150, 300}, 0.4);
    EXPECT_EQ(recorder->events.front(), "willBeginDragging");
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0) << "springs back after the bounce";
}

}  // namespace
