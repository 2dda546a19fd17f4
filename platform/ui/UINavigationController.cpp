/*
 * Implements a stack of view controllers shown one at a time under a navigation bar. The
 * controller's own view calls `layoutStack` when it lays out, which places the bar below the
 * status bar, a backdrop over the status-bar area, and the top controller's view in
 * `contentFrame`. Push, pop, pop-to and `setViewControllers` change `m_stack`, rebuild the bar's
 * items through `refreshBar`, and hand the leaving and arriving controllers to `transition`.
 * `transition` sends appearance calls, slides the views when animated and visible, and finishes
 * containment once done. `m_transitions` counts slides in flight.
 */
#include "platform/ui/UINavigationController.h"

#include <algorithm>

#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {
// The navigation controller's own view: lays the bar and the top controller's view out.
class NavigationView : public UIView {
public:
    explicit NavigationView(const CGRect& frame) : UIView(frame) {}
    // Held weakly; once the controller is gone, layout does nothing.
    std::weak_ptr<UINavigationController> nav;
    void layoutSubviews() override {
        if (auto n = nav.lock()) n->layoutStack();
    }
};
}  // namespace

void UINavigationBar::declareClass(ClassBuilder<UINavigationBar>&) {}
void UINavigationController::declareClass(ClassBuilder<UINavigationController>&) {}

// ----- the bar -----

UINavigationBar::UINavigationBar() : m_titleLabel(std::make_shared<UILabel>()) {
    // The centred bold title; `layoutSubviews` reapplies its font and colour from the title
    // attributes each pass.
    m_titleLabel->setTextAlignment(NSTextAlignment::Center);
    m_titleLabel->setFont(UIFont::boldSystemFontOfSize(17));
    setOpaque(false);
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    m_barStyle = style;
    // Style picks the default title colour (applied in layout) and the default fill (applied in
    // drawing), so both are requested.
    setNeedsLayout();
    setNeedsDisplay();
}
void UINavigationBar::setTranslucent(bool translucent) {
    m_translucent = translucent;
    // Translucency changes `contentFrame` and the scroll insets, so the parent view must lay out
    // again.
    if (superview()) superview()->setNeedsLayout();
    setNeedsDisplay();
}
void UINavigationBar::setBarTintColor(UIColorPtr color) {
    m_barTint = std::move(color);
    setNeedsDisplay();
}
void UINavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    m_titleAttributes = std::move(attributes);
    setNeedsLayout();
}
void UINavigationBar::setBackgroundImage(UIImagePtr image, UIBarMetrics) {
    m_background = std::move(image);
    setNeedsDisplay();
}
// Tint is reapplied through the bar's layout pass.
void UINavigationBar::tintColorDidChange() { setNeedsLayout(); }

std::shared_ptr<UIView> UINavigationBar::makeButton(const UIBarButtonItemPtr& item) {
    // A custom view is used as given. Otherwise a system button mirrors the item's image, title,
    // enabled state and tint, and its handler holds the item weakly, so a tap after the item is
    // gone does nothing.
    if (item->customView) return item->customView;
    auto button = UIButton::buttonWithType(UIButtonType::System);
    if (item->image) button->setImage(item->image);
    button->setTitle(item->title);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    button->setEnabled(item->enabled);
    std::weak_ptr<UIBarButtonItem> weak = item;
    button->addHandler(
        [weak](UIControl&) {
            if (auto i = weak.lock()) i->performAction();
        },
        UIControlEventTouchUpInside);
    if (item->tintColor) button->setTintColor(item->tintColor);
    return button;
}

