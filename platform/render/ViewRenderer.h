#pragma once
// Paints a view tree as it is on screen now (animation values included): each view is placed by
// its frame (centre, transform about the centre), offset by its bounds origin, clipped when it
// clips (with its corner radius), faded by its alpha, then background, layer contents, its own
// content, subviews back to front, and the border on top.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/CGContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

class QImage;
class QRect;
class QRegion;

namespace pf::render {

// A picture of the view and everything in it, its bounds size at `scale` pixels per point
// (0: the main screen's scale).
std::shared_ptr<UIImage> renderView(UIView& view, CGFloat scale = 0);
// The same, written as a PNG file; false when the file cannot be written.
bool writePng(UIView& view, const std::string& path, CGFloat scale = 0);
// Paints the view's tree into a drawing context, the view's top left at the context's origin.
void paintTree(UIView& view, CGContext& context);

// The bitmap of renderView, for a host that keeps it between paints (the desktop window).
QImage renderBitmap(UIView& view, CGFloat scale);
// Paints again the parts `region` (pixels) of such a bitmap of the view at `scale`: they are
// cleared and the tree painted with them as the clip; views that lie wholly outside are skipped.
void repaintBitmap(UIView& view, QImage& bitmap, CGFloat scale, const QRegion& region);
// What a changed view's rectangle (points) is widened by before it is painted again: antialiased
// edges, text and shadows reach a little past their bounds.
inline constexpr CGFloat kDirtyMarginPoints = 2;
// The pixels of such a bitmap at `scale` that a change marked in `dirty` (points) may have
// touched: the rectangle widened by kDirtyMarginPoints, out to whole pixels.
QRect dirtyPixels(const CGRect& dirty, CGFloat scale);
// Whether painting the view at `scale` as such a bitmap's root leaves no pixel of it uncovered
// or translucent (an opaque background filling square corners, on whole pixels).
bool paintsEveryPixel(UIView& view, CGFloat scale);

// Blurred layer shadows are kept as finished pictures for painting again, up to this many bytes
// together, the least recently drawn going first. 16 MiB holds a whole screen's shadow at the
// largest profile (414 x 736 points at 3x, 11 MB) or a one-line toast's at 3x (under 1 MB) more
// than twenty times; a shadow larger than the whole budget is drawn but not kept.
inline constexpr std::size_t kShadowCacheBytes = std::size_t{16} << 20;
// The kept shadows (process-wide, main thread): how many there are, the bytes they hold, and how
// many shadows have been blurred so far (tests and measurements).
struct ShadowCacheUse {
    std::size_t pictures = 0;
    std::size_t bytes = 0;
    std::uint64_t blurs = 0;
};
ShadowCacheUse shadowCacheUse();

}  // namespace pf::render
