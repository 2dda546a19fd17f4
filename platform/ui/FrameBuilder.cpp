/*
 * Each call changes the wrapped view's frame at once. The single-field setters read the current
 * frame, replace one part and pass all four values through set. The placement methods work out one
 * coordinate from the superview's bounds or a sibling's frame, using the view's current size. So
 * the size must be set before centering or right or bottom alignment, or the old size is used.
 */
#include "platform/ui/FrameBuilder.h"

namespace pf {

FrameBuilder& FrameBuilder::set(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    m_view.setFrame({x, y, w, h});
    return *this;
}

// The other fields keep whatever the frame holds right now, so setX(5) on {0, 0, 40, 20} gives {5,
// 0, 40, 20}.
FrameBuilder& FrameBuilder::setX(CGFloat x) {
    const CGRect f = m_view.frame();
    return set(x, f.y(), f.width(), f.height());
}
FrameBuilder& FrameBuilder::setY(CGFloat y) {
    const CGRect f = m_view.frame();
    return set(f.x(), y, f.width(), f.height());
}
FrameBuilder& FrameBuilder::setWidth(CGFloat width) {
    const CGRect f = m_view.frame();
    return set(f.x(), f.y(), width, f.height());
}
FrameBuilder& FrameBuilder::setHeight(CGFloat height) {
    const CGRect f = m_view.frame();
    return set(f.x(), f.y(), f.width(), height);
}
FrameBuilder& FrameBuilder::setOrigin(CGPoint origin) {
    const CGRect f = m_view.frame();
    return set(origin.x, origin.y, f.width(), f.height());
}
FrameBuilder& FrameBuilder::setSize(CGSize size) {
    const CGRect f = m_view.frame();
    return set(f.x(), f.y(), size.width, size.height);
}
FrameBuilder& FrameBuilder::setFrame(const CGRect& frame) {
    m_view.setFrame(frame);
    return *this;
}

// Centers horizontally, then vertically; each step does nothing when there is no superview.
FrameBuilder& FrameBuilder::centerInSuperview() { return centerHorizontallyInSuperview().centerVerticallyInSuperview(); }
FrameBuilder& FrameBuilder::centerHorizontallyInSuperview() {
    if (!m_view.superview()) return *this;
    // Bounds {0, 0, 320, 480} and a width of 100 give x = 160 - 50 = 110.
    return setX(m_view.superview()->bounds().midX() - m_view.frame().width() / 2);
}
FrameBuilder& FrameBuilder::centerVerticallyInSuperview() {
    if (!m_view.superview()) return *this;
    return setY(m_view.superview()->bounds().midY() - m_view.frame().height() / 2);
}
FrameBuilder& FrameBuilder::alignLeftInSuperview(CGFloat margin) {
    return m_view.superview() ? setX(m_view.superview()->bounds().minX() + margin) : *this;
}
FrameBuilder& FrameBuilder::alignTopInSuperview(CGFloat margin) {
    return m_view.superview() ? setY(m_view.superview()->bounds().minY() + margin) : *this;
}
FrameBuilder& FrameBuilder::alignRightInSuperview(CGFloat margin) {
    if (!m_view.superview()) return *this;
    // The margin is measured in from the right edge: bounds width 320, view width 100 and margin 8
    // give x = 320 - 8 - 100 = 212.
    return setX(m_view.superview()->bounds().maxX() - margin - m_view.frame().width());
}
FrameBuilder& FrameBuilder::alignBottomInSuperview(CGFloat margin) {
    if (!m_view.superview()) return *this;
    return setY(m_view.superview()->bounds().maxY() - margin - m_view.frame().height());
}

FrameBuilder& FrameBuilder::alignToRightOfView(const UIView& other, CGFloat gap) {
    // Only x moves: a sibling whose frame ends at maxX 120, with gap 8, puts this view at x 128.
    return setX(other.frame().maxX() + gap);
}
FrameBuilder& FrameBuilder::alignToBottomOfView(const UIView& other, CGFloat gap) {
    return setY(other.frame().maxY() + gap);
}

}  // namespace pf