void UINavigationBar::update(UINavigationController& nav) {
    // The item views are rebuilt from scratch for whichever controller is on top: the views from
    // the last update are removed first.
    for (auto& v : m_itemViews) v->removeFromSuperview();
    m_itemViews.clear();
    m_leftViews.clear();
    m_rightViews.clear();
    if (m_customTitle) m_customTitle->removeFromSuperview();
    m_customTitle.reset();
    const auto& stack = nav.viewControllers();
    UIViewController* top = stack.empty() ? nullptr : stack.back().get();
    if (!m_titleLabel->superview()) addSubview(m_titleLabel);
    if (!top) {
        // With an empty stack only a blank title is shown.
        m_titleLabel->setText("");
        return;
    }
    UINavigationItem* item = top->navigationItem();
    // The navigation item's title wins; the controller's own title is used when the item's title
    // is empty.
    m_titleLabel->setText(item->title().empty() ? top->title() : item->title());
    if (item->titleView()) {
        m_customTitle = item->titleView();
        addSubview(m_customTitle);
    }
    // A custom title view hides the label but leaves it in place.
    m_titleLabel->setHidden(static_cast<bool>(m_customTitle));
    if (item->leftBarButtonItem()) {
        m_leftViews.push_back(makeButton(item->leftBarButtonItem()));
    } else if (stack.size() >= 2 && !item->hidesBackButton()) {
        UIViewController* previous = stack[stack.size() - 2].get();
        std::string backTitle = "Back";
        if (auto b = previous->navigationItem()->backBarButtonItem()) backTitle = b->title;
        else if (!previous->navigationItem()->title().empty()) backTitle = previous->navigationItem()->title();
        auto back = std::make_shared<UIBarButtonItem>(backTitle, UIBarButtonItemStyle::Plain, std::weak_ptr<Object>(), "");
        std::weak_ptr<UINavigationController> weakNav = std::static_pointer_cast<UINavigationController>(nav.shared_from_this());
        // The handler holds the navigation controller weakly and pops animated.
        back->handler = [weakNav](UIBarButtonItem&) {
            if (auto n = weakNav.lock()) n->popViewControllerAnimated(true);
        };
        auto button = makeButton(back);
        button->setAccessibilityIdentifier("back");
        m_leftViews.push_back(button);
        // The button holds the item through its handler's weak pointer; keep the item alive.
        button->setAssociated(this, Value(back));
    }
    // Right items are placed later from the right edge inward, so the first one ends up rightmost.
    for (auto& r : item->rightBarButtonItems()) m_rightViews.push_back(makeButton(r));
    for (auto& v : m_leftViews) {
        addSubview(v);
        m_itemViews.push_back(v);
    }
    for (auto& v : m_rightViews) {
        addSubview(v);
        m_itemViews.push_back(v);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UINavigationBar::layoutSubviews() {
    const CGRect b = bounds();
    UIColorPtr titleColor = m_titleAttributes.foregroundColor;
    // Without an explicit title colour, the Default style gets black and any other style white.
    if (!titleColor) titleColor = m_barStyle == UIBarStyle::Default ? UIColor::blackColor() : UIColor::whiteColor();
    m_titleLabel->setTextColor(titleColor);
    m_titleLabel->setFont(m_titleAttributes.font ? m_titleAttributes.font : UIFont::boldSystemFontOfSize(17));
    m_titleLabel->setShadowColor(m_titleAttributes.shadowColor);
    m_titleLabel->setShadowOffset(m_titleAttributes.shadowOffset);
    m_titleLabel->setNeedsDisplay();
    // 8-point margins at both ends; `left` and `right` track the room still free as items are
    // placed.
    CGFloat left = 8, right = b.width() - 8;
    auto place = [&](const std::shared_ptr<UIView>& v, bool fromLeft) {
        CGSize s = v->sizeThatFits({b.width() / 3, b.height()});
        // Buttons get the full bar height and at least 44 points of width, their fitting width
        // plus 8: a button fitting 50 gets 58, one fitting 20 gets 44. Other views keep their own
        // size.
        if (!dynamic_cast<UIButton*>(v.get())) s = v->bounds().size;
        else s = {std::max<CGFloat>(s.width + 8, 44), b.height()};
        const CGFloat x = fromLeft ? left : right - s.width;
        v->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        if (fromLeft) left += s.width;
        else right -= s.width;
    };
    for (auto& v : m_leftViews) place(v, true);
    for (auto& v : m_rightViews) place(v, false);
    // Twice the smaller distance from the centre to the nearer item edge, so a centred title
    // clears both sides. In a bar 320 wide with left at 66 and right at 280, this is min(94, 120)
    // * 2 = 188.
    const CGFloat room = std::max<CGFloat>(0, std::min(b.width() / 2 - left, right - b.width() / 2) * 2);
    if (m_customTitle) {
        const CGSize s = m_customTitle->bounds().size;
        // A custom title view keeps its own size and is only centred.
        m_customTitle->setCenter({b.midX(), b.midY()});
        (void)s;
    } else {
        // The title is measured at its natural width, then cut to the room between the items.
        const CGSize s = m_titleLabel->sizeThatFits({0, 0});
        const CGFloat w = std::min(s.width, room);
        m_titleLabel->setFrame({b.midX() - w / 2, (b.height() - s.height) / 2, w, s.height});
    }
}

void UINavigationBar::drawContent(CGContext& ctx) {
    if (m_background) {
        // A background image replaces the fill entirely, tint and translucency included.
        ctx.drawImage(*m_background, bounds());
        return;
    }
    UIColorPtr fill = m_barTint;
    if (!fill) fill = m_barStyle == UIBarStyle::Default ? UIColor::colorWithWhite(0.97, 1) : UIColor::colorWithWhite(0.1, 1);
    // Translucency keeps the colour but takes its alpha to 90% of what it was.
    if (m_translucent) fill = fill->colorWithAlphaComponent(fill->alpha() * 0.9);
    ctx.setFillColor(fill.get());
    ctx.fillRect(bounds());
}

// ----- the controller -----

UINavigationController::UINavigationController() = default;

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
    // The usual containment order: add as child, put on the stack, then tell it the move is done.
    if (root) {
        addChildViewController(root);
        m_stack.push_back(root);
        root->didMoveToParentViewController(this);
    }
}

UINavigationBar* UINavigationController::navigationBar() {
    // The bar and the backdrop are made together, so a non-null `m_bar` means the backdrop exists
    // too. The backdrop takes no touches, so taps in the status area reach what lies behind it.
    if (!m_bar) {
        m_bar = std::make_shared<UINavigationBar>();
        m_statusBackdrop = std::make_shared<UIView>();
        m_statusBackdrop->setUserInteractionEnabled(false);
    }
    return m_bar.get();
}

void UINavigationController::loadView() {
    auto v = std::make_shared<NavigationView>(UIScreen::mainScreen()->bounds());
    // The view reaches back to this controller for `layoutStack`.
    v->nav = std::static_pointer_cast<UINavigationController>(shared_from_this());
    v->setBackgroundColor(UIColor::whiteColor());
    setView(v);
}

void UINavigationController::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationBar();
    auto v = view();
    v->addSubview(m_statusBackdrop);
    v->addSubview(m_bar);
    // Index 0 puts the top view beneath the backdrop and the bar added just before.
    if (auto* top = topViewController()) v->insertSubview(top->view(), 0);
    refreshBar();
    layoutStack();
}

