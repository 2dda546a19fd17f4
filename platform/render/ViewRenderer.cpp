#include "platform/render/ViewRenderer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/UIScreen.h"

namespace pf::render {

namespace {

QPainterPath roundedPath(const QRectF& r, double radius, unsigned corners) {
    QPainterPath path;
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    if (corners == 15) {
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    const double d = radius * 2;
    path.moveTo(x0 + ((corners & 1) ? radius : 0), y0);
    if (corners & 2) {
        path.lineTo(x1 - radius, y0);
        path.arcTo(x1 - d, y0, d, d, 90, -90);
    } else {
        path.lineTo(x1, y0);
    }
    if (corners & 8) {
        path.lineTo(x1, y1 - radius);
        path.arcTo(x1 - d, y1 - d, d, d, 0, -90);
    } else {
        path.lineTo(x1, y1);
    }
    if (corners & 4) {
        path.lineTo(x0 + radius, y1);
        path.arcTo(x0, y1 - d, d, d, 270, -90);
    } else {
        path.lineTo(x0, y1);
    }
    if (corners & 1) {
        path.lineTo(x0, y0 + radius);
        path.arcTo(x0, y0, d, d, 180, -90);
    } else {
        path.lineTo(x0, y0);
    }
    path.closeSubpath();
    return path;
}

// What painting one tree carries from view to view.
struct TreePainter {
    QPainter& p;
    double now;
    CGContext& context;  // wraps `p` for the views' own drawing
    QRect clip;          // device pixels being painted again; empty: everything
    bool inFlight = false;  // a view being painted is on its way (see paintView)
};

// Text and shadows may reach a little past a view's bounds: a view that far from the clip is
// still painted.
constexpr double kOverhangPoints = 16;

// A rounded, clipping view whose content is one picture covering it, shrunk onto whole device
// pixels (qt::shrunkBitmap), is filled with that picture through its rounded shape: far cheaper
// than an antialiased clip path, and the same pixels. None where a clip is still needed:
// subviews or layer contents that it would cut too, a picture that leaves part of the view
// uncovered, or one drawn at its size, larger or between pixels.
struct RoundedPicture {
    std::shared_ptr<UIImage> image;
    qt::PlacedBitmap placed;
};
std::optional<RoundedPicture> roundedPictureOf(UIView& v, const QPainter& p, const CGRect& b, const QRectF& local) {
    if (!v.clipsToBounds() || v.layer()->cornerRadius() <= 0 || v.layer()->contents()) return std::nullopt;
    for (const auto& sub : v.subviews())
        if (!sub->isHidden()) return std::nullopt;
    const auto picture = v.contentPicture();
    if (!picture) return std::nullopt;
    const QRectF rect(picture->rect.x() - b.x(), picture->rect.y() - b.y(), picture->rect.width(), picture->rect.height());
    if (!rect.contains(local)) return std::nullopt;
    auto placed = qt::shrunkBitmap(*picture->image, p.worldTransform(), rect);
    if (!placed) return std::nullopt;
    return RoundedPicture{picture->image, std::move(*placed)};
}

void paintRoundedPicture(QPainter& p, const RoundedPicture& picture, const QPainterPath& shape) {
    // The copy's pixels fall on the device's pixels one to one; so does its cut form.
    const qt::PlacedBitmap& placed = picture.placed;
    const QTransform transform = p.worldTransform();
    const QPainterPath cutShape = (shape * transform).translated(-placed.at);
    p.resetTransform();
    p.drawImage(placed.at, qt::cutBitmap(*picture.image, placed, cutShape));
    p.setWorldTransform(transform);
}

// The border lies inside the bounds, as the layer's does: one stroke along a path inset by half
// its width, instead of a ring made by subtracting one path from another.
void paintBorder(UIView& v, QPainter& p, const QPainterPath& shape, const QRectF& local, double radius, unsigned corners) {
    const CGFloat border = v.layer()->borderWidth();
    const UIColorPtr& set = v.layer()->borderColor();
    const QColor color = qt::toQColor(set ? set.get() : UIColor::blackColor().get());
    p.setRenderHint(QPainter::Antialiasing, true);
    if (2 * border >= std::min(local.width(), local.height()) || (radius > 0 && radius < border)) {
        // A border that fills the view, or a corner tighter than the border: the ring as it is.
        const QPainterPath outer = radius > 0 ? shape : roundedPath(local, 0, corners);
        const QPainterPath inner = roundedPath(local.adjusted(border, border, -border, -border),
                                               std::max(0.0, radius - border), corners);
        p.fillPath(outer.subtracted(inner), color);
    } else {
        const double half = border / 2;
        QPen pen(color, border);
        pen.setJoinStyle(Qt::MiterJoin);
        const QRectF middle = local.adjusted(half, half, -half, -half);
        if (radius > 0) {
            p.strokePath(roundedPath(middle, radius - half, corners), pen);
        } else {
            QPainterPath path;
            path.addRect(middle);
            p.strokePath(path, pen);
        }
    }
}

// ----- shadows -----

// A shadow's picture: its outline (pixels; the corners' radius in sixteenths of one) filled,
// blurred by `blur` pixels, in `colour` (premultiplied, the opacity in it).
struct ShadowKey {
    int width = 0, height = 0;
    int corner = 0;
    unsigned corners = 15;
    int blur = 0;
    QRgb colour = 0;
    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

// Larger shadows than this many pixels are not drawn (a shadow under a whole scrolled content).
constexpr double kMostShadowPixels = 4096.0 * 4096;
constexpr double kMostShadowBlur = 256;

// One box blur of radius `r` along a line of `n` values `stride` apart, nothing beyond its ends.
void boxBlurLine(std::uint8_t* line, int n, std::ptrdiff_t stride, int r, std::vector<std::uint8_t>& scratch) {
    scratch.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) scratch[static_cast<std::size_t>(i)] = line[i * stride];
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i < std::min(r, n); ++i) sum += scratch[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i) {
        if (i + r < n) sum += scratch[static_cast<std::size_t>(i + r)];
        if (i - r - 1 >= 0) sum -= scratch[static_cast<std::size_t>(i - r - 1)];
        line[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
    }
}

// Three box blurs one after another, of radii adding up to `blur`: close to a Gaussian, and
// reaching no further than `blur` past the outline. Over `w` x `h` alpha values, rows then
// columns.
void blurAlpha(std::vector<std::uint8_t>& alpha, int w, int h, int blur) {
    std::vector<std::uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        const int r = blur / 3 + (pass < blur % 3 ? 1 : 0);
        if (r <= 0) continue;
        for (int y = 0; y < h; ++y) boxBlurLine(alpha.data() + static_cast<std::ptrdiff_t>(y) * w, w, 1, r, scratch);
        for (int x = 0; x < w; ++x) boxBlurLine(alpha.data() + x, h, w, r, scratch);
    }
}

QImage makeShadowPicture(const ShadowKey& k) {
    const int w = k.width + 2 * k.blur, h = k.height + 2 * k.blur;
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(QRectF(k.blur, k.blur, k.width, k.height), k.corner / 16.0, k.corners), Qt::black);
    }
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    blurAlpha(alpha, w, h, k.blur);
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    const auto part = [](int channel, unsigned a) { return static_cast<int>((static_cast<unsigned>(channel) * a + 127) / 255); };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const unsigned a = alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            row[x] = qRgba(part(qRed(k.colour), a), part(qGreen(k.colour), a), part(qBlue(k.colour), a), part(qAlpha(k.colour), a));
        }
    }
    return picture;
}

