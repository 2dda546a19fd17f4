/*
 * Implements UIFont's factories, metrics and description, and the two text-measuring functions.
 * The factories only record a name, a size and a bold flag; for named fonts, boldness is read from
 * the name. The metrics ask Qt's font metrics once a GUI application can be ensured, and otherwise
 * fall back to fixed fractions of the point size. Measuring hands the text to TextLayout and reads
 * back the size of the finished layout.
 */
#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <cstdio>

#include "platform/ui/QtSupport.h"
#include "platform/ui/TextLayout.h"

namespace pf {

void UIFont::declareClass(ClassBuilder<UIFont>& c) {
    // Both properties pass only a getter lambda; the fourth argument is null.
    c.property("fontName", "NSString", [](const UIFont& f) { return Value(f.m_name); }, nullptr);
    c.property("pointSize", "CGFloat", [](const UIFont& f) { return Value(f.m_size); }, nullptr);
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size) {
    return std::make_shared<UIFont>(".SFUIText-Regular", size, false);
}
std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) {
    return std::make_shared<UIFont>(".SFUIText-Semibold", size, true);
}
std::shared_ptr<UIFont> UIFont::fontWithName(std::string_view name, CGFloat size) {
    // The match is case-sensitive: "HelveticaNeue-Bold" and "Avenir-Heavy" come out bold, but
    // "helvetica-bold" does not.
    const bool bold = name.find("Bold") != std::string_view::npos || name.find("Heavy") != std::string_view::npos;
    return std::make_shared<UIFont>(std::string(name), size, bold);
}

std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const { return std::make_shared<UIFont>(m_name, size, m_bold); }

CGFloat UIFont::lineHeight() const {
    // Without a GUI application the metrics are fixed fractions of the size: a 17 pt font gets a
    // line height of 20.4, an ascender of 16.15 and a descender of -4.25.
    if (!qt::ensureGuiApplication()) return m_size * 1.2;
    return QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).height();
}
CGFloat UIFont::ascender() const {
    if (!qt::ensureGuiApplication()) return m_size * 0.95;
    return QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).ascent();
}
CGFloat UIFont::descender() const {
    if (!qt::ensureGuiApplication()) return -m_size * 0.25;
    // Qt reports the descent as a positive distance, so it is negated to keep the descender
    // negative.
    return -QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).descent();
}

std::string UIFont::description() const {
    char buf[160];
    // snprintf truncates to the 160-byte buffer, so a very long font name is cut off in the
    // description.
    std::snprintf(buf, sizeof buf, "<UIFont: font-family: \"%s\"; font-size: %.2fpt>", m_name.c_str(), m_size);
    return buf;
}

CGSize measureText(std::string_view text, const UIFont& font, CGFloat maxWidth, int maxLines, CGFloat maxHeight) {
    // Any layout option not named here keeps TextLayout's default.
    return TextLayout::make(text, font, {.maxWidth = maxWidth, .maxLines = maxLines, .maxHeight = maxHeight})->size();
}

// Unlike measureText, this gives no height limit, so the layout's default height applies.
CGSize measureAttributedText(const NSAttributedString& text, const UIFont& baseFont, CGFloat maxWidth, int maxLines) {
    return TextLayout::make(text, baseFont, {.maxWidth = maxWidth, .maxLines = maxLines})->size();
}

}  // namespace pf