CGRect UINavigationController::contentFrame() const {
    UIView* v = viewIfLoaded();
    const CGRect b = v ? v->bounds() : UIScreen::mainScreen()->bounds();
    // The content fills the bounds when the bar is hidden, absent or translucent. Otherwise it
    // starts below status bar plus bar: with a 20-point status bar and a 44-point bar, bounds 568
    // high give y 64 and height 504.
    if (m_barHidden || !m_bar || m_bar->isTranslucent()) return b;
    const CGFloat top = UIScreen::mainScreen()->profile().statusBarHeight + UINavigationBar::kHeight;
    return {b.x(), b.y() + top, b.width(), std::max<CGFloat>(0, b.height() - top)};
}

void UINavigationController::layoutStack() {
    UIView* v = viewIfLoaded();
    // Nothing to place until both the view and the bar exist.
    if (!v || !m_bar) return;
    const CGRect b = v->bounds();
    const CGFloat status = UIScreen::mainScreen()->profile().statusBarHeight;
    m_bar->setFrame({0, status, b.width(), UINavigationBar::kHeight});
    m_bar->setHidden(m_barHidden);
    m_statusBackdrop->setFrame({0, 0, b.width(), status});
    m_statusBackdrop->setHidden(m_barHidden);
    UIColorPtr fill = m_bar->barTintColor();
    // The backdrop takes the same fill the bar would draw, so the status area matches the bar.
    if (!fill) fill = m_bar->barStyle() == UIBarStyle::Default ? UIColor::colorWithWhite(0.97, 1) : UIColor::colorWithWhite(0.1, 1);
    m_statusBackdrop->setBackgroundColor(fill);
    // The top view's frame is set only when no slide is running and the view is still inside this
    // view; during a slide the animation owns it.
    if (m_transitions == 0)
        if (auto* top = topViewController(); top && top->isViewLoaded() && top->viewIfLoaded()->superview() == v)
            top->viewIfLoaded()->setFrame(contentFrame());
    if (auto* top = topViewController()) adjustScrollInsets(*top);
    // Pushed views are inserted below the backdrop, and these two calls keep the backdrop and bar
    // above every screen.
    v->bringSubviewToFront(m_statusBackdrop.get());
    v->bringSubviewToFront(m_bar.get());
}

