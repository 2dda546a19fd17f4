/*
 * Hosts a list of child screens in a content view above a MoxTabBar and installs the selected one
 * as a child. setViewControllers builds one bar item per screen and attaches this container to
 * each screen. setSelectedIndex takes out the current child and installs the chosen one, and bar
 * touches reach it through tabBarShouldSelectItemAtIndex and then tabBarDidSelectItemAtIndex. The
 * bar and the content view are created on first access, and viewDidLoad adds both to the view
 * before it installs the first selection. The mox_ functions let a screen find its container
 * through a weak association, and read or replace its bar item.
 */
#include "app/MoxTabBarController.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "platform/ui/UINavigationController.h"

namespace app {

namespace {
// The association key under which each screen keeps its weak link to this container.
const char kContainerKey[] = "UIViewController.mox_tabBarController";
constexpr const char* kLoginScreen = "LoginVC";
}  // namespace

void MoxTabBarController::declareClass(pf::ClassBuilder<MoxTabBarController>& c) {
    c.property("selectedIndex", "NSUInteger",
               [](const MoxTabBarController& t) { return pf::Value(static_cast<unsigned long>(t.selectedIndex())); },
               [](MoxTabBarController& t, const pf::Value& v) {
                   // Negative values are dropped here; setSelectedIndex drops indexes past the
                   // last screen.
                   if (v.integerValue() >= 0) t.setSelectedIndex(static_cast<std::size_t>(v.integerValue()));
               });
}

MoxTabBarController::MoxTabBarController() = default;

MoxTabBar* MoxTabBarController::tabBar() {
    // Created on first access with a zero frame; setTabBarHidden gives it a real frame later.
    if (!m_tabBar) {
        m_tabBar = pf::make<MoxTabBar>(pf::CGRect{});
        m_tabBar->setBackgroundColor(pf::UIColor::clearColor());
        m_tabBar->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleTopMargin |
                                      pf::UIViewAutoresizingFlexibleLeftMargin |
                                      pf::UIViewAutoresizingFlexibleRightMargin |
                                      pf::UIViewAutoresizingFlexibleBottomMargin);
        // shared_from_this requires the controller to be owned by a shared_ptr. The delegate field
        // is weak, so the bar does not keep the controller alive.
        m_tabBar->delegate = std::static_pointer_cast<MoxTabBarController>(shared_from_this());
    }
    return m_tabBar.get();
}

const std::shared_ptr<pf::UIView>& MoxTabBarController::contentView() {
    if (!m_contentView) {
        m_contentView = pf::make<pf::UIView>(pf::CGRect{});
        m_contentView->setBackgroundColor(pf::UIColor::whiteColor());
        m_contentView->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
    }
    return m_contentView;
}

void MoxTabBarController::setViewControllers(std::vector<std::shared_ptr<pf::UIViewController>> controllers) {
    // The old screens are detached first, so they stop finding this container.
    for (auto& old : m_controllers) mox_setTabBarController(*old, nullptr);
    m_controllers = std::move(controllers);
    std::vector<std::shared_ptr<MoxTabBarItem>> items;
    items.reserve(m_controllers.size());
    for (auto& controller : m_controllers) {
        auto item = pf::make<MoxTabBarItem>(pf::CGRect{});
        // The title is copied once, so a later title change on the screen does not reach its item.
        item->setTitle(controller->title());
        items.push_back(std::move(item));
        mox_setTabBarController(*controller, this);
    }
    // m_selectedIndex is not reset, so with a shorter list an index past the end makes
    // selectedViewController return null.
    tabBar()->setItems(std::move(items));
}

pf::UIViewController* MoxTabBarController::selectedViewController() const {
    return m_selectedIndex < m_controllers.size() ? m_controllers[m_selectedIndex].get() : nullptr;
}