// Blurring costs far more than drawing the result: shadows are kept as finished pictures, so a
// shadowed view painted again (a toast fading, a list scrolled beside it) blurs its outline once.
// They are kept up to kShadowCacheBytes together, the least recently drawn going first, so a
// few large shadows cannot hold hundreds of megabytes and a few more small ones than usual do
// not push each other out on every paint. One larger than the whole budget is drawn from a
// picture made for the paint. Main thread only, as painting is.
struct KeptShadows {
    std::vector<std::pair<ShadowKey, QImage>> mostRecentFirst;
    std::size_t bytes = 0;
    std::uint64_t blurs = 0;
};

KeptShadows& keptShadows() {
    static auto* kept = new KeptShadows;
    return *kept;
}

QImage shadowPicture(const ShadowKey& key) {
    KeptShadows& kept = keptShadows();
    auto& pictures = kept.mostRecentFirst;
    const auto found = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.first == key; });
    if (found != pictures.end()) {
        std::rotate(pictures.begin(), found, found + 1);
        return pictures.front().second;
    }
    ++kept.blurs;
    QImage picture = makeShadowPicture(key);
    const auto bytes = static_cast<std::size_t>(picture.sizeInBytes());
    if (bytes > kShadowCacheBytes) return picture;
    while (kept.bytes + bytes > kShadowCacheBytes) {
        kept.bytes -= static_cast<std::size_t>(pictures.back().second.sizeInBytes());
        pictures.pop_back();
    }
    pictures.insert(pictures.begin(), {key, picture});
    kept.bytes += bytes;
    return picture;
}

