#include "platform/ui/UIImageView.h"

#include <algorithm>
#include <cmath>

namespace pf {

void UIImageView::declareClass(ClassBuilder<UIImageView>& c) {
    c.property("image", "UIImage", [](const UIImageView& v) { return Value(v.image()); },
               [](UIImageView& v, const Value& x) { v.setImage(x.as<UIImage>()); });
}

UIImageView::UIImageView() { setUserInteractionEnabled(false); }
UIImageView::UIImageView(const CGRect& frame) : UIImageView() { setFrame(frame); }
UIImageView::UIImageView(UIImagePtr image) : UIImageView() {
    if (image) setFrame({{0, 0}, image->size()});
    setImage(std::move(image));
}
UIImageView::~UIImageView() {
    if (m_timer) m_timer->invalidate();
}

void UIImageView::setImage(UIImagePtr image) {
    m_image = std::move(image);
    // An animated picture plays by itself, for ever.
    if (m_image && m_image->images().size() > 1) play(m_image->images(), m_image->duration(), 0);
    else if (m_animating && animationImages.empty()) stopAnimating();
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(UIImagePtr image) {
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool h) {
    m_highlighted = h;
    setNeedsDisplay();
}

void UIImageView::startAnimating() {
    if (animationImages.empty()) return;
    play(animationImages, animationDuration, animationRepeatCount);
}

void UIImageView::play(const std::vector<UIImagePtr>& frames, double duration, int repeats) {
    if (m_timer) m_timer->invalidate();
    m_frames = frames;
    m_frameDuration = duration > 0 ? duration / frames.size() : 1.0 / 30;
    m_repeats = repeats;
    m_animating = true;
    m_animationStart = RunLoop::main().now();
    // Ticks as the pictures change, so the one on screen follows; stops itself when the repeats
    // are over.
    std::weak_ptr<UIImageView> weak = std::static_pointer_cast<UIImageView>(shared_from_this());
    m_timer = Timer::create(std::max(m_frameDuration, RunLoop::kFrameInterval), true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        self->setNeedsDisplay();
        if (self->m_repeats > 0 &&
            RunLoop::main().now() - self->m_animationStart >= self->m_frameDuration * self->m_frames.size() * self->m_repeats)
            self->stopAnimating();
    });
    // Just after each change of picture, so the one drawn is the new one.
    m_timer->setFireDate(m_animationStart + m_timer->interval() + 0.001);
    RunLoop::main().addTimer(m_timer, RunLoopMode::Common);
}

void UIImageView::stopAnimating() {
    m_animating = false;
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
    m_frames.clear();
    setNeedsDisplay();
}

UIImagePtr UIImageView::currentImage() const {
    if (m_animating && !m_frames.empty()) {
        const double elapsed = RunLoop::main().now() - m_animationStart;
        const auto index = static_cast<std::size_t>(std::floor(elapsed / m_frameDuration)) % m_frames.size();
        return m_frames[index];
    }
    if (m_highlighted && m_highlightedImage) return m_highlightedImage;
    return m_image;
}

CGSize UIImageView::sizeThatFits(CGSize) const { return m_image ? m_image->size() : CGSize{}; }

CGRect UIImageView::contentRect(UIViewContentMode mode, CGSize s, const CGRect& b) {
    if (s.width <= 0 || s.height <= 0) return b;
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw: return b;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            const double sx = b.width() / s.width, sy = b.height() / s.height;
            const double k = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const CGSize d{s.width * k, s.height * k};
            return {b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height};
        }
        case UIViewContentMode::Center: return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
        case UIViewContentMode::Top: return {b.midX() - s.width / 2, b.minY(), s.width, s.height};
        case UIViewContentMode::Bottom: return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
        case UIViewContentMode::Left: return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
        case UIViewContentMode::Right: return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
        case UIViewContentMode::TopLeft: return {b.minX(), b.minY(), s.width, s.height};
        case UIViewContentMode::TopRight: return {b.maxX() - s.width, b.minY(), s.width, s.height};
        case UIViewContentMode::BottomLeft: return {b.minX(), b.maxY() - s.height, s.width, s.height};
        case UIViewContentMode::BottomRight: return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
    }
    return b;
}

// A picture placed without scaling to fit (centred, by an edge or a corner) may be larger than
// the view.
CGRect UIImageView::drawingOverhang() const {
    const UIImagePtr img = currentImage();
    if (!img) return {};
    const CGRect b = bounds();
    const CGRect rect = contentRect(contentMode(), img->size(), b);
    return b.containsRect(rect) ? CGRect{} : rect;
}

void UIImageView::drawContent(CGContext& ctx) {
    const UIImagePtr img = currentImage();
    if (!img) return;
    ctx.drawImage(*img, contentRect(contentMode(), img->size(), bounds()));
}

std::optional<UIView::ContentPicture> UIImageView::contentPicture() const {
    UIImagePtr img = currentImage();
    if (!img || img->isNull() || img->capInsets() != UIEdgeInsets{}) return std::nullopt;
    const CGRect rect = contentRect(contentMode(), img->size(), bounds());
    return ContentPicture{std::move(img), rect};
}

}  // namespace pf