void MoxTabBarController::setSelectedIndex(std::size_t index) {
    if (index >= m_controllers.size()) return;
    if (index == m_selectedIndex && isInstalled(*m_controllers[index])) {
        // Re-selecting the screen on show: it stays where it is. Taking its view out and back
        // while the container's own view enters the window would leave it outside the window.
        tabBar()->setSelectedItem(tabBar()->items().size() > index ? tabBar()->items()[index] : nullptr);
        // viewIfLoaded is not null here, because isInstalled already checked that the view is
        // loaded.
        m_controllers[index]->viewIfLoaded()->setFrame(contentView()->bounds());
        return;
    }
    // A screen is taken out only while this container is its parent.
    if (pf::UIViewController* current = selectedViewController(); current && current->parentViewController() == this) {
        // Keeps the screen alive through its removal from the parent.
        auto keep = current->self<pf::UIViewController>();
        // The will-move call comes before both the view and the parent link are removed.
        current->willMoveToParentViewController(nullptr);
        if (current->isViewLoaded()) current->viewIfLoaded()->removeFromSuperview();
        current->removeFromParentViewController();
    }
    m_selectedIndex = index;
    tabBar()->setSelectedItem(tabBar()->items().size() > index ? tabBar()->items()[index] : nullptr);
    auto next = m_controllers[index];
    addChildViewController(next);
    // view() loads the screen's view if it is not loaded yet.
    auto view = next->view();
    view->setFrame(contentView()->bounds());
    view->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(view);
    // The did-move call comes only after the view is inside the content view.
    next->didMoveToParentViewController(this);
}

bool MoxTabBarController::isInstalled(const pf::UIViewController& controller) {
    // Installed means three things: this container is the parent, the view is loaded, and the
    // view's superview is the content view.
    return controller.parentViewController() == this && controller.isViewLoaded() &&
           controller.viewIfLoaded()->superview() == contentView().get();
}

void MoxTabBarController::setTabBarHidden(bool hidden, bool animated) {
    m_tabBarHidden = hidden;
    MoxTabBar* bar = tabBar();
    const pf::CGSize size = view()->bounds().size;
    // Falls back to 49 while the bar still has no height, as on the first call.
    const pf::CGFloat h = bar->frame().height() > 0 ? bar->frame().height() : MoxTabBar::kDefaultHeight;
    auto content = contentView();
    std::shared_ptr<MoxTabBar> barRef = m_tabBar;
    // Example: a 375×667 view with h 49 and a minimum content height of 49. Shown, the bar sits at
    // y 618 and the content is 618 high; a translucent bar leaves the content at the full 667,
    // running under the bar. Hidden, the bar sits at y 667, just below the view.
    auto apply = [=, this] {
        if (hidden) {
            barRef->setFrame({0, size.height, size.width, h});
            content->setFrame({0, 0, size.width, size.height});
        } else {
            barRef->setFrame({0, size.height - h, size.width, h});
            pf::CGFloat m = barRef->minimumContentHeight();
            if (m <= 0) m = h;
            content->setFrame(barRef->isTranslucent() ? pf::CGRect{0, 0, size.width, size.height}
                                                      : pf::CGRect{0, 0, size.width, size.height - m});
        }
        (void)this;
    };
    // The bar is unhidden before it moves in, and hidden only after it has moved out, whether
    // animated or not.
    if (!hidden) bar->setHidden(false);
    if (animated) {
        pf::UIView::animateWithDuration(kHideDuration, apply, [barRef, hidden](bool) {
            if (hidden) barRef->setHidden(true);
        });
    } else {
        apply();
        if (hidden) bar->setHidden(true);
    }
}

pf::NSInteger MoxTabBarController::indexForViewController(const pf::UIViewController* controller) const {
    if (!controller) return -1;
    // A screen inside a navigation controller is matched through its navigation controller.
    const pf::UIViewController* wanted = controller->navigationController();
    if (!wanted) wanted = controller;
    for (std::size_t i = 0; i < m_controllers.size(); ++i)
        if (m_controllers[i].get() == wanted) return static_cast<pf::NSInteger>(i);
    return -1;
}

unsigned MoxTabBarController::supportedInterfaceOrientations() const {
    // Keeps the smallest mask value reported, and any screen that does not answer forces portrait.
    // Example: screens reporting 30 and 2 give 2.
    unsigned mask = UIInterfaceOrientationMaskAll;
    for (const auto& controller : m_controllers) {
        if (!controller->respondsToSelector("supportedInterfaceOrientations")) return UIInterfaceOrientationMaskPortrait;
        mask = std::min(mask, static_cast<unsigned>(controller->send("supportedInterfaceOrientations").integerValue()));
    }
    return mask;
}

bool MoxTabBarController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Screens without the method do not vote, and a single refusal refuses; an empty list allows
    // rotation.
    for (const auto& controller : m_controllers) {
        if (!controller->respondsToSelector("shouldAutorotateToInterfaceOrientation:")) continue;
        if (!controller->call("shouldAutorotateToInterfaceOrientation:", orientation).boolValue()) return false;
    }
    return true;
}

