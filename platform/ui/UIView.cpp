/*
 * Implements the base view: a tree in which parents own subviews through shared pointers and
 * children point back with a raw superview pointer. Geometry is stored as centre, bounds and
 * transform, and changes are turned into dirty rectangles in the window. Geometry setters mark the
 * old on-screen extent, report the change to ViewAnimator, which may animate it, and then mark the
 * new extent. The presentation getters read in-flight values from the animator while
 * m_runningAnimations is non-zero. Layout is lazy: setNeedsLayout flags the view and its
 * ancestors, and layoutPass descends only into flagged subtrees. Moving into or out of a window
 * calls the will-move hooks on the whole tree before any did-move hook, re-walking the tree while
 * those reactions change it.
 */
#include "platform/ui/UIView.h"

#include <typeinfo>

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewAnimator.h"

namespace pf {

namespace {
// Incremented on every dirty mark, so a reader can tell whether anything changed since the value
// it last saw.
std::atomic<std::uint64_t> g_displayGeneration{1};
// Incremented only by markDisplayDirty, for changes that call for a full redraw.
std::atomic<std::uint64_t> g_wholeDisplayGeneration{1};
using P = ViewAnimator::Prop;
using PV = ViewAnimator::PropValue;
}  // namespace

std::uint64_t UIView::displayGeneration() { return g_displayGeneration.load(); }
std::uint64_t UIView::wholeDisplayGeneration() { return g_wholeDisplayGeneration.load(); }
void UIView::markDisplayDirty() {
    ++g_wholeDisplayGeneration;
    ++g_displayGeneration;
    ViewAnimator::requestFrame();
}

// ----- what to repaint -----

bool UIView::isShownInWindow() const {
    if (!m_window) return false;
    for (const UIView* v = this; v; v = v->m_superview)
        if (v->m_hidden || (v->m_alpha <= 0 && v->m_runningAnimations == 0)) return false;
    return true;
}

CGAffineTransform UIView::presentationToSuperview() const {
    const CGRect b = presentationBounds();
    const CGPoint c = presentationCenter();
    const CGAffineTransform t = presentationTransform();
    // Moves the bounds centre to the origin before the transform is applied, so the transform
    // turns the view about its centre; the result is then placed at the centre in the superview.
    // With bounds {0,0,100,50}, centre (200,100) and no transform, local (0,0) lands at (150,75).
    const auto toCentre = CGAffineTransform::makeTranslation(-b.x() - b.width() / 2, -b.y() - b.height() / 2);
    return (t.isIdentity() ? toCentre : toCentre.concat(t)).concat(CGAffineTransform::makeTranslation(c.x, c.y));
}

CGAffineTransform UIView::presentationToWindow() const {
    CGAffineTransform m;
    // The walk stops at the root, so the root's own geometry is never applied: root coordinates
    // are the window coordinates.
    for (const UIView* v = this; v && v->m_superview; v = v->m_superview) m = m.concat(v->presentationToSuperview());
    return m;
}

CGRect UIView::extentThrough(const CGAffineTransform& toWindow, bool subtree) const {
    CGRect own = presentationBounds();
    // A view that does not clip also covers what it draws past its bounds and its layer's shadow.
    if (!m_clips) own = own.unionWith(drawingOverhang()).unionWith(m_layer->shadowExtent());
    CGRect r = toWindow.apply(own);
    // A clipping view's subviews cannot draw outside it, so they add nothing to its extent.
    if (!subtree || m_clips) return r;
    for (const auto& sub : m_subviews)
        if (!sub->m_hidden) r = r.unionWith(sub->extentThrough(sub->presentationToSuperview().concat(toWindow), true));
    return r;
}

CGRect UIView::presentationExtentInWindow() const { return extentThrough(presentationToWindow(), true); }

void UIView::markDirty(bool subtree) {
    // Changes to a view that is not shown mark nothing; the markDirty that runs when it is shown
    // again covers them.
    if (!isShownInWindow()) return;
    const CGAffineTransform toWindow = presentationToWindow();
    CGRect dirty = extentThrough(toWindow, subtree);
    // What it drew past its bounds before a change that marks it only afterwards (a label's
    // new text) goes too.
    if (!m_markedOverhang.isEmpty()) dirty = dirty.unionWith(toWindow.apply(m_markedOverhang));
    // Remembers the current overhang so that the next mark can clear it if the content shrinks.
    m_markedOverhang = m_clips ? CGRect{} : drawingOverhang();
    m_window->addDirtyRect(dirty);
    ++g_displayGeneration;
    ViewAnimator::requestFrame();
}

void UIView::markDirtyAsShown() {
    // Combines the extent now with the one recorded last time, so a view that moved or disappeared
    // repaints both its old and its new place.
    const CGRect now = isShownInWindow() ? presentationExtentInWindow() : CGRect{};
    const CGRect dirty = now.unionWith(m_shownExtent);
    m_shownExtent = now;
    // The new extent is recorded even when nothing is sent to a window.
    if (!m_window || dirty.isEmpty()) return;
    m_window->addDirtyRect(dirty);
    ++g_displayGeneration;
    ViewAnimator::requestFrame();
}

void UIView::declareClass(ClassBuilder<UIView>& c) {
    c.property("tag", "NSInteger", [](const UIView& v) { return Value(v.tag()); },
               [](UIView& v, const Value& x) { v.setTag(x.integerValue()); });
    c.property("alpha", "CGFloat", [](const UIView& v) { return Value(v.alpha()); },
               [](UIView& v, const Value& x) { v.setAlpha(x.doubleValue()); });
    c.property("hidden", "BOOL", [](const UIView& v) { return Value(v.isHidden()); },
               [](UIView& v, const Value& x) { v.setHidden(x.boolValue()); });
    c.property("userInteractionEnabled", "BOOL", [](const UIView& v) { return Value(v.isUserInteractionEnabled()); },
               [](UIView& v, const Value& x) { v.setUserInteractionEnabled(x.boolValue()); });
    c.property("clipsToBounds", "BOOL", [](const UIView& v) { return Value(v.clipsToBounds()); },
               [](UIView& v, const Value& x) { v.setClipsToBounds(x.boolValue()); });
    c.property("accessibilityIdentifier", "NSString", [](const UIView& v) { return Value(v.accessibilityIdentifier()); },
               [](UIView& v, const Value& x) { v.setAccessibilityIdentifier(x.text()); });
    c.property("backgroundColor", "UIColor", [](const UIView& v) { return Value(v.backgroundColor()); },
               [](UIView& v, const Value& x) { v.setBackgroundColor(x.as<UIColor>()); });
}

// The layer keeps a raw back-pointer to this view, which the destructor clears.
UIView::UIView() : m_layer(std::make_shared<CALayer>(this)) {}

// Frame {10,20,100,40} becomes centre (60,40) and bounds {0,0,100,40}.
UIView::UIView(const CGRect& frame) : UIView() {
    m_center = {frame.midX(), frame.midY()};
    m_bounds = {0, 0, frame.width(), frame.height()};
}

UIView::~UIView() {
    // Lets the animator drop any animations that still refer to this view.
    if (m_runningAnimations > 0) ViewAnimator::shared().forget(*this);
    for (auto& r : m_recognizers) r->attachToView(nullptr);
    // Surviving subviews must not keep pointing at the destroyed parent.
    for (auto& sub : m_subviews) sub->m_superview = nullptr;
    m_layer->m_view = nullptr;
}

// ----- geometry -----

CGRect UIView::frame() const {
    // The bounds origin plays no part: the frame is the transformed box around the bounds size,
    // centred on m_center.
    const CGRect local{-m_bounds.width() / 2, -m_bounds.height() / 2, m_bounds.width(), m_bounds.height()};
    const CGRect r = m_transform.isIdentity() ? local : m_transform.apply(local);
    return r.offsetBy(m_center.x, m_center.y);
}

void UIView::setFrame(const CGRect& f) {
    // With a transform the frame is only meaningful as a box; the platform leaves such writes
    // undefined, and here they set the centre and the untransformed size.
    setCenter({f.midX(), f.midY()});
    CGRect b = m_bounds;
    b.size = f.size;
    setBounds(b);
}

void UIView::setBounds(const CGRect& b) {
    // An unchanged value neither repaints nor starts an animation.
    if (b == m_bounds) return;
    // Marking before and after the change repaints both the old and the new area.
    markDirty();
    PV from, to;
    // The from value is what is on screen now, so a change made mid-animation starts from the
    // current position.
    from.rect = presentationBounds();
    const CGSize oldSize = m_bounds.size;
    m_bounds = b;
    to.rect = b;
    ViewAnimator::shared().propertyChanged(*this, P::Bounds, from, to);
    // Only a size change lays out and autoresizes; moving the bounds origin alone does neither.
    if (!(oldSize == b.size)) {
        setNeedsLayout();
        if (m_autoresizesSubviews) autoresizeSubviews(oldSize);
    }
    markDirty();
}

void UIView::setCenter(CGPoint c) {
    if (c == m_center) return;
    markDirty();
    PV from, to;
    from.point = presentationCenter();
    m_center = c;
    to.point = c;
    ViewAnimator::shared().propertyChanged(*this, P::Center, from, to);
    markDirty();
}

void UIView::setTransform(const CGAffineTransform& t) {
    if (t == m_transform) return;
    markDirty();
    PV from, to;
    from.transform = presentationTransform();
    m_transform = t;
    to.transform = t;
    ViewAnimator::shared().propertyChanged(*this, P::Transform, from, to);
    markDirty();
}

void UIView::setAlpha(double a) {
    a = std::clamp(a, 0.0, 1.0);
    // Inside an animation block even an unchanged alpha is passed to the animator.
    if (a == m_alpha && !ViewAnimator::shared().inAnimationBlock()) return;
    markDirty();
    PV from, to;
    from.number = presentationAlpha();
    m_alpha = a;
    to.number = a;
    ViewAnimator::shared().propertyChanged(*this, P::Alpha, from, to);
    markDirty();
}

void UIView::setHidden(bool hidden) {
    if (hidden == m_hidden) return;
    // What it covered while shown is repainted, before it goes or once it is back.
    if (hidden) markDirty();
    m_hidden = hidden;
    if (hidden) {
        // Hiding a view ends editing in anything inside it.
        auto first = UIResponder::firstResponder();
        if (auto* v = dynamic_cast<UIView*>(first.get()); v && v->isDescendantOfView(this)) v->resignFirstResponder();
    } else {
        markDirty();
    }
}

void UIView::setBackgroundColor(UIColorPtr color) {
    PV from, to;
    from.color = presentationBackgroundColor();
    m_backgroundColor = std::move(color);
    to.color = m_backgroundColor;
    ViewAnimator::shared().propertyChanged(*this, P::BackgroundColor, from, to);
    // Only this view's own area is repainted, because a background colour does not affect
    // subviews.
    markDirty(false);
}

void UIView::setClipsToBounds(bool clips) {
    if (clips == m_clips) return;
    markDirty();
    m_clips = clips;
    markDirty();
}

void UIView::setContentMode(UIViewContentMode mode) {
    m_contentMode = mode;
    markDirty(false);
}

const UIColorPtr& UIView::tintColor() const {
    // Returns the nearest tint set on this view or an ancestor, falling back to one fixed colour.
    for (const UIView* v = this; v; v = v->m_superview)
        if (v->m_tintColor) return v->m_tintColor;
    static const UIColorPtr systemTint = UIColor::colorWithRGBA(0, 122 / 255.0, 1, 1);
    return systemTint;
}

void UIView::setTintColor(UIColorPtr color) {
    m_tintColor = std::move(color);
    notifyTintChanged();
    markDirty();
}

void UIView::notifyTintChanged() {
    std::vector<std::shared_ptr<UIView>> alive;  // a reaction may change the tree
    std::vector<UIView*> stack{this};
    while (!stack.empty()) {
        UIView* v = stack.back();
        stack.pop_back();
        // This view and every descendant without its own tint are told, depth-first.
        v->tintColorDidChange();
        for (const auto& sub : v->m_subviews) {
            if (sub->m_tintColor) continue;  // its own tint wins below it
            alive.push_back(sub);
            stack.push_back(sub.get());
        }
    }
}

// ----- hierarchy -----

UIWindow* UIView::window() const { return m_window; }

// Used when a window is the root of its own tree, which is the window == this case at the end of
// moveToWindow.
void UIView::becomeRootWindow(UIWindow* window) { moveToWindow(window); }

// Clears window pointers through the subtree without calling any move hooks.
void UIView::forgetWindow(UIView& root) {
    root.m_window = nullptr;
    for (auto& sub : root.m_subviews) forgetWindow(*sub);
}

void UIView::setSuperviewInternal(UIView* superview) { m_superview = superview; }

namespace {
// The views under `root` as they are now, parents before children, back to front; the
// pointers keep them alive while reactions to a move change the tree.
std::vector<std::shared_ptr<UIView>> descendantsOf(const UIView& root) {
    std::vector<std::shared_ptr<UIView>> out;
    // Seeding and pushing in reverse makes the pops come out in subview order: for subviews [A,B],
    // where A has [A1], the result is A, A1, B.
    std::vector<std::shared_ptr<UIView>> stack(root.subviews().rbegin(), root.subviews().rend());
    while (!stack.empty()) {
        std::shared_ptr<UIView> v = std::move(stack.back());
        stack.pop_back();
        for (auto it = v->subviews().rbegin(); it != v->subviews().rend(); ++it) stack.push_back(*it);
        out.push_back(std::move(v));
    }
    return out;
}
}  // namespace

void UIView::moveToWindow(UIWindow* window) {
    // A move to the same window is a no-op, so nothing is told twice.
    if (m_window == window) return;
    // Whatever is being edited inside a tree that leaves its window stops being edited.
    if (!window) {
        auto first = UIResponder::firstResponder();
        if (auto* v = dynamic_cast<UIView*>(first.get()); v && v->isDescendantOfView(this)) v->resignFirstResponder();
    }
    // Keep the tree alive while subclasses and controllers react (a reaction may remove it).
    auto keep = weak_from_this().lock();
    auto tell = [window](UIView& v) {
        if (v.m_controller) v.m_controller->rootViewWillMoveToWindow(window != nullptr);
        v.willMoveToWindow(window);
    };
    auto settle = [window](UIView& v) {
        v.didMoveToWindow();
        if (v.m_controller) v.m_controller->rootViewDidMoveToWindow(window != nullptr);
    };
    // Reactions change the tree while it moves: a controller about to appear builds its
    // content, a view drops a child. What was added is told as well (until nothing new turns
    // up); what was taken out is left where its removal put it. So the tree is walked afresh
    // after every round of reactions rather than fixed before the first one.
    tell(*this);
    // told removes duplicates between rounds; toldAlive keeps each told view alive so that a freed
    // address cannot match a new view.
    std::unordered_set<const UIView*> told;
    std::vector<std::shared_ptr<UIView>> toldAlive;  // no address is reused while we compare
    for (bool more = true; more;) {
        more = false;
        for (auto& v : descendantsOf(*this)) {
            // Skips views a reaction has already taken out of this tree, and views told in an
            // earlier round.
            if (!v->isDescendantOfView(this) || !told.insert(v.get()).second) continue;
            more = true;
            tell(*v);
            toldAlive.push_back(std::move(v));
        }
    }
    // The window is set on the whole tree before any did-move hook, so each hook sees the final
    // state.
    const std::vector<std::shared_ptr<UIView>> moved = descendantsOf(*this);
    m_window = window;
    for (const auto& v : moved) v->m_window = window;
    settle(*this);
    for (const auto& v : moved) {
        // Taken out or moved elsewhere by an earlier reaction: its own move told it already.
        if (v->m_window != window || !v->isDescendantOfView(this)) continue;
        settle(*v);
    }
    // A window becoming the root of its tree shows all of it.
    if (window == this) markDirty();
}

void UIView::addSubview(std::shared_ptr<UIView> view) { insertSubview(std::move(view), m_subviews.size()); }

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
    // Refuses null, this view, and any ancestor of it, because adding one would make a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;  // no cycles
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const std::size_t from = static_cast<std::size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        // The index is counted before the removal: moving A to index 2 in [A,B,C] erases it to
        // give [B,C], then inserts at 1 to give [B,A,C].
        if (index > from) --index;
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())), view);
        view->markDirty();
        return;
    }
    if (view->m_superview) view->removeFromSuperview();
    // Records the inherited tint only for views without their own, so a change caused by the new
    // parent can be reported below.
    const UIColor* inheritedBefore = view->m_tintColor ? nullptr : view->tintColor().get();
    view->willMoveToSuperview(this);
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())), view);
    view->m_superview = this;
    // The view joins the window before didMoveToSuperview runs, so that hook sees the window.
    view->moveToWindow(m_window);
    view->didMoveToSuperview();
    if (inheritedBefore && view->tintColor().get() != inheritedBefore) view->notifyTintChanged();
    didAddSubview(view.get());
    // A newly added subtree is flagged whole, since it was laid out under another parent or under
    // none.
    view->markSubtreeNeedsLayout();
    setNeedsLayout();
    view->markDirty();
}

