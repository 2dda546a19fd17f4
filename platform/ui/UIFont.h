#pragma once
// Fonts and text measurement. Every family draws with one pinned font file (a CJK font with Latin
// glyphs), and emoji with a pinned colour emoji font (see TextLayout.h), so measurements and
// pictures are the same on every machine; the family name a screen asks for is kept for its own
// reading, and names containing "Bold" are drawn bold.
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"

namespace pf {

class UIFont : public Object {
    PF_OBJECT(UIFont, Object)
public:
    UIFont() = default;
    UIFont(std::string name, CGFloat size, bool bold) : m_name(std::move(name)), m_size(size), m_bold(bold) {}

    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);
    // Any name answers a font ("Helvetica", "HelveticaNeue-Bold", ...); never null.
    static std::shared_ptr<UIFont> fontWithName(std::string_view name, CGFloat size);

    const std::string& fontName() const { return m_name; }
    CGFloat pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;

    // Metrics of the pinned font at this size.
    CGFloat lineHeight() const;
    CGFloat ascender() const;
    CGFloat descender() const;  // negative, as the platform reports it
    std::string description() const override;

private:
    std::string m_name = ".SFUIText-Regular";
    CGFloat m_size = 17;
    bool m_bold = false;
};

using UIFontPtr = std::shared_ptr<UIFont>;

// The size a text takes in a font, wrapped at word boundaries (and inside words longer than the
// line) within `maxWidth` (0 or less: one unbounded line per paragraph), at most `maxLines`
// lines (0: no limit), at most `maxHeight` tall. Widths are not rounded.
CGSize measureText(std::string_view text, const UIFont& font, CGFloat maxWidth, int maxLines = 0,
                   CGFloat maxHeight = 1e9);

// Ensures the pinned font is loaded; answers its family name ("" when it could not be loaded).
std::string pinnedFontFamily();

}  // namespace pf
