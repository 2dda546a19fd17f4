/*
 * Implements the drawing context on a Qt QPainter. The painter is either owned elsewhere and
 * wrapped for a view's painting, or owned by the context together with its QImage for image
 * contexts. Fill and stroke colours, line width and the current path live in Impl and are handed
 * to the painter by each drawing call, mostly inside a painter save and restore. Transforms,
 * clips, alpha and blend mode change the painter's own state. For a wrapped painter the first such
 * change saves the owner's state, and qt::endDrawing must follow drawing to unwind it.
 */
#include "platform/ui/CGContext.h"

#include <cmath>
#include <vector>

#include "platform/ui/QtSupport.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIScreen.h"

namespace pf {

// painter points at ownPainter for image contexts and at the wrapped painter otherwise; the qt
// helpers reach this through impl().
struct CGContext::Impl {
    QImage image;  // image contexts only
    std::unique_ptr<QPainter> ownPainter;
    QPainter* painter = nullptr;
    CGSize size;
    CGFloat scale = 1;
    // The painter's opacity when drawing began; setAlpha scales it and alpha divides by it.
    double baseOpacity = 1;
    // The current path, reset by beginPath and after each fill, stroke or clip.
    QPainterPath path;
    QColor fill = Qt::black;
    QColor stroke = Qt::black;
    qreal lineWidth = 1;
    // A wrapped painter's state belongs to its owner: it is saved before the first change made
    // through this context and given back by qt::endDrawing (most views change nothing).
    bool guardsOwner = false;
    bool ownerSaved = false;
    int savedStates = 0;  // saveGState calls not restored yet