// The layer's shadow under the view (whose box is `b`, drawn at the painter's origin): its
// outline is the shadow path, else the view's rounded box as dark as its background. At rest on
// the device's pixels it is drawn pixel for pixel, on whole pixels, so any part painted again
// matches a whole paint; turned or stretched, it follows the view, resampled.
void paintShadow(UIView& v, QPainter& p, const CGRect& b, double cornerRadius, unsigned corners) {
    const CALayer& layer = *v.layer();
    if (!layer.castsShadow()) return;
    double darkness = 1;
    QRectF outline(0, 0, b.width(), b.height());
    if (const std::optional<CGRect>& path = layer.shadowPath()) {
        outline = QRectF(path->x() - b.x(), path->y() - b.y(), path->width(), path->height());
        cornerRadius = 0;
    } else {
        const UIColorPtr bg = v.presentationBackgroundColor();
        darkness = !bg ? 0 : bg->patternImage() ? 1 : bg->alpha();
    }
    if (darkness <= 0 || outline.isEmpty()) return;
    outline.translate(layer.shadowOffset().width, layer.shadowOffset().height);
    const QTransform t = p.worldTransform();
    const double k = std::sqrt(std::abs(t.determinant()));  // pixels per point
    if (!(k > 0) || !std::isfinite(k)) return;
    const UIColorPtr& set = layer.shadowColor();
    QColor colour = set ? qt::toQColor(set.get()) : QColor(Qt::black);
    colour.setAlphaF(std::clamp(colour.alphaF() * layer.shadowOpacity() * darkness, 0.0, 1.0));
    const double width = std::round(outline.width() * k), height = std::round(outline.height() * k);
    const double blur = std::round(std::min<double>(layer.shadowRadius() * k, kMostShadowBlur));
    if (!(width >= 1 && height >= 1) || (width + 2 * blur) * (height + 2 * blur) > kMostShadowPixels) return;
    ShadowKey key;
    key.width = static_cast<int>(width);
    key.height = static_cast<int>(height);
    key.blur = static_cast<int>(blur);
    const double radius = std::min({cornerRadius, outline.width() / 2, outline.height() / 2});
    if (radius > 0) {
        key.corner = static_cast<int>(std::lround(radius * k * 16));
        key.corners = corners;
    }
    key.colour = qPremultiply(colour.rgba());
    if (qAlpha(key.colour) == 0) return;
    const QImage picture = shadowPicture(key);
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22()) {
        const QPointF at = t.map(outline.topLeft());
        p.setWorldTransform(QTransform());
        p.drawImage(QPoint(static_cast<int>(std::lround(at.x())) - key.blur, static_cast<int>(std::lround(at.y())) - key.blur),
                    picture);
        p.setWorldTransform(t);
    } else {
        const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setWorldTransform(QTransform::fromScale(1 / k, 1 / k) * QTransform::fromTranslate(outline.x(), outline.y()) * t);
        p.drawImage(QPointF(-key.blur, -key.blur), picture);
        p.setWorldTransform(t);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
}

// Whether painting the view (and everything in it) may put anything on screen.
bool paintsAnything(const UIView& v) {
    if (v.isHidden() || v.presentationAlpha() <= 0) return false;
    const UIColorPtr bg = v.presentationBackgroundColor();
    if ((bg && bg->alpha() > 0) || v.layer()->contents() || v.layer()->borderWidth() > 0 || v.layer()->castsShadow() ||
        v.drawsOwnContent())
        return true;
    return std::any_of(v.subviews().begin(), v.subviews().end(), [](const auto& sub) { return paintsAnything(*sub); });
}

