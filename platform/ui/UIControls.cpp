/*
 * Implements a switch, a page-dot control, and a spinning activity indicator. Each is drawn by its
 * own drawContent, and each setter requests a redraw. The switch and the page control extend
 * UIControl's touch-up handling: they change their value and then send ValueChanged. The indicator
 * repaints from a repeating run-loop timer while it animates, and works out its phase from the
 * time elapsed since the start.
 */
#include "platform/ui/UIControls.h"

#include <cmath>

#include "platform/ui/UIEvent.h"

namespace pf {

void UISwitch::declareClass(ClassBuilder<UISwitch>& c) {
    c.property("on", "BOOL", [](const UISwitch& s) { return Value(s.isOn()); },
               [](UISwitch& s, const Value& v) { s.setOn(v.boolValue()); });
}
void UIPageControl::declareClass(ClassBuilder<UIPageControl>& c) {
    c.property("currentPage", "NSInteger", [](const UIPageControl& p) { return Value(p.currentPage()); },
               [](UIPageControl& p, const Value& v) { p.setCurrentPage(v.integerValue()); });
    c.property("numberOfPages", "NSInteger", [](const UIPageControl& p) { return Value(p.numberOfPages()); },
               [](UIPageControl& p, const Value& v) { p.setNumberOfPages(v.integerValue()); });
}
void UIActivityIndicatorView::declareClass(ClassBuilder<UIActivityIndicatorView>&) {}

// ----- switch -----

UISwitch::UISwitch() {
    setOpaque(false);
    setFrame({0, 0, 51, 31});
}
// The frame's origin is kept, but the size is always forced to 51 by 31.
UISwitch::UISwitch(const CGRect& frame) : UISwitch() { setFrame({frame.origin, {51, 31}}); }

void UISwitch::setOn(bool on, bool) {
    // No event is sent here, so setting the value in code never fires ValueChanged; only a touch
    // does.
    m_on = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(UIColorPtr color) {
    if (sameColor(color, m_onTintColor)) return;
    m_onTintColor = std::move(color);
    setNeedsDisplay();
}

void UISwitch::touchesEnded(const UITouchList& touches, UIEvent* event) {
    // Read before the base call, because UIControl::touchesEnded clears tracking.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (wasTracking && isTouchInside()) {
        setOn(!m_on);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

void UISwitch::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    // Without an on tint, the on track uses a built-in green; the off track is a light grey.
    const UIColorPtr track = m_on ? (m_onTintColor ? m_onTintColor : UIColor::colorWithRGBA(0.3, 0.85, 0.39, 1))
                                  : UIColor::colorWithWhite(0.9, 1);
    ctx.setFillColor(track.get());
    ctx.beginPath();
    // A corner radius of half the height gives a pill-shaped track.
    ctx.addRoundedRect(b, b.height() / 2);
    ctx.fillPath();
    const CGFloat d = b.height() - 4;
    ctx.setFillColor(UIColor::whiteColor().get());
    // The knob's diameter is the height minus 4, with a 2-point margin; at 51 by 31 it is 27
    // across and sits at x 22 when on, x 2 when off.
    ctx.fillEllipse({m_on ? b.maxX() - d - 2 : b.minX() + 2, b.minY() + 2, d, d});
}

// ----- page control -----

UIPageControl::UIPageControl() { setOpaque(false); }
UIPageControl::UIPageControl(const CGRect& frame) : UIPageControl() { setFrame(frame); }

void UIPageControl::setNumberOfPages(NSInteger pages) {
    m_pages = std::max<NSInteger>(0, pages);
    // Clamps the current page into the new range; with 5 pages, a current page of 7 becomes 4, and
    // with 0 pages it becomes 0.
    m_current = std::clamp<NSInteger>(m_current, 0, std::max<NSInteger>(0, m_pages - 1));
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(NSInteger page) {
    m_current = std::clamp<NSInteger>(page, 0, std::max<NSInteger>(0, m_pages - 1));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
    if (hides == m_hidesForSinglePage) return;
    m_hidesForSinglePage = hides;
    setNeedsDisplay();
}

void UIPageControl::setPageIndicatorTintColor(UIColorPtr color) {
    if (sameColor(color, m_pageIndicatorTintColor)) return;
    m_pageIndicatorTintColor = std::move(color);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPageIndicatorTintColor(UIColorPtr color) {
    if (sameColor(color, m_currentPageIndicatorTintColor)) return;
    m_currentPageIndicatorTintColor = std::move(color);
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(NSInteger pages) const {
    if (pages <= 0) return {0, 37};
    // n dots with n - 1 gaps between them; 3 pages span 3 * kDotSize + 2 * kDotSpacing. The height
    // is always 37.
    return {pages * kDotSize + (pages - 1) * kDotSpacing, 37};
}

void UIPageControl::touchesEnded(const UITouchList& touches, UIEvent* event) {
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (!wasTracking || touches.empty() || !isTouchInside()) return;
    const CGPoint p = touches.front()->locationInView(this);
    const NSInteger before = m_current;
    // A tap on the left half steps back and one on the right half steps forward. The clamp makes a
    // tap past either end a no-op, so no event is sent then.
    setCurrentPage(p.x < bounds().midX() ? m_current - 1 : m_current + 1);
    if (m_current != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::drawContent(CGContext& ctx) {
    // Draws nothing with no pages, or with a single page when hidesForSinglePage is set.
    if (m_pages <= 0 || (m_hidesForSinglePage && m_pages == 1)) return;
    const CGRect b = bounds();
    const CGSize s = sizeForNumberOfPages(m_pages);
    // Starts the row at half its width left of centre, so the dots sit centred in the bounds.
    CGFloat x = b.midX() - s.width / 2;
    const CGFloat y = b.midY() - kDotSize / 2;
    for (NSInteger i = 0; i < m_pages; ++i) {
        const UIColorPtr c = i == m_current
                                 ? (m_currentPageIndicatorTintColor ? m_currentPageIndicatorTintColor : UIColor::whiteColor())
                                 : (m_pageIndicatorTintColor ? m_pageIndicatorTintColor : UIColor::colorWithWhite(1, 0.35));
        ctx.setFillColor(c.get());
        ctx.fillEllipse({x, y, kDotSize, kDotSize});
        x += kDotSize + kDotSpacing;
    }
}

// ----- activity indicator -----

UIActivityIndicatorView::UIActivityIndicatorView() : UIActivityIndicatorView(UIActivityIndicatorViewStyle::White) {}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setStyle(style);
    // The indicator starts hidden and is shown by startAnimating.
    setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // Stops the timer so it fires no more for this view.
    if (m_timer) m_timer->invalidate();
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    // The style's colour shows even where the size stays (white and grey).
    if (style != m_style) setNeedsDisplay();
    m_style = style;
    // WhiteLarge is 37 points square and the other styles are 20. Keeping the centre means the
    // view resizes around the same point.
    const CGFloat size = style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
    const CGPoint c = center();
    setBounds({0, 0, size, size});
    setCenter(c);
}

void UIActivityIndicatorView::setColor(UIColorPtr color) {
    if (sameColor(color, m_color)) return;
    m_color = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::startAnimating() {
    if (m_animating) return;
    m_animating = true;
    // The start time fixes the spin phase used in drawContent.
    m_start = RunLoop::main().now();
    setHidden(false);
    // Repaints as it turns; the timer runs in every mode, as spinners keep turning while scrolling.
    std::weak_ptr<Object> weak = weak_from_this();
    // Captures a weak pointer, so the timer never keeps the view alive; it fires 12 times a
    // second.
    m_timer = Timer::create(1.0 / 12, true, [weak](Timer&) {
        if (auto self = weak.lock()) static_cast<UIView&>(*self).setNeedsDisplay();
    });
    RunLoop::main().addTimer(m_timer, RunLoopMode::Common);
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
    // The view hides on stop only when hidesWhenStopped is set.
    if (hidesWhenStopped) setHidden(true);
}

void UIActivityIndicatorView::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    const UIColorPtr base = m_color ? m_color
                                    : (m_style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor());
    // Twelve steps a second, wrapping every second: after 1.25 s, 15 % 12 gives step 3. A stopped
    // indicator always draws step 0.
    const int step = m_animating ? static_cast<int>((RunLoop::main().now() - m_start) * 12) % 12 : 0;
    const CGFloat r = b.width() / 2;
    for (int i = 0; i < 12; ++i) {
        // Twelve dots, 30 degrees apart.
        const double a = i * kPi / 6;
        // The dot at the step has fade 0 and full alpha. Fade grows going forward around the ring,
        // so the dot just behind the step is dimmest, at 0.25 + 0.75 / 12 ≈ 0.31 of the base
        // alpha.
        const double fade = ((i - step + 12) % 12) / 12.0;
        ctx.setFillColor(base->colorWithAlphaComponent(base->alpha() * (0.25 + 0.75 * (1 - fade))).get());
        // Dots sit on a ring at 0.7 of the radius, each 0.24 of the radius across; at size 20 that
        // is a ring radius of 7 and dots 2.4 across.
        const CGFloat cx = b.midX() + std::cos(a) * r * 0.7, cy = b.midY() + std::sin(a) * r * 0.7;
        ctx.fillEllipse({cx - r * 0.12, cy - r * 0.12, r * 0.24, r * 0.24});
    }
}

}  // namespace pf
