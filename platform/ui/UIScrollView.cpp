/*
 * Drives a scroll view's content offset from its own pan and pinch recognisers, a mouse wheel and
 * direct calls, and tells the delegate and registered watchers about each change. A drag moves the
 * offset, with a rubber band past the edges. On release it picks a resting target (a projected
 * fling, a snapped page or the nearest edge) and hands it to one Motion, which a display link
 * steps each frame until finishMotion reports the end. The Motion, the dragging and decelerating
 * flags, and the run loop's tracking mode are shared state; stopScrolling and finishMotion clear a
 * running motion, and tracking mode is left once the content rests.
 */
#include "platform/ui/UIScrollView.h"

#include <cmath>

namespace pf {

// The scroll view's pan: a touch landing on the scroll view stops any deceleration at once, and
// the pan only starts along axes that can scroll.
class ScrollPan : public UIPanGestureRecognizer {
public:
    // Set by the scroll view that creates this recogniser; without it the pan behaves as a plain
    // pan.
    UIScrollView* owner = nullptr;
    void touchesBegan(const std::vector<UITouch*>& touches) override {
        if (owner) {
            owner->touchDown();
            // Read at touch-down, so the allowed axes follow the content size and insets at the
            // moment the finger lands.
            allowHorizontal = owner->canScrollHorizontally();
            allowVertical = owner->canScrollVertically();
        }
        UIPanGestureRecognizer::touchesBegan(touches);
    }
    // The touches are over (a tap, or a drag that ended): the finger is no longer on the content.
    void reset() override {
        UIPanGestureRecognizer::reset();
        // touchUp leaves tracking on while a drag is still under way, because the drag's end
        // clears it itself.
        if (owner) owner->touchUp();
    }
};

// Exposes these three flags by name to the runtime's property system, as BOOL values.
void UIScrollView::declareClass(ClassBuilder<UIScrollView>& c) {
    c.property("pagingEnabled", "BOOL", [](const UIScrollView& s) { return Value(s.pagingEnabled); },
               [](UIScrollView& s, const Value& v) { s.pagingEnabled = v.boolValue(); });
    c.property("bounces", "BOOL", [](const UIScrollView& s) { return Value(s.bounces); },
               [](UIScrollView& s, const Value& v) { s.bounces = v.boolValue(); });
    c.property("scrollEnabled", "BOOL", [](const UIScrollView& s) { return Value(s.scrollEnabled); },
               [](UIScrollView& s, const Value& v) { s.scrollEnabled = v.boolValue(); });
}

UIScrollView::UIScrollView() {
    setClipsToBounds(true);
    auto pan = std::make_shared<ScrollPan>();
    pan->owner = this;
    // While scrolling is disabled the pan never begins, so neither drags nor flings move the
    // content.
    pan->shouldBegin = [this](UIGestureRecognizer&) { return scrollEnabled; };
    pan->addAction([this](UIGestureRecognizer& g) { handlePan(static_cast<UIPanGestureRecognizer&>(g)); });
    m_pan = pan;
    addGestureRecognizer(m_pan);
    m_pinch = std::make_shared<UIPinchGestureRecognizer>();
    // Pinching begins only when the delegate names a view to zoom and the zoom range is wider than
    // a single scale.
    m_pinch->shouldBegin = [this](UIGestureRecognizer&) {
        auto d = delegate.lock();
        return d && d->viewForZoomingInScrollView(*this) && maximumZoomScale > minimumZoomScale;
    };
    m_pinch->addAction([this](UIGestureRecognizer& g) { handlePinch(static_cast<UIPinchGestureRecognizer&>(g)); });
    addGestureRecognizer(m_pinch);
}

UIScrollView::UIScrollView(const CGRect& frame) : UIScrollView() { setFrame(frame); }

UIScrollView::~UIScrollView() {
    // The display link holds this view only weakly, but it is stopped here so that no frames keep
    // firing for a dead view; the run loop's mode is handed back if this view took it.
    if (m_link) m_link->invalidate();
    endTrackingMode();
}

void UIScrollView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
}

void UIScrollView::setContentSize(CGSize size) {
    // An unchanged size returns early, so watchers hear about a content-size change only when the
    // size really changed.
    if (size == m_contentSize) return;
    m_contentSize = size;
    setNeedsLayout();
    notifyObservers(ScrollEvent::DidChangeContentSize);
    adjustContentOffsetIfNecessary();
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
    m_inset = inset;
    setNeedsLayout();
    adjustContentOffsetIfNecessary();
}