void UIView::insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling) {
    const auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling means the view is appended at the front-most position.
    insertSubview(std::move(view), it == m_subviews.end() ? m_subviews.size() : static_cast<std::size_t>(it - m_subviews.begin()));
}

void UIView::insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling) {
    const auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(std::move(view), it == m_subviews.end() ? m_subviews.size() : static_cast<std::size_t>(it - m_subviews.begin()) + 1);
}

void UIView::removeFromSuperview() {
    UIView* parent = m_superview;
    if (!parent) return;
    // The parent's vector may hold the last owner, and erasing it there would destroy this view
    // mid-method.
    auto keep = weak_from_this().lock();
    const UIColor* inheritedBefore = m_tintColor ? nullptr : tintColor().get();
    // Marks the area while the view is still shown; once it leaves the window, markDirty does
    // nothing.
    markDirty();
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // Leaving the window first resigns any first responder inside the view and runs the will-move
    // and did-move hooks while the view is still in its parent's list.
    moveToWindow(nullptr);
    std::erase_if(parent->m_subviews, [this](auto& s) { return s.get() == this; });
    m_superview = nullptr;
    didMoveToSuperview();
    if (inheritedBefore && tintColor().get() != inheritedBefore) notifyTintChanged();
    parent->setNeedsLayout();
}

