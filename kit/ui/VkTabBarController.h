#pragma once
// The kit's own tab container: one child controller shown at a time in a content area over a
// 49-point bar of buttons, each described by a dictionary of picture names and a title, with a
// coloured selection view that slides onto the chosen button.
//
// The container builds itself in the kit's lifecycle hooks ("createFields", "createViews",
// "createEvents", "loadData"), which the load-time installation on every view controller sends;
// it has no loadView or viewDidLoad logic of its own. Children (or the top controllers of child
// navigation controllers) veto and observe selections through the selectors
// "tabBarController:shouldSelectViewController:" and "tabBarController:didSelectViewController:",
// sent only where they are answered. Indexes outside the children or buttons do nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Value.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

class VkUISignal;

// A plain view the kit's views derive from.
class VkBaseView : public pf::UIView {
    PF_OBJECT(VkBaseView, pf::UIView)
public:
    using pf::UIView::UIView;
};

// Tags of the bar's buttons: 23200 + index.
inline constexpr pf::NSInteger kVkTabBarButtonTagBase = 23200;
inline constexpr pf::CGFloat kVkTabBarHeight = 49;

// The bar. Its delegate answers (optionally) "tabBar:shouldSelectIndex:" (bar, index; a boolean)
// and "tabBar:didSelectIndex:" (bar, index).
class VkTabBar : public VkBaseView {
    PF_OBJECT(VkTabBar, VkBaseView)
public:
    VkTabBar() = default;
    // One button per item dictionary ("normal", "highlighted", "selected", "disabled": picture
    // names; "text": the title); the buttons get their frames in setupItem.
    VkTabBar(const pf::CGRect& frame, const pf::Array& items);

    std::vector<std::shared_ptr<pf::UIButton>> items;
    std::shared_ptr<pf::UIImageView> backgroundView;
    const std::shared_ptr<pf::UIImageView>& animatedView() const { return m_animatedView; }
    // A different view becomes the topmost subview (the previous one stays in the bar).
    void setAnimatedView(std::shared_ptr<pf::UIImageView> view);
    std::weak_ptr<pf::Object> delegate;
    std::weak_ptr<pf::Object> dataSource;  // kept, never consulted

    // Lays button `index` out: an equal share of the width, a 30 x 30 picture box at the top
    // centre and the title below it.
    void setupItem(pf::UIButton& button, std::int64_t index);
    // Marks the button selected (the others not) and tells the delegate.
    void selectTabAtIndex(std::int64_t index);
    // Moves the view onto the indexed button in 0.1 s.
    void resetAnimatedView(pf::UIView& view, std::int64_t index);
    // The buttons' action: asks the delegate for a veto, then selects.
    void tabBarButtonClicked(pf::UIButton& button);
    void setBackgroundImage(pf::UIImagePtr image);

private:
    std::shared_ptr<pf::UIImageView> m_animatedView;
};

class VkTabBarController : public pf::UIViewController {
    PF_OBJECT(VkTabBarController, pf::UIViewController)
public:
    VkTabBarController() = default;
    // Controllers and item dictionaries correspond by index.
    VkTabBarController(std::vector<std::shared_ptr<pf::UIViewController>> viewControllers, pf::Array items);

    std::vector<std::shared_ptr<pf::UIViewController>> viewControllers;  // setting later does not rebuild the bar
    pf::Array tempItems;  // held until the bar is built
    const std::shared_ptr<pf::UIView>& contentView() const { return m_contentView; }
    std::uint64_t selectedIndex() const { return m_selectedIndex; }
    // The child at selectedIndex, or null.
    pf::UIViewController* selectedViewController() const;
    pf::CGRect tabBarFrame;
    pf::CGRect contentFrame;
    const std::shared_ptr<VkTabBar>& tabBar() const { return m_tabBar; }
    std::weak_ptr<pf::Object> delegate;  // kept, never consulted

    // ----- lifecycle hooks -----
    void createFields();
    void createViews();
    void createEvents();
    void loadData();
    void destroyEvents() {}
    void destroyViews() {}
    void destroyFields() {}

    // Shows the child and marks its button; nobody is asked for a veto.
    void setSelectedIndex(std::uint64_t index);
    // Shows the child; the child already shown is only popped to its root when it is a
    // navigation controller.
    void displayViewAtIndex(std::uint64_t index);
    void setupItem(pf::UIButton& button, std::int64_t index);
    // Styles the selection view (once per process, see selectionLookApplied), then moves it
    // onto the button.
    void resetAnimatedView(pf::UIView& view, std::int64_t index);

    // The bar's delegate.
    bool tabBarShouldSelectIndex(VkTabBar& bar, std::int64_t index);
    void tabBarDidSelectIndex(VkTabBar& bar, std::int64_t index);

    // Catch-all for UI signals that reach the container: logged, and left to travel on.
    void handleUISignal(VkUISignal& signal);
    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1; }

    // Set once the first selection view of the process got its look; main thread only.
    static bool selectionLookApplied;

private:
    bool validIndex(std::uint64_t index) const { return index < viewControllers.size(); }
    std::shared_ptr<pf::UIView> m_contentView;
    std::shared_ptr<VkTabBar> m_tabBar;
    std::uint64_t m_selectedIndex = 0;
};

// The nearest VkTabBarController among the controller's ancestors (not the controller itself).
VkTabBarController* vkTabBarController(const pf::UIViewController& controller);

}  // namespace vk