void UIScrollView::adjustContentOffsetIfNecessary() {
    // As on the phone: content that shrank under the offset (a reload with fewer rows, a footer
    // taken away) brings the offset back to its new end instead of leaving the view on empty
    // space. A drag, a deceleration or an animated move owns the offset meanwhile and springs or
    // settles back on its own (a finger that only touched down moves nothing).
    if (m_dragging || m_decelerating || m_motion.active || m_zooming) return;
    const CGPoint o = contentOffset();
    const CGPoint inside = clampOffset(o);
    if (!(inside == o)) setContentOffset(inside);
}

void UIScrollView::setContentOffset(CGPoint offset) {
    CGRect b = bounds();
    // Setting the same offset sends no didScroll, so neither the delegate nor the watchers hear
    // about a scroll that did not happen.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    didScroll();
}

void UIScrollView::didScroll() {
    setNeedsLayout();
    if (auto d = delegate.lock()) d->scrollViewDidScroll(*this);
    notifyObservers(ScrollEvent::DidScroll);
}

std::uint64_t UIScrollView::addScrollObserver(std::function<void(UIScrollView&, ScrollEvent)> fn) {
    const auto token = m_nextObserver++;
    m_observers.emplace_back(token, std::make_shared<std::function<void(UIScrollView&, ScrollEvent)>>(std::move(fn)));
    return token;
}

void UIScrollView::removeScrollObserver(std::uint64_t token) {
    std::erase_if(m_observers, [token](auto& o) { return o.first == token; });
}

void UIScrollView::notifyObservers(ScrollEvent e) {
    if (m_observers.empty()) return;
    // Iterates over a copy, so a watcher may remove itself, or add another watcher, from inside
    // its callback; the shared function object stays alive until the loop ends.
    const auto list = m_observers;
    for (auto& [token, fn] : list) (*fn)(*this, e);
}

// The lowest offset shows the top and left insets. For example, a top inset of 20 gives a minimum
// y of -20.
CGPoint UIScrollView::minimumContentOffset() const { return {-m_inset.left, -m_inset.top}; }

// Example: content height 1000, bounds height 600 and bottom inset 50 give a maximum y of 450.
// Content only 300 high would give -250, which is raised to -top inset, so the minimum and maximum
// coincide.
CGPoint UIScrollView::maximumContentOffset() const {
    const CGSize b = bounds().size;
    return {std::max(m_contentSize.width + m_inset.right - b.width, -m_inset.left),
            std::max(m_contentSize.height + m_inset.bottom - b.height, -m_inset.top)};
}

CGPoint UIScrollView::clampOffset(CGPoint p) const {
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool UIScrollView::canScrollHorizontally() const {
    // Scrollable when the content plus both insets is larger than the bounds, or when bouncing is
    // forced on.
    return alwaysBounceHorizontal || m_contentSize.width + m_inset.left + m_inset.right > bounds().width();
}
bool UIScrollView::canScrollVertically() const {
    return alwaysBounceVertical || m_contentSize.height + m_inset.top + m_inset.bottom > bounds().height();
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!animated) {
        // A plain jump cancels any deceleration or animated move first, so that motion cannot
        // overwrite the new offset on its next frame.
        stopScrolling();
        setContentOffset(offset);
        return;
    }
    Motion m;
    m.kind = Motion::Ease;
    m.from = contentOffset();
    m.to = offset;
    m.duration = kAnimationDuration;
    // Not a deceleration: the move uses the ease-in-out curve and ends with
    // scrollViewDidEndScrollingAnimation.
    m.endsDeceleration = false;
    startMotion(m);
}