void UIView::bringSubviewToFront(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end()) return;
    // Keeps a copy so the view survives being erased from the vector.
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(std::move(keep));
    m_subviews.back()->markDirty();
}

void UIView::sendSubviewToBack(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end()) return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), std::move(keep));
    m_subviews.front()->markDirty();
}

void UIView::exchangeSubviews(std::size_t a, std::size_t b) {
    // Out-of-range indices are ignored; equal indices leave the order as it is.
    if (a >= m_subviews.size() || b >= m_subviews.size()) return;
    std::swap(m_subviews[a], m_subviews[b]);
    m_subviews[a]->markDirty();
    m_subviews[b]->markDirty();
}

bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    // A view counts as its own descendant.
    for (const UIView* v = this; v; v = v->m_superview)
        if (v == view) return true;
    return false;
}

// Searches this view, then its subviews depth-first in order, and returns the first match.
UIView* UIView::viewWithTag(NSInteger tag) {
    if (m_tag == tag) return this;
    for (auto& sub : m_subviews)
        if (UIView* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

std::shared_ptr<UIView> UIView::viewWithTagShared(NSInteger tag) {
    UIView* v = viewWithTag(tag);
    return v ? std::static_pointer_cast<UIView>(v->shared_from_this()) : nullptr;
}

// ----- coordinates -----

CGPoint UIView::toSuperview(CGPoint p) const {
    // The bounds centre maps onto m_center, so the bounds origin works as a scroll offset. With
    // bounds {0,0,100,50} and centre (200,100), (0,0) becomes (150,75).
    const CGPoint d{p.x - m_bounds.origin.x - m_bounds.width() / 2, p.y - m_bounds.origin.y - m_bounds.height() / 2};
    const CGPoint t = m_transform.isIdentity() ? d : m_transform.apply(d);
    return {t.x + m_center.x, t.y + m_center.y};
}

CGPoint UIView::fromSuperview(CGPoint p) const {
    const CGPoint d{p.x - m_center.x, p.y - m_center.y};
    // The exact inverse of toSuperview.
    const CGPoint t = m_transform.isIdentity() ? d : m_transform.inverted().apply(d);
    return {t.x + m_bounds.origin.x + m_bounds.width() / 2, t.y + m_bounds.origin.y + m_bounds.height() / 2};
}

CGPoint UIView::convertPointToRoot(CGPoint p) const {
    for (const UIView* v = this; v && v->m_superview; v = v->m_superview) p = v->toSuperview(p);
    return p;
}

CGPoint UIView::convertPointFromRoot(CGPoint p) const {
    std::vector<const UIView*> chain;
    // Collects the chain up to the root, then converts from the outermost view down to this one.
    for (const UIView* v = this; v && v->m_superview; v = v->m_superview) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

CGPoint UIView::convertPointToView(CGPoint p, const UIView* view) const {
    const CGPoint root = convertPointToRoot(p);
    // A null view stands for root coordinates.
    return view ? view->convertPointFromRoot(root) : root;
}

CGPoint UIView::convertPointFromView(CGPoint p, const UIView* view) const {
    const CGPoint root = view ? view->convertPointToRoot(p) : p;
    return convertPointFromRoot(root);
}

CGRect UIView::convertRectToView(const CGRect& r, const UIView* view) const {
    // All four corners are converted, so under a rotation the result is the box that encloses the
    // converted rectangle.
    const CGPoint a = convertPointToView(r.origin, view);
    const CGPoint b = convertPointToView({r.maxX(), r.maxY()}, view);
    const CGPoint c = convertPointToView({r.maxX(), r.minY()}, view);
    const CGPoint d = convertPointToView({r.minX(), r.maxY()}, view);
    const CGFloat x0 = std::min({a.x, b.x, c.x, d.x}), y0 = std::min({a.y, b.y, c.y, d.y});
    return {x0, y0, std::max({a.x, b.x, c.x, d.x}) - x0, std::max({a.y, b.y, c.y, d.y}) - y0};
}

CGRect UIView::convertRectFromView(const CGRect& r, const UIView* view) const {
    const CGPoint a = convertPointFromView(r.origin, view);
    const CGPoint b = convertPointFromView({r.maxX(), r.maxY()}, view);
    const CGPoint c = convertPointFromView({r.maxX(), r.minY()}, view);
    const CGPoint d = convertPointFromView({r.minX(), r.maxY()}, view);
    const CGFloat x0 = std::min({a.x, b.x, c.x, d.x}), y0 = std::min({a.y, b.y, c.y, d.y});
    return {x0, y0, std::max({a.x, b.x, c.x, d.x}) - x0, std::max({a.y, b.y, c.y, d.y}) - y0};
}

// ----- hit testing -----

UIView* UIView::hitTest(CGPoint p, UIEvent* event) {
    // At or below 0.01 a view counts as invisible and lets touches through.
    if (m_hidden || !m_interaction || m_alpha <= 0.01) return nullptr;
    // A point outside this view's bounds reaches none of its subviews, even ones that extend past
    // them.
    if (!pointInside(p, event)) return nullptr;
    // Subviews are tried front-most first, each with the point in its own coordinates.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        UIView* sub = it->get();
        if (UIView* hit = sub->hitTest(sub->fromSuperview(p), event)) return hit;
    }
    return this;
}

bool UIView::pointInside(CGPoint p, UIEvent*) const { return m_bounds.contains(p); }

// ----- layout -----

void UIView::markSubtreeNeedsLayout() {
    m_subtreeNeedsLayout = true;
    setNeedsLayout();
}

void UIView::setNeedsLayout() {
    m_needsLayout = true;
    // Ancestors learn that something below them waits for layout, so the pass finds it
    // without walking subtrees that need nothing.
    for (UIView* v = this; v; v = v->m_superview) {
        // The walk stops at the first ancestor already flagged, because its ancestors were flagged
        // along with it; this view itself is always flagged.
        if (v->m_subtreeNeedsLayout && v != this) break;
        v->m_subtreeNeedsLayout = true;
    }
    // Windows are laid out in frames; a tree in no window waits until it is in one.
    if (m_window) ViewAnimator::requestFrame();
    // Marks only this view's own area for repaint.
    markDirty(false);
}

void UIView::replaceLaidOutView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view) {
    if (view == slot) return;
    // The old view is removed only if it is still this view's child; the new one is only stored,
    // and layout is requested.
    if (slot && slot->superview() == this) slot->removeFromSuperview();
    slot = std::move(view);
    setNeedsLayout();
}

void UIView::layoutPass() {
    if (!m_subtreeNeedsLayout) return;
    // Flags are cleared before layoutSubviews runs, so a setNeedsLayout it makes flags the view
    // again for a later pass.
    m_subtreeNeedsLayout = false;
    if (m_needsLayout) {
        m_needsLayout = false;
        // Keeps this view alive while controller callbacks and layoutSubviews run, since they may
        // remove it.
        auto keep = weak_from_this().lock();
        if (m_controller) m_controller->notifyLayout(true);
        layoutSubviews();
        if (m_controller) m_controller->notifyLayout(false);
    }
    // layoutSubviews may add or remove subviews; walk a copy.
    const auto subs = m_subviews;
    for (const auto& sub : subs)
        if (sub->m_superview == this) sub->layoutPass();
}

void UIView::layoutIfNeeded() {
    // The platform lays out from the top-most view that needs it; here: this view's subtree.
    m_subtreeNeedsLayout = m_subtreeNeedsLayout || m_needsLayout;
    layoutPass();
}

void UIView::sizeToFit() {
    // The origin stays put: frame {10,10,50,20} fitting {80,20} becomes {10,10,80,20}, because
    // setFrame takes the centre of the new frame.
    const CGSize s = sizeThatFits(m_bounds.size);
    CGRect f = frame();
    f.size = s;
    setFrame(f);
}

void UIView::autoresizeSubviews(CGSize oldSize) {
    const CGFloat dw = m_bounds.width() - oldSize.width, dh = m_bounds.height() - oldSize.height;
    for (auto& sub : m_subviews) {
        const unsigned m = sub->m_autoresizing;
        // Subviews without any autoresizing flags keep their frames.
        if (m == 0) continue;
        CGRect f = sub->frame();
        auto share = [](CGFloat delta, bool flexA, CGFloat a, bool flexB, CGFloat b, bool flexC, CGFloat c,
                        CGFloat& outA, CGFloat& outB) {
            // Split the change among the flexible parts in proportion to their sizes.
            CGFloat total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            // Only the first two parts' shares are returned; the third part absorbs the rest of
            // the change by not being moved.
            const int n = flexA + flexB + flexC;
            outA = outB = 0;
            if (n == 0) return;
            // When every flexible part has size 0, the change is split equally among them.
            if (total <= 0) {
                outA = flexA ? delta / n : 0;
                outB = flexB ? delta / n : 0;
                return;
            }
            // With the left margin and width flexible, x 50, width 150 and dw +100, the total is
            // 200, so the left margin grows by 25 and the width by 75.
            outA = flexA ? delta * a / total : 0;
            outB = flexB ? delta * b / total : 0;
        };
        CGFloat dl, dwid;
        share(dw, m & UIViewAutoresizingFlexibleLeftMargin, f.x(), m & UIViewAutoresizingFlexibleWidth, f.width(),
              m & UIViewAutoresizingFlexibleRightMargin, oldSize.width - f.maxX(), dl, dwid);
        CGFloat dt, dhei;
        share(dh, m & UIViewAutoresizingFlexibleTopMargin, f.y(), m & UIViewAutoresizingFlexibleHeight, f.height(),
              m & UIViewAutoresizingFlexibleBottomMargin, oldSize.height - f.maxY(), dt, dhei);
        f.origin.x += dl;
        f.size.width += dwid;
        f.origin.y += dt;
        f.size.height += dhei;
        sub->setFrame(f);
    }
}

// ----- drawing -----

void UIView::setNeedsDisplay() { markDirty(false); }

void UIView::drawContent(CGContext& context) { drawRect(context, m_bounds); }
// True for any subclass, judged by the dynamic type, and false only for a plain UIView.
bool UIView::drawsOwnContent() const { return typeid(*this) != typeid(UIView); }

// ----- gestures -----

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
    if (!recognizer) return;
    // A recognizer attached to another view is detached from it first.
    if (auto* old = recognizer->view(); old && old != this) old->removeGestureRecognizer(recognizer.get());
    // Adding a recognizer twice keeps a single entry.
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end()) return;
    recognizer->attachToView(this);
    m_recognizers.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    auto it = std::find_if(m_recognizers.begin(), m_recognizers.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == m_recognizers.end()) return;
    (*it)->attachToView(nullptr);
    m_recognizers.erase(it);
}

