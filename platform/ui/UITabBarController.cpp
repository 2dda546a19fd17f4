/*
 * Shows one child controller per tab: only the selected child's view sits in a content area, above
 * a bar of equal-width buttons. loadView installs a root view whose layout pass calls back into
 * layoutTabs through a weak pointer. viewDidLoad stacks the content area and the bar, builds one
 * button per tab and shows the stored selection. setViewControllers and setSelectedIndex change
 * views only once this controller's view is loaded, so they work before or after loading.
 * layoutTabs recomputes every frame from the root view's bounds.
 */
#include "platform/ui/UITabBarController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace pf {

namespace {
// Root view whose only extra job is to run the tab layout whenever it lays out, for example after
// a resize.
class TabContainerView : public UIView {
public:
    using UIView::UIView;
    // Weak, so the view never keeps its controller alive; once the controller is gone, layout does
    // nothing here.
    std::weak_ptr<UITabBarController> owner;
    void layoutSubviews() override {
        if (auto o = owner.lock()) o->layoutTabs();
    }
};
}  // namespace

void UITabBarController::declareClass(ClassBuilder<UITabBarController>&) {}

UIView* UITabBarController::tabBar() {
    // The bar and the content view are created together on first use, so m_content exists whenever
    // m_bar does; viewDidLoad depends on this.
    if (!m_bar) {
        m_bar = std::make_shared<UIView>();
        m_bar->setBackgroundColor(UIColor::colorWithWhite(0.96, 1));
        m_content = std::make_shared<UIView>();
    }
    return m_bar.get();
}

void UITabBarController::loadView() {
    auto v = std::make_shared<TabContainerView>(UIScreen::mainScreen()->bounds());
    // shared_from_this requires the controller to be owned by a shared_ptr by the time its view
    // loads.
    v->owner = std::static_pointer_cast<UITabBarController>(shared_from_this());
    v->setBackgroundColor(UIColor::whiteColor());
    setView(v);
}

void UITabBarController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tabBar();
    // The content view goes in first, so the bar is drawn above it.
    view()->addSubview(m_content);
    view()->addSubview(m_bar);
    rebuildBar();
    // Applies the index chosen before loading, now that the views exist.
    setSelectedIndex(m_selected);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers) {
    // Outgoing children lose their view and their parent link before the new list replaces them.
    for (auto& old : m_tabs) {
        if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    // Null entries are dropped, so every tab has a controller.
    std::erase(controllers, nullptr);
    m_tabs = std::move(controllers);
    for (auto& c : m_tabs) {
        addChildViewController(c);
        c->didMoveToParentViewController(this);
    }
    // Selection goes back to the first tab.
    m_selected = 0;
    if (isViewLoaded()) {
        rebuildBar();
        setSelectedIndex(0);
    }
}

UIViewController* UITabBarController::selectedViewController() const {
    return m_selected < m_tabs.size() ? m_tabs[m_selected].get() : nullptr;
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    if (index >= m_tabs.size()) return;
    if (isViewLoaded()) {
        // The old view is removed only when the index really changes; selecting the current tab
        // again leaves its view in place.
        if (auto* old = selectedViewController(); old && old->isViewLoaded() && index != m_selected)
            old->viewIfLoaded()->removeFromSuperview();
    }
    m_selected = index;
    if (!isViewLoaded()) return;
    auto v = m_tabs[index]->view();
    // view() loads the child's view if needed; the superview check keeps it from being added
    // twice.
    if (v->superview() != m_content.get()) m_content->addSubview(v);
    layoutTabs();
}

void UITabBarController::setTabBarHidden(bool hidden) {
    m_barHidden = hidden;
    if (isViewLoaded()) layoutTabs();
}

void UITabBarController::rebuildBar() {
    // Loops over a copy because removeFromSuperview changes the subviews list.
    for (auto sub : std::vector(m_bar->subviews())) sub->removeFromSuperview();
    std::weak_ptr<UITabBarController> weak = std::static_pointer_cast<UITabBarController>(shared_from_this());
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        auto b = UIButton::buttonWithType(UIButtonType::System);
        // A navigation stack without a title of its own shows its root screen's.
        std::string title = m_tabs[i]->title();
        // A navigation stack with no title of its own, whose stack is not empty, borrows the title
        // of its first screen.
        if (auto* nav = dynamic_cast<UINavigationController*>(m_tabs[i].get()); nav && title.empty() && !nav->viewControllers().empty())
            title = nav->viewControllers().front()->title();
        b->setTitle(title);
        b->setTag(static_cast<NSInteger>(i));
        // Each handler captures its own index and a weak pointer, so buttons never keep the
        // controller alive and a tap after it is gone does nothing.
        b->addHandler([weak, i](UIControl&) {
            if (auto t = weak.lock()) t->setSelectedIndex(i);
        }, UIControlEventTouchUpInside);
        m_bar->addSubview(b);
    }
}

void UITabBarController::layoutTabs() {
    if (!isViewLoaded()) return;
    const CGRect b = view()->bounds();
    m_bar->setHidden(m_barHidden);
    // The bar keeps its bottom frame even when hidden; only the content height changes: on a
    // 480-high view the content is 431 high with the bar and 480 without.
    m_bar->setFrame({0, b.height() - kBarHeight, b.width(), kBarHeight});
    m_content->setFrame({0, 0, b.width(), m_barHidden ? b.height() : b.height() - kBarHeight});
    const auto& buttons = m_bar->subviews();
    // Buttons split the width equally, so 320 points with 4 tabs gives 80 each; with no buttons
    // the division is skipped.
    const CGFloat w = buttons.empty() ? 0 : b.width() / static_cast<CGFloat>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFrame({w * static_cast<CGFloat>(i), 0, w, kBarHeight});
        if (auto* btn = dynamic_cast<UIButton*>(buttons[i].get())) btn->setSelected(i == m_selected);
    }
    // Only an already loaded child view is resized to fill the content area.
    if (auto* sel = selectedViewController(); sel && sel->isViewLoaded()) sel->viewIfLoaded()->setFrame(m_content->bounds());
}

}  // namespace pf
