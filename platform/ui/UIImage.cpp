/*
 * Wraps a decoded QImage with a point scale, and turns bytes, files and resource names into
 * pictures, caching named ones in a process-wide map under a mutex. Pictures are built through
 * qt::imageFromBitmap, which fixes the dots-per-metre and keeps the scale positive. Drawing goes
 * through qt::drawPicture, which first asks scaledCopy for a copy already scaled to the device
 * pixels covered, then tries a direct pixel copy, and otherwise lets QPainter scale. The kept
 * copies live in Impl::scaled, shared across threads under scaledMutex, and cutBitmap attaches one
 * clipped version to the kept copy it was made from. Derived pictures (resizable, rendering mode,
 * animated) share the pixels of their source through copyWithSameBitmap.
 */
#include "platform/ui/UIImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/ui/CGContext.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"

namespace pf {

// Pixel data and scale behind the public interface, reached through impl() so the qt helpers can
// read them and fill the cache on const pictures.
struct UIImage::Impl {
    QImage bitmap;
    // Device pixels per point; size() divides by it, so it must stay positive.
    CGFloat scale = 1;
    // Copies of the bitmap scaled smoothly to the pixel sizes it was last drawn at, most recent
    // first (see qt::bitmapToDraw). Pictures may be drawn on other threads than the main one.
    std::mutex scaledMutex;
    // One kept scaled copy; opaque is worked out when the copy is made, so later draws need not
    // scan its pixels.
    struct Scaled {
        QImage bitmap;
        bool opaque = false;
        // The bitmap cut to a shape (see qt::cutBitmap), for the last shape asked for.
        QPainterPath cutShape;
        QImage cut;
    };
    // At most kKeptSizes entries, most recently used first; read and changed only with scaledMutex
    // held.
    std::vector<Scaled> scaled;
};

void UIImage::declareClass(ClassBuilder<UIImage>& c) {
    // Scale is exposed read-only: the setter is null.
    c.property("scale", "CGFloat", [](const UIImage& i) { return Value(i.scale()); }, nullptr);
}

UIImage::UIImage() : m_impl(std::make_unique<Impl>()) {}
UIImage::~UIImage() = default;

namespace qt {
// Returns a reference into the picture, valid only while that UIImage lives.
const QImage& bitmapOf(const UIImage& image) { return image.impl().bitmap; }
std::shared_ptr<UIImage> imageFromBitmap(QImage bitmap, CGFloat scale) {
    // A failed decode gives no picture rather than an empty one.
    if (bitmap.isNull()) return nullptr;
    auto img = std::make_shared<UIImage>();
    // Every bitmap gets the same dots-per-metre, whatever the source file recorded.
    bitmap.setDotsPerMeterX(kDotsPerMeter);
    bitmap.setDotsPerMeterY(kDotsPerMeter);
    img->impl().bitmap = std::move(bitmap);
    // A zero or negative scale would make size() divide by zero or flip sign, so it falls back to
    // 1.
    img->impl().scale = scale > 0 ? scale : 1;
    return img;
}

namespace {
// A stretched picture (a bar's background, eight pixels wide, across the window) is kept scaled
// only up to this many pixels; larger ones are drawn as they are.
constexpr qint64 kMostStretchedPixels = 64 * 1024;
// Declared ahead so shrunkBitmap can call it before its definition.
std::optional<PlacedBitmap> scaledCopy(const UIImage& image, const QTransform& transform, const QRectF& target,
                                       bool stretched);
}  // namespace

// With stretched false only shrinking is kept: a picture that grows in either direction is left
// for the caller to draw as usual.
std::optional<PlacedBitmap> shrunkBitmap(const UIImage& image, const QTransform& transform, const QRectF& target) {
    return scaledCopy(image, transform, target, false);
}

namespace {
std::optional<PlacedBitmap> scaledCopy(const UIImage& image, const QTransform& transform, const QRectF& target,
                                       bool stretched) {
    // A picture drawn smaller than it is (a 300-pixel goods picture in an 80-point row), or
    // stretched when asked, is scaled once for the pixels it covers, not again on every paint.
    // Only where it covers whole pixels: there the kept copy gives the very pixels that drawing
    // the picture would.
    constexpr std::size_t kKeptSizes = 2;
    UIImage::Impl& impl = image.impl();
    // Turned or mirrored pictures (a half turn is a scale by -1) are drawn as they are.
    if (impl.bitmap.isNull() || transform.type() > QTransform::TxScale || transform.m11() <= 0 || transform.m22() <= 0)
        return std::nullopt;
    // covered is the target in device pixels. Example: an 80-point target under a 2x transform
    // covers 160 pixels, so a 300-pixel bitmap gets a 160-pixel kept copy.
    const QRectF covered = transform.mapRect(target);
    // Tolerates rounding noise from the transform; an edge at 10.5 pixels fails the test and the
    // picture is drawn normally.
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!whole(covered.x()) || !whole(covered.y()) || !whole(covered.width()) || !whole(covered.height()))
        return std::nullopt;
    const QSize pixels(qRound(covered.width()), qRound(covered.height()));
    // A bitmap already the covered size needs no copy; drawPicture copies its pixels directly
    // instead.
    if (pixels.width() < 1 || pixels.height() < 1 || pixels == impl.bitmap.size()) return std::nullopt;
    // Smaller means smaller in both directions; narrower but taller counts as not smaller.
    const bool smaller = pixels.width() < impl.bitmap.width() && pixels.height() < impl.bitmap.height();
    // Example: an 8-pixel bar background stretched to 2000×44 covers 88000 pixels, over
    // kMostStretchedPixels, so it is not kept.
    if (!smaller && (!stretched || qint64{pixels.width()} * pixels.height() > kMostStretchedPixels)) return std::nullopt;
    const QPoint at(qRound(covered.x()), qRound(covered.y()));
    // Held through the scaling as well, so two threads drawing the same picture at once do not
    // both insert a copy.
    std::lock_guard lock(impl.scaledMutex);
    for (auto it = impl.scaled.begin(); it != impl.scaled.end(); ++it) {
        if (it->bitmap.size() != pixels) continue;
        // Moves the hit to the front, keeping most-recent-first order without reordering the rest;
        // the front entry is then the hit.
        std::rotate(impl.scaled.begin(), it, std::next(it));
        return PlacedBitmap{impl.scaled.front().bitmap, at, impl.scaled.front().opaque};
    }
    // Painted as the picture itself is painted, not QImage::scaled (which averages differently).
    QImage copy(pixels, impl.bitmap.format());
    // A new QImage's pixels are uninitialised, so it is cleared before painting leaves any edge
    // partly covered.
    copy.fill(Qt::transparent);
    {
        QPainter painter(&copy);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter ends at the closing brace, before the pixels are read below.
        painter.drawImage(QRectF(0, 0, pixels.width(), pixels.height()), impl.bitmap);
    }
    // Whether it is opaque is looked at once here: decoded pictures keep an alpha channel even
    // when every pixel is opaque, and what lies under an opaque picture need not be painted.
    bool opaque = !copy.hasAlphaChannel();
    // Only the two 32-bit ARGB formats are scanned; any other format with alpha stays marked not
    // opaque.
    if (copy.format() == QImage::Format_ARGB32_Premultiplied || copy.format() == QImage::Format_ARGB32) {
        opaque = true;
        // Stops at the first row holding any pixel with alpha below 255.
        for (int y = 0; y < copy.height() && opaque; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
            opaque = std::all_of(line, line + copy.width(), [](QRgb px) { return qAlpha(px) == 255; });
        }
    }
    // A new copy goes to the front with no cut yet and the oldest is dropped past kKeptSizes, so
    // drawing in turn at three sizes rescales every time.
    impl.scaled.insert(impl.scaled.begin(), UIImage::Impl::Scaled{std::move(copy), opaque, {}, {}});
    if (impl.scaled.size() > kKeptSizes) impl.scaled.pop_back();
    return PlacedBitmap{impl.scaled.front().bitmap, at, opaque};
}
}  // namespace

// Returns placed.bitmap painted through shape with antialiased edges and transparency outside. The
// kept copy is matched by cacheKey, which implicit copies of a QImage share, so only a bitmap
// handed out by scaledCopy matches; its remembered cut is reused when the shape is equal.
QImage cutBitmap(const UIImage& image, const PlacedBitmap& placed, const QPainterPath& shape) {
    UIImage::Impl& impl = image.impl();
    std::lock_guard lock(impl.scaledMutex);
    const auto kept = std::find_if(impl.scaled.begin(), impl.scaled.end(), [&](const UIImage::Impl::Scaled& s) {
        return s.bitmap.cacheKey() == placed.bitmap.cacheKey();
    });
    // A different shape replaces the remembered cut; one cut per kept size is held.
    if (kept != impl.scaled.end() && !kept->cut.isNull() && kept->cutShape == shape) return kept->cut;
    QImage cut(placed.bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    {
        QPainter painter(&cut);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, QBrush(placed.bitmap));
    }
    // A bitmap not among the kept copies, never kept or dropped since, is cut every time and
    // nothing is stored.
    if (kept != impl.scaled.end()) {
        kept->cutShape = shape;
        kept->cut = cut;
    }
    return cut;
}

// Draws bitmap with its top-left at device pixel at, ignoring the painter's transform, so the
// caller must already have mapped at to device coordinates; the transform and smoothing hint are
// put back so the caller sees no change.
void drawPixelsAt(QPainter& painter, QPoint at, const QImage& bitmap) {
    // Each pixel falls on one device pixel, so smoothing would change nothing; with it on, Qt
    // leaves its direct blend for its span functions, spread over its thread pool.
    const QTransform transform = painter.worldTransform();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(at, bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setWorldTransform(transform);
}

// Tries three ways in order: a kept scaled copy, a straight copy of an unscaled bitmap onto whole
// pixels, then QPainter scaling into target in the painter's own coordinates.
void drawPicture(QPainter& painter, const UIImage& image, const QRectF& target) {
    if (auto scaled = scaledCopy(image, painter.worldTransform(), target, true)) {
        drawPixelsAt(painter, scaled->at, scaled->bitmap);
        return;
    }
    // Drawn at its own size on whole device pixels: copied as it is.
    const QImage& bitmap = bitmapOf(image);
    const QTransform& transform = painter.worldTransform();
    // Same test as scaledCopy: only upright, unmirrored scaling or translation can place pixels
    // one to one.
    if (transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0) {
        const QRectF covered = transform.mapRect(target);
        const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
        // Example: a 100×50 bitmap into a 50×25 target under a 2x transform covers 100×50 whole
        // pixels and is copied at the mapped top-left.
        if (whole(covered.x()) && whole(covered.y()) && qRound(covered.width()) == bitmap.width() &&
            qRound(covered.height()) == bitmap.height() && whole(covered.width()) && whole(covered.height())) {
            drawPixelsAt(painter, QPoint(qRound(covered.x()), qRound(covered.y())), bitmap);
            return;
        }
    }
    // Fractional edges, rotation, mirroring or a stretch too large to keep end here.
    painter.drawImage(target, bitmap);
}
}  // namespace qt

namespace {

// Guards namedCache; held only for lookup and insertion, not while files are read or decoded.
std::mutex g_namedMutex;
// The transparent comparator lets find take the string_view name without building a std::string.
std::map<std::string, std::shared_ptr<UIImage>, std::less<>>& namedCache() {
    // Allocated and never deleted, so the map is still a valid object during static destruction.
    static auto* cache = new std::map<std::string, std::shared_ptr<UIImage>, std::less<>>;
    return *cache;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    // The size check comes first so a suffix longer than s gives false rather than an out-of-range
    // substr.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::shared_ptr<UIImage> decode(const QByteArray& bytes, CGFloat scale) {
    QImage bitmap;
    if (!bitmap.loadFromData(bytes)) return nullptr;
    // Decoded pictures are converted to premultiplied ARGB or RGB32, chosen by whether they have
    // alpha, so they reach drawing in one of those two formats.
    if (bitmap.format() != QImage::Format_ARGB32_Premultiplied && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    return qt::imageFromBitmap(std::move(bitmap), scale);
}

}  // namespace

// Decoding needs no GUI application, so pictures may be decoded on any thread (the image
// loader's queues do).
std::shared_ptr<UIImage> UIImage::imageWithData(const Bytes& data, CGFloat scale) {
    // Empty input gives null before Qt is asked to decode anything.
    if (data.empty()) return nullptr;
    return decode(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())), scale);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    if (path.empty()) return nullptr;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    CGFloat scale = 1;
    const auto dot = path.rfind('.');
    const std::string stem = path.substr(0, dot == std::string::npos ? path.size() : dot);
    if (endsWith(stem, "@2x")) scale = 2;
    else if (endsWith(stem, "@3x")) scale = 3;
    return decode(file.readAll(), scale);
}