// ----- responder -----

UIResponder* UIView::nextResponder() const {
    // The view's controller comes before its superview in the responder chain.
    if (m_controller) return m_controller;
    return m_superview;
}

UIViewController* UIView::viewController() const { return m_controller; }

bool UIView::endEditing(bool) {
    auto first = UIResponder::firstResponder();
    auto* v = dynamic_cast<UIView*>(first.get());
    // Returns whether resigning succeeded; with no first responder inside the view, it reports
    // success.
    if (v && v->isDescendantOfView(this)) return v->resignFirstResponder();
    return true;
}

// ----- presentation -----

CGPoint UIView::presentationCenter() const {
    // The model value is used when nothing is animating or the animator has no value for this
    // property.
    if (m_runningAnimations == 0) return m_center;
    PV v;
    return ViewAnimator::shared().presentation(*this, P::Center, RunLoop::main().now(), v) ? v.point : m_center;
}
CGRect UIView::presentationBounds() const {
    if (m_runningAnimations == 0) return m_bounds;
    PV v;
    return ViewAnimator::shared().presentation(*this, P::Bounds, RunLoop::main().now(), v) ? v.rect : m_bounds;
}
CGAffineTransform UIView::presentationTransform() const {
    if (m_runningAnimations == 0) return m_transform;
    PV v;
    return ViewAnimator::shared().presentation(*this, P::Transform, RunLoop::main().now(), v) ? v.transform
                                                                                              : m_transform;
}
double UIView::presentationAlpha() const {
    if (m_runningAnimations == 0) return m_alpha;
    PV v;
    return ViewAnimator::shared().presentation(*this, P::Alpha, RunLoop::main().now(), v) ? v.number : m_alpha;
}
UIColorPtr UIView::presentationBackgroundColor() const {
    if (m_runningAnimations == 0) return m_backgroundColor;
    PV v;
    return ViewAnimator::shared().presentation(*this, P::BackgroundColor, RunLoop::main().now(), v)
               ? v.color
               : m_backgroundColor;
}
CGRect UIView::presentationFrame() const {
    const CGRect b = presentationBounds();
    const CGAffineTransform t = presentationTransform();
    const CGPoint c = presentationCenter();
    const CGRect local{-b.width() / 2, -b.height() / 2, b.width(), b.height()};
    // Builds the frame the same way frame() does, but from the on-screen values.
    return (t.isIdentity() ? local : t.apply(local)).offsetBy(c.x, c.y);
}

