#pragma once
// A label: one text (plain, or attributed with colour and font runs), drawn in its font and
// colour, wrapped into `numberOfLines` lines (0: as many as fit), aligned, and centred
// vertically in its bounds. Labels take no touches unless interaction is switched on.
// A label lays its text out once and keeps the layout between frames, for measuring and drawing
// alike, until its text, font, alignment, lines or width change; plain text is laid out through
// the layouts labels share (`TextLayout::shared`). Like the platform's label, which
// copies attributed text, it does not see changes made to an attributed string after it was set.
#include <string>
#include <vector>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIView.h"

namespace pf {

class UILabel : public UIView {
    PF_OBJECT(UILabel, UIView)
public:
    UILabel();
    explicit UILabel(const CGRect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const NSAttributedStringPtr& attributedText() const { return m_attributed; }
    // Replaces the text with the attributed text's characters.
    void setAttributedText(NSAttributedStringPtr text);
    const UIFontPtr& font() const { return m_font; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return m_textColor; }
    void setTextColor(UIColorPtr color);
    const UIColorPtr& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(UIColorPtr color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment a);
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);
    // Kept as the platform's callers set it; the text is cut as the number of lines says (one
    // line with "…").
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth = false;
    CGFloat preferredMaxLayoutWidth = 0;
    // A hard shadow of the text, drawn first at the offset; none while the colour is null.
    const UIColorPtr& shadowColor() const { return m_shadowColor; }
    void setShadowColor(UIColorPtr color);
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset);

    CGSize sizeThatFits(CGSize size) const override;
    void drawContent(CGContext& context) override;
    CGRect drawingOverhang() const override;
    // The rectangle the text occupies inside the bounds.
    CGRect textRectForBounds(const CGRect& bounds) const;

private:
    // The kept layout laid out with `options`, made now if none answers them.
    const TextLayout& laidOut(const TextLayoutOptions& options) const;
    void textChanged();

    std::string m_text;
    NSAttributedStringPtr m_attributed;
    UIFontPtr m_font;
    UIColorPtr m_textColor;
    UIColorPtr m_highlightedTextColor;
    bool m_highlighted = false;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    int m_lines = 1;
    NSLineBreakMode m_lineBreakMode = NSLineBreakMode::TruncateTail;
    UIColorPtr m_shadowColor;
    CGSize m_shadowOffset{0, -1};
    // Most recently used first: a label asks for at most three kinds (its fitting size, its text
    // rectangle, the lines it draws), and the last two are usually one.
    mutable std::vector<TextLayoutPtr> m_layouts;
};

using UILabelPtr = std::shared_ptr<UILabel>;

}  // namespace pf