    // Every call that changes lasting painter state goes through this. A view that only fills and
    // strokes never saves, so endDrawing has nothing to undo.
    QPainter& changing() {
        if (guardsOwner && !ownerSaved) {
            painter->save();
            ownerSaved = true;
        }
        return *painter;
    }
};

CGContext::CGContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
CGContext::~CGContext() {
    // Only an owned painter is ended; a wrapped one is left to its owner.
    if (m_impl->ownPainter) m_impl->ownPainter->end();
}

namespace qt {
std::unique_ptr<CGContext> wrapPainter(QPainter& painter, CGSize pointSize, CGFloat scale) {
    auto impl = std::make_unique<CGContext::Impl>();
    impl->painter = &painter;
    impl->scale = scale;
    impl->guardsOwner = true;
    auto context = std::make_unique<CGContext>(std::move(impl));
    beginDrawing(*context, pointSize);
    return context;
}
void beginDrawing(CGContext& context, CGSize pointSize) {
    CGContext::Impl& impl = context.impl();
    impl.size = pointSize;
    // Recorded so that alpha 1 means whatever opacity the owner had set, not full opacity.
    impl.baseOpacity = impl.painter->opacity();
    impl.path = QPainterPath();
    impl.fill = impl.stroke = Qt::black;
    impl.lineWidth = 1;
}
void endDrawing(CGContext& context) {
    CGContext::Impl& impl = context.impl();
    if (!impl.ownerSaved) return;
    // States saved through the context and left unrestored go first, then the owner's.
    for (; impl.savedStates > 0; --impl.savedStates) impl.painter->restore();
    // Example: two saveGState calls left open mean three restores in all, the last undoing the
    // owner's save. QPainter restores as a stack, so the order matters.
    impl.painter->restore();
    impl.ownerSaved = false;
}
QPainter& painterOf(CGContext& context) { return *context.impl().painter; }
}  // namespace qt

CGSize CGContext::size() const { return m_impl->size; }
CGFloat CGContext::scale() const { return m_impl->scale; }

void CGContext::saveGState() {
    m_impl->changing().save();
    ++m_impl->savedStates;
}
void CGContext::restoreGState() {
    // Never past the states saved through this context: the rest are its owner's.
    if (m_impl->savedStates == 0) return;
    --m_impl->savedStates;
    m_impl->painter->restore();
}
void CGContext::translate(CGFloat x, CGFloat y) { m_impl->changing().translate(x, y); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy) { m_impl->changing().scale(sx, sy); }
// QPainter rotates in degrees, so π/2 becomes 90.
void CGContext::rotate(CGFloat radians) { m_impl->changing().rotate(radians * 180.0 / kPi); }
void CGContext::concat(const CGAffineTransform& t) {
    // Passing true multiplies the matrix onto the current transform instead of replacing it.
    m_impl->changing().setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
}
// Example: with base opacity 0.5, alpha 0.4 sets painter opacity 0.2, and alpha() then reads 0.2 /
// 0.5 = 0.4. Values outside 0..1 are clamped first.
void CGContext::setAlpha(double alpha) { m_impl->changing().setOpacity(m_impl->baseOpacity * std::clamp(alpha, 0.0, 1.0)); }
double CGContext::alpha() const {
    // A zero base opacity reports 0 instead of dividing by zero.
    return m_impl->baseOpacity > 0 ? m_impl->painter->opacity() / m_impl->baseOpacity : 0;
}

void CGContext::setBlendMode(CGBlendMode mode) {
    using M = QPainter::CompositionMode;
    // Any value the switch does not list keeps source-over.
    M m = QPainter::CompositionMode_SourceOver;
    switch (mode) {
        case CGBlendMode::Normal: m = QPainter::CompositionMode_SourceOver; break;
        case CGBlendMode::Multiply: m = QPainter::CompositionMode_Multiply; break;
        case CGBlendMode::Screen: m = QPainter::CompositionMode_Screen; break;
        case CGBlendMode::Overlay: m = QPainter::CompositionMode_Overlay; break;
        case CGBlendMode::Darken: m = QPainter::CompositionMode_Darken; break;
        case CGBlendMode::Lighten: m = QPainter::CompositionMode_Lighten; break;
        case CGBlendMode::ColorDodge: m = QPainter::CompositionMode_ColorDodge; break;
        case CGBlendMode::ColorBurn: m = QPainter::CompositionMode_ColorBurn; break;
        case CGBlendMode::SoftLight: m = QPainter::CompositionMode_SoftLight; break;
        case CGBlendMode::HardLight: m = QPainter::CompositionMode_HardLight; break;
        case CGBlendMode::Difference: m = QPainter::CompositionMode_Difference; break;
        case CGBlendMode::Exclusion: m = QPainter::CompositionMode_Exclusion; break;
        case CGBlendMode::Clear: m = QPainter::CompositionMode_Clear; break;
        case CGBlendMode::Copy: m = QPainter::CompositionMode_Source; break;
        case CGBlendMode::SourceIn: m = QPainter::CompositionMode_SourceIn; break;
        case CGBlendMode::SourceOut: m = QPainter::CompositionMode_SourceOut; break;
        case CGBlendMode::SourceAtop: m = QPainter::CompositionMode_SourceAtop; break;
        case CGBlendMode::DestinationOver: m = QPainter::CompositionMode_DestinationOver; break;
        case CGBlendMode::DestinationIn: m = QPainter::CompositionMode_DestinationIn; break;
        case CGBlendMode::DestinationOut: m = QPainter::CompositionMode_DestinationOut; break;
        case CGBlendMode::DestinationAtop: m = QPainter::CompositionMode_DestinationAtop; break;
        case CGBlendMode::XOR: m = QPainter::CompositionMode_Xor; break;
        case CGBlendMode::PlusLighter: m = QPainter::CompositionMode_Plus; break;
    }
    m_impl->changing().setCompositionMode(static_cast<M>(m));
}

// Colours are stored here, not on the painter, and applied by each drawing call.
void CGContext::setFillColor(const UIColor* color) { m_impl->fill = qt::toQColor(color); }
void CGContext::setStrokeColor(const UIColor* color) { m_impl->stroke = qt::toQColor(color); }
void CGContext::setLineWidth(CGFloat width) { m_impl->lineWidth = width; }

static QRectF q(const CGRect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

// Uses the painter's current transform, clip and opacity; the fill colour is passed directly, so
// no state changes.
void CGContext::fillRect(const CGRect& r) { m_impl->painter->fillRect(q(r), m_impl->fill); }
void CGContext::strokeRect(const CGRect& r) {
    QPainter& p = *m_impl->painter;
    // Pen and brush are set between save and restore, so they never reach the owner's state and
    // need no changing().
    p.save();
    p.setPen(QPen(m_impl->stroke, m_impl->lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(q(r));
    p.restore();
}
void CGContext::clearRect(const CGRect& r) {
    QPainter& p = *m_impl->painter;
    p.save();
    // Clear composition makes the rectangle's pixels transparent instead of painting a colour over
    // them.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(q(r), Qt::transparent);
    p.restore();
}
void CGContext::fillEllipse(const CGRect& r) {
    QPainter& p = *m_impl->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_impl->fill);
    p.drawEllipse(q(r));
    p.restore();
}
void CGContext::strokeEllipse(const CGRect& r) {
    QPainter& p = *m_impl->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_impl->stroke, m_impl->lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(q(r));
    p.restore();
}

void CGContext::beginPath() { m_impl->path = QPainterPath(); }
void CGContext::moveTo(CGFloat x, CGFloat y) { m_impl->path.moveTo(x, y); }
void CGContext::lineTo(CGFloat x, CGFloat y) {
    // On an empty path the first point starts the subpath instead of drawing a line from the
    // origin.
    if (m_impl->path.elementCount() == 0) m_impl->path.moveTo(x, y);
    else m_impl->path.lineTo(x, y);
}
void CGContext::addArc(CGFloat cx, CGFloat cy, CGFloat r, CGFloat start, CGFloat end, bool clockwise) {
    // Sampled as a polyline: deterministic and enough for corners and circles at screen sizes.
    CGFloat sweep = end - start;
    // Counter-clockwise sweeps are made positive and clockwise ones zero or negative. Example:
    // start 0 and end -π/2 with clockwise false give 3π/2.
    if (!clockwise) {
        while (sweep < 0) sweep += 2 * kPi;
    } else {
        while (sweep > 0) sweep -= 2 * kPi;
    }
    // One step per π/32 with at least 4 steps, so a full circle takes 64 segments and a quarter
    // takes 16.
    const int steps = std::max(4, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 32))));
    for (int i = 0; i <= steps; ++i) {
        const CGFloat a = start + sweep * i / steps;
        const CGFloat x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        // The first point goes through lineTo: it begins the subpath when the path is empty and
        // otherwise joins the arc to the current point.
        if (i == 0) lineTo(x, y);
        else m_impl->path.lineTo(x, y);
    }
}
void CGContext::addRect(const CGRect& r) { m_impl->path.addRect(q(r)); }
void CGContext::addEllipse(const CGRect& r) { m_impl->path.addEllipse(q(r)); }
void CGContext::addRoundedRect(const CGRect& r, CGFloat radius) { m_impl->path.addRoundedRect(q(r), radius, radius); }
void CGContext::closePath() { m_impl->path.closeSubpath(); }
void CGContext::fillPath() {
    QPainter& p = *m_impl->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(m_impl->path, m_impl->fill);
    p.restore();
    m_impl->path = QPainterPath();
}
void CGContext::strokePath() {
    QPainter& p = *m_impl->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.strokePath(m_impl->path, QPen(m_impl->stroke, m_impl->lineWidth));
    p.restore();
    m_impl->path = QPainterPath();
}
void CGContext::clip() {
    // A clip is lasting painter state, so it goes through changing(); it intersects with any clip
    // already set.
    m_impl->changing().setClipPath(m_impl->path, Qt::IntersectClip);
    m_impl->path = QPainterPath();
}
void CGContext::clipToRect(const CGRect& r) { m_impl->changing().setClipRect(q(r), Qt::IntersectClip); }

