/*
 * Tests for the kit's tab bar container on a 320 by 568 phone screen. Each test builds a
 * VkTabBarController from child controllers plus one item dictionary per child, makes it the
 * window root, then taps through the harness driver and advances the clock so animations and
 * selection callbacks settle. TabChild records how often it is asked whether it may be selected
 * and told that it was, and can refuse through allow. The fixture installs the kit lifecycle hooks
 * after the base setup. One test resets a process-wide style flag, so checks of the selection look
 * depend on that reset.
 */
#include <gtest/gtest.h>

#include "kit/ui/VkTabBarController.h"
#include "platform/ui/UINavigationController.h"
#include "tests/kit/ui/KitLifecycleHooks.h"
#include "tests/support/HarnessApp.h"

namespace {

// A child that can veto its selection and counts what it is told.
class TabChild : public pf::UIViewController {
    PF_OBJECT(TabChild, pf::UIViewController)
public:
    // allow is the answer given to should-select; asked counts those questions and told counts
    // did-select notices.
    bool allow = true;
    int asked = 0;
    int told = 0;
};
// The two delegate selectors are registered by name, so the container reaches them through the
// object's method table rather than a C++ interface; should-select counts before answering, so a
// veto still shows as one ask.
void TabChild::declareClass(pf::ClassBuilder<TabChild>& c) {
    c.method("tabBarController:shouldSelectViewController:", [](TabChild& vc, pf::Args) {
        ++vc.asked;
        return pf::Value(vc.allow);
    });
    c.method("tabBarController:didSelectViewController:", [](TabChild& vc, pf::Args) { ++vc.told; });
}

// Builds n item dictionaries whose only key is text, giving tab0, tab1 and so on, one per child
// the controller is given.
pf::Array items(int n) {
    pf::Array out;
    for (int i = 0; i < n; ++i) out.push(pf::Value(pf::Dict{{"text", pf::Value("tab" + std::to_string(i))}}));
    return out;
}

class KitTabBar : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
    void SetUp() override {
        UITest::SetUp();
        kittest::installLifecycleHooks();
    }
    // The child count is taken before the vector is moved into the controller, since children is
    // empty after the move; after setRoot the first tab is already shown, as the loading test
    // checks.
    std::shared_ptr<vk::VkTabBarController> make(std::vector<std::shared_ptr<pf::UIViewController>> children) {
        const int n = static_cast<int>(children.size());
        auto tabs = pf::make<vk::VkTabBarController>(std::move(children), items(n));
        ui().setRoot(tabs);
        return tabs;
    }
    static std::vector<std::shared_ptr<pf::UIViewController>> plain(int n) {
        std::vector<std::shared_ptr<pf::UIViewController>> out;
        for (int i = 0; i < n; ++i) out.push_back(pf::make<TabChild>());
        return out;
    }
};

// With four items each button is 320 / 4 = 80 wide at x = 80 * i, with tags 23200 + i; the bar
// sits at y = 568 - 49 = 519 and the content view fills the 519 points above it.
TEST_F(KitTabBar, ButtonGeometryFollowsTheItemCountInSinglePrecision) {
    auto tabs = make(plain(4));
    auto& bar = *tabs->tabBar();
    EXPECT_EQ(bar.frame(), (pf::CGRect{0, 568 - 49, 320, 49}));
    EXPECT_EQ(tabs->contentView()->frame(), (pf::CGRect{0, 0, 320, 568 - 49}));
    ASSERT_EQ(bar.items.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto& b = *bar.items[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.tag(), 23200 + i);
        EXPECT_EQ(b.frame(), (pf::CGRect{80.0 * i, 0, 80, 49}));
        EXPECT_EQ(b.imageEdgeInsets(), (pf::UIEdgeInsets{0, 25, 19, 25}));
        EXPECT_EQ(b.titleEdgeInsets().top, 30);
        EXPECT_EQ(b.titleForState(pf::UIControlStateNormal), "tab" + std::to_string(i));
    }

    auto three = make(plain(3));
    // 320 / 3 rounded to float differs from the double quotient, so exact equality below shows
    // widths and origins are computed in single precision, with x as float(i) * float(w).
    const double w = static_cast<float>(320.0 / 3.0);
    EXPECT_NE(w, 320.0 / 3.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three->tabBar()->items[static_cast<std::size_t>(i)]->frame(),
                  (pf::CGRect{static_cast<float>(i) * static_cast<float>(w), 0, w, 49}));
}

// An item whose only key names a normal picture that resolves to nothing yields an empty title and
// no image instead of failing.
TEST_F(KitTabBar, ItemsWithoutTextOrPicturesShowNothing) {
    auto tabs = pf::make<vk::VkTabBarController>(plain(1),
                                                  pf::Array{pf::Value(pf::Dict{{"normal", pf::Value("no-such-picture")}})});
    ui().setRoot(tabs);
    const auto& b = *tabs->tabBar()->items[0];
    EXPECT_EQ(b.titleForState(pf::UIControlStateNormal), "");
    EXPECT_FALSE(b.imageForState(pf::UIControlStateNormal));
}

