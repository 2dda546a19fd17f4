/*
 * Reads the screens' HTML subset into a Document of blocks, rows and pictures, and resolves
 * picture addresses against a page address. parseHtml first replaces invalid UTF-8, then the
 * Parser walks the text once: text between tags is entity-decoded and handed to addText, and each
 * "<" goes to readMarkup, which dispatches to startTag or endTag. Text pieces or pictures gather
 * for the current line until flushLine turns them into a Row of the current Block, and startBlock
 * moves that Block into the Document. Two stacks carry nesting: m_styles for bold and colour,
 * m_blocks for alignment, each capped at kMaxOpenElements.
 */
#include "platform/services/WebViewDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/foundation/Unicode.h"
#include "platform/net/HttpUrl.h"

namespace pf::web {

namespace {

// Beyond any screen; keeps a hostile size from turning into huge frames.
constexpr double kMaxLength = 100000;
// Top and bottom margin, in points, of the elements hasMargins names.
constexpr double kParagraphMargin = 16;
// Open formatting and block elements kept at most; deeper ones are read as plain content, so
// a page of thousands of unclosed tags stays a linear read.
constexpr std::size_t kMaxOpenElements = 256;

// Vertical tab is not in the set, so it is kept as text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only A-Z change; bytes of UTF-8 sequences pass through untouched.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

using pf::unicode::appendUtf8;

struct NamedEntity {
    std::string_view name;
    char32_t cp;
};
// Names match exactly and case-sensitively, so "&AMP;" is not in the list and stays as written.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},      {"yen", 0xA5},      {"middot", 0xB7},
    {"times", 0xD7},   {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bull", 0x2022},   {"laquo", 0xAB},
    {"raquo", 0xBB},
};

// Character references: named ones of the short list, decimal and hexadecimal ones. Anything
// not understood stays as written.
std::string decodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        // Only a short window is searched, so a page full of "&" stays a linear read.
        std::size_t semi = s.substr(i + 1, 12).find(';');
        // Turns the window-relative offset into an index into s.
        if (semi != std::string_view::npos) semi += i + 1;
        if (semi == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        std::string_view ref = s.substr(i + 1, semi - i - 1);
        bool done = false;
        // Example: "&#x41;" gives digits "41" in base 16, so value 0x41 and the text "A".
        if (!ref.empty() && ref.front() == '#') {
            std::string_view digits = ref.substr(1);
            int base = 10;
            if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
                digits.remove_prefix(1);
                base = 16;
            }
            std::uint32_t value = 0;
            auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
            // The whole digit run must parse; "&#12a;" fails here and stays as written.
            if (!digits.empty() && res.ec == std::errc() && res.ptr == digits.data() + digits.size()) {
                // Zero, values past U+10FFFF and surrogate halves become U+FFFD rather than being
                // dropped, and the reference is still consumed.
                bool valid = value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
                appendUtf8(out, valid ? static_cast<char32_t>(value) : 0xFFFD);
                done = true;
            } else if (res.ec == std::errc::result_out_of_range) {
                appendUtf8(out, 0xFFFD);
                done = true;
            }
        } else {
            for (const auto& e : kEntities) {
                if (e.name == ref) {
                    appendUtf8(out, e.cp);
                    done = true;
                    break;
                }
            }
        }
        if (done) {
            // Skips past the ";" so the reference is consumed whole; otherwise only the "&" is
            // copied and reading resumes after it.
            i = semi + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Example: " 320px " gives Points 320, "50 %" gives Percent 50, and "2em", "-5" or "inf" give an
// unset Length.
Length parseLength(std::string_view text) {
    text = trim(text);
    Length out;
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || !std::isfinite(value) || value < 0) return out;
    // The unit is whatever follows the number, trimmed and lowered, so "PX" counts as px.
    std::string unit = lowerAscii(trim(std::string_view(res.ptr, text.data() + text.size() - res.ptr)));
    if (unit.empty() || unit == "px") out.unit = Length::Unit::Points;
    else if (unit == "%") out.unit = Length::Unit::Percent;
    else return out;  // em, vw, ...: not in what the screens build
    // Caps the value at kMaxLength, so "1e9px" becomes 100000 points.
    out.value = std::min(value, kMaxLength);
    return out;
}

// Accepts the listed colour names or three or six hex digits with or without "#"; anything else
// gives nothing, and the text keeps its inherited colour.
std::optional<std::uint32_t> parseColor(std::string_view text) {
    std::string s = lowerAscii(trim(text));
    static constexpr std::pair<std::string_view, std::uint32_t> names[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000}, {"blue", 0x0000FF},
        {"gray", 0x808080},  {"grey", 0x808080},  {"orange", 0xFFA500}, {"yellow", 0xFFFF00},
    };
    for (const auto& [name, value] : names)
        if (s == name) return value;
    std::string_view hex = s;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    // Fixing the length at 3 or 6 digits also keeps the value within 24 bits.
    if (hex.size() != 3 && hex.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    auto res = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (res.ec != std::errc() || res.ptr != hex.data() + hex.size()) return std::nullopt;
    if (hex.size() == 3) {
        std::uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
        // Each short digit is doubled: "#abc" gives r=0xA, g=0xB, b=0xC, so 0xAABBCC.
        value = (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
    }
    return value;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Linear search; readAttributes stores each name once, so the first match is the only one.
const std::string* findAttribute(const Attributes& attrs, std::string_view name) {
    for (const auto& [k, v] : attrs)
        if (k == name) return &v;
    return nullptr;
}

// "width: 320px; height: 100px" -> the value of one property.
std::optional<std::string> styleProperty(const Attributes& attrs, std::string_view property) {
    const std::string* style = findAttribute(attrs, "style");
    if (!style) return std::nullopt;
    std::optional<std::string> found;
    std::string_view rest = *style;
    while (!rest.empty()) {
        auto semi = rest.find(';');
        std::string_view decl = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        auto colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        if (lowerAscii(trim(decl.substr(0, colon))) == property) found = std::string(trim(decl.substr(colon + 1)));
    }
    return found;  // the last declaration wins, as in CSS
}

// TagKind is not used anywhere in this file.
enum class TagKind { Other, Skipped, Block, Inline };

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose whole content is dropped: never shown, never run.
bool isSkipped(std::string_view n) {
    return oneOf(n, {"script", "style", "head", "title", "iframe", "frame", "frameset", "noscript", "noembed",
                     "noframes", "xmp", "template", "object", "applet", "svg", "math", "textarea", "select",
                     "video", "audio", "canvas"});
}
bool isBlock(std::string_view n) {
    return oneOf(n, {"p", "div", "center", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "blockquote",
                     "dl", "dt", "dd", "table", "tr", "form", "section", "article", "header", "footer", "nav",
                     "address", "pre", "figure", "main", "aside"});
}
bool isHeading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }
bool hasMargins(std::string_view n) {
    return n == "p" || isHeading(n) || oneOf(n, {"ul", "ol", "blockquote", "dl", "pre", "figure"});
}

class Parser {
public:
    // UTF-8 is repaired before reading, so every later substring is valid UTF-8 apart from splits
    // made inside multi-byte sequences.
    explicit Parser(std::string_view html) : m_s(sanitizeUtf8(html)) {}

    // Each pass either copies the text up to the next "<" or reads one piece of markup, and each
    // step moves m_pos forward, so the loop ends.
    Document run() {
        while (m_pos < m_s.size()) {
            std::size_t lt = m_s.find('<', m_pos);
            if (lt == std::string::npos) lt = m_s.size();
            if (lt > m_pos) addText(decodeEntities(std::string_view(m_s).substr(m_pos, lt - m_pos)));
            m_pos = lt;
            if (m_pos < m_s.size()) readMarkup();
        }
        // Called only for its side effect: it flushes the open line and keeps the last block; the
        // new empty block it makes is discarded.
        startBlock(Align::Left, 0);  // closes the last block
        return std::move(m_doc);
    }

private:
    // Each frame holds the style in effect inside it (its own over its parent's).
    struct StyleFrame {
        std::string tag;
        bool bold = false;
        std::optional<std::uint32_t> color;
    };
    // A new frame inherits bold and colour from the innermost frame unless it sets its own, so
    // nested font tags keep the outer colour when their own colour fails to parse.
    void pushStyle(std::string tag, bool bold, std::optional<std::uint32_t> color) {
        // Past the cap the tag gets no frame, and its text takes the style of the innermost frame
        // still held.
        if (m_styles.size() >= kMaxOpenElements) return;
        if (!m_styles.empty()) {
            bold = bold || m_styles.back().bold;
            if (!color) color = m_styles.back().color;
        }
        m_styles.push_back({std::move(tag), bold, color});
    }

    void readMarkup() {
        std::string_view rest = std::string_view(m_s).substr(m_pos);
        if (rest.substr(0, 4) == "<!--") {
            std::size_t end = m_s.find("-->", m_pos + 4);
            m_pos = end == std::string::npos ? m_s.size() : end + 3;
            return;
        }
        // Anything starting "<!" or "<?" is dropped up to the next ">", or to the end of the text
        // when there is none.
        if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {  // doctype, processing instruction
            std::size_t end = m_s.find('>', m_pos);
            m_pos = end == std::string::npos ? m_s.size() : end + 1;
            return;
        }
        bool closing = rest.size() >= 2 && rest[1] == '/';
        std::size_t nameStart = m_pos + (closing ? 2 : 1);
        // "<" followed by anything but an ASCII letter, such as "< b" or "<3", is kept as literal
        // text.
        if (nameStart >= m_s.size() || !isAsciiAlpha(m_s[nameStart])) {
            addText("<");  // a lone "<" is text
            ++m_pos;
            return;
        }
        std::size_t i = nameStart;
        while (i < m_s.size() && !isSpace(m_s[i]) && m_s[i] != '>' && m_s[i] != '/') ++i;
        std::string name = lowerAscii(std::string_view(m_s).substr(nameStart, i - nameStart));
        Attributes attrs;
        bool selfClosing = false;
        m_pos = readAttributes(i, attrs, selfClosing);
        if (closing) endTag(name);
        else startTag(name, attrs, selfClosing);
    }

    // Reads attributes up to the tag's ">"; answers the position after it.
    std::size_t readAttributes(std::size_t i, Attributes& attrs, bool& selfClosing) {
        const std::size_t n = m_s.size();
        for (;;) {
            while (i < n && (isSpace(m_s[i]) || m_s[i] == '/')) {
                // selfClosing ends true only when "/" is the last thing before ">": "<br/>"
                // counts, but "<img / src=x>" does not, because reading a name resets it.
                selfClosing = m_s[i] == '/';
                ++i;
            }
            if (i >= n) return n;
            if (m_s[i] == '>') return i + 1;
            selfClosing = false;
            std::size_t start = i;
            while (i < n && !isSpace(m_s[i]) && m_s[i] != '=' && m_s[i] != '>' && m_s[i] != '/') ++i;
            std::string key = lowerAscii(std::string_view(m_s).substr(start, i - start));
            while (i < n && isSpace(m_s[i])) ++i;
            std::string value;
            if (i < n && m_s[i] == '=') {
                ++i;
                while (i < n && isSpace(m_s[i])) ++i;
                if (i < n && (m_s[i] == '"' || m_s[i] == '\'')) {
                    char quote = m_s[i++];
                    std::size_t end = m_s.find(quote, i);
                    if (end == std::string::npos) end = n;
                    value = decodeEntities(std::string_view(m_s).substr(i, end - i));
                    i = std::min(end + 1, n);
                } else {
                    std::size_t vs = i;
                    while (i < n && !isSpace(m_s[i]) && m_s[i] != '>') ++i;
                    value = decodeEntities(std::string_view(m_s).substr(vs, i - vs));
                }
            }
            // Duplicate attributes keep their first value; empty names are dropped.
            if (!key.empty() && !findAttribute(attrs, key)) attrs.emplace_back(std::move(key), std::move(value));
        }
    }

    // Example: inside <script>, "</scriptx>" does not end it, but "</SCRIPT >" does, as the name
    // must be followed by white space, ">", "/" or the end.
    void skipContentOf(const std::string& name) {
        // Case-insensitive search for the end tag; without one the rest of the page goes.
        std::string needle = "</" + name;
        std::size_t i = m_pos;
        while (i < m_s.size()) {
            std::size_t lt = m_s.find("</", i);
            if (lt == std::string::npos) break;
            if (lowerAscii(std::string_view(m_s).substr(lt, needle.size())) == needle) {
                std::size_t after = lt + needle.size();
                if (after >= m_s.size() || isSpace(m_s[after]) || m_s[after] == '>' || m_s[after] == '/') {
                    std::size_t gt = m_s.find('>', after);
                    m_pos = gt == std::string::npos ? m_s.size() : gt + 1;
                    return;
                }
            }
            i = lt + 2;
        }
        m_pos = m_s.size();
    }

    void startTag(const std::string& name, const Attributes& attrs, bool selfClosing) {
        if (isSkipped(name)) {
            // A self-closed skipped element has no content to drop; it just vanishes.
            if (!selfClosing) skipContentOf(name);
            return;
        }
        if (name == "br") {
            flushLine(true);
            return;
        }
        if (name == "img") {
            addPicture(attrs);
            return;
        }
        if (name == "hr") {
            // An hr shows nothing; it only ends the current block and opens an unmargined one with
            // the same alignment.
            startBlock(currentAlign(), 0);
            return;
        }
        if (isBlock(name)) {
            // center sets Center; an align attribute overrides it, and unknown align values keep
            // what was chosen before.
            Align align = name == "center" ? Align::Center : currentAlign();
            if (const std::string* a = findAttribute(attrs, "align")) {
                std::string v = lowerAscii(trim(*a));
                if (v == "center") align = Align::Center;
                else if (v == "right") align = Align::Right;
                else if (v == "left") align = Align::Left;
            }
            startBlock(align, hasMargins(name) ? kParagraphMargin : 0);
            // A self-closed block such as "<p/>" only breaks the line; nothing is pushed, so no
            // later end tag matches it.
            if (selfClosing) return;
            // Past the cap the block still breaks lines but is not tracked, so its end tag finds
            // an outer block of the same name or nothing.
            if (m_blocks.size() < kMaxOpenElements) m_blocks.push_back({name, align});
            if (isHeading(name)) pushStyle(name, true, std::nullopt);
            return;
        }
        // Inline tags other than b, strong and font, such as span or a, get no frame; their text
        // still reads with the surrounding style.
        if (selfClosing) return;
        if (name == "b" || name == "strong") {
            pushStyle(name, true, std::nullopt);
        } else if (name == "font") {
            std::optional<std::uint32_t> color;
            if (const std::string* c = findAttribute(attrs, "color")) color = parseColor(*c);
            pushStyle(name, false, color);
        }
    }

    void endTag(const std::string& name) {
        if (name == "br") {  // "</br>" reads as a line break, as browsers take it
            flushLine(true);
            return;
        }
        if (isBlock(name)) {
            // The nearest open block of that name is found; an end tag with no open match is
            // ignored entirely, with no line break.
            auto it = std::find_if(m_blocks.rbegin(), m_blocks.rend(), [&](const auto& b) { return b.first == name; });
            if (it == m_blocks.rend()) return;
            // Blocks left open inside this one end with it (and so does a heading's bold).
            for (auto b = std::next(it).base(); b != m_blocks.end(); ++b)
                if (isHeading(b->first)) popStyle(b->first);
            m_blocks.erase(std::next(it).base(), m_blocks.end());
            flushLine(false);
            // The bottom margin is raised to 16 only after the last line is flushed, so it lands
            // on the block being closed.
            if (hasMargins(name)) m_cur.marginBottom = std::max(m_cur.marginBottom, kParagraphMargin);
            // Text after the end tag starts a fresh block aligned with the enclosing open block.
            startBlock(currentAlign(), 0);
            return;
        }
        if (name == "b" || name == "strong" || name == "font") popStyle(name);
    }

    // Removes the innermost frame with that tag and every frame opened after it: in "<b><font
    // color=red>x</b>y", y is neither bold nor red.
    void popStyle(const std::string& name) {
        auto it = std::find_if(m_styles.rbegin(), m_styles.rend(), [&](const auto& f) { return f.tag == name; });
        if (it != m_styles.rend()) m_styles.erase(std::next(it).base(), m_styles.end());
    }

    // Text outside any tracked block is left-aligned.
    Align currentAlign() const { return m_blocks.empty() ? Align::Left : m_blocks.back().second; }

    void addPicture(const Attributes& attrs) {
        Picture p;
        if (const std::string* src = findAttribute(attrs, "src")) p.src = std::string(trim(*src));
        if (const std::string* w = findAttribute(attrs, "width")) p.width = parseLength(*w);
        if (const std::string* h = findAttribute(attrs, "height")) p.height = parseLength(*h);
        // The style attribute wins over the plain attributes, as in CSS.
        if (auto w = styleProperty(attrs, "width")) {
            Length l = parseLength(*w);
            if (l.isSet()) p.width = l;
        }
        if (auto h = styleProperty(attrs, "height")) {
            Length l = parseLength(*h);
            if (l.isSet()) p.height = l;
        }
        // Pending text ends its line first, so the picture starts a row of pictures; consecutive
        // pictures gather into that one row.
        if (!m_pieces.empty()) flushLine(false);
        m_pictures.push_back(std::move(p));
    }

    void addText(const std::string& text) {
        const bool bold = !m_styles.empty() && m_styles.back().bold;
        const std::optional<std::uint32_t> color = m_styles.empty() ? std::nullopt : m_styles.back().color;
        std::string collapsed;
        for (char c : text) {
            if (isSpace(c)) {
                // No space at the start of a line, none doubled.
                if ((m_pieces.empty() && collapsed.empty()) || m_lastWasSpace) continue;
                collapsed += ' ';
                m_lastWasSpace = true;
            } else {
                collapsed += c;
                m_lastWasSpace = false;
            }
        }
        if (collapsed.empty()) return;
        if (!m_pictures.empty()) flushLine(false);  // text after pictures goes to its own row
        // Text in the same bold and colour as the previous piece is appended to it, so pieces
        // change only where the style changes.
        if (!m_pieces.empty() && m_pieces.back().bold == bold && m_pieces.back().color == color)
            m_pieces.back().text += collapsed;
        else
            m_pieces.push_back({std::move(collapsed), bold, color});
    }

    // Only one of m_pieces and m_pictures is ever non-empty here, since addText and addPicture
    // each flush the other kind first.
    void flushLine(bool lineBreak) {
        // Trailing spaces are trimmed, and pieces left empty are removed, so no row ends with a
        // space.
        while (!m_pieces.empty()) {
            std::string& last = m_pieces.back().text;
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (!last.empty()) break;
            m_pieces.pop_back();
        }
        Row row;
        if (!m_pieces.empty()) {
            row.kind = Row::Kind::Text;
            row.pieces = std::move(m_pieces);
        } else if (!m_pictures.empty()) {
            row.kind = Row::Kind::Pictures;
            row.pictures = std::move(m_pictures);
        } else if (lineBreak) {
            row.kind = Row::Kind::Blank;
        } else {
            m_lastWasSpace = false;
            return;
        }
        m_pieces.clear();
        m_pictures.clear();
        m_lastWasSpace = false;
        m_cur.rows.push_back(std::move(row));
    }

    void startBlock(Align align, double marginTop) {
        flushLine(false);
        // Empty blocks without margins are dropped, while an empty p still carries its margins
        // into the document.
        if (!m_cur.rows.empty() || m_cur.marginTop > 0 || m_cur.marginBottom > 0) m_doc.blocks.push_back(std::move(m_cur));
        m_cur = Block{};
        m_cur.align = align;
        m_cur.marginTop = marginTop;
    }

    std::string m_s;
    std::size_t m_pos = 0;
    Document m_doc;
    Block m_cur;
    std::vector<TextPiece> m_pieces;
    std::vector<Picture> m_pictures;
    bool m_lastWasSpace = false;
    std::vector<StyleFrame> m_styles;
    // Open block names with their alignment, innermost last.
    std::vector<std::pair<std::string, Align>> m_blocks;
};

}  // namespace

// Example: 50% against a 320-point reference resolves to 160 points, and the result is capped at
// kMaxLength like any parsed length.
std::optional<double> Length::resolve(double reference) const {
    switch (unit) {
    case Unit::Points: return value;
    case Unit::Percent: return std::min(kMaxLength, reference * value / 100.0);
    case Unit::None: break;
    }
    return std::nullopt;
}

// Counts pictures row by row in document order.
std::size_t Document::pictureCount() const {
    std::size_t n = 0;
    for (const auto& b : blocks)
        for (const auto& r : b.rows) n += r.pictures.size();
    return n;
}

Document parseHtml(std::string_view html) { return Parser(html).run(); }

// The picture has unset width and height, so its size comes from the picture itself; the block is
// left-aligned with no margins.
Document pictureDocument(const std::string& src) {
    Document doc;
    Block block;
    Row row;
    row.kind = Row::Kind::Pictures;
    row.pictures.push_back({src, {}, {}});
    block.rows.push_back(std::move(row));
    doc.blocks.push_back(std::move(block));
    return doc;
}

// On any bad sequence only its first byte becomes U+FFFD and reading resumes at the next byte:
// "\xC0\x80" is overlong (0 is below 0x80), so it becomes two U+FFFD.
std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
        // A lead byte that is a continuation byte or 0xF8 and above leaves len at 0 and is
        // replaced.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogate halves.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

std::string resolveAddress(const std::string& base, const std::string& src) {
    if (src.empty()) return src;
    // An address with its own scheme stands as it is ("http:", "data:", "javascript:", ...).
    std::size_t i = 0;
    // A scheme is a letter then letters, digits, "+", "-" or "." up to a ":", so "data:..." or
    // "c:x" come back as written.
    if (isAsciiAlpha(src[0])) {
        while (i < src.size() && (isAsciiAlpha(src[i]) || (src[i] >= '0' && src[i] <= '9') || src[i] == '+' ||
                                  src[i] == '-' || src[i] == '.'))
            ++i;
        if (i < src.size() && src[i] == ':') return src;
    }
    // When parseHttpUrl rejects the base, a relative address comes back unchanged.
    if (!parseHttpUrl(base)) return src;
    std::size_t sep = base.find("://");
    std::size_t authorityEnd = base.find_first_of("/?#", sep + 3);
    std::string origin = base.substr(0, authorityEnd);
    std::string path = authorityEnd == std::string::npos ? "/" : base.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty() || path.front() != '/') path = "/" + path;
    // A scheme-relative "//cdn/p.png" takes only the base's scheme: "http:" + "//cdn/p.png".
    if (src.rfind("//", 0) == 0) return base.substr(0, sep + 1) + src;
    if (src.front() == '/') return origin + src;
    if (src.front() == '?' || src.front() == '#') return origin + path + src;
    return origin + path.substr(0, path.rfind('/') + 1) + src;
}

}  // namespace pf::web
