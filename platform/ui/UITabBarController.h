#pragma once
// A plain tab container: one child controller per tab, the selected one's view above a bar of
// titled buttons (49 points high). Applications with a bar of their own build on
// UIViewController instead; this one serves screens that need the platform's.
#include <memory>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIViewController.h"

namespace pf {

class UITabBarController : public UIViewController {
    PF_OBJECT(UITabBarController, UIViewController)
public:
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_tabs; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    std::size_t selectedIndex() const { return m_selected; }
    // Ignored for an index past the last tab.
    void setSelectedIndex(std::size_t index);
    UIViewController* selectedViewController() const;
    UIView* tabBar();
    bool isTabBarHidden() const { return m_barHidden; }
    void setTabBarHidden(bool hidden);
    static constexpr CGFloat kBarHeight = 49;

    void loadView() override;
    void viewDidLoad() override;
    void layoutTabs();

private:
    void rebuildBar();
    std::vector<std::shared_ptr<UIViewController>> m_tabs;
    std::size_t m_selected = 0;
    std::shared_ptr<UIView> m_bar;
    std::shared_ptr<UIView> m_content;
    bool m_barHidden = false;
};

}  // namespace pf