std::shared_ptr<UIImage> UIImage::imageNamed(std::string_view name) {
    // Empty names are never looked up or cached.
    if (name.empty()) return nullptr;
    {
        std::lock_guard lock(g_namedMutex);
        const auto it = namedCache().find(name);
        // Only found pictures are cached, so a missing name is searched for on disk again on every
        // call.
        if (it != namedCache().end()) return it->second;
    }
    std::string base(name);
    std::vector<std::string> exts;
    // At most one known extension is stripped, and then only that one is tried; matching is
    // case-sensitive, so bg.Png keeps its ending and becomes bg.Png.png and so on.
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".PNG", ".JPG"}) {
        if (endsWith(base, ext)) {
            exts.push_back(ext);
            base.resize(base.size() - std::string_view(ext).size());
            break;
        }
    }
    if (exts.empty()) exts = {".png", ".jpg", ".gif"};
    std::vector<std::string> stems;
    // A name already carrying a scale suffix is tried only as given.
    if (endsWith(base, "@2x") || endsWith(base, "@3x")) {
        stems.push_back(base);
    } else {
        // Stems are tried in order: the main screen's scale truncated to a whole number, then @3x,
        // @2x and the bare name. Example: on a 2x screen, bg tries bg@2x, bg@3x, bg@2x again, then
        // bg.
        const int screenScale = static_cast<int>(UIScreen::mainScreen()->scale());
        stems.push_back(base + "@" + std::to_string(screenScale) + "x");
        for (const char* s : {"@3x", "@2x"}) stems.push_back(base + s);
        stems.push_back(base);
    }
    std::shared_ptr<UIImage> found;
    for (const auto& stem : stems) {
        for (const auto& ext : exts) {
            // An empty path from resourcePath is skipped.
            const std::string path = resourcePath("images/" + stem + ext);
            if (path.empty()) continue;
            // GIF files go straight to the frame reader; any other file that does not decode as a
            // still picture is tried there too.
            found = ext == ".gif" ? nullptr : imageWithContentsOfFile(path);
            if (!found) {
                QFile file(QString::fromStdString(path));
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray all = file.readAll();
                    // Pictures read this way have scale 1 whatever their name says.
                    found = animatedImageWithData(Bytes(all.begin(), all.end()));
                }
            }
            if (found) break;
        }
        if (found) break;
    }
    if (found) {
        std::lock_guard lock(g_namedMutex);
        namedCache()[std::string(name)] = found;
    }
    return found;
}

