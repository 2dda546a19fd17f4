/*
 * Drives view controllers. Each lifecycle virtual runs the same-named entry in UIViewController's
 * class record, whose initial entries call the platform* methods. view() loads the view on first
 * use. Appearance steps are counted per controller and forwarded to children whose views sit
 * inside its view. Presentation state lives on the family root, and
 * UIWindow::animateIgnoringTouches animates it. The finishing closures check a weak host pointer
 * and a presentation counter, so a finish that fires late does nothing stale.
 */
#include "platform/ui/UIViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {
// Yields false when the record entry was invoked with no arguments, so a bare call counts as not
// animated.
bool arg0(Args a) { return !a.empty() && a[0].boolValue(); }
}  // namespace

void UIViewController::declareClass(ClassBuilder<UIViewController>& c) {
    // The platform's own lifecycle implementations: what the virtuals reach through the record,
    // and what a load-time exchange on this record wraps.
    c.method("loadView", [](UIViewController& vc) { vc.platformLoadView(); });
    c.method("viewDidLoad", [](UIViewController& vc) { vc.platformViewDidLoad(); });
    c.method("viewWillAppear:", [](UIViewController& vc, Args a) { vc.platformViewWillAppear(arg0(a)); });
    c.method("viewDidAppear:", [](UIViewController& vc, Args a) { vc.platformViewDidAppear(arg0(a)); });
    c.method("viewWillDisappear:", [](UIViewController& vc, Args a) { vc.platformViewWillDisappear(arg0(a)); });
    c.method("viewDidDisappear:", [](UIViewController& vc, Args a) { vc.platformViewDidDisappear(arg0(a)); });
    c.method("didReceiveMemoryWarning", [](UIViewController& vc) { vc.platformDidReceiveMemoryWarning(); });
    c.method("dealloc", [](UIViewController& vc) { vc.platformDealloc(); });
    // The setter goes through setTitle, so a title set through the record also marks hasTitle and
    // updates the navigation item.
    c.property("title", "NSString", [](const UIViewController& vc) { return Value(vc.title()); },
               [](UIViewController& vc, const Value& v) { vc.setTitle(v.text()); });
    // The getter returns m_view as it stands and never triggers loading, unlike view(). The setter
    // uses setView, so the view's back-link is kept.
    c.property("view", "UIView", [](const UIViewController& vc) { return Value(vc.m_view); },
               [](UIViewController& vc, const Value& v) { vc.setView(v.as<UIView>()); });
}

UIViewController::UIViewController() = default;

// Clears the back-pointers that children, the presented controller and the view hold to this
// controller. The view is unlinked only if it still names this controller, since another may have
// taken it since.
UIViewController::~UIViewController() {
    for (auto& child : m_children) child->m_parent = nullptr;
    if (m_presented) m_presented->m_presenting = nullptr;
    if (m_view && m_view->viewController() == this) m_view->setViewController(nullptr);
}

// m_deallocSent makes dealloc run once, however many times teardown is reached.
void UIViewController::teardownBeforeDestruction() {
    if (m_deallocSent) return;
    m_deallocSent = true;
    dealloc();
}

// ----- lifecycle virtuals: through the class record -----

void UIViewController::loadView() { staticClass().invoke(*this, "loadView"); }
void UIViewController::viewDidLoad() { staticClass().invoke(*this, "viewDidLoad"); }
void UIViewController::viewWillAppear(bool animated) {
    // The flag travels as a one-element Args, which arg0 reads back inside the record entry.
    const Value v(animated);
    staticClass().invoke(*this, "viewWillAppear:", Args(&v, 1));
}
void UIViewController::viewDidAppear(bool animated) {
    const Value v(animated);
    staticClass().invoke(*this, "viewDidAppear:", Args(&v, 1));
}
void UIViewController::viewWillDisappear(bool animated) {
    const Value v(animated);
    staticClass().invoke(*this, "viewWillDisappear:", Args(&v, 1));
}
void UIViewController::viewDidDisappear(bool animated) {
    const Value v(animated);
    staticClass().invoke(*this, "viewDidDisappear:", Args(&v, 1));
}
void UIViewController::didReceiveMemoryWarning() { staticClass().invoke(*this, "didReceiveMemoryWarning"); }
void UIViewController::dealloc() { staticClass().invoke(*this, "dealloc"); }

// The interface file is nibName, or the class name when nibName is empty, loaded with this
// controller as owner. If nothing loads, a plain view the size of the main screen stands in.
void UIViewController::platformLoadView() {
    const std::string name = nibName.empty() ? className() : nibName;
    if (auto loaded = loadInterfaceView(name, this)) {
        setView(std::move(loaded));
        return;
    }
    setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
}

