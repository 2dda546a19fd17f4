// Gesture recognisers and control events, driven through the window like real fingers.
#include <gtest/gtest.h>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// Each test builds its views in the harness window and feeds it touches, either one at a time
// through window() or as whole gestures through driver(), with advance() letting time pass between
// steps.
class GestureTest : public test::UITest {
protected:
    // Creates a fresh 200 x 200 view at (50, 100) in the window, so window points such as (100,
    // 150) land inside it; the looping tests remove it at the end of each case, so the next case
    // starts with a new pad and none of the old recognisers.
    std::shared_ptr<UIView> pad() {
        auto v = std::make_shared<UIView>(CGRect{50, 100, 200, 200});
        window().addSubview(v);
        return v;
    }
};

// Adds a recogniser of type R to v whose action appends the recogniser's state on every call. The
// action holds log by reference, so log must outlive every touch sent while the recogniser can
// still fire.
template <class R>
std::shared_ptr<R> attach(UIView& v, std::vector<UIGestureRecognizerState>& log) {
    auto r = std::make_shared<R>();
    r->addAction([&log](UIGestureRecognizer& g) { log.push_back(g.state()); });
    v.addGestureRecognizer(r);
    return r;
}

TEST_F(GestureTest, TapRecognisesOnlyWithinTheSlop) {
    struct Case {
        const char* name;
        CGFloat moveBy;
        bool recognised;
    };
    // Only the distance the finger travels between down and up differs: 0 and 8 points still make
    // a tap, 15 does not, so the slop limit lies between 8 and 15 points.
    const Case cases[] = {{"still finger", 0, true}, {"within slop", 8, true}, {"beyond slop", 15, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = pad();
        std::vector<UIGestureRecognizerState> log;
        attach<UITapGestureRecognizer>(*v, log);
        // Sent by hand with 0.03 s gaps so that a move comes between began and ended; (100, 150)
        // is inside the pad, which spans x 50 to 250 and y 100 to 300.
        window().sendTouch(UITouchPhase::Began, {100, 150});
        advance(0.03);
        window().sendTouch(UITouchPhase::Moved, {100 + c.moveBy, 150});
        advance(0.03);
        window().sendTouch(UITouchPhase::Ended, {100 + c.moveBy, 150});
        EXPECT_EQ(log.size(), c.recognised ? 1u : 0u);
        v->removeFromSuperview();
    }
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    auto v = pad();
    std::vector<UIGestureRecognizerState> singles, doubles;
    auto single = attach<UITapGestureRecognizer>(*v, singles);
    auto twice = attach<UITapGestureRecognizer>(*v, doubles);
    twice->numberOfTapsRequired = 2;
    single->requireGestureRecognizerToFail(twice);

    // After one tap the double-tap recogniser could still see a second tap, so single is held
    // back; it fires only once the interval plus a margin has run out and twice has failed.
    driver().tap({100, 150});
    EXPECT_TRUE(singles.empty()) << "the single tap must wait while a second tap may come";
    advance(UITapGestureRecognizer::kMaxTapInterval + 0.05);
    EXPECT_EQ(singles.size(), 1u);
    EXPECT_TRUE(doubles.empty());

    // singles already holds the one entry from the first tap, so it must stay at 1 here.
    driver().doubleTap({100, 150});
    advance(1);
    EXPECT_EQ(doubles.size(), 1u);
    EXPECT_EQ(singles.size(), 1u) << "a double tap never also counts as a single tap";
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDuration) {
    struct Case {
        double hold;
        bool began;
    };
    // Holds of 0.3 s and 0.6 s fall on either side of the minimum duration; a recognised press
    // logs Began when it starts and Ended on release, which makes exactly two entries.
    for (const Case c : {Case{0.3, false}, Case{0.6, true}}) {
        SCOPED_TRACE(c.hold);
        auto v = pad();
        std::vector<UIGestureRecognizerState> log;
        attach<UILongPressGestureRecognizer>(*v, log);
        driver().longPress({100, 150}, c.hold);
        if (c.began) {
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], UIGestureRecognizerState::Began);
            EXPECT_EQ(log[1], UIGestureRecognizerState::Ended);
        } else {
            EXPECT_TRUE(log.empty());
        }
        v->removeFromSuperview();
    }
}

TEST_F(GestureTest, SwipeRecognisesOnlyItsDirection) {
    auto v = pad();
    std::vector<UIGestureRecognizerState> down;
    auto swipe = attach<UISwipeGestureRecognizer>(*v, down);
    swipe->direction = UISwipeGestureRecognizerDirectionDown;
    // This swipe moves y from 120 to 260, which is down and counts; the next moves x from 100 to
    // 240, which is to the right and must add nothing.
    driver().swipe({150, 120}, {150, 260});
    EXPECT_EQ(down.size(), 1u);
    driver().swipe({100, 200}, {240, 200});
    EXPECT_EQ(down.size(), 1u);
}

