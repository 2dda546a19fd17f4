/*
 * Moves pixels between a picture's Qt bitmap and a plain byte buffer. copyImagePixels copies a
 * 32-bit bitmap out row by row. imageWithPixels checks a buffer's sizes before copying it into a
 * new bitmap and wrapping it as a picture.
 */
#include "platform/ui/ImagePixels.h"

#include <cstring>

#include "platform/ui/QtSupport.h"

namespace pf {

ImagePixels copyImagePixels(const UIImage& image) {
    ImagePixels out;
    const QImage& bitmap = qt::bitmapOf(image);
    if (bitmap.isNull()) return out;
    QImage b = bitmap;
    // The three 32-bit formats are copied as they are; any other format is first converted to
    // premultiplied ARGB if it has alpha, else to RGB32.
    if (b.format() != QImage::Format_ARGB32_Premultiplied && b.format() != QImage::Format_RGB32 &&
        b.format() != QImage::Format_ARGB32)
        b = b.convertToFormat(b.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.width = b.width();
    out.height = b.height();
    out.bytesPerRow = static_cast<std::size_t>(b.bytesPerLine());
    out.bitsPerPixel = b.depth();
    out.hasAlpha = b.hasAlphaChannel();
    out.bytes.resize(out.bytesPerRow * static_cast<std::size_t>(out.height));
    // Whole lines are copied, padding included, because bytesPerRow is the bitmap's own line
    // length.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.bytes.data() + out.bytesPerRow * static_cast<std::size_t>(y), b.constScanLine(y),
                    out.bytesPerRow);
    return out;
}

UIImagePtr imageWithPixels(const ImagePixels& pixels, CGFloat scale) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.bitsPerPixel != 32) return nullptr;
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 4;
    // Width 3 needs 12 bytes a row, so with bytesPerRow 16 and height 2 the buffer must hold at
    // least 32 bytes.
    if (pixels.bytesPerRow < row || pixels.bytes.size() < pixels.bytesPerRow * static_cast<std::size_t>(pixels.height))
        return nullptr;
    qt::ensureGuiApplication();
    QImage b(pixels.width, pixels.height,
             pixels.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (b.isNull()) return nullptr;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(b.scanLine(y), pixels.bytes.data() + pixels.bytesPerRow * static_cast<std::size_t>(y), row);
    return qt::imageFromBitmap(std::move(b), scale);
}

}  // namespace pf
