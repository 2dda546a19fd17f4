// The progress-overlay shortcuts' picture and dimming arguments.
#include <gtest/gtest.h>

#include "kit/core/VkCommon.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

using vk::VkCommon;
using Mode = pf::ProgressOverlayMode;

namespace {

// Each test builds a key, visible window with a root controller, which the shortcuts need as a
// host. The tick image is the picture passed when custom-view mode is wanted.
struct OverlayShortcutsTest : ::testing::Test {
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<pf::UIImage> tick = pf::UIImage::imageWithColor(*pf::UIColor::greenColor(), {24, 24});
    void SetUp() override {
        // The manual clock means timed hiding never happens unless a test advances it.
        pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
        pf::UIApplication::resetUIState();
        window = pf::make<pf::UIWindow>();
        root = pf::make<pf::UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override { pf::UIApplication::resetUIState(); }
};

TEST_F(OverlayShortcutsTest, APictureWinsOverTextModeAndTheModeFollowsEachCall) {
    struct Step {
        const char* name;
        std::string title, msg;
        bool withImage;
        Mode expected;
    };
    // The rows run in order against the one shared overlay. The last row passes neither text nor
    // picture, and it expects CustomView only because the row before left the overlay in that
    // mode.
    const Step steps[] = {
        {"title and picture", "已完成", "", true, Mode::CustomView},
        {"title only", "保存中", "请稍候", false, Mode::Text},
        {"picture only", "", "", true, Mode::CustomView},
        {"nothing keeps the mode", "", "", false, Mode::CustomView},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        auto overlay = VkCommon::showProgressOverlayTitle(s.title, s.msg, s.withImage ? tick : nullptr, false, 0);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->mode(), s.expected);
        if (!s.title.empty()) {
            EXPECT_EQ(overlay->labelText(), s.title);
        }
        if (s.expected == Mode::CustomView) {
            // The picture is wrapped in an image view, which becomes both the overlay's custom
            // view and its subview.
            auto imageView = std::dynamic_pointer_cast<pf::UIImageView>(overlay->customView());
            ASSERT_TRUE(imageView) << "the picture is shown in an image view";
            EXPECT_EQ(imageView->image(), tick);
            EXPECT_EQ(imageView->superview(), overlay.get());
        }
    }
    // The spinner shortcut takes the overlay back to its spinner, keeping the picture aside.
    auto overlay = VkCommon::showProgressOverlayModeIndeterminateTitle("加载中", "", false);
    EXPECT_EQ(overlay->mode(), Mode::Indeterminate);
}

// The flag is applied on each call, false included. It is read back from the overlay of the first
// call, which every later shortcut reuses.
TEST_F(OverlayShortcutsTest, DimFlagReachesTheOverlayOfEveryShortcut) {
    auto overlay = VkCommon::showProgressOverlayTitle("a", "", nullptr, true, 0);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->dimBackground());
    VkCommon::showProgressOverlayTitle("a", "", tick, false, 0);
    EXPECT_FALSE(overlay->dimBackground());
    VkCommon::showProgressOverlayModeIndeterminateTitle("b", "", true);
    EXPECT_TRUE(overlay->dimBackground());

    bool finished = false;
    // This is the work-and-finish overload, with its dim argument false. The finish block is
    // posted to the main run loop, so the test waits for that post and drains the loop before
    // checking.
    VkCommon::showProgressOverlayTitle("c", "", false, [](const std::shared_ptr<pf::ProgressOverlay>&) {},
                                       [&] { finished = true; });
    EXPECT_FALSE(overlay->dimBackground());
    ASSERT_TRUE(pf::RunLoop::main().waitForPost(5));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(finished);
}

TEST_F(OverlayShortcutsTest, TheSharedOverlayCoversEachViewItMovesTo) {
    auto overlay = VkCommon::showProgressOverlayTitle("a", "", nullptr, true, 0);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), root->view()->bounds());

    auto small = pf::make<pf::UIViewController>();
    small->view()->setFrame({10, 20, 200, 300});
    // Passing another controller moves the same overlay onto that controller's view and sizes it
    // to the view's bounds: a frame of {10, 20, 200, 300} gives {0, 0, 200, 300}.
    auto moved = VkCommon::showProgressOverlayTitle("b", "", tick, true, 0, small);
    EXPECT_EQ(moved, overlay);
    EXPECT_EQ(overlay->superview(), small->view().get());
    EXPECT_EQ(overlay->frame(), (pf::CGRect{0, 0, 200, 300}));
}

}  // namespace