void UINavigationController::adjustScrollInsets(UIViewController& top) {
    // Content that runs under a translucent bar starts below it: the scroll view showing the
    // controller's content (its view's, or its view's first subview's, such as a web view's
    // page) gets the bar's height as extra top inset.
    static const char key = 0;
    if (!top.automaticallyAdjustsScrollViewInsets || !top.isViewLoaded()) return;
    UIView* root = top.viewIfLoaded();
    UIScrollView* scroll = root->contentScrollView();
    if (!scroll && !root->subviews().empty()) scroll = root->subviews().front()->contentScrollView();
    if (!scroll) return;
    const CGFloat want = (!m_barHidden && m_bar && m_bar->isTranslucent())
                             ? UIScreen::mainScreen()->profile().statusBarHeight + UINavigationBar::kHeight
                             : 0;
    // The inset this method last added is stored on the scroll view under the address of `key`, so
    // only the difference is applied. Turning translucent adds the bar height, turning opaque
    // takes it back, and repeated calls change nothing.
    const CGFloat had = scroll->associated(&key).doubleValue();
    if (want == had) return;
    UIEdgeInsets inset = scroll->contentInset();
    // A view scrolled to its top stays at the new top: going from inset 0 to 64 moves offset 0 to
    // -64. A view scrolled elsewhere keeps its offset.
    const bool atTop = scroll->contentOffset().y == -inset.top;
    inset.top += want - had;
    scroll->setContentInset(inset);
    if (atTop) scroll->setContentOffset({scroll->contentOffset().x, -inset.top});
    scroll->setAssociated(&key, Value(want));
}

void UINavigationController::refreshBar() {
    if (!m_bar) return;
    m_bar->update(*this);
    // Items changed by the top controller later show at once.
    std::weak_ptr<UINavigationController> weak = std::static_pointer_cast<UINavigationController>(shared_from_this());
    // Every controller on the stack gets the hook, not just the top one, and the hook rebuilds the
    // bar for whichever controller is on top when it fires.
    for (auto& vc : m_stack)
        vc->navigationItem()->onChange = [weak] {
            if (auto n = weak.lock()) n->m_bar->update(*n);
        };
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
    // The animation flag is not used; the change applies at once.
    m_barHidden = hidden;
    if (UIView* v = viewIfLoaded()) {
        v->setNeedsLayout();
        layoutStack();
    }
}

UIViewController* UINavigationController::visibleViewController() const {
    // A presented controller counts as visible ahead of the top of the stack.
    if (auto p = presentedViewController()) return p.get();
    return topViewController();
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated) {
    // Null controllers and controllers already on the stack are ignored.
    // `didMoveToParentViewController` comes at the end of `transition`, not here.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end()) return;
    UIViewController* from = topViewController();
    addChildViewController(controller);
    m_stack.push_back(controller);
    refreshBar();
    transition(from, controller.get(), true, animated, {});
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped. The popped controller is told it will leave now and is removed as
    // a child only when the transition finishes.
    if (m_stack.size() < 2) return nullptr;
    auto popped = m_stack.back();
    m_stack.pop_back();
    popped->willMoveToParentViewController(nullptr);
    refreshBar();
    transition(popped.get(), topViewController(), false, animated, {popped});
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(UIViewController* target,
                                                                                           bool animated) {
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == target; });
    // Nothing happens when the target is not on the stack or is already on top.
    if (it == m_stack.end() || it + 1 == m_stack.end()) return {};
    std::vector<std::shared_ptr<UIViewController>> removed(it + 1, m_stack.end());
    m_stack.erase(it + 1, m_stack.end());
    for (auto& c : removed) c->willMoveToParentViewController(nullptr);
    // Only the top one is seen leaving; the ones between go quietly.
    for (std::size_t i = 0; i + 1 < removed.size(); ++i) {
        if (removed[i]->isViewLoaded()) removed[i]->viewIfLoaded()->removeFromSuperview();
        removed[i]->removeFromParentViewController();
    }
    refreshBar();
    // Only the former top passes through `transition`; the controllers between it and the target
    // were detached just above.
    transition(removed.back().get(), topViewController(), false, animated, {removed.back()});
    return removed;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    if (m_stack.empty()) return {};
    return popToViewController(m_stack.front().get(), animated);
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
    // Null entries are dropped before anything is compared.
    std::erase(controllers, nullptr);
    UIViewController* from = topViewController();
    auto keepFrom = from ? std::static_pointer_cast<UIViewController>(from->shared_from_this()) : nullptr;
    for (auto& old : m_stack)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            // Controllers that are dropped leave at once, except the current top, which stays a
            // child until the transition finishes so it can get its disappearance calls.
            if (old.get() != from) old->removeFromParentViewController();
        }
    for (auto& c : controllers)
        if (c->parentViewController() != this) addChildViewController(c);
    m_stack = std::move(controllers);
    refreshBar();
    UIViewController* to = topViewController();
    std::vector<std::shared_ptr<UIViewController>> removed;
    if (keepFrom && std::find(m_stack.begin(), m_stack.end(), keepFrom) == m_stack.end()) removed.push_back(keepFrom);
    // The animation flag is not used; the change runs as a non-animated push, so the new top gets
    // `didMoveToParentViewController`.
    if (from != to) transition(from, to, true, false, removed);
}

