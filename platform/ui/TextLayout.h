#pragma once
// Text laid out once, then measured and drawn from that same layout as often as needed. Laying
// text out (shaping, line breaking) costs far more than drawing laid-out glyphs, so a label keeps
// its layouts between frames instead of laying its text out again to measure it and again to
// draw it. One-off measuring (`measureText`) and drawing (`CGContext::drawText`) use it too, so
// every text is laid out by the same rules:
//   - wrapped at word boundaries (and inside words longer than the line) within `maxWidth`; at
//     0 or less, one unbounded line per paragraph;
//   - at most `maxLines` lines (0: no limit) and at most `maxHeight` tall, except that the first
//     line always stays;
//   - with `truncateTail`, line breaks read as spaces and the one line is cut at `maxWidth` with
//     an ellipsis (a one-line label's text).
// Alignment places lines within `maxWidth` and never changes where they break. Characters that
// show as emoji (`unicode::emojiCharacters`) are drawn from the pinned colour emoji font, and
// measured, wrapped and cut as they are drawn; text without them costs one quick pass more.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/CGContext.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIFont.h"

namespace pf {

struct TextLayoutOptions {
    CGFloat maxWidth = 0;
    int maxLines = 0;
    CGFloat maxHeight = 1e9;
    NSTextAlignment alignment = NSTextAlignment::Left;
    bool truncateTail = false;
};

// The options `CGContext::drawText` (`truncate` true) and `drawAttributedText` (false) lay text
// out with for `rect`.
TextLayoutOptions drawingOptions(const CGRect& rect, int maxLines, NSTextAlignment alignment, bool truncate);

class TextLayout {
public:
    struct Impl;
    explicit TextLayout(std::unique_ptr<Impl> impl);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Plain text in one font.
    static std::shared_ptr<const TextLayout> make(std::string_view text, const UIFont& font,
                                                  const TextLayoutOptions& options);
    // Attributed text; runs without a font use `baseFont`, runs without a colour take the colour
    // the layout is drawn with.
    static std::shared_ptr<const TextLayout> make(const NSAttributedString& text, const UIFont& baseFont,
                                                  const TextLayoutOptions& options);
    // Plain text in one font, laid out once for every label that shows it the same way: a reused
    // table cell given another row's text finds the layout made when a cell showed that row
    // before. The layouts used last are kept, bounded in number and in their texts' bytes; very
    // long texts are laid out apart. Labels ask on the main thread; any other thread gets a
    // layout of its own.
    static std::shared_ptr<const TextLayout> shared(std::string_view text, const UIFont& font,
                                                    const TextLayoutOptions& options);
    // Drops the shared layouts (labels keep those they hold): on a memory warning, and for a
    // clean state between tests.
    static void forgetShared();

    // The lines' size: the widest line's natural width (at most maxWidth when that is above 0)
    // and the lines' height. Not rounded.
    CGSize size() const;
    // Whether laying the same text out in the same font with `options` would give this very
    // layout: the same width, lines, alignment and truncation, and a height limit (which may
    // differ) that keeps and leaves out the same lines.
    bool answers(const TextLayoutOptions& options) const;

    // Geometry for editing, with positions in UTF-16 units of the laid-out text (line breaks
    // count one) and points from the layout's top left. Without a GUI application there are no
    // lines: the caret stays at the top left and every point is position 0.
    //   the caret before `position`: its x, the top and height of its line (width 0);
    CGRect caretRect(std::size_t position) const;
    //   the caret position nearest to `point` (between user-perceived characters as Qt sees
    //   them), on the line at its height (the first or last line above or below them all);
    std::size_t positionAt(CGPoint point) const;
    //   the laid-out line holding `position`: where it starts and ends (before its line break or,
    //   for a wrapped line, before the spaces it ends with);
    std::pair<std::size_t, std::size_t> lineAround(std::size_t position) const;
    //   the rectangles covering the text from `from` to `to`, one a line;
    std::vector<CGRect> selectionRects(std::size_t from, std::size_t to) const;
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

using TextLayoutPtr = std::shared_ptr<const TextLayout>;

}  // namespace pf