void UIImage::clearNamedCache() {
    std::lock_guard lock(g_namedMutex);
    // Pictures already handed out stay alive through their shared pointers; only the names are
    // forgotten.
    namedCache().clear();
}

std::shared_ptr<UIImage> UIImage::animatedImageWithData(const Bytes& data) {
    if (data.empty()) return nullptr;
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    // The buffer reads the local bytes, which outlive reader because both end with this function.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<std::shared_ptr<UIImage>> frames;
    double duration = 0;
    // A bounded frame count: a hostile file cannot make us decode forever.
    for (int i = 0; i < 1000; ++i) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        const int delay = reader.nextImageDelay();
        // A frame reporting no delay counts as 100 milliseconds; duration sums in seconds.
        // Example: delays 50, 0 and 200 give 0.35 seconds.
        duration += (delay > 0 ? delay : 100) / 1000.0;
        // Each frame becomes its own picture at scale 1 in premultiplied ARGB.
        frames.push_back(qt::imageFromBitmap(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied), 1));
        // A format without animation stops after its first frame.
        if (!reader.supportsAnimation() || !reader.canRead()) break;
    }
    if (frames.empty()) return nullptr;
    // A single frame comes back as a plain picture with an empty images() list.
    if (frames.size() == 1) return frames.front();
    return animatedImageWithImages(std::move(frames), duration);
}