TEST_F(KitTabBar, LoadingShowsTheFirstTabAndTapsSwitchTabs) {
    auto children = plain(3);
    auto tabs = make(children);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(tabs->selectedViewController(), children[0].get());
    EXPECT_TRUE(tabs->tabBar()->items[0]->isSelected());
    EXPECT_EQ(tabs->contentView()->subviews().front(), children[0]->view());

    // Tapping asks the target child first, then switches; advance lets the selection animation and
    // the did-select notice finish.
    driver().tapView(tabs->tabBar()->items[2].get());
    advance(0.2);
    auto& third = static_cast<TabChild&>(*children[2]);
    EXPECT_EQ(third.asked, 1);
    EXPECT_EQ(third.told, 1);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    EXPECT_FALSE(tabs->tabBar()->items[0]->isSelected());
    EXPECT_TRUE(tabs->tabBar()->items[2]->isSelected());
    // After a switch only one child view stays in the content view, sized to its bounds, and the
    // animated selection view lands on the tapped button's frame.
    EXPECT_EQ(tabs->contentView()->subviews().size(), 1u);
    EXPECT_EQ(tabs->contentView()->subviews().front(), children[2]->view());
    EXPECT_EQ(children[2]->view()->frame(), tabs->contentView()->bounds());
    EXPECT_EQ(children[2]->parentViewController(), tabs.get());
    EXPECT_EQ(tabs->tabBar()->animatedView()->frame(), tabs->tabBar()->items[2]->frame());
    // vkTabBarController finds the enclosing tab controller from a child; the container itself has
    // none above it.
    EXPECT_EQ(vk::vkTabBarController(*children[2]), tabs.get());
    EXPECT_EQ(vk::vkTabBarController(*tabs), nullptr);
}

TEST_F(KitTabBar, VetoLeavesEverythingAsItWas) {
    auto children = plain(2);
    static_cast<TabChild&>(*children[1]).allow = false;
    auto tabs = make(children);
    // The veto is consulted once and nothing changes: index, button states and the shown view all
    // stay on tab 0.
    driver().tapView(tabs->tabBar()->items[1].get());
    advance(0.2);
    EXPECT_EQ(static_cast<TabChild&>(*children[1]).asked, 1);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(tabs->tabBar()->items[0]->isSelected());
    EXPECT_FALSE(tabs->tabBar()->items[1]->isSelected());
    EXPECT_EQ(tabs->contentView()->subviews().front(), children[0]->view());

    // Selecting from code asks nobody.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(static_cast<TabChild&>(*children[1]).asked, 1);
    // The index changes even though allow is still false.
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

// The pushed controller makes the navigation stack two deep, and tapping the tab that is already
// shown pops it back to one without another did-select to root.
TEST_F(KitTabBar, RetappingAShownNavigationTabPopsToItsRoot) {
    auto root = pf::make<TabChild>();
    auto nav = pf::make<pf::UINavigationController>(root);
    auto tabs = make({nav, pf::make<TabChild>()});
    nav->pushViewController(pf::make<TabChild>(), false);
    advance(0.1);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    const int toldBefore = root->told;
    auto& selection = *tabs->tabBar()->animatedView();
    // The selection view is zeroed first so the last check proves the tap moves it again even
    // though the index does not change.
    selection.setFrame({});
    driver().tapView(tabs->tabBar()->items[0].get());
    advance(0.6);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->told, toldBefore) << "no did-select for the tab already shown";
    EXPECT_EQ(selection.frame(), tabs->tabBar()->items[0]->frame()) << "the selection view moves again";
}

// The selection look is applied once per process: only the first container to move its
// selection view gets orange at half alpha; a second one keeps yellow and opaque.
TEST_F(KitTabBar, OnlyTheProcessesFirstSelectionViewIsStyled) {
    vk::VkTabBarController::selectionLookApplied = false;  // as in a fresh process
    auto first = make(plain(2));
    auto second = make(plain(2));
    const auto& styled = *first->tabBar()->animatedView();
    EXPECT_DOUBLE_EQ(styled.alpha(), 0.5);
    EXPECT_TRUE(styled.backgroundColor()->isEqualTo(*pf::UIColor::orangeColor()));
    const auto& plainLook = *second->tabBar()->animatedView();
    EXPECT_DOUBLE_EQ(plainLook.alpha(), 1);
    EXPECT_TRUE(plainLook.backgroundColor()->isEqualTo(*pf::UIColor::yellowColor()));
    // A later selection change does not restyle the second container's view.
    second->setSelectedIndex(1);
    EXPECT_DOUBLE_EQ(plainLook.alpha(), 1);
}

// Out-of-range indexes on setSelectedIndex, on displayViewAtIndex, and a negative one on the bar
// are all ignored, leaving tab 0 selected.
TEST_F(KitTabBar, IndexesOutsideTheChildrenDoNothing) {
    auto tabs = make(plain(2));
    tabs->setSelectedIndex(5);
    tabs->displayViewAtIndex(2);
    tabs->tabBar()->selectTabAtIndex(-1);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(tabs->tabBar()->items[0]->isSelected());

    // With no children nothing is selected or shown, and rotation still answers: true for 1, false
    // for 3.
    auto empty = make({});
    EXPECT_EQ(empty->selectedViewController(), nullptr);
    EXPECT_TRUE(empty->contentView()->subviews().empty());
    EXPECT_TRUE(empty->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(empty->shouldAutorotateToInterfaceOrientation(3));
}

}  // namespace