TEST_F(GestureTest, PanReportsTranslationFromWhereItBegan) {
    auto v = pad();
    std::vector<UIGestureRecognizerState> log;
    auto pan = attach<UIPanGestureRecognizer>(*v, log);
    CGPoint last;
    // A second action on the same recogniser, so last holds the translation from the final call;
    // after a 100-point drag the check accepts 80 to 100, since the last reported point may fall
    // short of the end.
    pan->addAction([&](UIGestureRecognizer&) { last = pan->translationInView(v.get()); });
    driver().drag({100, 150}, {100, 250}, 0.3);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), UIGestureRecognizerState::Began);
    EXPECT_EQ(log.back(), UIGestureRecognizerState::Ended);
    EXPECT_GT(last.y, 80);
    EXPECT_LE(last.y, 100);
}

// A view that logs which of its own touch handlers run, to show how a recogniser cuts into the
// touches the view receives.
class TouchLog : public UIView {
public:
    using UIView::UIView;
    std::vector<std::string> events;
    void touchesBegan(const UITouchList&, UIEvent*) override { events.push_back("began"); }
    void touchesEnded(const UITouchList&, UIEvent*) override { events.push_back("ended"); }
    void touchesCancelled(const UITouchList&, UIEvent*) override { events.push_back("cancelled"); }
};

TEST_F(GestureTest, RecognisersSeeTouchesBeforeTheViewAndCancelItsTouches) {
    auto v = std::make_shared<TouchLog>(CGRect{0, 100, 300, 300});
    window().addSubview(v);
    std::vector<std::string> order;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addAction([&](UIGestureRecognizer&) { order.push_back("tap"); });
    v->addGestureRecognizer(tap);
    driver().tap({100, 200});
    // By default recognising the tap cancels the view's touch, so it gets cancelled and never
    // ended.
    EXPECT_EQ(v->events, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(order, (std::vector<std::string>{"tap"}));

    v->events.clear();
    tap->cancelsTouchesInView = false;
    driver().tap({100, 200});
    EXPECT_EQ(v->events, (std::vector<std::string>{"began", "ended"}));
}

// Its class declares "buttonTapped:" in declareClass, which lets a button reach it by that name
// through addTarget; each call adds one to taps.
class Receiver : public Object {
    PF_OBJECT(Receiver, Object)
public:
    int taps = 0;
};
void Receiver::declareClass(ClassBuilder<Receiver>& c) { c.method("buttonTapped:", [](Receiver& r) { ++r.taps; }); }

TEST_F(GestureTest, ButtonSendsTouchUpInsideToItsTargetOnlyWhenReleasedInside) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({100, 100, 100, 44});
    button->setTitle("OK");
    window().addSubview(button);
    auto receiver = std::make_shared<Receiver>();
    button->addTarget(receiver, "buttonTapped:", UIControlEventTouchUpInside);
    std::vector<UIControlEvents> events;
    button->addHandler([&](UIControl&) { events.push_back(UIControlEventTouchUpOutside); }, UIControlEventTouchUpOutside);

    EXPECT_TRUE(driver().tapText("OK"));
    EXPECT_EQ(receiver->taps, 1);
    // Starts inside the button (x 100 to 200, y 100 to 144) and lifts at y 400: no touch-up-inside
    // for the target, one touch-up-outside for the handler.
    driver().drag({150, 122}, {150, 400}, 0.2);  // released far outside
    EXPECT_EQ(receiver->taps, 1);
    EXPECT_EQ(events.size(), 1u);
    button->setEnabled(false);
    driver().tapView(button.get());
    EXPECT_EQ(receiver->taps, 1);
}

}  // namespace

namespace {

TEST_F(GestureTest, TwoFingerTapNeedsBothFingers) {
    auto v = pad();
    std::vector<UIGestureRecognizerState> one, two;
    attach<UITapGestureRecognizer>(*v, one);
    auto twoFinger = attach<UITapGestureRecognizer>(*v, two);
    twoFinger->numberOfTouchesRequired = 2;
    // Two touches, ids 1 and 2, go down and up together, both inside the pad.
    window().sendTouches(UITouchPhase::Began, {{1, {100, 150}}, {2, {140, 150}}});
    advance(0.05);
    window().sendTouches(UITouchPhase::Ended, {{1, {100, 150}}, {2, {140, 150}}});
    EXPECT_EQ(two.size(), 1u);
    EXPECT_TRUE(one.empty()) << "two fingers are no single-finger tap";
    driver().tap({100, 150});
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(two.size(), 1u);
}

}  // namespace