// A rounded clip path costs far more than a rectangle. A view that draws nothing of its own and
// whose subviews paint nothing in its corners' squares shows the same through its bounds'
// rectangle (a transparent button over a whole card does not count).
bool cornersNeedClipping(const UIView& v, const CGRect& b, double radius) {
    if (v.drawsOwnContent() || v.layer()->contents()) return true;
    const double r = std::min({radius, b.width() / 2, b.height() / 2});
    const CGRect corners[] = {{b.x(), b.y(), r, r},
                              {b.maxX() - r, b.y(), r, r},
                              {b.x(), b.maxY() - r, r, r},
                              {b.maxX() - r, b.maxY() - r, r, r}};
    for (const auto& sub : v.subviews()) {
        if (!paintsAnything(*sub)) continue;
        if (!sub->presentationTransform().isIdentity()) return true;
        CGRect f = sub->presentationFrame();
        if (const CGRect shadow = sub->layer()->shadowExtent(); !shadow.isEmpty()) {
            const CGRect sb = sub->presentationBounds();
            f = f.unionWith(shadow.offsetBy(f.x() - sb.x(), f.y() - sb.y()));
        }
        for (const auto& corner : corners)
            if (f.intersects(corner)) return true;
    }
    return false;
}

void paintView(UIView& v, TreePainter& tree, bool root) {
    if (v.isHidden()) return;
    QPainter& p = tree.p;
    const CALayer::Presentation lp = v.layer()->presentationAt(tree.now);
    double alpha = lp.opacity >= 0 ? lp.opacity : v.presentationAlpha();
    if (lp.transition && lp.transition->type == kCATransitionFade) alpha *= lp.transitionProgress;
    if (alpha <= 0) return;
    const CGRect b = v.presentationBounds();
    const QRectF local(0, 0, b.width(), b.height());
    const double radius = v.layer()->cornerRadius();
    const unsigned corners = v.layer()->maskedCorners();
    // Only a rounded view needs its shape as a path.
    const QPainterPath shape = radius > 0 ? roundedPath(local, radius, corners) : QPainterPath();
    const QTransform outerTransform = p.worldTransform();
    const qreal outerOpacity = p.opacity();
    const bool outerAntialiasing = p.testRenderHint(QPainter::Antialiasing);
    if (!root) {
        const CGPoint c = v.presentationCenter();
        p.translate(c.x + lp.extraX, c.y + lp.extraY);
        CGAffineTransform t = v.presentationTransform();
        if (lp.extraRotation != 0) t = CGAffineTransform::makeRotation(lp.extraRotation).concat(t);
        if (lp.extraScale != 1) t = CGAffineTransform::makeScale(lp.extraScale, lp.extraScale).concat(t);
        if (!t.isIdentity()) p.setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
        p.translate(-b.width() / 2, -b.height() / 2);
    }
    if (lp.transition && lp.transition->type != kCATransitionFade) {
        // Move-in, push and reveal slide the new look in from the side the subtype names.
        const double k = 1 - lp.transitionProgress;
        const std::string& s = lp.transition->subtype;
        double dx = 0, dy = 0;
        if (s == kCATransitionFromLeft) dx = -b.width() * k;
        else if (s == kCATransitionFromTop) dy = -b.height() * k;
        else if (s == kCATransitionFromBottom) dy = b.height() * k;
        else dx = b.width() * k;
        p.translate(dx, dy);
    }
    // A view on its way (a slide, a push), and everything in it, is placed on whole device
    // pixels: between them every picture in it would be resampled and every edge smoothed, frame
    // after frame. At rest each view stands exactly where its frame says.
    const bool outerInFlight = tree.inFlight;
    tree.inFlight = outerInFlight ||
                    (!root && (v.presentationCenter() != v.center() || lp.extraX != 0 || lp.extraY != 0 ||
                               (lp.transition && lp.transition->type != kCATransitionFade && lp.transitionProgress < 1)));
    if (tree.inFlight) {
        const QTransform t = p.worldTransform();
        if (t.type() <= QTransform::TxScale)
            p.setWorldTransform(QTransform(t.m11(), 0, 0, t.m22(), std::round(t.dx()), std::round(t.dy())));
    }
    // Views wholly outside the part painted again are skipped, with their subtrees when they
    // clip them or have none; a view that does not clip may hold some that reach into it.
    // What its own drawing reaches past its bounds counts as the view (a label's tall text).
    QRectF reach = local;
    if (!tree.clip.isEmpty() && !v.clipsToBounds()) {
        if (const CGRect o = v.drawingOverhang(); !o.isEmpty())
            reach |= QRectF(o.x() - b.x(), o.y() - b.y(), o.width(), o.height());
        if (const CGRect s = v.layer()->shadowExtent(); !s.isEmpty())
            reach |= QRectF(s.x() - b.x(), s.y() - b.y(), s.width(), s.height());
    }
    const bool ownPainted =
        tree.clip.isEmpty() ||
        p.worldTransform()
            .mapRect(reach.adjusted(-kOverhangPoints, -kOverhangPoints, kOverhangPoints, kOverhangPoints))
            .intersects(tree.clip);
    if (!ownPainted && (v.clipsToBounds() || v.subviews().empty())) {
        p.setWorldTransform(outerTransform);
        tree.inFlight = outerInFlight;
        return;
    }
    p.setOpacity(outerOpacity * alpha);
    if (ownPainted && !v.clipsToBounds()) paintShadow(v, p, b, radius, corners);
    const std::optional<RoundedPicture> roundedPicture = roundedPictureOf(v, p, b, local);
    // The painter's whole state is saved only around a clip; otherwise what a view changes (its
    // place, its alpha, the antialiasing) is put back by hand, which costs far less.
    const bool clips = v.clipsToBounds() && !roundedPicture;
    if (clips) p.save();

    // An opaque picture that covers a rounded view hides its background (but for a trace in the
    // smoothed edge pixels): the background's rounded fill is left out.
    const bool backgroundHidden = (roundedPicture && roundedPicture->placed.opaque) || !ownPainted;
    if (const UIColorPtr bg = v.presentationBackgroundColor(); bg && bg->alpha() > 0 && !backgroundHidden) {
        if (bg->patternImage()) {
            QPainterPath area = shape;
            if (radius <= 0) area.addRect(local);
            p.fillPath(area, QBrush(qt::bitmapOf(*bg->patternImage())));
        } else if (radius > 0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(shape, qt::toQColor(bg.get()));
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            p.fillRect(local, qt::toQColor(bg.get()));
        }
    }
    if (roundedPicture) {
        if (ownPainted) paintRoundedPicture(p, *roundedPicture, shape);
    } else {
        if (clips) {
            if (radius > 0 && !cornersNeedClipping(v, b, radius)) {
                p.setClipRect(local, Qt::IntersectClip);
            } else if (radius > 0) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setClipPath(shape, Qt::IntersectClip);
            } else {
                p.setClipRect(local, Qt::IntersectClip);
            }
        }
        if (const UIImagePtr contents = ownPainted ? v.layer()->contents() : nullptr) {
            const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            qt::drawPicture(p, *contents, local);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        }
        p.translate(-b.x(), -b.y());
        if (ownPainted) {
            qt::beginDrawing(tree.context, b.size);
            UIGraphicsPushContext(tree.context);
            v.drawContent(tree.context);
            UIGraphicsPopContext();
            qt::endDrawing(tree.context);
        }
        // Subviews that lie wholly outside a clipping view are skipped. (A copy: drawing may
        // change the tree.)
        const auto subviews = v.subviews();
        for (const auto& sub : subviews) {
            if (v.clipsToBounds() && !sub->presentationFrame().intersects(b) && sub->presentationTransform().isIdentity())
                continue;
            paintView(*sub, tree, false);
        }
        p.translate(b.x(), b.y());
    }
    if (ownPainted && v.layer()->borderWidth() > 0) paintBorder(v, p, shape, local, radius, corners);
    if (clips) p.restore();
    p.setWorldTransform(outerTransform);
    p.setOpacity(outerOpacity);
    p.setRenderHint(QPainter::Antialiasing, outerAntialiasing);
    tree.inFlight = outerInFlight;
}

}  // namespace

