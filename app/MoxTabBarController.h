#pragma once
// The application's root container: the four tab screens (each a navigation stack) shown one at
// a time above the bottom bar. A guest who taps the fourth tab ("我的") gets the login screen
// pushed on the current tab instead; a tap on the selected tab pops its stack to the root.
#include <cstddef>
#include <memory>
#include <vector>

#include "app/MoxTabBar.h"
#include "platform/ui/UIViewController.h"

namespace app {

class MoxTabBarController;

class MoxTabBarControllerDelegate {
public:
    virtual ~MoxTabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(MoxTabBarController&, pf::UIViewController&) { return true; }
    virtual void tabBarControllerDidSelectViewController(MoxTabBarController&, pf::UIViewController&) {}
};

// Interface orientation masks (the platform's values).
enum : unsigned {
    UIInterfaceOrientationMaskPortrait = 1u << 1,
    UIInterfaceOrientationMaskAll = 0x1Eu,
};

class MoxTabBarController : public pf::UIViewController, public MoxTabBarDelegate {
    PF_OBJECT(MoxTabBarController, pf::UIViewController)
public:
    MoxTabBarController();

    const std::vector<std::shared_ptr<pf::UIViewController>>& viewControllers() const { return m_controllers; }
    // One new item per screen, titled with the screen's title; the container is attached to
    // each screen. An empty list detaches the screens.
    void setViewControllers(std::vector<std::shared_ptr<pf::UIViewController>> controllers);

    std::size_t selectedIndex() const { return m_selectedIndex; }
    // Ignored for an index past the last screen.
    void setSelectedIndex(std::size_t index);
    pf::UIViewController* selectedViewController() const;

    MoxTabBar* tabBar();
    const std::shared_ptr<pf::UIView>& contentView();

    bool isTabBarHidden() const { return m_tabBarHidden; }
    void setTabBarHidden(bool hidden, bool animated);
    void setTabBarHidden(bool hidden) { setTabBarHidden(hidden, false); }

    // The index of the screen's navigation controller (or of the screen itself); -1 when absent.
    pf::NSInteger indexForViewController(const pf::UIViewController* controller) const;

    unsigned supportedInterfaceOrientations() const;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    std::weak_ptr<MoxTabBarControllerDelegate> delegate;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // MoxTabBarDelegate: the guest gate and the re-tap rule, then the selection.
    bool tabBarShouldSelectItemAtIndex(MoxTabBar& bar, pf::NSInteger index) override;
    void tabBarDidSelectItemAtIndex(MoxTabBar& bar, pf::NSInteger index) override;

    static constexpr std::size_t kMineTabIndex = 3;
    static constexpr double kHideDuration = 0.24;

private:
    bool isInstalled(const pf::UIViewController& controller);
    std::vector<std::shared_ptr<pf::UIViewController>> m_controllers;
    std::size_t m_selectedIndex = 0;
    std::shared_ptr<MoxTabBar> m_tabBar;
    std::shared_ptr<pf::UIView> m_contentView;
    bool m_tabBarHidden = false;
};

// The container a tab screen belongs to (attached at setViewControllers, not retained), else
// the one of its parent, searched upward.
void mox_setTabBarController(pf::UIViewController& controller, MoxTabBarController* container);
MoxTabBarController* mox_tabBarController(const pf::UIViewController& controller);
// The bar item at the screen's index, and its replacement.
std::shared_ptr<MoxTabBarItem> mox_tabBarItem(const pf::UIViewController& controller);
void mox_setTabBarItem(const pf::UIViewController& controller, std::shared_ptr<MoxTabBarItem> item);

}  // namespace app
