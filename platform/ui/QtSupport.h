#pragma once
// Internal to platform/: the bridge between the platform's types and Qt. Never included by
// kit or application code (only platform/ sees Qt).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/CGContext.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace pf::qt {

// Makes sure a QGuiApplication exists (created lazily on the calling thread; the offscreen
// platform plugin is chosen when no display is available). False when a non-GUI Qt application
// already exists, in which case text falls back to estimated metrics.
bool ensureGuiApplication();

// The desktop's double click, from its settings (Qt's defaults where no desktop says otherwise):
// a second press of the button less than `doubleClickInterval` seconds after the first, and no
// farther than `doubleClickDistance` device-independent pixels from it along either axis.
double doubleClickInterval();
double doubleClickDistance();

QString toQString(std::string_view s);
QColor toQColor(const UIColor* c);
QFont toQFont(const UIFont& f);
// All picture bitmaps use the same resolution, at which one typographic point is one pixel.
constexpr int kDotsPerMeter = 2835;
QImage newImage(int w, int h, bool opaque = false);
const QPaintDevice* measureDevice();

// The runs of attributed text as text-layout formats over `base`; text without a colour of its
// own is drawn in the painter's pen.
QList<QTextLayout::FormatRange> formatsOf(const NSAttributedString& s, const QFont& base);

std::u16string_view utf16Of(const QString& s);
// Formats that draw the text's emoji (`unicode::emojiCharacters`) from the pinned emoji font, in
// the size and weight of the text around them; they go after the text's other formats. Qt left
// alone takes no emoji font for them first, so they would show as boxes or as black glyphs of
// the text fonts. An emoji with a part the emoji font lacks keeps the text's fonts. None when the
// text holds no emoji or the emoji font could not be loaded.
QList<QTextLayout::FormatRange> emojiFormats(const QString& text);

const QImage& bitmapOf(const UIImage& image);
// A picture drawn into `target` (painter coordinates) under `transform` that shrinks it onto
// whole device pixels: a copy already scaled to those pixels (made once, kept with the picture)
// and the device pixel where it goes. None where the picture is drawn at its size or larger,
// turned or mirrored, or onto fractions of pixels.
struct PlacedBitmap {
    QImage bitmap;
    QPoint at;
    bool opaque = false;  // every pixel of the copy is opaque
};
std::optional<PlacedBitmap> shrunkBitmap(const UIImage& image, const QTransform& transform, const QRectF& target);
// The copy `placed` (from shrunkBitmap) with everything outside `shape` (in the copy's pixels)
// cut away, its edges smoothed as filling the shape with the copy smooths them: made once per
// shape and kept with the copy, so a rounded picture is drawn as a plain copy of pixels. Another
// shape, size or picture makes another one.
QImage cutBitmap(const UIImage& image, const PlacedBitmap& placed, const QPainterPath& shape);
// Draws the picture into `target` with the painter's hints. On whole device pixels it is copied
// from a kept scaled copy: shrunkBitmap's, or one stretched to a size that is not too large;
// at its own size, as it is.
void drawPicture(QPainter& painter, const UIImage& image, const QRectF& target);
std::shared_ptr<UIImage> imageFromBitmap(QImage bitmap, CGFloat scale);

// Wraps a painter that belongs to someone else (the renderer's target) in a drawing context.
// What is drawn through the context may change the painter's state; endDrawing gives the owner
// its state back (saved only when something changed it).
std::unique_ptr<CGContext> wrapPainter(QPainter& painter, CGSize pointSize, CGFloat scale);
// Starts another drawing through a wrapped painter (one view's content): the context's size,
// fresh colours and path, and alpha relative to the painter's opacity now.
void beginDrawing(CGContext& context, CGSize pointSize);
void endDrawing(CGContext& context);
QPainter& painterOf(CGContext& context);

}  // namespace pf::qt
