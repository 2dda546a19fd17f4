/*
 * Implements the label. Setters that can move line breaks or the measured size drop the kept
 * layouts, while colours, shadow and line-break mode only ask for a redraw. `laidOut` is the one
 * place layouts are made: a small most-recently-used list keyed by layout options. Through it,
 * `sizeThatFits`, `textRectForBounds`, `drawingOverhang` and `drawContent` reuse one layout
 * whenever they ask with the same options. Drawing finds the text rectangle, lays the lines out
 * with `drawingOptions`, and draws the shadow before the text.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>

namespace pf {

void UILabel::declareClass(ClassBuilder<UILabel>& c) {
    // Each property pairs a getter with a setter that converts the value and goes through the
    // normal setter, so a font set by name still gets `setFont`'s null fallback.
    c.property("text", "NSString", [](const UILabel& l) { return Value(l.text()); },
               [](UILabel& l, const Value& v) { l.setText(v.text()); });
    c.property("textColor", "UIColor", [](const UILabel& l) { return Value(l.textColor()); },
               [](UILabel& l, const Value& v) { l.setTextColor(v.as<UIColor>()); });
    c.property("font", "UIFont", [](const UILabel& l) { return Value(l.font()); },
               [](UILabel& l, const Value& v) { l.setFont(v.as<UIFont>()); });
    c.property("numberOfLines", "NSInteger", [](const UILabel& l) { return Value(l.numberOfLines()); },
               [](UILabel& l, const Value& v) { l.setNumberOfLines(v.intValue()); });
}

UILabel::UILabel() : m_font(UIFont::systemFontOfSize(17)), m_textColor(UIColor::blackColor()) {
    // Labels ignore touches by default and are not opaque, so whatever lies behind shows around
    // the glyphs.
    setUserInteractionEnabled(false);
    setOpaque(false);
}

UILabel::UILabel(const CGRect& frame) : UILabel() { setFrame(frame); }

namespace {
constexpr std::size_t kKeptLayouts = 3;
}

void UILabel::textChanged() {
    // Every kept layout may now be stale, so all are dropped rather than checked one by one.
    m_layouts.clear();
    setNeedsDisplay();
}

void UILabel::setText(std::string text) {
    // Skipped only when the plain text is unchanged and no attributed text is set; with attributed
    // text set, even identical characters replace it and turn the label back to plain text.
    if (text == m_text && !m_attributed) return;
    m_text = std::move(text);
    m_attributed.reset();
    textChanged();
}

void UILabel::setAttributedText(NSAttributedStringPtr text) {
    m_attributed = std::move(text);
    // `m_text` mirrors the attributed characters, so the emptiness checks in drawing work for both
    // kinds; a null string leaves the label empty.
    m_text = m_attributed ? m_attributed->string() : std::string();
    textChanged();
}

void UILabel::setFont(UIFontPtr font) {
    // A null font falls back to the 17-point system font, so the layouts' `*m_font` is not handed
    // a null from here.
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(17);
    textChanged();
}

void UILabel::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(UIColorPtr color) {
    if (sameColor(color, m_highlightedTextColor)) return;
    m_highlightedTextColor = std::move(color);
    // The highlighted colour only shows while highlighted, so only then is a redraw needed.
    if (m_highlighted) setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    if (mode == m_lineBreakMode) return;
    m_lineBreakMode = mode;
    // The mode is not among the layout options, so the kept layouts stay valid and only a redraw
    // is asked for.
    setNeedsDisplay();
}

void UILabel::setShadowColor(UIColorPtr color) {
    if (sameColor(color, m_shadowColor)) return;
    m_shadowColor = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    if (offset == m_shadowOffset) return;
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool h) {
    m_highlighted = h;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment a) {
    m_alignment = a;
    textChanged();
}

void UILabel::setNumberOfLines(int lines) {
    // Negative counts clamp to 0, the "as many as fit" value.
    m_lines = std::max(0, lines);
    textChanged();
}

const TextLayout& UILabel::laidOut(const TextLayoutOptions& options) const {
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it) {
        if (!(*it)->answers(options)) continue;
        // A hit moves to the front, keeping most-recent-first order: with [A, B, C] and a hit on C
        // the list becomes [C, A, B].
        std::rotate(m_layouts.begin(), it, std::next(it));
        return *m_layouts.front();
    }
    m_layouts.insert(m_layouts.begin(), m_attributed ? TextLayout::make(*m_attributed, *m_font, options)
                                                     : TextLayout::shared(m_text, *m_font, options));
    // Past three kept layouts, the last (least recently used) one is dropped.
    if (m_layouts.size() > kKeptLayouts) m_layouts.pop_back();
    return *m_layouts.front();
}

// Measured in the label's own alignment, which places lines without moving their breaks, so the
// text rectangle and the drawing share one layout.
CGSize UILabel::sizeThatFits(CGSize size) const {
    // A one-line label passes 0 instead of the offered width, so its measurement does not depend
    // on the width it is offered.
    const CGFloat width = m_lines == 1 ? 0 : size.width;
    const CGSize s = laidOut({.maxWidth = width, .maxLines = m_lines, .alignment = m_alignment}).size();
    // Rounded up to whole points so a frame sized from this does not cut a fraction of a glyph:
    // 57.2 by 20.3 becomes 58 by 21.
    return {std::ceil(s.width), std::ceil(s.height)};
}

CGRect UILabel::textRectForBounds(const CGRect& b) const {
    const CGFloat width = m_lines == 1 ? 0 : b.width();
    // Attributed text is measured without a height limit (its lines are cut when drawn).
    CGSize s = laidOut({.maxWidth = width,
                        .maxLines = m_lines,
                        .maxHeight = m_attributed ? TextLayoutOptions{}.maxHeight : b.height(),
                        .alignment = m_alignment})
                   .size();
    // Clamped to the bounds and then centred vertically: bounds 44 high and text 21 high give a
    // rectangle starting 11.5 below the top.
    s.height = std::min(s.height, b.height());
    return {b.x(), b.y() + (b.height() - s.height) / 2, b.width(), s.height};
}

// Lines are drawn from the top of the text rectangle: one taller than the label runs below it,
// and text wider than it (not cut) runs past both sides; the shadow is the same text moved.
CGRect UILabel::drawingOverhang() const {
    if (m_text.empty()) return {};
    const CGRect b = bounds();
    const CGRect r = textRectForBounds(b);
    const CGSize s = laidOut(drawingOptions(r, m_lines, m_alignment, !m_attributed)).size();
    // The excess width is added to both sides, since alignment can push lines either way: text 130
    // wide in a 100-wide rectangle gives 30 and a drawn area from x - 30 that is 160 wide.
    const CGFloat wider = std::max<CGFloat>(0, std::ceil(s.width) - r.width());
    CGRect drawn{r.x() - wider, r.y(), r.width() + 2 * wider, std::max(r.height(), std::ceil(s.height))};
    if (m_shadowColor) drawn = drawn.unionWith(drawn.offsetBy(m_shadowOffset.width, m_shadowOffset.height));
    // An empty rectangle means everything drawn lands inside the bounds.
    return b.containsRect(drawn) ? CGRect{} : drawn;
}

void UILabel::drawContent(CGContext& ctx) {
    if (m_text.empty()) return;
    const CGRect r = textRectForBounds(bounds());
    const UIColor* color = m_highlighted && m_highlightedTextColor ? m_highlightedTextColor.get() : m_textColor.get();
    const TextLayout& text = laidOut(drawingOptions(r, m_lines, m_alignment, !m_attributed));
    if (m_shadowColor) {
        // The shadow is the same text in one colour: attribute runs keep their fonts but not
        // their colours.
        const CGRect s{r.x() + m_shadowOffset.width, r.y() + m_shadowOffset.height, r.width(), r.height()};
        if (m_attributed) {
            // The recolouring is done on a fresh string, so the attributed string the caller set
            // is left unchanged; this shadow is drawn directly rather than through the kept
            // layout.
            auto plain = std::make_shared<NSAttributedString>();
            plain->append(*m_attributed);
            TextAttributes shade;
            shade.foregroundColor = m_shadowColor;
            plain->addAttributes(shade, {0, plain->length()});
            ctx.drawAttributedText(*plain, s, *m_font, m_shadowColor.get(), m_alignment, m_lines);
        } else {
            ctx.drawTextLayout(text, s, m_shadowColor.get());
        }
    }
    // Drawn after the shadow so the text sits on top of it.
    ctx.drawTextLayout(text, r, color);
}

}  // namespace pf
