#include "platform/render/ScreenPicture.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "platform/render/ViewRenderer.h"

namespace pf::render {

namespace {
// Around the screen, when the window's shape differs from the screen's.
constexpr QRgb kMarginColour = 0xff202020;
}  // namespace

void ScreenPicture::setWindow(CGSize window, double devicePixelRatio, CGSize screen) {
    m_placement = letterboxFor(window, screen, devicePixelRatio);
    m_ratio = devicePixelRatio;
    m_screen = screen;
    m_origin = QPoint(static_cast<int>(std::lround(m_placement.origin.x * m_ratio)),
                      static_cast<int>(std::lround(m_placement.origin.y * m_ratio)));
}

CGPoint ScreenPicture::screenPointAt(CGPoint windowPoint) const {
    const double scale = pictureScale();
    if (!(scale > 0)) return m_placement.toScreen(windowPoint);
    // The picture's pixel under the point (the desktop's window pixels are device pixels
    // divided by the ratio, a hair off once multiplied back).
    const auto pixel = [&](double window, int origin) { return std::floor(window * m_ratio + 1e-6) - origin; };
    // The painter fills a pixel whose centre lies exactly on a shape's left or top edge outside
    // it and one on its right or bottom edge inside (it rounds an edge half up); a view holds
    // its left and top edges and not the others. A centre taken a hair up and to the left of
    // the true one lands on the same side as the paint.
    constexpr double kBeforeTheCentre = 0.5 - 1e-6;
    return {(pixel(windowPoint.x, m_origin.x()) + kBeforeTheCentre) / scale,
            (pixel(windowPoint.y, m_origin.y()) + kBeforeTheCentre) / scale};
}

QRect ScreenPicture::mark(const CGRect& dirty) {
    const QRect pixels = dirtyPixels(dirty, pictureScale()) & QRect(QPoint(), pictureSize());
    m_stale += pixels;
    // The same pixels of the window, and the window pixels that hold them.
    const QRect device = pixels.translated(m_origin);
    return QRectF(device.x() / m_ratio, device.y() / m_ratio, device.width() / m_ratio, device.height() / m_ratio)
        .toAlignedRect();
}

QSize ScreenPicture::pictureSize() const {
    const double scale = pictureScale();
    return {std::max(1, static_cast<int>(std::ceil(m_screen.width * scale))),
            std::max(1, static_cast<int>(std::ceil(m_screen.height * scale)))};
}

void ScreenPicture::paint(UIView& screen, QPainter& p, const QRegion& region) {
    // Painted at the window's own resolution, not stretched from a phone-sized picture.
    const double scale = pictureScale();
    if (m_pictureStale || m_picture.size() != pictureSize() || m_paintedScale != scale) {
        m_picture = renderBitmap(screen, scale);
        m_paintedScale = scale;
        m_pictureStale = false;
        m_pictureOpaque = paintsEveryPixel(screen, scale);
        m_stale = QRegion();
    } else if (!m_stale.isEmpty()) {
        repaintBitmap(screen, m_picture, scale, m_stale);
        m_pictureOpaque = m_pictureOpaque && paintsEveryPixel(screen, scale);
        m_stale = QRegion();
    }
    // What the desktop asks for beyond that (an expose) comes from the picture as it is.
    // Painted in device pixels, each pixel of the picture on one of the window: every part of
    // the window shows the same pixels whether it is painted alone or with the rest. Each part
    // asked for is widened to the whole device pixels it touches (at a fractional device scale
    // the windowing platform rounds its edges to the nearest ones).
    // One rectangle of the region at a time: under a clip of many rectangles Qt blends the
    // picture through its span functions, spread over its thread pool, at several times the
    // cost of the direct copy it makes under a rectangle.
    // An opaque picture is copied over what was there, and only the margins around it are
    // filled.
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / m_ratio, 1 / m_ratio));
    const QRect placed(m_origin, m_picture.size());
    for (const QRect& r : region) {
        const QRect device = QRectF(r.x() * m_ratio, r.y() * m_ratio, r.width() * m_ratio, r.height() * m_ratio).toAlignedRect();
        p.setClipRect(device);
        if (m_pictureOpaque) {
            for (const QRect& margin : QRegion(device).subtracted(placed)) p.fillRect(margin, QColor(kMarginColour));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(m_origin, m_picture);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            p.fillRect(device, QColor(kMarginColour));
            p.drawImage(m_origin, m_picture);
        }
    }
    p.restore();
}

}  // namespace pf::render
