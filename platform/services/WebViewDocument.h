#pragma once
// The HTML the web view understands, read into rows ready for layout. The screens build small
// pages themselves (paragraphs, line breaks, bold text, coloured text, centred titles, pictures
// with a width), so this is a tolerant reader of that subset, not a browser:
//   - block elements (p, div, center, h1-h6, lists, blockquote) start new rows; p and headings
//     carry a 16-point margin above and below that collapses with their neighbours;
//   - inline text is collapsed as browsers do (runs of white space become one space, none at
//     the start or end of a line); b, strong and h1-h6 are bold; font color="#rrggbb" colours;
//   - br ends the current line, and on an empty line makes an empty line of its own;
//   - img takes its size from the width/height attributes or the style attribute (px or %),
//     else from the picture itself; pictures side by side share a line while they fit, and a
//     picture never shares a line with text (text before or after it goes to its own row);
//   - script, style, head, title, iframe, object, noscript and the like are dropped with all
//     their content, as are comments; event-handler attributes are never looked at.
// Outside bytes are safe: invalid UTF-8 becomes U+FFFD and nothing here can fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::web {

// A CSS length as the page gave it.
struct Length {
    enum class Unit { None, Points, Percent };
    Unit unit = Unit::None;
    double value = 0;
    bool isSet() const { return unit != Unit::None; }
    // Points for a given reference width (percentages); nothing when unset.
    std::optional<double> resolve(double reference) const;
};

struct TextPiece {
    std::string text;
    bool bold = false;
    std::optional<std::uint32_t> color;  // 0xRRGGBB
};

struct Picture {
    std::string src;  // the attribute as written (trimmed)
    Length width;
    Length height;
};

struct Row {
    enum class Kind { Text, Blank, Pictures };
    Kind kind = Kind::Text;
    std::vector<TextPiece> pieces;  // Text: consecutive pieces of one paragraph line
    std::vector<Picture> pictures;  // Pictures: in order; layout wraps them by width
};

enum class Align { Left, Center, Right };

struct Block {
    Align align = Align::Left;
    double marginTop = 0;
    double marginBottom = 0;
    std::vector<Row> rows;
};

struct Document {
    std::vector<Block> blocks;
    // Every picture in document order (for loading).
    std::size_t pictureCount() const;
};

Document parseHtml(std::string_view html);
// A document holding one picture (an address that answered with a picture).
Document pictureDocument(const std::string& src);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);
// Resolves a picture's address against the page's address (absolute addresses come back as
// they are; without an http/https base a relative address comes back unchanged).
std::string resolveAddress(const std::string& base, const std::string& src);

}  // namespace pf::web
