#pragma once
// Emoji in pictures of the window, for tests: where each character of a one-line label stands
// (measured, as the label measures, by the widths of the text before it and with it), how many
// coloured pixels are drawn there, and whether a box stands there instead (the glyph of a
// character no font has, drawn in the text's colour as a tall, thin outline). Header-only.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"

namespace pf::test {

// The rectangle (window points) each of `characters`, the label's text in order, takes in the
// label: its one left-aligned line, as tall as it is laid out.
inline std::vector<CGRect> characterBoxes(const UILabel& label, const std::vector<std::string>& characters) {
    const CGRect text = label.convertRectToView(label.textRectForBounds(label.bounds()), nullptr);
    std::string before;
    std::string whole;
    for (const auto& c : characters) whole += c;
    const CGFloat height = measureText(whole, *label.font(), 0).height;
    std::vector<CGRect> boxes;
    for (const auto& c : characters) {
        const CGFloat start = measureText(before, *label.font(), 0).width;
        before += c;
        const CGFloat end = measureText(before, *label.font(), 0).width;
        boxes.push_back({text.x() + start, text.y(), end - start, height});
    }
    return boxes;
}

namespace emojipixels {

inline int channel(unsigned argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
inline int spread(unsigned argb) {
    const int r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0);
    return std::max({r, g, b}) - std::min({r, g, b});
}
// The pixels of a picture at `scale` that a rectangle in points covers.
template <typename Each>
void eachPixel(const UIImage& picture, const CGRect& box, CGFloat scale, Each each) {
    const int x0 = std::max(0, static_cast<int>(std::floor(box.x() * scale)));
    const int x1 = std::min(picture.pixelWidth(), static_cast<int>(std::ceil(box.maxX() * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.y() * scale)));
    const int y1 = std::min(picture.pixelHeight(), static_cast<int>(std::ceil(box.maxY() * scale)));
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) each(x, y, picture.pixel(x, y));
}

}  // namespace emojipixels

// Pixels inside `box` (points) whose colour is far from any grey: no text colour of black or
// grey, no antialiasing of it on white, makes one.
inline int colouredPixels(const UIImage& picture, const CGRect& box, CGFloat scale) {
    int n = 0;
    emojipixels::eachPixel(picture, box, scale, [&](int, int, unsigned px) { n += emojipixels::spread(px) > 80; });
    return n;
}

// Columns inside `box` (points) that dark grey crosses without a break for at least half the
// box's height: a missing character's box has two (its sides); a colour emoji has none.
inline int boxSides(const UIImage& picture, const CGRect& box, CGFloat scale) {
    const int needed = static_cast<int>(box.height() * scale / 2);
    int sides = 0, column = -1, run = 0, longest = 0;
    auto endColumn = [&] {
        sides += longest >= needed;
        run = longest = 0;
    };
    emojipixels::eachPixel(picture, box, scale, [&](int x, int, unsigned px) {
        if (x != column) {
            if (column >= 0) endColumn();
            column = x;
        }
        const bool darkGrey = emojipixels::spread(px) < 40 && emojipixels::channel(px, 8) < 140;
        run = darkGrey ? run + 1 : 0;
        longest = std::max(longest, run);
    });
    if (column >= 0) endColumn();
    return sides;
}

}  // namespace pf::test
