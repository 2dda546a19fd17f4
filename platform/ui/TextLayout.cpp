#include "platform/ui/TextLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/QtSupport.h"

namespace pf {

struct TextLayout::Impl {
    std::unique_ptr<QTextLayout> layout;  // none without a GUI application (estimated size only)
    TextLayoutOptions options;
    CGSize size;
    int lines = 0;
    // Where the line left out for the height limit would have ended; none when no line was.
    std::optional<qreal> refusedLineBottom;
};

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

Qt::Alignment qAlign(NSTextAlignment a) {
    switch (a) {
        case NSTextAlignment::Center: return Qt::AlignHCenter;
        case NSTextAlignment::Right: return Qt::AlignRight;
        case NSTextAlignment::Justified: return Qt::AlignJustify;
        default: return Qt::AlignLeft;
    }
}

// Where a one-line text with emoji is cut to fit `width` with an ellipsis, measured as it is
// drawn: from its first line, laid out `width` wide breaking at any character. As Qt cuts text
// in one font: the ellipsis alone where nothing else fits, nothing where even it does not.
QString cutToFit(const QTextLayout& layout, const QTextLine& first, const QFont& font, qreal width) {
    const QString ellipsis(QChar(0x2026));
    const qreal room = width - QFontMetricsF(font, qt::measureDevice()).horizontalAdvance(ellipsis);
    if (room < 0) return {};
    const int lineEnd = first.textStart() + first.textLength();
    int cut = 0;
    for (int next = layout.nextCursorPosition(0); next > cut && next <= lineEnd && first.cursorToX(next) <= room;
         next = layout.nextCursorPosition(next))
        cut = next;
    return layout.text().left(cut) + ellipsis;
}

// `cut`: the text is already cut to fit (a second pass of a text with emoji).
std::unique_ptr<TextLayout::Impl> layOut(QString text, const QFont& font, QList<QTextLayout::FormatRange> formats,
                                         const TextLayoutOptions& options, bool cut = false) {
    auto out = std::make_unique<TextLayout::Impl>();
    out->options = options;
    qreal maxWidth = options.maxWidth;
    // Text without emoji takes Qt's own path, Qt cutting it with an ellipsis. Text with emoji
    // takes them from the emoji font, so it is measured by its own layout: laid out once breaking
    // at any character, kept when its first line holds it all, else laid out again cut.
    const bool mayHoldEmoji = unicode::mayHoldEmoji(qt::utf16Of(text));
    const bool cutHere = options.truncateTail && mayHoldEmoji && !cut;
    const qsizetype givenFormats = formats.size();
    if (options.truncateTail) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!mayHoldEmoji)
            text = QFontMetricsF(font, qt::measureDevice()).elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth));
        maxWidth = std::max(1.0, maxWidth);
    }
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (mayHoldEmoji) formats += qt::emojiFormats(text);
    out->layout = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice*>(qt::measureDevice()));
    QTextOption option;
    option.setWrapMode(cutHere           ? QTextOption::WrapAnywhere
                       : maxWidth > 0    ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                         : QTextOption::NoWrap);
    option.setAlignment(qAlign(options.alignment));
    out->layout->setTextOption(option);
    if (!formats.isEmpty()) out->layout->setFormats(formats);
    out->layout->setCacheEnabled(true);
    out->layout->beginLayout();
    qreal y = 0, width = 0;
    while (options.maxLines <= 0 || out->lines < options.maxLines) {
        QTextLine line = out->layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
        if (cutHere && out->lines == 0 &&
            (line.textLength() < text.size() || line.naturalTextWidth() > std::max(0.0, options.maxWidth))) {
            out->layout->endLayout();
            const qreal available = std::max(0.0, options.maxWidth);
            return layOut(cutToFit(*out->layout, line, font, available), font, formats.first(givenFormats), options, true);
        }
        line.setPosition(QPointF(0, y));
        if (out->lines > 0 && y + line.height() > options.maxHeight) {
            out->refusedLineBottom = y + line.height();
            break;
        }
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
        ++out->lines;
    }
    out->layout->endLayout();
    if (maxWidth > 0) width = std::min(width, maxWidth);
    out->size = {width, y};
    return out;
}

std::unique_ptr<TextLayout::Impl> estimated(std::string_view text, const UIFont& font, const TextLayoutOptions& options) {
    auto out = std::make_unique<TextLayout::Impl>();
    out->options = options;
    out->size = text.empty() ? CGSize{} : estimate(text, font.pointSize(), options.maxWidth);
    return out;
}

}  // namespace

TextLayoutOptions drawingOptions(const CGRect& rect, int maxLines, NSTextAlignment alignment, bool truncate) {
    return {.maxWidth = rect.width(),
            .maxLines = maxLines,
            .maxHeight = std::max(rect.height(), 1.0),
            .alignment = alignment,
            .truncateTail = truncate && maxLines == 1};
}