// Drops every notification registration this controller holds, so none is delivered to it after
// teardown.
void UIViewController::platformDealloc() { NotificationCenter::defaultCenter().removeObserver(this); }

// ----- the view -----

std::shared_ptr<UIView> UIViewController::view() {
    // m_loadingView stops re-entry: a view() call made from inside loadView returns the current
    // m_view, possibly null, instead of loading again.
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        // Covers an overriding loadView that never set a view, so viewDidLoad always sees one.
        if (!m_view) setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
        m_loadingView = false;
        // Runs after the flag is cleared, so viewDidLoad can call view() and get the loaded view.
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    // The outgoing view is unlinked only if it still points here, so a view handed to another
    // controller keeps that link.
    if (m_view && m_view->viewController() == this) m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view) m_view->setViewController(this);
}

void UIViewController::notifyLayout(bool before) {
    if (before) viewWillLayoutSubviews();
    else viewDidLayoutSubviews();
}

// ----- appearance -----

std::vector<std::shared_ptr<UIViewController>> UIViewController::appearanceChildren() const {
    // Children whose views are shown inside this controller's view follow its appearance.
    std::vector<std::shared_ptr<UIViewController>> out;
    // Without a loaded view no child can be inside it, so nothing is forwarded.
    if (!m_view) return out;
    for (auto& c : m_children)
        if (c->m_view && c->m_view->isDescendantOfView(m_view.get())) out.push_back(c);
    return out;
}

// Transitions may overlap (a pop during a push): one that turns back a step still under way
// first ends that step, and the did- call of the last step waits until every transition begun
// has ended, so each will- call gets one did- call, after the animations.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // The count rises even when the call returns early below, so every begin still needs one end.
    // Example: a push begins (1), a pop begins (2), the first end takes it to 1 and returns, and
    // the second end reaches 0 and sends the did- call. The animated flag of the latest begin is
    // the one that did- call uses.
    ++m_transitionsUnderWay;
    m_transitionAnimated = animated;
    if (appearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing) return;
        // Turning back mid-step: the pending viewDidDisappear is sent before viewWillAppear, so no
        // will- call is left without its did- call.
        if (m_appearance == Appearance::Disappearing) finishAppearance();
        m_appearance = Appearance::Appearing;
        // Loads the view if needed, so viewWillAppear never runs before viewDidLoad.
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing) return;
        if (m_appearance == Appearance::Appearing) finishAppearance();
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    // Set only when this call changed state, so a repeated begin does not forward to the children
    // a second time.
    m_forwardedTo = appearanceChildren();
    for (auto& c : m_forwardedTo) c->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
    // An end with no begin under way (count already 0) finishes at once.
    if (m_transitionsUnderWay > 0 && --m_transitionsUnderWay > 0) return;
    finishAppearance();
}

// In a settled state no did- call is sent, but the forwarded children are still ended.
void UIViewController::finishAppearance() {
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
    // The list is moved into a local and the member cleared first, so a list set while children
    // are being ended is not overwritten.
    auto forwarded = std::move(m_forwardedTo);
    m_forwardedTo.clear();
    for (auto& c : forwarded) c->endAppearanceTransition();
}

void UIViewController::rootViewWillMoveToWindow(bool entering) {
    // While a container-driven transition is under way, window moves are ignored so the will-/did-
    // calls are not sent twice.
    if (m_transitionsUnderWay > 0) return;
    if (entering && m_appearance == Appearance::Disappeared) {
        m_appearance = Appearance::Appearing;
        viewWillAppear(false);
    } else if (!entering && m_appearance == Appearance::Appeared) {
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(false);
    }
}

void UIViewController::rootViewDidMoveToWindow(bool entered) {
    if (m_transitionsUnderWay > 0) return;
    if (entered && m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(false);
    } else if (!entered && m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(false);
    }
}

// ----- items -----

void UIViewController::setTitle(std::string title) {
    // m_hasTitle is set even for an empty string, which is what lets hasTitle tell "titled empty"
    // from "never titled".
    m_title = std::move(title);
    m_hasTitle = true;
    navigationItem()->setTitle(m_title);
}

UINavigationItem* UIViewController::navigationItem() {
    // Created on first request, then shared for the controller's lifetime.
    if (!m_navigationItem) m_navigationItem = std::make_shared<UINavigationItem>();
    return m_navigationItem.get();
}