// ----- animation entry points -----

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 const std::function<void()>& animations, std::function<void(bool)> completion) {
    auto& a = ViewAnimator::shared();
    // Property changes made inside the block are captured by the transaction with this duration,
    // delay, options and completion.
    a.beginTransaction(duration, delay, options, std::move(completion));
    if (animations) animations();
    a.commitTransaction();
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& changes) {
    auto& a = ViewAnimator::shared();
    const bool was = a.enabled();
    // The previous setting is restored, so nested calls keep the state the caller had.
    a.setEnabled(false);
    if (changes) changes();
    a.setEnabled(was);
}

void UIView::transitionWithView(UIView* view, double duration, UIViewAnimationOptions options,
                                const std::function<void()>& animations, std::function<void(bool)> completion) {
    // Any option in the bits picked out by 7u << 20 adds a fade to the view's layer, whichever of
    // those bits is set.
    if (view && (options & (7u << 20))) {
        auto t = CATransition::animation();
        t->type = kCATransitionFade;
        t->duration = duration;
        view->layer()->addAnimation(t, "transition");
    }
    // The changes land at once; the transition shows them, and the completion follows it.
    auto& a = ViewAnimator::shared();
    a.beginTransaction(duration, 0, options, std::move(completion));
    const bool was = a.enabled();
    // Disabling animations makes the changes land at once while the transaction still delivers the
    // completion.
    a.setEnabled(false);
    if (animations) animations();
    a.setEnabled(was);
    a.commitTransaction();
}

bool UIView::areAnimationsEnabled() { return ViewAnimator::shared().enabled(); }
void UIView::setAnimationsEnabled(bool enabled) { ViewAnimator::shared().setEnabled(enabled); }

}  // namespace pf