void paintTree(UIView& view, CGContext& context) {
    QPainter& p = qt::painterOf(context);
    auto wrapped = qt::wrapPainter(p, view.bounds().size, context.scale());
    TreePainter tree{p, RunLoop::main().now(), *wrapped, {}};
    paintView(view, tree, true);
}

namespace {
// Whether painting the view as a picture's root covers every one of its pixels: an opaque colour
// filling a square-cornered view, shown whole, on whole pixels.
bool coversItsPicture(UIView& view, CGSize size, CGFloat scale) {
    const UIColorPtr bg = view.presentationBackgroundColor();
    const CALayer::Presentation lp = view.layer()->presentationAt(RunLoop::main().now());
    const auto whole = [](double v) { return v >= 1 && v == std::floor(v); };
    return !view.isHidden() && bg && bg->alpha() >= 1 && !bg->patternImage() && view.presentationAlpha() >= 1 &&
           lp.opacity < 0 && !lp.transition && view.layer()->cornerRadius() <= 0 && view.presentationBounds().origin == CGPoint{} &&
           whole(size.width * scale) && whole(size.height * scale);
}
}  // namespace

std::shared_ptr<UIImage> renderView(UIView& view, CGFloat scale) {
    if (scale <= 0) scale = UIScreen::mainScreen()->scale();
    return qt::imageFromBitmap(renderBitmap(view, scale), scale);
}

