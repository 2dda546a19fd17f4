/*
 * Tests for VkViewControllerManager, which holds factories registered under keys and shows one
 * child at a time in its content view. The fixture registers a plain controller under a and a
 * navigation controller under nav, counting each factory call so tests can tell a newly made child
 * from a reused one. Showing a key builds its child on first use, keeps it in viewControllers and
 * crossfades the view in; clean drops kept children other than the shown one.
 */
#include <gtest/gtest.h>

#include "kit/ui/VkInterfaceOrientation.h"
#include "kit/ui/VkViewControllerManager.h"
#include "platform/ui/UINavigationController.h"
#include "tests/kit/ui/KitLifecycleHooks.h"
#include "tests/support/HarnessApp.h"

namespace {

class ControllerManager : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        kittest::installLifecycleHooks();
        manager = pf::make<vk::VkViewControllerManager>();
        manager->addAViewController([this] {
            ++madeA;
            return pf::make<pf::UIViewController>();
        }, "a");
        manager->addAViewController([this] {
            ++madeNav;
            return pf::make<pf::UINavigationController>(pf::make<pf::UIViewController>());
        }, "nav");
    }
    std::shared_ptr<vk::VkViewControllerManager> manager;
    int madeA = 0;
    int madeNav = 0;
};

// Without firstKey nothing is shown on load. The first show builds a once and starts a crossfade
// that is gone after 0.5 s.
TEST_F(ControllerManager, ChildrenAreMadeOnceAndCrossfadedIn) {
    ui().setRoot(manager);
    EXPECT_EQ(manager->selectedViewController(), nullptr) << "no first key, nothing shown";
    EXPECT_TRUE(manager->contentView()->subviews().empty());

    manager->setSelectedKey("a");
    EXPECT_EQ(madeA, 1);
    EXPECT_EQ(manager->selectedKey(), "a");
    auto* a = manager->selectedViewController();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager->contentView()->subviews().front().get(), a->view().get());
    EXPECT_EQ(a->parentViewController(), manager.get());
    EXPECT_TRUE(manager->view()->layer()->hasAnimations()) << "a crossfade runs";
    advance(0.5);
    EXPECT_FALSE(manager->view()->layer()->hasAnimations());

    // Switching detaches the previous child from the manager; returning to a takes the kept
    // instance without calling the factory.
    manager->displayViewWithKey("nav");
    EXPECT_EQ(a->parentViewController(), nullptr) << "the previous child leaves";
    manager->displayViewWithKey("a");
    EXPECT_EQ(madeA, 1) << "a kept child is reused";
    EXPECT_EQ(manager->selectedViewController(), a);
    advance(0.5);

    // The key already shown: nothing happens, no crossfade.
    manager->displayViewWithKey("a");
    EXPECT_FALSE(manager->view()->layer()->hasAnimations());
}

// Showing the nav key while it is already shown pops its stack back to the root, and the factory
// is not run again.
TEST_F(ControllerManager, ShowingTheShownNavigationKeyPopsToRoot) {
    ui().setRoot(manager);
    manager->displayViewWithKey("nav");
    advance(0.5);
    auto* nav = dynamic_cast<pf::UINavigationController*>(manager->selectedViewController());
    ASSERT_NE(nav, nullptr);
    nav->pushViewController(pf::make<pf::UIViewController>(), false);
    manager->displayViewWithKey("nav");
    advance(0.6);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(madeNav, 1);
}

// firstKey must be set before setRoot to be shown on load. After clean only the shown a remains,
// so showing nav calls its factory again and madeNav becomes 2.
TEST_F(ControllerManager, CleanKeepsOnlyTheShownChild) {
    manager->firstKey = "a";
    ui().setRoot(manager);
    EXPECT_EQ(manager->selectedKey(), "a") << "the first key is shown on load";
    manager->displayViewWithKey("nav");
    manager->displayViewWithKey("a");
    EXPECT_EQ(manager->viewControllers().size(), 2u);
    manager->clean();
    EXPECT_EQ(manager->viewControllers().size(), 1u);
    EXPECT_EQ(manager->viewControllers().count("a"), 1u);
    manager->displayViewWithKey("nav");
    EXPECT_EQ(madeNav, 2);
}

// An unknown key leaves the shown child and key alone; viewControllerManager on the manager
// returns the shared instance.
TEST_F(ControllerManager, UnknownKeyDoesNothing) {
    ui().setRoot(manager);
    manager->displayViewWithKey("a");
    manager->displayViewWithKey("missing");
    EXPECT_EQ(manager->selectedKey(), "a");
    EXPECT_EQ(manager->contentView()->subviews().size(), 1u);
    EXPECT_EQ(vk::viewControllerManager(*manager), vk::VkViewControllerManager::sharedInstance());
}

// Loading while the status bar is landscape gives the content view the view's bounds with width
// and height swapped; didRotateFromInterfaceOrientation resets it to the bounds.
TEST_F(ControllerManager, LandscapeSwapsTheContentSize) {
    vk::setStatusBarOrientation(vk::kOrientationLandscapeRight);
    ui().setRoot(manager);
    vk::setStatusBarOrientation(vk::kOrientationPortrait);
    const pf::CGRect b = manager->view()->bounds();
    EXPECT_EQ(manager->contentView()->frame(), (pf::CGRect{0, 0, b.height(), b.width()}));
    manager->didRotateFromInterfaceOrientation(vk::kOrientationLandscapeRight);
    EXPECT_EQ(manager->contentView()->frame(), b);
}

}  // namespace