bool UIScrollView::scrollByWheel(CGPoint delta) {
    if (!scrollEnabled || pagingEnabled) return false;
    const bool horizontal = delta.x != 0 && canScrollHorizontally();
    const bool vertical = delta.y != 0 && canScrollVertically();
    if (!horizontal && !vertical) return false;
    stopScrolling();
    const CGPoint o = contentOffset();
    // Unlike a drag, the wheel never bounces: the new offset is clamped inside the content at
    // once.
    const CGPoint moved = clampOffset({horizontal ? o.x + delta.x : o.x, vertical ? o.y + delta.y : o.y});
    // Holds a reference to this view while delegates and watchers run, since one of them may drop
    // the last other reference.
    auto keep = std::static_pointer_cast<UIScrollView>(shared_from_this());
    m_wheelScrolling = true;
    // Turned against an edge the content stays, but watchers still hear the user scroll (a
    // load-more footer already in view starts, as it does for a drag that only bounces).
    if (moved == o) notifyObservers(ScrollEvent::DidScroll);
    else setContentOffset(moved);
    m_wheelScrolling = false;
    return true;
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    // Judged where the content comes to rest, so a move already under way towards a place that
    // shows the rectangle (a screen scrolling its form for a field, even past the content's
    // end) goes on undisturbed.
    const CGPoint resting = restingContentOffset();
    // Example: resting y 0 and bounds height 600 with a rect from y 700 to 750 give o.y = 150, the
    // least move that brings the rect's bottom edge into view.
    const CGRect b{resting, bounds().size};
    CGPoint o = resting;
    if (rect.minX() < b.minX()) o.x = rect.minX();
    else if (rect.maxX() > b.maxX()) o.x = rect.maxX() - b.width();
    if (rect.minY() < b.minY()) o.y = rect.minY();
    else if (rect.maxY() > b.maxY()) o.y = rect.maxY() - b.height();
    if (!(o == resting)) setContentOffset(clampOffset(o), animated);
}

void UIScrollView::touchDown() {
    // Only a running motion is stopped; a resting view just starts tracking.
    if (m_motion.active) stopScrolling();
    m_tracking = true;
}

void UIScrollView::touchUp() {
    if (!m_dragging) m_tracking = false;
}

void UIScrollView::stopScrolling() {
    // The flag is read before it is cleared, because the delegate must hear that deceleration
    // ended only when one was actually running.
    const bool wasDecelerating = m_decelerating;
    m_motion.active = false;
    if (m_link) m_link->invalidate();
    m_link.reset();
    m_decelerating = false;
    if (wasDecelerating) {
        endTrackingMode();
        if (auto d = delegate.lock()) d->scrollViewDidEndDecelerating(*this);
    }
}

void UIScrollView::endTrackingMode() {
    // Hands the run loop back to default mode only if this view switched it, so a mode set by
    // someone else is left alone.
    if (!m_ownsTrackingMode) return;
    m_ownsTrackingMode = false;
    RunLoop::main().setCurrentMode(RunLoopMode::Default);
}