std::shared_ptr<UIImage> UIImage::animatedImageWithImages(std::vector<std::shared_ptr<UIImage>> images, double duration) {
    // Null frames are dropped first, so the first remaining frame supplies the bitmap and scale
    // shown; duration is kept as given.
    std::erase(images, nullptr);
    if (images.empty()) return nullptr;
    auto img = images.front()->copyWithSameBitmap();
    img->m_images = std::move(images);
    img->m_duration = duration;
    return img;
}

std::shared_ptr<UIImage> UIImage::imageWithColor(const UIColor& color, CGSize size, CGFloat scale) {
    // Fixed here too because the scale also sizes the bitmap.
    if (scale <= 0) scale = 1;
    // Pixel size is points times scale, rounded. Example: 10.3×4 points at scale 2 gives a 21×8
    // bitmap, which size() reports as 10.5×4 points.
    QImage bitmap = qt::newImage(static_cast<int>(std::lround(size.width * scale)),
                                 static_cast<int>(std::lround(size.height * scale)));
    bitmap.fill(qt::toQColor(&color));
    return qt::imageFromBitmap(std::move(bitmap), scale);
}

CGFloat UIImage::scale() const { return m_impl->scale; }
CGSize UIImage::size() const {
    return {m_impl->bitmap.width() / m_impl->scale, m_impl->bitmap.height() / m_impl->scale};
}
int UIImage::pixelWidth() const { return m_impl->bitmap.width(); }
int UIImage::pixelHeight() const { return m_impl->bitmap.height(); }
bool UIImage::isNull() const { return m_impl->bitmap.isNull(); }