void UINavigationController::transition(UIViewController* from, UIViewController* to, bool push, bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> removed) {
    UIView* container = viewIfLoaded();
    auto finishRemoval = [removed] {
        for (auto& c : removed) c->removeFromParentViewController();
    };
    // Without a loaded view there is nothing to show, so containment finishes at once.
    if (!container) {
        finishRemoval();
        if (push && to) to->didMoveToParentViewController(this);
        return;
    }
    // Appearance calls and sliding happen only when the view is in a window.
    const bool visible = container->window() != nullptr;
    auto toView = to ? to->view() : nullptr;
    // Strong references keep this controller and both screens alive until `finish` runs.
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    auto keepFrom = from ? std::static_pointer_cast<UIViewController>(from->shared_from_this()) : nullptr;
    auto keepTo = to ? std::static_pointer_cast<UIViewController>(to->shared_from_this()) : nullptr;
    // Editing on the screen that goes ends as it starts to go (what is being composed goes
    // into its field), not once it has slid away.
    if (visible && keepFrom && keepFrom != keepTo)
        if (UIView* leaving = keepFrom->viewIfLoaded()) leaving->endEditing(true);
    if (visible) {
        if (keepFrom) keepFrom->beginAppearanceTransition(false, animated);
        if (keepTo) keepTo->beginAppearanceTransition(true, animated);
    }
    // Measured once the arriving screen knows it appears: a screen that hides the tab bar below
    // the stack as it appears slides in with the room it will have.
    const CGRect frame = contentFrame();
    if (toView) {
        toView->setFrame(frame);
        // A push puts the arriving view just below the backdrop, above the leaving one. A pop puts
        // it below the leaving view, which slides away on top.
        if (push || !keepFrom || !keepFrom->isViewLoaded()) container->insertSubviewBelow(toView, m_statusBackdrop.get());
        else container->insertSubviewBelow(toView, keepFrom->viewIfLoaded());
    }
    auto finish = [self, keepFrom, keepTo, push, visible, finishRemoval] {
        // Every path through `transition` increments the counter before `finish`, so this pairs
        // with the increment below.
        --self->m_transitions;
        // A slide that a later push or pop cut short may find the screen it took away on top again.
        if (keepFrom && keepFrom->isViewLoaded() && keepFrom != keepTo && keepFrom.get() != self->topViewController())
            keepFrom->viewIfLoaded()->removeFromSuperview();
        if (visible) {
            if (keepFrom) keepFrom->endAppearanceTransition();
            if (keepTo) keepTo->endAppearanceTransition();
        }
        finishRemoval();
        if (push && keepTo) keepTo->didMoveToParentViewController(self.get());
        self->layoutStack();
    };
    // Incremented before either branch; the non-animated branch calls `finish` right away and
    // brings it straight back.
    ++m_transitions;
    if (animated && visible && toView) {
        const CGFloat w = frame.width();
        UIView* fromView = keepFrom ? keepFrom->viewIfLoaded() : nullptr;
        auto fromShared = fromView ? std::static_pointer_cast<UIView>(fromView->shared_from_this()) : nullptr;
        // A push starts the arriving view one width to the right, while a pop starts it 30% of a
        // width to the left. With width 320, a push starts at x 320 and moves the leaving view to
        // -96.
        toView->setFrame(frame.offsetBy(push ? w : -w * 0.3, 0));
        // While the screens slide, the bars and the screens take no taps: a double click on the
        // back button goes back once.
        UIWindow::animateIgnoringTouches(
            container, kTransitionDuration, 0, UIViewAnimationOptionCurveEaseInOut,
            [toView, fromShared, frame, push, w] {
                toView->setFrame(frame);
                if (fromShared) fromShared->setFrame(frame.offsetBy(push ? -w * 0.3 : w, 0));
            },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace pf
