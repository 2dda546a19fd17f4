#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <cstdio>

#include "platform/ui/QtSupport.h"

namespace pf {

void UIFont::declareClass(ClassBuilder<UIFont>& c) {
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
    const bool bold = name.find("Bold") != std::string_view::npos || name.find("Heavy") != std::string_view::npos;
    return std::make_shared<UIFont>(std::string(name), size, bold);
}

std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const { return std::make_shared<UIFont>(m_name, size, m_bold); }

CGFloat UIFont::lineHeight() const {
    if (!qt::ensureGuiApplication()) return m_size * 1.2;
    return QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).height();
}
CGFloat UIFont::ascender() const {
    if (!qt::ensureGuiApplication()) return m_size * 0.95;
    return QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).ascent();
}
CGFloat UIFont::descender() const {
    if (!qt::ensureGuiApplication()) return -m_size * 0.25;
    return -QFontMetricsF(qt::toQFont(*this), qt::measureDevice()).descent();
}

std::string UIFont::description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<UIFont: font-family: \"%s\"; font-size: %.2fpt>", m_name.c_str(), m_size);
    return buf;
}

namespace {
// Without a GUI application there are no font metrics; estimate so layout still works.
CGSize estimate(std::string_view text, CGFloat size, CGFloat maxWidth) {
    CGFloat width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const int len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        width += len == 1 ? size * 0.55 : size;
        i += len;
    }
    const CGFloat lineH = size * 1.2;
    if (maxWidth <= 0 || width <= maxWidth) return {width, text.empty() ? 0 : lineH};
    const double lines = std::ceil(width / maxWidth);
    return {maxWidth, lines * lineH};
}
}  // namespace

CGSize measureText(std::string_view text, const UIFont& font, CGFloat maxWidth, int maxLines, CGFloat maxHeight) {
    if (text.empty()) return {0, 0};
    if (!qt::ensureGuiApplication()) return estimate(text, font.pointSize(), maxWidth);
    const auto laid = qt::layoutText(qt::toQString(text), qt::toQFont(font), {}, maxWidth, maxLines, maxHeight,
                                     Qt::AlignLeft);
    return {laid.width, laid.height};
}

CGSize measureAttributedText(const NSAttributedString& text, const UIFont& baseFont, CGFloat maxWidth, int maxLines) {
    if (text.string().empty()) return {0, 0};
    if (!qt::ensureGuiApplication()) return estimate(text.string(), baseFont.pointSize(), maxWidth);
    const QFont base = qt::toQFont(baseFont);
    const auto laid = qt::layoutText(qt::toQString(text.string()), base, qt::formatsOf(text, base, nullptr), maxWidth,
                                     maxLines, 1e9, Qt::AlignLeft);
    return {laid.width, laid.height};
}

}  // namespace pf