void UIScrollView::handlePan(UIPanGestureRecognizer& pan) {
    using S = UIGestureRecognizerState;
    auto keep = std::static_pointer_cast<UIScrollView>(shared_from_this());
    switch (pan.state()) {
        case S::Began: {
            stopScrolling();
            m_dragging = true;
            m_tracking = true;
            // While a finger drags content, default-mode timers wait.
            if (RunLoop::main().currentMode() != RunLoopMode::Tracking) {
                RunLoop::main().setCurrentMode(RunLoopMode::Tracking);
                // Ownership is claimed only when this view made the switch, which endTrackingMode
                // relies on.
                m_ownsTrackingMode = true;
            }
            m_dragStartOffset = contentOffset();
            if (auto d = delegate.lock()) d->scrollViewWillBeginDragging(*this);
            notifyObservers(ScrollEvent::WillBeginDragging);
            break;
        }
        case S::Changed: {
            const CGPoint t = pan.translationInView(this);
            // An axis that cannot scroll stays at its drag-start value, however the finger moves
            // along it.
            CGPoint raw{canScrollHorizontally() ? m_dragStartOffset.x - t.x : m_dragStartOffset.x,
                        canScrollVertically() ? m_dragStartOffset.y - t.y : m_dragStartOffset.y};
            const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
            // Past an edge with bouncing on, the content follows half the finger's overshoot: with
            // a minimum of 0, a raw -40 becomes -20. With bouncing off it stops at the edge.
            auto band = [this](double v, double a, double b) {
                if (v < a) return bounces ? a + (v - a) / 2 : a;
                if (v > b) return bounces ? b + (v - b) / 2 : b;
                return v;
            };
            setContentOffset(CGPoint{band(raw.x, lo.x, hi.x), band(raw.y, lo.y, hi.y)});
            break;
        }
        case S::Ended:
        case S::Cancelled: {
            m_dragging = false;
            m_tracking = false;
            // Watchers first: a refresh header may change the insets the content settles into.
            notifyObservers(ScrollEvent::DidEndDragging);
            // A cancelled drag has no velocity, so it only settles back or snaps to a page.
            const CGPoint pv = pan.state() == S::Ended ? pan.velocityInView(this) : CGPoint{};
            // Negated because the content moves against the finger: a finger moving down lowers
            // the offset.
            CGPoint v{canScrollHorizontally() ? -pv.x : 0, canScrollVertically() ? -pv.y : 0};
            const CGPoint o = contentOffset();
            CGPoint target;
            // The time constant, in seconds, of an exponential decay that keeps decelerationRate
            // of the speed per millisecond. For 0.998, log is about -0.002, so tau is about 0.5 s.
            const double tau = -1.0 / (1000.0 * std::log(std::clamp(decelerationRate, 0.5, 0.9999)));
            if (pagingEnabled) {
                const CGSize page = bounds().size;
                auto snap = [](double offset, double start, double size, double vel, double lo, double hi) {
                    if (size <= 0) return offset;
                    // Each snap moves at most one page from the page the drag started on. Example:
                    // width 375, start 375, offset 500 and velocity 400 round to page 1, the fling
                    // raises that to page 2, and the result is 750, clamped to the maximum offset.
                    const double startPage = std::round(start / size);
                    double p = std::round(offset / size);
                    if (vel > 300) p = std::max(p, std::floor(offset / size) + 1);
                    if (vel < -300) p = std::min(p, std::ceil(offset / size) - 1);
                    p = std::clamp(p, startPage - 1, startPage + 1);
                    return std::clamp(p * size, lo, hi);
                };
                const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
                target = {snap(o.x, m_dragStartOffset.x, page.width, v.x, lo.x, hi.x),
                          snap(o.y, m_dragStartOffset.y, page.height, v.y, lo.y, hi.y)};
            } else {
                auto project = [tau](double p, double vel) {
                    // Slower than 50 points per second the content stops where it is. Otherwise it
                    // travels the distance the decay covers until the speed falls to 10: velocity
                    // 1000 with tau 0.5 gives 1000 × 0.5 × 0.99 = 495 points.
                    if (std::abs(vel) < 50) return p;
                    return p + vel * tau * (1 - 10 / std::abs(vel));
                };
                target = clampOffset({project(o.x, v.x), project(o.y, v.y)});
            }
            if (auto d = delegate.lock()) {
                CGPoint t = target;
                // The delegate receives the velocity in points per millisecond and may rewrite the
                // target offset.
                d->scrollViewWillEndDragging(*this, {v.x / 1000, v.y / 1000}, &t);
                target = t;
            }
            // A target within half a point of the current offset counts as no deceleration.
            const bool decelerate = std::abs(target.x - o.x) > 0.5 || std::abs(target.y - o.y) > 0.5;
            if (auto d = delegate.lock()) d->scrollViewDidEndDragging(*this, decelerate);
            if (!decelerate) {
                // Without deceleration the content jumps to the target at once and tracking mode
                // ends here.
                if (!(target == o)) setContentOffset(target);
                endTrackingMode();
                break;
            }
            m_decelerating = true;
            if (auto d = delegate.lock()) d->scrollViewWillBeginDecelerating(*this);
            Motion m;
            m.from = o;
            m.to = target;
            m.endsDeceleration = true;
            const double speed = std::hypot(v.x, v.y);
            // A paging snap, or a slow release such as a spring back from a bounce, eases over 0.3
            // s.
            if (pagingEnabled || speed < 50) {
                m.kind = Motion::Ease;
                m.duration = kPagingDuration;
            } else {
                m.kind = Motion::Decelerate;
                m.tau = tau;
                // The duration is the time for the speed to decay to 10 points per second: speed
                // 1000 with tau 0.5 gives 0.5 × ln 100 ≈ 2.3 s, kept between 0.2 and 3 s.
                m.duration = std::clamp(tau * std::log(speed / 10), 0.2, 3.0);
            }
            startMotion(m);
            break;
        }
        default: break;
    }
}

void UIScrollView::startMotion(Motion m) {
    // Starting a new motion replaces any running one; its link is stopped so two links never step
    // the offset.
    if (m_link) m_link->invalidate();
    // Nobody sees a scroll view in no window move (a banner turning under another screen): it
    // arrives at the next frame instead of running frames all the way.
    if (!window()) m.duration = 0;
    m.active = true;
    // The motion's clock starts now; each frame measures the elapsed time from here.
    m.start = RunLoop::main().now();
    m_motion = m;
    // The link holds the view weakly, so a running motion does not keep a discarded scroll view
    // alive.
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    m_link = DisplayLink::create([weak](DisplayLink&) {
        if (auto self = weak.lock()) self->stepMotion(RunLoop::main().now());
    });
    // Common modes let frames keep running while the run loop is in tracking mode.
    m_link->addToRunLoop(RunLoop::main(), RunLoopMode::Common);
}

