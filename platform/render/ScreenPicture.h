#pragma once
// The picture of the phone's screen that the desktop window keeps between paints, and how the
// window is painted from it: a frame marks what changed, which is painted again into the
// picture and names the part of the window to update; a paint shows the picture, between dark
// margins, in whatever part of the window the desktop asks for. The window host paints through
// it, and so do the tests that check the window against a whole paint of its picture.
#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/render/WindowHost.h"
#include "platform/ui/UIView.h"

class QPainter;

namespace pf::render {

class ScreenPicture {
public:
    // The window the picture is shown in: its size in window pixels, its device pixels per
    // window pixel, and the size of the screen it shows (points).
    void setWindow(CGSize window, double devicePixelRatio, CGSize screen);
    // Where the screen lies in that window.
    const Letterbox& placement() const { return m_placement; }
    // The picture's pixels per point: one of its pixels to one device pixel of the window.
    double pictureScale() const { return m_placement.scale * m_ratio; }
    // The screen point a press at `windowPoint` (window pixels, as the desktop reports it: the
    // corner of the device pixel pressed) touches: the centre of that device pixel, where the
    // picture samples what it shows there. Outside the screen in a margin.
    CGPoint screenPointAt(CGPoint windowPoint) const;

    // Everything changed: the whole picture is painted again before it is shown next.
    void markWhole() { m_pictureStale = true; }
    // A view marked `dirty` (screen points): that part of the picture is painted again before it
    // is shown next. Returns the part of the window to update for it (window pixels).
    QRect mark(const CGRect& dirty);
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage& picture() const { return m_picture; }

    // Brings the picture up to date with `screen`, then paints `region` of the window (window
    // pixels) from it, margins included.
    void paint(UIView& screen, QPainter& window, const QRegion& region);

private:
    QSize pictureSize() const;

    Letterbox m_placement;
    double m_ratio = 1;
    CGSize m_screen;
    QPoint m_origin;  // the device pixel of the window that shows the picture's top left
    // The screen as last painted; `m_stale` parts (its pixels) are painted again before the next
    // paint shows it, all of it when `m_pictureStale`.
    QImage m_picture;
    double m_paintedScale = 0;
    bool m_pictureStale = true;
    bool m_pictureOpaque = false;  // no pixel of it is translucent
    QRegion m_stale;
};

}  // namespace pf::render
