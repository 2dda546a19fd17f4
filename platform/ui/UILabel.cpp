#include "platform/ui/UILabel.h"

namespace pf {

void UILabel::declareClass(ClassBuilder<UILabel>& c) {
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
    setUserInteractionEnabled(false);
    setOpaque(false);
}

UILabel::UILabel(const CGRect& frame) : UILabel() { setFrame(frame); }

void UILabel::setText(std::string text) {
    if (text == m_text && !m_attributed) return;
    m_text = std::move(text);
    m_attributed.reset();
    setNeedsDisplay();
}

void UILabel::setAttributedText(NSAttributedStringPtr text) {
    m_attributed = std::move(text);
    m_text = m_attributed ? m_attributed->string() : std::string();
    setNeedsDisplay();
}

void UILabel::setFont(UIFontPtr font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UILabel::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool h) {
    m_highlighted = h;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment a) {
    m_alignment = a;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    m_lines = std::max(0, lines);
    setNeedsDisplay();
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    const CGFloat width = m_lines == 1 ? 0 : size.width;
    CGSize s = m_attributed ? measureAttributedText(*m_attributed, *m_font, width, m_lines)
                            : measureText(m_text, *m_font, width, m_lines);
    return {std::ceil(s.width), std::ceil(s.height)};
}

CGRect UILabel::textRectForBounds(const CGRect& b) const {
    const CGFloat width = m_lines == 1 ? 0 : b.width();
    CGSize s = m_attributed ? measureAttributedText(*m_attributed, *m_font, width, m_lines)
                            : measureText(m_text, *m_font, width, m_lines, b.height());
    s.height = std::min(s.height, b.height());
    return {b.x(), b.y() + (b.height() - s.height) / 2, b.width(), s.height};
}

void UILabel::drawContent(CGContext& ctx) {
    if (m_text.empty()) return;
    const CGRect r = textRectForBounds(bounds());
    const UIColor* color = m_highlighted && m_highlightedTextColor ? m_highlightedTextColor.get() : m_textColor.get();
    if (shadowColor) {
        // The shadow is the same text in one colour: attribute runs keep their fonts but not
        // their colours.
        const CGRect s{r.x() + shadowOffset.width, r.y() + shadowOffset.height, r.width(), r.height()};
        if (m_attributed) {
            auto plain = std::make_shared<NSAttributedString>();
            plain->append(*m_attributed);
            TextAttributes shade;
            shade.foregroundColor = shadowColor;
            plain->addAttributes(shade, {0, plain->length()});
            ctx.drawAttributedText(*plain, s, *m_font, shadowColor.get(), m_alignment, m_lines);
        } else {
            ctx.drawText(m_text, s, *m_font, shadowColor.get(), m_alignment, m_lines);
        }
    }
    if (m_attributed) ctx.drawAttributedText(*m_attributed, r, *m_font, color, m_alignment, m_lines);
    else ctx.drawText(m_text, r, *m_font, color, m_alignment, m_lines);
}

}  // namespace pf
