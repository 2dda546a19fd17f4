/*
 * Tests composable animation steps on a view in the harness UI, with time moved by advance. step()
 * builds a leaf step whose block logs its name and the seconds since the test began, then toggles
 * the view's alpha so there is something to animate. Serial groups run their members one after
 * another. Parallel groups start their members together and hold back the next serial member for
 * their longest delay plus duration. The tests cover durations, description text, running without
 * animation, empty and invalid members, and resuming after an interrupted animation.
 */
#include <gtest/gtest.h>

#include "kit/ui/VkAnimateStep.h"
#include "tests/support/HarnessApp.h"

namespace {

using vk::VkAnimateParallelStep;
using vk::VkAnimateSerialStep;
using vk::VkAnimateStep;

class AnimateSteps : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        view = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 10, 10});
        root->view()->addSubview(view);
        // Loop time at setup; every value in at is measured from here.
        start = ui().loop().now();
    }
    // A step that records when its block ran (seconds since the test began) under a name.
    VkAnimateStep::StepPtr step(const std::string& name, double delay, double duration) {
        return VkAnimateStep::delayDurationAnimate(delay, duration, [this, name] {
            log.push_back(name);
            at[name] = ui().loop().now() - start;
            // Alternates alpha between 1 and 0.5 so every run changes a property.
            view->setAlpha(view->alpha() == 1 ? 0.5 : 1);  // something for the animation to show
        });
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<pf::UIView> view;
    double start = 0;
    std::vector<std::string> log;
    std::map<std::string, double> at;
};

TEST_F(AnimateSteps, SerialRunsMembersInTheOrderAdded) {
    auto serial = VkAnimateSerialStep::animate();
    serial->addStep(step("A", 0, 0.5)).addStep(step("B", 0, 0.5)).addStep(step("C", 0, 0.5));
    // A serial group's duration is the sum of each member's delay plus duration: three members of
    // 0.5 make 1.5.
    EXPECT_DOUBLE_EQ(serial->duration(), 1.5);
    const std::string text = serial->description();
    EXPECT_TRUE(text.starts_with("\n(sequence:\n  [for:0.5 animate:")) << text;
    EXPECT_TRUE(text.ends_with("]\n)")) << text;
    serial->run();
    // run() calls the first block at once; later blocks wait for the previous animation to end.
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    advance(1.6);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
    // B starts when A's half-second animation ends, and C half a second after that.
    EXPECT_NEAR(at["B"], 0.5, 0.02);
    EXPECT_NEAR(at["C"], 1.0, 0.04);
    EXPECT_FALSE(serial->isRunning());
}

TEST_F(AnimateSteps, ShortStepsSkipTheAnimationButKeepTheirDelay) {
    // A 0.01-second duration is short enough that the block is called directly rather than
    // animated, but only after the 0.5 delay.
    auto quick = step("Q", 0.5, 0.01);
    quick->run();
    advance(0.4);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(view->hasRunningAnimations());
    advance(0.2);
    EXPECT_EQ(log, std::vector<std::string>{"Q"});
    EXPECT_FALSE(view->hasRunningAnimations()) << "called directly, not animated";
}

TEST_F(AnimateSteps, ParallelGroupHoldsWhatFollowsForItsLongestMember) {
    auto parallel = VkAnimateParallelStep::animate();
    parallel->addStep(step("B", 0, 2)).addStep(step("C", 1, 2));
    auto serial = VkAnimateSerialStep::animate();
    serial->addStep(step("A", 0.5, 1)).addStep(parallel).addStep(step("D", 0, 0));
    // A parallel group's longest duration is its largest delay plus duration: C's 1 + 2 = 3 beats
    // B's 0 + 2.
    EXPECT_DOUBLE_EQ(parallel->longestDuration(), 3);
    // Serial total: A's 0.5 + 1, the parallel group's 3, and D's 0, giving 4.5.
    EXPECT_DOUBLE_EQ(serial->duration(), 4.5);
    // A parallel group has no delay or duration of its own; both setters are ignored and both
    // values read 0.
    parallel->setDelay(9);
    parallel->setDuration(9);
    EXPECT_EQ(parallel->delay(), 0);
    EXPECT_EQ(parallel->duration(), 0);
    EXPECT_TRUE(parallel->description().starts_with("\n(program:"));

    serial->run();
    advance(6);
    ASSERT_EQ(log.size(), 4u);
    // Animated blocks run when their animation is set up; the delay holds back what is shown.
    EXPECT_NEAR(at["A"], 0, 0.02);
    // B's and C's blocks run when A's animation ends at 1.5, and C's one-second delay only holds
    // back what is shown.
    EXPECT_NEAR(at["B"], 1.5, 0.04);
    EXPECT_NEAR(at["C"], 1.5, 0.04);
    // 1.5 plus the parallel group's 3 gives 4.5.
    EXPECT_NEAR(at["D"], 4.5, 0.08) << "three seconds after B and C were started";
}

TEST_F(AnimateSteps, EmptyGroupsAndBadMembers) {
    auto serial = VkAnimateSerialStep::animate();
    // A null member and the group itself are both refused, so the list stays empty and a run
    // finishes at once.
    serial->addStep(nullptr).addStep(serial);
    EXPECT_TRUE(serial->steps().empty());
    serial->run();
    EXPECT_FALSE(serial->isRunning());
    EXPECT_EQ(VkAnimateParallelStep::animate()->longestDuration(), 0);
}

TEST_F(AnimateSteps, RunWithoutAnimationCallsEveryBlockAtOnceInOrder) {
    auto parallel = VkAnimateParallelStep::animate();
    parallel->addStep(step("P1", 1, 1)).addStep(step("P2", 2, 1));
    auto serial = VkAnimateSerialStep::animate();
    serial->addStep(step("A", 1, 1)).addStep(parallel).addStep(step("B", 3, 3));
    serial->runAnimated(false);
    // Delays are ignored here: every block runs during the call, before any time passes.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "P2", "P1", "B"})) << "parallel members start newest first";
    EXPECT_FALSE(serial->isRunning());
}

TEST_F(AnimateSteps, InterruptedRunResumesWithTheInterruptedStep) {
    auto serial = VkAnimateSerialStep::animate();
    serial->addStep(step("A", 0, 1)).addStep(step("B", 0, 1));
    serial->run();
    advance(0.3);
    // Clearing the layer's animations and setting alpha cuts A short; the group then stays marked
    // running without moving on to B.
    view->layer()->removeAllAnimations();
    view->setAlpha(0.2);  // interrupts the running animation
    advance(2);
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    EXPECT_TRUE(serial->isRunning());
    // Running again restarts from A, the interrupted step, so A is logged twice before B.
    serial->run();
    advance(2.2);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B"}));
}

}  // namespace