// Makes a new picture with the same pixels and every attribute, for the derived-picture methods to
// change one. Its Impl is fresh, so kept scaled copies are not carried over and the new picture
// builds its own.
std::shared_ptr<UIImage> UIImage::copyWithSameBitmap() const {
    auto img = std::make_shared<UIImage>();
    img->m_impl->bitmap = m_impl->bitmap;  // implicitly shared: no pixel copy
    img->m_impl->scale = m_impl->scale;
    img->m_images = m_images;
    img->m_duration = m_duration;
    img->m_capInsets = m_capInsets;
    img->m_renderingMode = m_renderingMode;
    img->m_orientation = m_orientation;
    return img;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const {
    auto img = copyWithSameBitmap();
    img->m_capInsets = insets;
    return img;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(NSInteger left, NSInteger top) const {
    const CGSize s = size();
    // Example: a 21×30-point picture with left 10 and top 0 gets insets top 0, left 10, bottom 0,
    // right 10, leaving point column 10 to stretch; a zero cap leaves that axis unstretched.
    const CGFloat l = static_cast<CGFloat>(left), t = static_cast<CGFloat>(top);
    // The platform stretches the one-point column after the left cap and the row after the top.
    return resizableImageWithCapInsets({t, l, top ? std::max<CGFloat>(0, s.height - t - 1) : 0,
                                        left ? std::max<CGFloat>(0, s.width - l - 1) : 0});
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    auto img = copyWithSameBitmap();
    img->m_renderingMode = mode;
    return img;
}

Bytes UIImage::pngData() const {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // An encoder failure gives empty bytes rather than a partial stream.
    if (!m_impl->bitmap.save(&buffer, "PNG")) return {};
    return Bytes(out.begin(), out.end());
}

Bytes UIImage::jpegData(double quality) const {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // quality is clamped to 0–1 and scaled to Qt's 0–100: 0.5 gives 50 and 1.5 gives 100.
    if (!m_impl->bitmap.save(&buffer, "JPG", static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100))) return {};
    return Bytes(out.begin(), out.end());
}

bool UIImage::writePng(const std::string& path) const { return m_impl->bitmap.save(QString::fromStdString(path), "PNG"); }

void UIImage::drawInRect(const CGRect& rect, double alpha) const {
    CGContext* ctx = UIGraphicsGetCurrentContext();
    // With no current context nothing is drawn.
    if (!ctx) return;
    // Saved and restored around the change so the alpha applies to this picture only. Example:
    // context alpha 0.5 and alpha 0.5 draw at 0.25.
    ctx->saveGState();
    if (alpha < 1) ctx->setAlpha(ctx->alpha() * alpha);
    ctx->drawImage(*this, rect);
    ctx->restoreGState();
}

// Draws at the picture's size in points, at full alpha.
void UIImage::drawAtPoint(CGPoint p) const { drawInRect({p, size()}); }

unsigned UIImage::pixel(int x, int y) const {
    const QImage& b = m_impl->bitmap;
    // Coordinates outside the bitmap give 0 instead of reaching QImage::pixel.
    if (x < 0 || y < 0 || x >= b.width() || y >= b.height()) return 0;
    return b.pixel(x, y);
}

}  // namespace pf
