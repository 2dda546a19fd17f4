// View and layer animations: model values change at once, what is shown follows the curve,
// completions run after the duration (false when interrupted), delays chain.
#include <gtest/gtest.h>

#include "platform/ui/UIView.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

class AnimationTest : public test::UITest {
protected:
    // Each call makes a fresh 100×100 view at the origin, so its center starts at (50, 50), and
    // adds it to the harness window; looping tests remove it at the end of each pass so views do
    // not pile up.
    std::shared_ptr<UIView> box() {
        auto v = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
        window().addSubview(v);
        return v;
    }
};

TEST_F(AnimationTest, ModelChangesAtOncePresentationFollowsTheCurve) {
    struct Case {
        UIViewAnimationOptions curve;
        double expectedAtQuarter;
    };
    // Quarter of the way through: linear is at 25; ease-in-out lags behind.
    for (const Case c : {Case{UIViewAnimationOptionCurveLinear, 25}, Case{UIViewAnimationOptionCurveEaseInOut, 12.9}}) {
        auto v = box();
        UIView::animateWithDuration(1.0, 0, c.curve, [&] { v->setCenter({150, 50}); });
        EXPECT_EQ(v->center(), (CGPoint{150, 50}));
        // No time has passed yet, so what is shown is still the old center even though the model
        // already holds the target.
        EXPECT_EQ(v->presentationCenter(), (CGPoint{50, 50}));
        advance(0.25);
        // Linear gives 50 + 25 = 75 at a quarter; ease-in-out gives about 62.9, with one point of
        // slack either way.
        EXPECT_NEAR(v->presentationCenter().x, 50 + c.expectedAtQuarter, 1.0);
        advance(0.5);
        // Total elapsed is 0.75 s; linear is at 125 by then, so both curves must be past 120.
        EXPECT_GT(v->presentationCenter().x, 120);
        // This brings the total to 1.05 s, past the 1.0 s duration, so the shown value must equal
        // the model and no animation may remain.
        advance(0.3);
        EXPECT_EQ(v->presentationCenter(), (CGPoint{150, 50}));
        EXPECT_FALSE(v->hasRunningAnimations());
        v->removeFromSuperview();
    }
}

TEST_F(AnimationTest, CompletionRunsAfterTheDurationWithFinishedTrue) {
    auto v = box();
    std::vector<bool> done;
    UIView::animateWithDuration(0.5, [&] { v->setAlpha(0); }, [&](bool finished) { done.push_back(finished); });
    // 0.45 s is still inside the 0.5 s duration, so the completion has not run and alpha has not
    // reached 0.
    advance(0.45);
    EXPECT_TRUE(done.empty());
    EXPECT_GT(v->presentationAlpha(), 0);
    advance(0.1);
    EXPECT_EQ(done, std::vector<bool>{true});
}