void CGContext::drawImage(const UIImage& image, const CGRect& rect) {
    const QImage& bitmap = qt::bitmapOf(image);
    if (bitmap.isNull() || rect.isEmpty()) return;
    QPainter& p = *m_impl->painter;
    // The smoothing hint is put back by hand afterwards instead of through a save and restore.
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const UIEdgeInsets caps = image.capInsets();
    if (caps == UIEdgeInsets{}) {
        qt::drawPicture(p, image, q(rect));
    } else {
        // Nine slices: corners keep their size, edges and centre stretch.
        const CGFloat s = image.scale();
        const CGSize is = image.size();
        const CGFloat sx[4] = {0, caps.left, is.width - caps.right, is.width};
        const CGFloat sy[4] = {0, caps.top, is.height - caps.bottom, is.height};
        const CGFloat dx[4] = {rect.minX(), rect.minX() + caps.left, rect.maxX() - caps.right, rect.maxX()};
        const CGFloat dy[4] = {rect.minY(), rect.minY() + caps.top, rect.maxY() - caps.bottom, rect.maxY()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Source slices are in bitmap pixels and destination slices in points. Example: a
                // 30×30-point image at scale 2 with caps of 10, drawn into 100×40 points, gives
                // source columns at 0, 20, 40 and 60 pixels and a centre 80 points wide.
                const QRectF src(sx[i] * s, sy[j] * s, (sx[i + 1] - sx[i]) * s, (sy[j + 1] - sy[j]) * s);
                const QRectF dst(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
                // Empty slices are skipped, as when a cap is 0 or the rectangle is narrower than
                // both caps together, which makes the centre width negative.
                if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                    p.drawImage(dst, bitmap, src);
            }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void CGContext::drawText(std::string_view text, const CGRect& rect, const UIFont& font, const UIColor* color,
                         NSTextAlignment alignment, int maxLines) {
    // Empty text, or a failed ensureGuiApplication, draws nothing.
    if (text.empty() || !qt::ensureGuiApplication()) return;
    drawTextLayout(*TextLayout::make(text, font, drawingOptions(rect, maxLines, alignment, true)), rect, color);
}

void CGContext::drawAttributedText(const NSAttributedString& text, const CGRect& rect, const UIFont& baseFont,
                                   const UIColor* baseColor, NSTextAlignment alignment, int maxLines) {
    if (text.string().empty() || !qt::ensureGuiApplication()) return;
    drawTextLayout(*TextLayout::make(text, baseFont, drawingOptions(rect, maxLines, alignment, false)), rect, baseColor);
}

// ----- the context stack -----

namespace {
// Per thread. contexts holds every current context, image or pushed, with the top last; owned
// holds only image contexts and keeps them alive.
struct Stack {
    std::vector<CGContext*> contexts;
    std::vector<std::unique_ptr<CGContext>> owned;  // image contexts, in begin order
};
Stack& stack() {
    static thread_local Stack s;
    return s;
}
}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale <= 0) scale = UIScreen::mainScreen()->scale();
    auto impl = std::make_unique<CGContext::Impl>();
    // Pixel size rounds up and is at least 1, so 10.3 × 5 points at scale 2 gives 21 × 10 pixels.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    impl->image = qt::newImage(w, h, opaque);
    if (opaque) impl->image.fill(Qt::white);
    impl->ownPainter = std::make_unique<QPainter>(&impl->image);
    impl->painter = impl->ownPainter.get();
    // Scaling the painter lets callers draw in points.
    impl->painter->scale(scale, scale);
    impl->size = size;
    impl->scale = scale;
    auto ctx = std::make_unique<CGContext>(std::move(impl));
    stack().contexts.push_back(ctx.get());
    stack().owned.push_back(std::move(ctx));
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

// The top may be a pushed view context rather than an image context.
CGContext* UIGraphicsGetCurrentContext() { return stack().contexts.empty() ? nullptr : stack().contexts.back(); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    // Reads the newest image context even when a pushed context sits above it, and returns null
    // when there is none.
    if (stack().owned.empty()) return nullptr;
    CGContext::Impl& impl = stack().owned.back()->impl();
    QImage copy = impl.image.copy();  // the painter stays active on the original
    return qt::imageFromBitmap(std::move(copy), impl.scale);
}

void UIGraphicsEndImageContext() {
    auto& s = stack();
    if (s.owned.empty()) return;
    CGContext* top = s.owned.back().get();
    // Removed from contexts wherever it sits, so contexts pushed above it stay. Popping owned
    // destroys it, and its destructor ends the painter.
    std::erase(s.contexts, top);
    s.owned.pop_back();
}

// Only the pointer is stored; the caller keeps ownership and must pop it before destroying the
// context.
void UIGraphicsPushContext(CGContext& context) { stack().contexts.push_back(&context); }
void UIGraphicsPopContext() {
    auto& s = stack();
    if (!s.contexts.empty()) s.contexts.pop_back();
}

}  // namespace pf