TextLayout::TextLayout(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
TextLayout::~TextLayout() = default;

TextLayoutPtr TextLayout::make(std::string_view text, const UIFont& font, const TextLayoutOptions& options) {
    if (text.empty() || !qt::ensureGuiApplication()) return std::make_shared<const TextLayout>(estimated(text, font, options));
    return std::make_shared<const TextLayout>(layOut(qt::toQString(text), qt::toQFont(font), {}, options));
}

TextLayoutPtr TextLayout::make(const NSAttributedString& text, const UIFont& baseFont, const TextLayoutOptions& options) {
    const std::string& s = text.string();
    if (s.empty() || !qt::ensureGuiApplication()) return std::make_shared<const TextLayout>(estimated(s, baseFont, options));
    const QFont base = qt::toQFont(baseFont);
    return std::make_shared<const TextLayout>(layOut(qt::toQString(s), base, qt::formatsOf(text, base), options));
}

namespace {

// What a plain text's layout depends on but the height limit: layouts that differ only in that
// are told apart by `TextLayout::answers`. (A font draws as its size and weight; its name is not
// drawn.)
struct SharedLayoutKey {
    std::string text;
    CGFloat pointSize = 0;
    bool bold = false;
    CGFloat maxWidth = 0;
    int maxLines = 0;
    NSTextAlignment alignment = NSTextAlignment::Left;
    bool truncateTail = false;
    bool operator==(const SharedLayoutKey&) const = default;
};

struct SharedLayoutKeyHash {
    std::size_t operator()(const SharedLayoutKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<CGFloat>{}(k.pointSize));
        mix(std::hash<CGFloat>{}(k.maxWidth));
        mix(static_cast<std::size_t>(k.maxLines));
        mix(static_cast<std::size_t>(k.alignment) << 2 | (k.bold ? 2U : 0U) | (k.truncateTail ? 1U : 0U));
        return h;
    }
};

// The layouts labels share, most recently used first. A screen of rows holds a few hundred
// texts; the byte bound keeps a few long ones from holding much more.
class SharedLayouts {
public:
    static constexpr std::size_t kMaxKeys = 512;
    static constexpr std::size_t kMaxTextBytes = 256 * 1024;
    static constexpr std::size_t kMaxSharedText = 4 * 1024;  // longer texts are laid out apart
    // Per text: the few height limits a label asks for (its fitting size, its text rectangle,
    // its drawing) are usually answered by one layout.
    static constexpr std::size_t kLayoutsPerKey = 3;

    TextLayoutPtr layout(std::string_view text, const UIFont& font, const TextLayoutOptions& options) {
        SharedLayoutKey key{std::string(text), font.pointSize(), font.isBold(), options.maxWidth,
                            options.maxLines,  options.alignment, options.truncateTail};
        auto found = m_index.find(key);
        if (found == m_index.end()) {
            m_entries.push_front({key, {}});
            found = m_index.emplace(std::move(key), m_entries.begin()).first;
            m_textBytes += text.size();
        } else if (found->second != m_entries.begin()) {
            m_entries.splice(m_entries.begin(), m_entries, found->second);
        }
        std::vector<TextLayoutPtr>& layouts = found->second->layouts;
        for (auto it = layouts.begin(); it != layouts.end(); ++it) {
            if (!(*it)->answers(options)) continue;
            std::rotate(layouts.begin(), it, std::next(it));
            return layouts.front();
        }
        layouts.insert(layouts.begin(), TextLayout::make(text, font, options));
        if (layouts.size() > kLayoutsPerKey) layouts.pop_back();
        TextLayoutPtr made = layouts.front();
        trim();
        return made;
    }

    void clear() {
        m_index.clear();
        m_entries.clear();
        m_textBytes = 0;
    }

private:
    struct Entry {
        SharedLayoutKey key;
        std::vector<TextLayoutPtr> layouts;
    };

    void trim() {
        while (m_entries.size() > 1 && (m_entries.size() > kMaxKeys || m_textBytes > kMaxTextBytes)) {
            m_textBytes -= m_entries.back().key.text.size();
            m_index.erase(m_entries.back().key);
            m_entries.pop_back();
        }
    }

    std::list<Entry> m_entries;
    std::unordered_map<SharedLayoutKey, std::list<Entry>::iterator, SharedLayoutKeyHash> m_index;
    std::size_t m_textBytes = 0;
};

SharedLayouts& sharedLayouts() {
    static auto* layouts = new SharedLayouts;  // outlives every label, like the fonts it holds
    return *layouts;
}

}  // namespace

TextLayoutPtr TextLayout::shared(std::string_view text, const UIFont& font, const TextLayoutOptions& options) {
    if (text.size() > SharedLayouts::kMaxSharedText || !RunLoop::isMainThread()) return make(text, font, options);
    return sharedLayouts().layout(text, font, options);
}

