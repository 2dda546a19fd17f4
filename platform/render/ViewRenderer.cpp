#include "platform/render/ViewRenderer.h"

#include <QPainterPath>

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

void paintView(UIView& v, QPainter& p, CGFloat scale, double now, bool root) {
    if (v.isHidden()) return;
    const CALayer::Presentation lp = v.layer()->presentationAt(now);
    double alpha = lp.opacity >= 0 ? lp.opacity : v.presentationAlpha();
    if (lp.transition && lp.transition->type == kCATransitionFade) alpha *= lp.transitionProgress;
    if (alpha <= 0) return;
    const CGRect b = v.presentationBounds();
    p.save();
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
    p.setOpacity(p.opacity() * alpha);
    const QRectF local(0, 0, b.width(), b.height());
    const double radius = v.layer()->cornerRadius();
    const unsigned corners = v.layer()->maskedCorners();
    const QPainterPath shape = roundedPath(local, radius, corners);

    if (const UIColorPtr bg = v.presentationBackgroundColor(); bg && bg->alpha() > 0) {
        if (bg->patternImage()) {
            p.fillPath(shape, QBrush(qt::bitmapOf(*bg->patternImage())));
        } else if (radius > 0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(shape, qt::toQColor(bg.get()));
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            p.fillRect(local, qt::toQColor(bg.get()));
        }
    }
    if (v.clipsToBounds()) {
        if (radius > 0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setClipPath(shape, Qt::IntersectClip);
        } else {
            p.setClipRect(local, Qt::IntersectClip);
        }
    }
    if (const UIImagePtr contents = v.layer()->contents()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(local, qt::bitmapOf(*contents));
        p.restore();
    }
    p.translate(-b.x(), -b.y());
    {
        auto ctx = qt::wrapPainter(p, b.size, scale);
        UIGraphicsPushContext(*ctx);
        p.save();
        v.drawContent(*ctx);
        p.restore();
        UIGraphicsPopContext();
    }
    // Subviews that lie wholly outside a clipping view are skipped.
    const auto subviews = v.subviews();
    for (const auto& sub : subviews) {
        if (v.clipsToBounds() && !sub->presentationFrame().intersects(b) && sub->presentationTransform().isIdentity())
            continue;
        paintView(*sub, p, scale, now, false);
    }
    const CGFloat border = v.layer()->borderWidth();
    if (border > 0) {
        p.translate(b.x(), b.y());
        const UIColorPtr bc = v.layer()->borderColor() ? v.layer()->borderColor() : UIColor::blackColor();
        // The border lies inside the bounds, as the layer's does.
        QPainterPath outer = shape;
        QPainterPath inner = roundedPath(local.adjusted(border, border, -border, -border), std::max(0.0, radius - border), corners);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(outer.subtracted(inner), qt::toQColor(bc.get()));
    }
    p.restore();
}

}  // namespace

void paintTree(UIView& view, CGContext& context) {
    QPainter& p = qt::painterOf(context);
    paintView(view, p, context.scale(), RunLoop::main().now(), true);
}

std::shared_ptr<UIImage> renderView(UIView& view, CGFloat scale) {
    qt::ensureGuiApplication();
    if (scale <= 0) scale = UIScreen::mainScreen()->scale();
    view.layoutIfNeeded();
    const CGSize size = view.bounds().size;
    QImage image = qt::newImage(static_cast<int>(std::ceil(size.width * scale)), static_cast<int>(std::ceil(size.height * scale)));
    {
        QPainter p(&image);
        p.scale(scale, scale);
        paintView(view, p, scale, RunLoop::main().now(), true);
    }
    return qt::imageFromBitmap(std::move(image), scale);
}

bool writePng(UIView& view, const std::string& path, CGFloat scale) {
    auto image = renderView(view, scale);
    return image && image->writePng(path);
}

}  // namespace pf::render