// ----- containment -----

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
    // Ignores null, self and a child already held, so m_children has no duplicates.
    if (!child || child.get() == this || child->m_parent == this) return;
    // Removal from the old parent sends that move's didMoveToParentViewController(nullptr) before
    // the new willMove.
    if (child->m_parent) child->removeFromParentViewController();
    // Only the will- half is sent here; didMoveToParentViewController is not.
    child->willMoveToParentViewController(this);
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController() {
    UIViewController* parent = m_parent;
    if (!parent) return;
    // Holds a strong reference, because erasing from the parent's list may drop the last owner
    // while this method still runs.
    auto keep = std::static_pointer_cast<UIViewController>(shared_from_this());
    std::erase_if(parent->m_children, [this](auto& c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// Starts at the parent, so a navigation controller never finds itself.
UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const {
    for (UIViewController* p = m_parent; p; p = p->m_parent)
        if (auto* tab = dynamic_cast<UITabBarController*>(p)) return tab;
    return nullptr;
}

// Presentation state is stored on this root, so any controller inside a container sees the same
// presented and presenting controllers.
UIViewController* UIViewController::familyRoot() {
    UIViewController* vc = this;
    while (vc->m_parent) vc = vc->m_parent;
    return vc;
}

// ----- presentation -----

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    // familyRoot is non-const but only reads, hence the const_cast.
    return const_cast<UIViewController*>(this)->familyRoot()->m_presented;
}

UIViewController* UIViewController::presentingViewController() const {
    return const_cast<UIViewController*>(this)->familyRoot()->m_presenting;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion) {
    UIViewController* host = familyRoot();
    // Presenting null, or the host itself, is ignored silently.
    if (!controller || controller.get() == host) return;
    if (host->m_presented) {
        // Also while what it presents slides away: the phone refuses that too.
        std::fprintf(stderr, "Attempt to present %s on %s which is already presenting%s\n",
                     controller->className().c_str(), host->className().c_str(),
                     host->m_presented->m_beingDismissed ? " (its dismissal is in progress)" : "");
        return;
    }
    // Uses the host's window if its view is in one, else the key window.
    UIWindow* window = host->m_view ? host->m_view->window() : nullptr;
    if (!window) window = UIWindow::keyWindow();
    if (!window) {
        std::fprintf(stderr, "Attempt to present %s with no window\n", controller->className().c_str());
        return;
    }
    host->m_presented = controller;
    controller->m_presenting = host;
    controller->m_beingPresented = true;
    // Example: a present sets the counter to 1, a dismiss arrives during the slide, and a new
    // present sets it to 2. The first slide's finish then sees 2, not 1, and leaves the second
    // presentation alone.
    const unsigned presentation = ++controller->m_presentations;
    auto view = controller->view();
    const CGRect full = window->bounds();
    // The host's will-disappear comes before the presented controller's will-appear.
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // If the host is gone when the slide ends, neither finishPresentation nor the completion runs.
    std::weak_ptr<UIViewController> weakHost = std::static_pointer_cast<UIViewController>(host->shared_from_this());
    auto finish = [weakHost, controller, presentation, completion] {
        auto h = weakHost.lock();
        if (!h) return;
        // A dismissal that came meanwhile ended this presentation already (and a presentation
        // of the same screen after it has a finishing step of its own); the completion runs
        // once the slide stops all the same.
        if (controller->m_beingPresented && controller->m_presentations == presentation) h->finishPresentation();
        if (completion) completion();
    };
    // While the screen comes in, the window takes no taps: the second click of the double click
    // that opened it reaches neither the arriving screen nor the one beneath.
    if (animated && controller->modalTransitionStyle == UIModalTransitionStyle::CrossDissolve) {
        view->setFrame(full);
        view->setAlpha(0);
        window->addSubview(view);
        UIWindow::animateIgnoringTouches(view.get(), kPresentDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                                         [view] { view->setAlpha(1); }, [finish](bool) { finish(); });
    } else if (animated) {
        // Cover-vertical starts one full height below. For a window 480 high the view starts at y
        // 480 and animates to 0.
        view->setFrame(full.offsetBy(0, full.height()));
        window->addSubview(view);
        UIWindow::animateIgnoringTouches(view.get(), kPresentDuration, 0, UIViewAnimationOptionCurveEaseOut,
                                         [view, full] { view->setFrame(full); }, [finish](bool) { finish(); });
    } else {
        view->setFrame(full);
        window->addSubview(view);
        // Unanimated, everything including the completion finishes before presentViewController
        // returns.
        finish();
    }
}

void UIViewController::finishPresentation() {
    auto presented = m_presented;
    // Full-screen presentation: the presenter's view leaves the window until dismissal.
    if (m_view && m_view->superview() && m_view->superview() == presented->view()->superview())
        m_view->removeFromSuperview();
    // The host ends first, so its viewDidDisappear precedes the presented controller's
    // viewDidAppear.
    endAppearanceTransition();
    presented->endAppearanceTransition();
    presented->m_beingPresented = false;
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    UIViewController* host = familyRoot();
    // The root presents nothing, so the request moves to the root's presenter. With no presenter
    // either, only the completion runs.
    if (!host->m_presented) {
        // Asked of a presented controller (or a screen of a presented stack): its presenter
        // dismisses it.
        if (!host->m_presenting) {
            if (completion) completion();
            return;
        }
        host = host->m_presenting;
    }
    auto presented = host->m_presented;
    // Stays set until the finish step, so a present on the host during the slide is refused with
    // the dismissal noted in the log.
    presented->m_beingDismissed = true;
    // Whatever the presented one presents goes first, without animation.
    if (presented->m_presented) presented->dismissViewControllerAnimated(false);
    // Dismissed while it still slides in: its presentation ends here, leaving the presenter's
    // view where it is, so the presentation's did- calls come before the dismissal's will- calls.
    if (presented->m_beingPresented) {
        // Ends the begin pair the presentation opened. The presentation's own finish later sees
        // m_beingPresented false and skips finishPresentation.
        presented->m_beingPresented = false;
        host->endAppearanceTransition();
        presented->endAppearanceTransition();
    }
    // viewIfLoaded avoids loading a view just to dismiss it. An unloaded view means no container
    // and no animation.
    UIView* presentedView = presented->viewIfLoaded();
    UIView* container = presentedView ? presentedView->superview() : nullptr;
    presented->beginAppearanceTransition(false, animated);
    host->beginAppearanceTransition(true, animated);
    // The host's view goes back below the presented one only if finishPresentation had removed it
    // from its superview.
    if (container && host->m_view && !host->m_view->superview()) {
        container->insertSubviewBelow(host->m_view, presentedView);
        host->m_view->setFrame(container->bounds());
    }
    std::weak_ptr<UIViewController> weakHost = std::static_pointer_cast<UIViewController>(host->shared_from_this());
    auto finish = [weakHost, presented, completion] {
        presented->m_beingDismissed = false;
        // The presented view leaves its superview even when the host is gone. The completion also
        // runs in both cases, unlike in presentation.
        if (presented->m_view) presented->m_view->removeFromSuperview();
        if (auto h = weakHost.lock()) {
            // Cleared only if the host still names this controller as presented.
            if (h->m_presented == presented) h->m_presented.reset();
            presented->m_presenting = nullptr;
            // The presented controller's viewDidDisappear precedes the host's viewDidAppear.
            presented->endAppearanceTransition();
            h->endAppearanceTransition();
        }
        if (completion) completion();
    };
    if (animated && presentedView) {
        auto view = presented->view();
        // Cross-dissolve keeps the frame and fades the alpha to zero. Otherwise the view slides
        // down by its own height, for example from y 0 to y 480 for a view 480 high.
        const CGRect to = presented->modalTransitionStyle == UIModalTransitionStyle::CrossDissolve
                              ? view->frame()
                              : view->frame().offsetBy(0, view->bounds().height());
        const bool fade = presented->modalTransitionStyle == UIModalTransitionStyle::CrossDissolve;
        // While it goes, the window takes no taps: a second click on the button that closed it
        // would land on the screen beneath it.
        UIWindow::animateIgnoringTouches(
            view.get(), kPresentDuration, 0, UIViewAnimationOptionCurveEaseIn,
            [view, to, fade] {
                if (fade) view->setAlpha(0);
                else view->setFrame(to);
            },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

// Responder order is the superview, then the parent controller, then the presenter, otherwise
// null.
UIResponder* UIViewController::nextResponder() const {
    if (m_view && m_view->superview()) return m_view->superview();
    if (m_parent) return m_parent;
    return m_presenting;
}

void UIViewController::propagateMemoryWarning() {
    // Keeps this controller alive if a warning handler drops the last reference to it.
    auto keep = std::static_pointer_cast<UIViewController>(shared_from_this());
    didReceiveMemoryWarning();
    // Iterates over a copy, so handlers that add or remove children do not disturb the walk. The
    // presented controller is warned after all children.
    const auto children = m_children;
    for (auto& c : children) c->propagateMemoryWarning();
    if (m_presented) m_presented->propagateMemoryWarning();
}

}  // namespace pf
