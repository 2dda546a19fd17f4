#pragma once
// The scroll view: its bounds origin is the content offset. A drag (its own pan recogniser)
// moves the content, puts the main run loop in tracking mode until the content comes to rest,
// and on release either stops, decelerates, snaps to a page (paging) or springs back inside
// the content. Deceleration and animated offsets run on a display link in every mode. A
// content size or inset that changes under a resting offset brings the offset back inside.
// The delegate hears about scrolling, drag end, deceleration end, animation end and zooming.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIView.h"

namespace pf {

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint velocity, CGPoint* targetContentOffset) {
        (void)velocity, (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual UIView* viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, UIView*) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, UIView* view, double scale) { (void)view, (void)scale; }
};

class UIScrollView : public UIView {
    PF_OBJECT(UIScrollView, UIView)
public:
    UIScrollView* contentScrollView() override { return this; }
    UIScrollView();
    explicit UIScrollView(const CGRect& frame);
    ~UIScrollView() override;

    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    // Animated: a 0.3 s move ending with scrollViewDidEndScrollingAnimation.
    void setContentOffset(CGPoint offset, bool animated);
    // Moves the content by the least amount that shows `rect` (content coordinates) where the
    // content comes to rest; nothing when it shows there already.
    void scrollRectToVisible(const CGRect& rect, bool animated);
    UIEdgeInsets contentInset() const { return m_inset; }
    void setContentInset(UIEdgeInsets inset);

    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    bool delaysContentTouches = true;
    bool directionalLockEnabled = false;
    // Fraction of speed kept per millisecond while decelerating (the platform's normal rate).
    double decelerationRate = 0.998;

    std::weak_ptr<UIScrollViewDelegate> delegate;
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& d) { delegate = d; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isScrollAnimating() const { return m_motion.active && !m_decelerating; }
    // Where the content comes to rest: the end of a running animated move or deceleration,
    // else the offset now.
    CGPoint restingContentOffset() const { return m_motion.active ? m_motion.to : contentOffset(); }
    // True while a mouse wheel or touchpad moves the content (during `scrollByWheel`), so
    // watchers treat it as the user's scrolling, like a drag.
    bool isWheelScrolling() const { return m_wheelScrolling; }
    // Moves the content by `delta` points (positive: towards the end) along the axes it can
    // scroll, kept inside the content; stops a running deceleration or animated move. Answers
    // whether the view takes the wheel at all: it is enabled, does not page (a page turn is a
    // gesture, and half a page would leave the pages between two) and can scroll along an axis
    // the wheel moves.
    bool scrollByWheel(CGPoint delta);
    UIPanGestureRecognizer* panGestureRecognizer() const { return m_pan.get(); }

    // ----- zooming -----
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale = 1;
    double maximumZoomScale = 1;
    void zoomToRect(const CGRect& rect, bool animated);
    bool isZooming() const { return m_zooming; }

    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    // Stops any deceleration or animated move where it stands.
    void stopScrolling();

    void setFrame(const CGRect& frame) override;

    // Watchers beside the delegate (refresh header and footer): told of every scroll, drag end
    // and change of the content's size.
    enum class ScrollEvent { DidScroll, WillBeginDragging, DidEndDragging, DidChangeContentSize };
    std::uint64_t addScrollObserver(std::function<void(UIScrollView&, ScrollEvent)> fn);
    void removeScrollObserver(std::uint64_t token);

    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kPagingDuration = 0.3;

protected:
    // Scrolled (by a drag, deceleration, animation or a direct offset change).
    virtual void didScroll();

private:
    friend class ScrollPan;
    struct Motion {
        bool active = false;
        enum Kind { Decelerate, Ease } kind = Ease;
        CGPoint from, to;
        double start = 0, duration = 0;
        double tau = 0.5;
        bool endsDeceleration = false;
    };
    void handlePan(UIPanGestureRecognizer& pan);
    void handlePinch(UIPinchGestureRecognizer& pinch);
    void touchDown();
    void touchUp();
    void startMotion(Motion m);
    void stepMotion(double now);
    void finishMotion();
    void endTrackingMode();
    CGPoint clampOffset(CGPoint p) const;
    void adjustContentOffsetIfNecessary();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    void applyZoom(double scale);

    void notifyObservers(ScrollEvent e);
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void(UIScrollView&, ScrollEvent)>>>> m_observers;
    std::uint64_t m_nextObserver = 1;
    CGSize m_contentSize;
    UIEdgeInsets m_inset;
    std::shared_ptr<UIPanGestureRecognizer> m_pan;
    std::shared_ptr<UIPinchGestureRecognizer> m_pinch;
    std::shared_ptr<DisplayLink> m_link;
    Motion m_motion;
    CGPoint m_dragStartOffset;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_ownsTrackingMode = false;
    bool m_zooming = false;
    bool m_wheelScrolling = false;
    double m_zoomScale = 1;
    double m_pinchStartScale = 1;
};

using UIScrollViewPtr = std::shared_ptr<UIScrollView>;

}  // namespace pf
