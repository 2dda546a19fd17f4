/*
 * Keeps a list of segment titles, a matching list of enabled flags and one selected index, and
 * turns a finished touch into a selection by splitting the bounds into equal columns. Each setter
 * changes that state and asks for a redraw. drawContent reads the state back and outlines every
 * segment, filling the selected one with the tint. touchesEnded lets UIControl handle the touch
 * first, then selects the segment and sends ValueChanged; a momentary control clears the selection
 * right after sending.
 */
#include "platform/ui/UISegmentedControl.h"

#include <algorithm>

#include "platform/ui/CGContext.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIFont.h"

namespace pf {

namespace {
// Natural size of each segment, so a control built with three titles starts 210 by 30 points.
constexpr CGFloat kSegmentWidth = 70, kHeight = 30;
}

void UISegmentedControl::declareClass(ClassBuilder<UISegmentedControl>&) {}

UISegmentedControl::UISegmentedControl(std::vector<std::string> titles)
    : m_titles(std::move(titles)), m_enabled(m_titles.size(), true) {
    // sizeThatFits ignores its argument, so the frame starts at the origin with its natural size.
    const CGSize s = sizeThatFits({});
    setFrame({0, 0, s.width, s.height});
}

std::string UISegmentedControl::titleForSegmentAtIndex(std::size_t index) const {
    // An index past the end gives an empty title instead of failing.
    return index < m_titles.size() ? m_titles[index] : std::string();
}

void UISegmentedControl::setSegmentedControlStyle(UISegmentedControlStyle style) {
    if (style == m_style) return;
    m_style = style;
    setNeedsDisplay();
}

void UISegmentedControl::setTitleForSegmentAtIndex(std::string title, std::size_t index) {
    if (index >= m_titles.size()) return;
    m_titles[index] = std::move(title);
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitle(std::string title, std::size_t index) {
    // An index past the end appends. Inserting at the same place in both lists keeps each title
    // paired with its enabled flag.
    index = std::min(index, m_titles.size());
    m_titles.insert(m_titles.begin() + static_cast<std::ptrdiff_t>(index), std::move(title));
    m_enabled.insert(m_enabled.begin() + static_cast<std::ptrdiff_t>(index), true);
    // A selection at or after the insertion point moves with its segment: selected 2, insert at 1,
    // and the selection becomes 3. kNoSegment is -1 and never passes this test.
    if (m_selected >= static_cast<long>(index)) ++m_selected;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    m_titles.clear();
    m_enabled.clear();
    m_selected = kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, std::size_t index) {
    if (index >= m_enabled.size()) return;
    m_enabled[index] = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(std::size_t index) const {
    return index < m_enabled.size() && m_enabled[index];
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    // A negative or too-large index becomes kNoSegment; handlers are not told.
    m_selected = index >= 0 && static_cast<std::size_t>(index) < m_titles.size() ? index : kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::touchesEnded(const UITouchList& touches, UIEvent* event) {
    long hit = kNoSegment;
    // Only an enabled control that is tracking, has segments and has a positive width is
    // hit-tested; the width check keeps the division below from using zero.
    if (!touches.empty() && isEnabled() && isTracking() && !m_titles.empty() && bounds().width() > 0) {
        const CGPoint p = touches.front()->locationInView(this);
        if (bounds().contains(p)) {
            const CGFloat segment = bounds().width() / static_cast<CGFloat>(m_titles.size());
            // The segment is the x offset divided by the segment width, capped at the last segment
            // for a touch on the right edge: width 210, three segments, x 150 gives 150 / 70 = 2.
            hit = std::min(static_cast<long>((p.x - bounds().minX()) / segment), static_cast<long>(m_titles.size()) - 1);
        }
    }
    // The base class finishes its touch handling before the selection changes, including when
    // nothing was hit.
    UIControl::touchesEnded(touches, event);
    if (hit == kNoSegment || !m_enabled[static_cast<std::size_t>(hit)]) return;
    auto keep = shared_from_this();  // a handler may drop the last owner
    m_selected = hit;
    sendActionsForControlEvents(UIControlEventValueChanged);
    // Handlers see the tapped index during the event; a momentary control then clears it, so no
    // segment stays filled.
    if (m_momentary) m_selected = kNoSegment;
    setNeedsDisplay();
}

CGSize UISegmentedControl::sizeThatFits(CGSize) const {
    return {kSegmentWidth * static_cast<CGFloat>(m_titles.size()), kHeight};
}

void UISegmentedControl::drawContent(CGContext& ctx) {
    if (m_titles.empty()) return;
    const CGRect b = bounds();
    // The bar style draws in white whatever the tint.
    const UIColorPtr& tint = m_style == UISegmentedControlStyle::Bar ? UIColor::whiteColor() : tintColor();
    const auto font = UIFont::systemFontOfSize(13);
    const auto disabled = UIColor::colorWithWhite(0.6, 1);
    const auto white = UIColor::whiteColor();
    // Segments share the current width equally, so a frame wider than the natural size stretches
    // every segment.
    const CGFloat w = b.width() / static_cast<CGFloat>(m_titles.size());
    ctx.setStrokeColor(tint.get());
    ctx.setLineWidth(1);
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        const CGRect seg{b.minX() + w * static_cast<CGFloat>(i), b.minY(), w, b.height()};
        if (static_cast<long>(i) == m_selected) {
            ctx.setFillColor(tint.get());
            ctx.fillRect(seg);
        }
        ctx.strokeRect(seg);
        const CGFloat lineHeight = font->lineHeight();
        // A disabled segment has gray text even when selected and filled. Otherwise the selected
        // title is white on the tint fill and the rest use the tint.
        const UIColor* color = !m_enabled[i] ? disabled.get() : static_cast<long>(i) == m_selected ? white.get() : tint.get();
        ctx.drawText(m_titles[i], {seg.x(), seg.midY() - lineHeight / 2, seg.width(), lineHeight}, *font, color,
                     NSTextAlignment::Center, 1);
    }
}

}  // namespace pf