TEST_F(AnimationTest, InterruptedAnimationCompletesWithFinishedFalse) {
    struct Case {
        const char* name;
        void (*interrupt)(UIView&);
    };
    // Each case breaks off a running center animation in a different way, and every one must yield
    // exactly one completion with false.
    const Case cases[] = {
        {"set again without animation", [](UIView& v) { v.setCenter({10, 10}); }},
        {"layer animations removed", [](UIView& v) { v.layer()->removeAllAnimations(); }},
        {"animated to somewhere else",
         [](UIView& v) { UIView::animateWithDuration(0.3, [&v] { v.setCenter({0, 0}); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = box();
        std::vector<bool> done;
        UIView::animateWithDuration(1.0, [&] { v->setCenter({200, 200}); }, [&](bool f) { done.push_back(f); });
        advance(0.3);
        c.interrupt(*v);
        // One frame at 60 Hz is enough for the interrupted completion to be delivered.
        advance(1.0 / 60);
        EXPECT_EQ(done, std::vector<bool>{false});
        // Running well past the original end checks that the completion is not called a second
        // time with true.
        advance(2);
        EXPECT_EQ(done.size(), 1u);
        v->removeFromSuperview();
    }
}

TEST_F(AnimationTest, BlockWithoutChangesStillCompletesAfterItsDuration) {
    std::vector<double> at;
    // The block changes nothing, yet the completion is still timed by the 2 s duration.
    UIView::animateWithDuration(2.0, [] {}, [&](bool) { at.push_back(RunLoop::main().now()); });
    advance(2.1);
    ASSERT_EQ(at.size(), 1u);
    // The slack is one frame because the clock advances frame by frame.
    EXPECT_NEAR(at[0], 2.0, 1.0 / 60 + 1e-9);
}

TEST_F(AnimationTest, ChainedAnimationsAndDelaysRunInSequence) {
    auto v = box();
    std::vector<std::pair<std::string, double>> log;
    auto now = [] { return RunLoop::main().now(); };
    UIView::animateWithDuration(0.5, [&] { v->setCenter({100, 50}); }, [&](bool) {
        log.push_back({"first", now()});
        // Chained from the first completion: a 0.2 s delay, then 0.3 s, so this ends near 0.5 +
        // 0.2 + 0.3 = 1.0.
        UIView::animateWithDuration(0.3, 0.2, 0, [&] { v->setAlpha(0.5); }, [&](bool) { log.push_back({"second", now()}); });
    });
    advance(0.6);
    // At 0.6 s the second animation is still in its delay until about 0.7, so alpha is still shown
    // as 1.
    EXPECT_EQ(v->presentationAlpha(), 1.0) << "the delay holds the start";
    advance(1.0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NEAR(log[0].second, 0.5, 0.02);
    // Looser slack than the first, since two frame roundings add up.
    EXPECT_NEAR(log[1].second, 1.0, 0.04);
}

TEST_F(AnimationTest, HalfTurnAnimatesThroughTheSideways) {
    auto v = box();
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear,
                                [&] { v->setTransform(CGAffineTransform::makeRotation(kPi)); });
    advance(0.5);
    // The angle itself is interpolated; blending the matrices would pass through a zero matrix at
    // the half, while here scaleX stays 1.
    EXPECT_NEAR(v->presentationTransform().rotation(), kPi / 2, 0.05);
    EXPECT_NEAR(v->presentationTransform().scaleX(), 1.0, 1e-6);
}

TEST_F(AnimationTest, LayerAnimationShowsOnlyWhileRunningAndReportsItsEnd) {
    auto v = box();
    auto shake = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    shake->fromValue = -0.1;
    shake->toValue = 0.1;
    shake->duration = 0.05;
    shake->autoreverses = true;
    // Each pass is 0.05 s out and 0.05 s back; four passes make 0.4 s, so the completion is due
    // between 0.2 and 0.45.
    shake->repeatCount = 4;
    std::vector<bool> done;
    shake->completion = [&](bool f) { done.push_back(f); };
    v->layer()->addAnimation(shake, "imageView");
    EXPECT_EQ(v->layer()->animationKeys(), std::vector<std::string>{"imageView"});
    advance(0.2);
    EXPECT_TRUE(done.empty());
    advance(0.25);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_TRUE(v->layer()->animationKeys().empty());
    EXPECT_EQ(v->transform(), CGAffineTransform::identity()) << "layer animations never touch the model";
}

TEST_F(AnimationTest, TransitionWithViewCompletesAfterItsDuration) {
    auto v = box();
    bool done = false;
    UIView::transitionWithView(v.get(), 0.4, UIViewAnimationOptionTransitionCrossDissolve,
                               [&] { v->setBackgroundColor(UIColor::redColor()); }, [&](bool) { done = true; });
    EXPECT_TRUE(v->backgroundColor()->isEqualTo(*UIColor::redColor()));
    // The model colour changes at once, while the shown layer is marked as in a transition until
    // 0.4 s have passed.
    EXPECT_TRUE(v->layer()->presentationAt(RunLoop::main().now()).transition);
    advance(0.45);
    EXPECT_TRUE(done);
    EXPECT_FALSE(v->layer()->presentationAt(RunLoop::main().now()).transition);
}

}  // namespace