void TextLayout::forgetShared() {
    if (RunLoop::isMainThread()) sharedLayouts().clear();
}

CGSize TextLayout::size() const { return m_impl->size; }

bool TextLayout::answers(const TextLayoutOptions& o) const {
    const TextLayoutOptions& mine = m_impl->options;
    if (o.maxWidth != mine.maxWidth || o.maxLines != mine.maxLines || o.alignment != mine.alignment ||
        o.truncateTail != mine.truncateTail)
        return false;
    // Every line after the first stays while it ends within the limit: the same lines stay when
    // the last one kept still fits and the one left out (if any) still does not.
    if (m_impl->lines > 1 && m_impl->size.height > o.maxHeight) return false;
    return !m_impl->refusedLineBottom || *m_impl->refusedLineBottom > o.maxHeight;
}

namespace {
// The line holding `position` (the last line past the end); invalid without lines.
QTextLine lineOf(const QTextLayout& layout, std::size_t position) {
    const int count = layout.lineCount();
    if (count == 0) return {};
    const int at = static_cast<int>(std::min<std::size_t>(position, static_cast<std::size_t>(layout.text().size())));
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at < line.textStart() + line.textLength() || i == count - 1) return line;
    }
    return layout.lineAt(count - 1);
}
}  // namespace

CGRect TextLayout::caretRect(std::size_t position) const {
    if (!m_impl->layout) return {0, 0, 0, m_impl->size.height};
    const QTextLine line = lineOf(*m_impl->layout, position);
    if (!line.isValid()) return {};
    const int at = static_cast<int>(std::min<std::size_t>(position, static_cast<std::size_t>(m_impl->layout->text().size())));
    return {line.cursorToX(at), line.y(), 0, line.height()};
}

std::size_t TextLayout::positionAt(CGPoint point) const {
    if (!m_impl->layout || m_impl->layout->lineCount() == 0) return 0;
    const QTextLayout& layout = *m_impl->layout;
    QTextLine found = layout.lineAt(0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (point.y >= line.y()) found = line;
    }
    int at = found.xToCursor(point.x, QTextLine::CursorBetweenCharacters);
    // The caret never goes after a wrapped line's break: that place is the next line's start.
    const int end = found.textStart() + found.textLength();
    if (found.lineNumber() < layout.lineCount() - 1 && at >= end && end > found.textStart()) at = end - 1;
    return static_cast<std::size_t>(std::max(at, 0));
}

std::pair<std::size_t, std::size_t> TextLayout::lineAround(std::size_t position) const {
    if (!m_impl->layout) return {0, 0};
    const QTextLine line = lineOf(*m_impl->layout, position);
    if (!line.isValid()) return {0, 0};
    const QString& text = m_impl->layout->text();
    int end = line.textStart() + line.textLength();
    const bool last = line.lineNumber() == m_impl->layout->lineCount() - 1;
    while (end > line.textStart() && (text.at(end - 1) == QChar::LineSeparator || (!last && text.at(end - 1).isSpace()))) --end;
    return {static_cast<std::size_t>(line.textStart()), static_cast<std::size_t>(end)};
}

std::vector<CGRect> TextLayout::selectionRects(std::size_t from, std::size_t to) const {
    std::vector<CGRect> out;
    if (!m_impl->layout || from >= to) return out;
    const QTextLayout& layout = *m_impl->layout;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const auto start = static_cast<std::size_t>(line.textStart());
        const auto end = start + static_cast<std::size_t>(line.textLength());
        if (to <= start || from >= end) continue;
        const qreal x0 = line.cursorToX(static_cast<int>(std::max(from, start)));
        // A selection running on past the line takes in its break.
        const qreal x1 = to >= end ? std::max(line.cursorToX(static_cast<int>(end)), line.naturalTextWidth())
                                   : line.cursorToX(static_cast<int>(to));
        out.push_back({std::min(x0, x1), line.y(), std::abs(x1 - x0), line.height()});
    }
    return out;
}

void CGContext::drawTextLayout(const TextLayout& text, const CGRect& rect, const UIColor* color) {
    const TextLayout::Impl& laid = text.impl();
    if (!laid.layout) return;
    QPainter& p = qt::painterOf(*this);
    // Only the pen and font are the layout's to change; putting them back is far cheaper than
    // saving and restoring the painter's whole state.
    const QPen pen = p.pen();
    const QFont font = p.font();
    p.setPen(qt::toQColor(color));
    laid.layout->draw(&p, QPointF(rect.origin.x, rect.origin.y), {},
                      QRectF(rect.origin.x, rect.origin.y, rect.width(), laid.size.height));
    p.setFont(font);
    p.setPen(pen);
}

}  // namespace pf