void UIScrollView::stepMotion(double now) {
    if (!m_motion.active) return;
    const Motion m = m_motion;
    const double t = now - m.start;
    // Once the time is up the motion lands exactly on its target, whatever rounding the earlier
    // frames did.
    if (t >= m.duration) {
        setContentOffset(m.to);
        finishMotion();
        return;
    }
    double k;
    if (m.kind == Motion::Decelerate) {
        // The normalised decay goes from 0 at t = 0 to exactly 1 at the duration, so the motion
        // ends on its target instead of only approaching it.
        k = (1 - std::exp(-t / m.tau)) / (1 - std::exp(-m.duration / m.tau));
    } else {
        k = applyTimingCurve(m.endsDeceleration ? TimingCurve::EaseOut : TimingCurve::EaseInOut, t / m.duration);
    }
    // On the way the content moves by whole points, so what it shows stays on whole pixels and
    // its pictures are drawn from the copies kept at their size rather than scaled each frame.
    setContentOffset(CGPoint{std::round(m.from.x + (m.to.x - m.from.x) * k), std::round(m.from.y + (m.to.y - m.from.y) * k)});
}

void UIScrollView::finishMotion() {
    // Read before the motion is cleared, since that value decides which delegate callback follows.
    const bool endsDeceleration = m_motion.endsDeceleration;
    m_motion.active = false;
    if (m_link) m_link->invalidate();
    m_link.reset();
    // Holds a reference to this view while the delegate runs, since the delegate may release the
    // scroll view.
    auto keep = std::static_pointer_cast<UIScrollView>(shared_from_this());
    if (endsDeceleration) {
        m_decelerating = false;
        endTrackingMode();
        if (auto d = delegate.lock()) d->scrollViewDidEndDecelerating(*this);
    } else if (auto d = delegate.lock()) {
        d->scrollViewDidEndScrollingAnimation(*this);
    }
}

// ----- zooming -----

void UIScrollView::applyZoom(double scale) {
    // Without a view to zoom, nothing changes, not even the stored scale.
    auto d = delegate.lock();
    UIView* view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    m_zoomScale = scale;
    const CGSize b = view->bounds().size;
    // The view is scaled about its centre, so the centre is moved to the middle of the scaled
    // size: bounds 200 × 100 at scale 2 give the centre (200, 100) and a content size of 400 ×
    // 200.
    view->setTransform(CGAffineTransform::makeScale(scale, scale));
    view->setCenter({b.width * scale / 2, b.height * scale / 2});
    setContentSize({b.width * scale, b.height * scale});
    setContentOffset(clampOffset(contentOffset()));
    d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(double scale, bool animated) {
    // The upper limit is the larger of the two bounds, so inverted limits pin the scale to
    // minimumZoomScale.
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    applyZoom(scale);
    if (animated) {
        std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
        // The new scale applies at once; animated only delays the did-end-zooming callback by 0.3
        // s.
        RunLoop::main().performAfter(kAnimationDuration, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto d = self->delegate.lock();
            if (d) d->scrollViewDidEndZooming(*self, d->viewForZoomingInScrollView(*self), self->m_zoomScale);
        }, RunLoopMode::Common);
    }
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    // A rectangle with no width or height leaves both scale and offset unchanged.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // The scale that fits the rectangle along both axes: bounds 300 × 600 and a 100 × 100 rect
    // give min(3, 6) = 3.
    const double s = std::min(bounds().width() / rect.width(), bounds().height() / rect.height());
    setZoomScale(s, animated);
    // Uses the scale actually applied after clamping, so the offset matches the content's real
    // size.
    setContentOffset(clampOffset({rect.x() * m_zoomScale, rect.y() * m_zoomScale}));
}

void UIScrollView::handlePinch(UIPinchGestureRecognizer& pinch) {
    auto d = delegate.lock();
    using S = UIGestureRecognizerState;
    if (pinch.state() == S::Began) {
        m_zooming = true;
        // The gesture's scale is relative to its start, so the scale at that moment is kept as the
        // base.
        m_pinchStartScale = m_zoomScale;
        if (d) d->scrollViewWillBeginZooming(*this, d->viewForZoomingInScrollView(*this));
    } else if (pinch.state() == S::Changed) {
        applyZoom(std::clamp(m_pinchStartScale * pinch.scale, minimumZoomScale, maximumZoomScale));
    } else if (pinch.state() == S::Ended || pinch.state() == S::Cancelled) {
        m_zooming = false;
        if (d) d->scrollViewDidEndZooming(*this, d->viewForZoomingInScrollView(*this), m_zoomScale);
    }
}

}  // namespace pf