QRect dirtyPixels(const CGRect& dirty, CGFloat scale) {
    const CGRect wide = dirty.insetBy(-kDirtyMarginPoints, -kDirtyMarginPoints);
    return {QPoint(static_cast<int>(std::floor(wide.minX() * scale)), static_cast<int>(std::floor(wide.minY() * scale))),
            QPoint(static_cast<int>(std::ceil(wide.maxX() * scale)) - 1, static_cast<int>(std::ceil(wide.maxY() * scale)) - 1)};
}

QImage renderBitmap(UIView& view, CGFloat scale) {
    qt::ensureGuiApplication();
    view.layoutIfNeeded();
    const CGSize size = view.bounds().size;
    const int width = static_cast<int>(std::ceil(size.width * scale)), height = static_cast<int>(std::ceil(size.height * scale));
    QImage image;
    if (coversItsPicture(view, size, scale)) {
        // Every pixel is painted over: clearing the picture first would be wasted.
        image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    } else {
        image = qt::newImage(width, height);
    }
    {
        QPainter p(&image);
        p.scale(scale, scale);
        auto wrapped = qt::wrapPainter(p, size, scale);
        TreePainter tree{p, RunLoop::main().now(), *wrapped, {}};
        paintView(view, tree, true);
    }
    return image;
}

namespace {
// The rectangles a region is painted again in, each in a pass of its own under a rectangular
// clip. Painting under a clip of many rectangles (the region's bands) sends every fill and
// picture through Qt's span functions, which spread their work over its thread pool and cost
// several times a plain fill; a pass per rectangle keeps them on the direct paths. Neighbouring
// rectangles whose common bounds waste little are joined (the bands of one changed area, a
// moved view's old and new places), and many scattered ones become their bounds: painting more
// than what changed gives the same pixels, the tree being what the picture shows.
std::vector<QRect> passesFor(const QRegion& region) {
    constexpr std::size_t kMostRects = 64;  // more are joined at once: no quadratic walk
    constexpr std::size_t kMostPasses = 6;
    const auto area = [](const QRect& r) { return static_cast<double>(r.width()) * r.height(); };
    if (static_cast<std::size_t>(region.rectCount()) > kMostRects) return {region.boundingRect()};
    std::vector<QRect> rects(region.begin(), region.end());
    for (bool joined = true; joined && rects.size() > 1;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !joined; ++j) {
                const QRect both = rects[i] | rects[j];
                if (area(both) <= 1.5 * (area(rects[i]) + area(rects[j]))) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
    }
    if (rects.size() > kMostPasses) return {region.boundingRect()};
    return rects;
}
}  // namespace

void repaintBitmap(UIView& view, QImage& bitmap, CGFloat scale, const QRegion& region) {
    if (region.isEmpty()) return;
    view.layoutIfNeeded();
    QPainter p(&bitmap);
    auto wrapped = qt::wrapPainter(p, view.bounds().size, scale);
    const double now = RunLoop::main().now();
    // Every pixel is painted over by the root's background: clearing first would be wasted.
    const bool covered = coversItsPicture(view, view.bounds().size, scale);
    for (const QRect& pass : passesFor(region & bitmap.rect())) {
        p.resetTransform();
        p.setClipRect(pass);
        if (!covered) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(pass, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        p.scale(scale, scale);
        TreePainter tree{p, now, *wrapped, pass};
        paintView(view, tree, true);
    }
}

bool paintsEveryPixel(UIView& view, CGFloat scale) { return coversItsPicture(view, view.bounds().size, scale); }

bool writePng(UIView& view, const std::string& path, CGFloat scale) {
    auto image = renderView(view, scale);
    return image && image->writePng(path);
}

ShadowCacheUse shadowCacheUse() {
    const KeptShadows& kept = keptShadows();
    return {kept.mostRecentFirst.size(), kept.bytes, kept.blurs};
}

}  // namespace pf::render
