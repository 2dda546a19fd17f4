#include "platform/render/ScreenPicture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/render/ViewRenderer.h"

namespace pf::render {

namespace {
// Around the screen, when the window's shape differs from the screen's.
constexpr QRgb kMarginColour = 0xff202020;
}  // namespace

void ScreenPicture::setWindow(CGSize window, double devicePixelRatio, CGSize screen) {
    m_placement = letterboxFor(window, screen);
    m_ratio = devicePixelRatio;
    m_screen = screen;
}

QRect ScreenPicture::mark(const CGRect& dirty) {
    m_stale += dirtyPixels(dirty, m_paintedScale) & m_picture.rect();
    const Letterbox& lb = m_placement;
    const CGRect wide = dirty.insetBy(-kDirtyMarginPoints, -kDirtyMarginPoints);
    return QRectF(lb.origin.x + wide.minX() * lb.scale, lb.origin.y + wide.minY() * lb.scale, wide.width() * lb.scale,
                  wide.height() * lb.scale)
        .toAlignedRect();
}

void ScreenPicture::paint(UIView& screen, QPainter& p, const QRegion& region) {
    const Letterbox& lb = m_placement;
    // Painted at the window's own resolution, not stretched from a phone-sized picture.
    const double scale = pictureScale();
    const QSize size(std::max(1, static_cast<int>(std::ceil(m_screen.width * scale))),
                     std::max(1, static_cast<int>(std::ceil(m_screen.height * scale))));
    if (m_pictureStale || m_picture.size() != size || m_paintedScale != scale) {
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
    // One rectangle of the region at a time: under a clip of many rectangles Qt blends the
    // picture through its span functions, spread over its thread pool, at several times the
    // cost of the direct copy it makes under a rectangle.
    // An opaque picture is copied over what was there, and only the margins around it are
    // filled (whole window pixels on whole device pixels: the two meet without a seam).
    const QRectF placed(lb.origin.x, lb.origin.y, m_screen.width * lb.scale, m_screen.height * lb.scale);
    const bool copied = m_pictureOpaque && m_ratio == std::floor(m_ratio);
    const QRect inside(QPoint(static_cast<int>(std::ceil(placed.left())), static_cast<int>(std::ceil(placed.top()))),
                       QPoint(static_cast<int>(std::floor(placed.right())) - 1,
                              static_cast<int>(std::floor(placed.bottom())) - 1));
    for (const QRect& r : region) {
        p.setClipRect(r);
        if (copied) {
            for (const QRect& margin : QRegion(r).subtracted(inside)) p.fillRect(margin, QColor(kMarginColour));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(placed, m_picture);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            p.fillRect(r, QColor(kMarginColour));
            p.drawImage(placed, m_picture);
        }
    }
}

}  // namespace pf::render
