/*
 * Checks IndicatorHelper in two ways. First, how its text duration grows with length. Second, that
 * its shared instance keeps a single text overlay, which it places on the view of the topmost
 * presented controller and which hides and detaches on its own after the duration.
 */
#include <gtest/gtest.h>

#include "kit/ui/IndicatorHelper.h"
#include "tests/support/HarnessApp.h"

namespace {

using vk::IndicatorHelper;

TEST(IndicatorHelperTime, GrowsWithTheLengthUpToHalfASecond) {
    // The duration is 0.3 s plus 0.06 s per character, capped at 0.5: "abcd" would be 0.54, so it
    // gets 0.5. The three-character Chinese text gives 0.48, so characters are counted, not UTF-8
    // bytes.
    const std::pair<const char*, double> cases[] = {
        {"", 0.3}, {"a", 0.36}, {"ab", 0.42}, {"abc", 0.48}, {"abcd", 0.5}, {"0123456789", 0.5}, {"提示语", 0.48},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_NEAR(IndicatorHelper::displayDurationForString(text), seconds, 1e-6) << text;
}

class IndicatorHelperOnScreen : public pf::test::UITest {};

TEST_F(IndicatorHelperOnScreen, OneOverlayOnTheVisibleScreenGoesAwayByItself) {
    auto root = pf::make<pf::UIViewController>();
    ui().setRoot(root);
    auto& helper = IndicatorHelper::sharedInstance();
    helper.message("first");
    // A second message reuses the overlay from the first, which is why exactly one overlay is
    // found among the subviews below.
    auto overlay = helper.message("second");
    EXPECT_EQ(overlay, IndicatorHelper::progressOverlay());
    EXPECT_EQ(overlay->superview(), root->view().get());
    EXPECT_EQ(overlay->labelText(), "second");
    EXPECT_EQ(overlay->mode(), pf::ProgressOverlayMode::Text);
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    std::size_t overlays = 0;
    for (const auto& v : root->view()->subviews()) overlays += v == overlay;
    EXPECT_EQ(overlays, 1u);

    helper.show();
    // The overlay is still showing at 0.45 s and is hidden and removed from its superview by 0.95
    // s.
    advance(0.45);
    EXPECT_TRUE(overlay->isShowing());
    advance(0.5);
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(IndicatorHelperOnScreen, MessagesGoOnThePresentedController) {
    auto root = pf::make<pf::UIViewController>();
    ui().setRoot(root);
    auto modal = pf::make<pf::UIViewController>();
    root->presentViewController(modal, false);
    // The short advance lets the presentation finish, so the modal controller is the topmost one
    // when the message is shown.
    advance(0.1);
    auto overlay = IndicatorHelper::sharedInstance().message("hi");
    EXPECT_EQ(overlay->superview(), modal->view().get());
    // Each call creates a new indicator.
    EXPECT_NE(IndicatorHelper::originalIndicator(), IndicatorHelper::originalIndicator());
    EXPECT_EQ(IndicatorHelper::originalIndicator()->style(), pf::UIActivityIndicatorViewStyle::Gray);
}

}  // namespace