void MoxTabBarController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // The content view is added first, so the bar is drawn above it.
    view()->addSubview(contentView());
    view()->addSubview(tabBar()->self<MoxTabBar>());
    contentView()->setFrame(view()->bounds());
    // The selected screen is in place before the container is first shown.
    setSelectedIndex(m_selectedIndex);
}

void MoxTabBarController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // An installed screen takes the re-selection branch and stays in place. The hidden state is
    // applied again with the current bounds.
    setSelectedIndex(m_selectedIndex);
    setTabBarHidden(m_tabBarHidden, false);
}

bool MoxTabBarController::tabBarShouldSelectItemAtIndex(MoxTabBar&, pf::NSInteger index) {
    // For a guest, the fourth tab pushes the login screen on top of the stack of the root
    // container's selected screen, falling back to this container.
    if (index == static_cast<pf::NSInteger>(kMineTabIndex) && Utility::Itistourists()) {
        AppDelegate* delegate = AppDelegate::shared();
        MoxTabBarController* root = delegate && delegate->viewController() ? delegate->viewController().get() : this;
        auto* nav = dynamic_cast<pf::UINavigationController*>(root->selectedViewController());
        pf::UIViewController* top = nav ? nav->topViewController() : root->selectedViewController();
        // A second tap while the login screen is already on top opens no second one.
        if (top && top->className() != kLoginScreen) vk::pushVC(*top, kLoginScreen);
        // Refusing here keeps the current tab selected.
        return false;
    }
    // Refuses indexes that have no screen.
    if (index < 0 || static_cast<std::size_t>(index) >= m_controllers.size()) return false;
    auto& candidate = m_controllers[static_cast<std::size_t>(index)];
    if (auto d = delegate.lock(); d && !d->tabBarControllerShouldSelectViewController(*this, *candidate)) return false;
    // A different tab is allowed. A tap on the selected tab pops its navigation stack to the root
    // when the stack is deeper than one, and is then refused, so it does not reinstall the screen.
    if (candidate.get() != selectedViewController()) return true;
    if (auto* nav = dynamic_cast<pf::UINavigationController*>(candidate.get());
        nav && nav->viewControllers().size() > 1)
        nav->popToRootViewControllerAnimated(true);
    return false;
}

void MoxTabBarController::tabBarDidSelectItemAtIndex(MoxTabBar&, pf::NSInteger index) {
    // Ignores indexes without a screen, then reports the screen that is now selected.
    if (index < 0 || static_cast<std::size_t>(index) >= m_controllers.size()) return;
    setSelectedIndex(static_cast<std::size_t>(index));
    if (auto d = delegate.lock()) d->tabBarControllerDidSelectViewController(*this, *m_controllers[m_selectedIndex]);
}

// ----- the container of a tab screen -----

void mox_setTabBarController(pf::UIViewController& controller, MoxTabBarController* container) {
    // A weak association, so the screen does not keep the container alive; passing null clears it
    // by storing an empty value.
    if (container) controller.setAssociatedWeak(kContainerKey, container->self());
    else controller.setAssociated(kContainerKey, pf::Value());
}

MoxTabBarController* mox_tabBarController(const pf::UIViewController& controller) {
    // Walks up the parent chain, so a screen pushed inside a tab's navigation controller finds the
    // container through that controller.
    for (const pf::UIViewController* c = &controller; c; c = c->parentViewController()) {
        if (auto container = c->associated(kContainerKey).as<MoxTabBarController>()) return container.get();
    }
    return nullptr;
}

std::shared_ptr<MoxTabBarItem> mox_tabBarItem(const pf::UIViewController& controller) {
    MoxTabBarController* container = mox_tabBarController(controller);
    if (!container) return nullptr;
    // The index comes from indexForViewController, so both a tab screen and a screen inside its
    // navigation controller resolve to that tab's item.
    const pf::NSInteger index = container->indexForViewController(&controller);
    const auto& items = container->tabBar()->items();
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : nullptr;
}

void mox_setTabBarItem(const pf::UIViewController& controller, std::shared_ptr<MoxTabBarItem> item) {
    MoxTabBarController* container = mox_tabBarController(controller);
    if (!container || !item) return;
    const pf::NSInteger index = container->indexForViewController(&controller);
    // Works on a copy of the items, replaces one entry and hands the whole list back, so setItems
    // re-registers the handlers of every item.
    auto items = container->tabBar()->items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    items[static_cast<std::size_t>(index)] = std::move(item);
    container->tabBar()->setItems(std::move(items));
}

}  // namespace app
