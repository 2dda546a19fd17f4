#include "platform/ui/UIImageView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/ui/ViewAnimator.h"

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
UIImageView::~UIImageView() { stopFollowingPictures(); }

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
    m_frames = frames;
    m_frameDuration = duration > 0 ? duration / frames.size() : 1.0 / 30;
    m_repeats = repeats;
    m_animating = true;
    m_animationStart = RunLoop::main().now();
    followPictures();
}

// The picture shown follows the clock (`currentImage`); the timer only marks the view as the
// picture changes. A view nobody sees has nothing to mark, so it keeps no timer (a hidden sprite
// would wake the program ten times a second for ever): it looks, in each frame that runs for
// another reason, whether it shows again, which anything that shows it asks a frame for.
void UIImageView::followPictures() {
    stopFollowingPictures();
    if (!m_animating) return;
    RunLoop& loop = RunLoop::main();
    const double now = loop.now();
    std::weak_ptr<UIImageView> weak = std::static_pointer_cast<UIImageView>(shared_from_this());
    if (!isShownInWindow()) {
        m_shownWatch = ViewAnimator::addDisplayObserver([weak](double) {
            if (auto self = weak.lock(); self && self->isShownInWindow()) self->followPictures();
        });
        // Unseen, it still ends when its repeats are over.
        if (m_repeats > 0) {
            m_timer = loop.performAfter(std::max(animationEnd() - now, 0.0), [weak] {
                if (auto self = weak.lock()) self->stopAnimating();
            }, RunLoopMode::Common);
        }
        return;
    }
    m_timer = Timer::create(std::max(m_frameDuration, RunLoop::kFrameInterval), true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        if (RunLoop::main().now() >= self->animationEnd()) self->stopAnimating();
        else if (!self->isShownInWindow()) self->followPictures();
        else self->setNeedsDisplay();
    });
    // Just after each change of picture, so the one drawn is the new one; on the grid of changes
    // from the start, however long it was not followed.
    const double interval = m_timer->interval();
    const double next = m_animationStart + interval * (std::floor((now - m_animationStart) / interval) + 1);
    m_timer->setFireDate(next + 0.001);
    loop.addTimer(m_timer, RunLoopMode::Common);
}

double UIImageView::animationEnd() const {
    if (m_repeats <= 0) return std::numeric_limits<double>::infinity();
    return m_animationStart + m_frameDuration * static_cast<double>(m_frames.size()) * m_repeats;
}

void UIImageView::stopFollowingPictures() {
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
    if (m_shownWatch) ViewAnimator::removeDisplayObserver(std::exchange(m_shownWatch, 0));
}

void UIImageView::stopAnimating() {
    m_animating = false;
    stopFollowingPictures();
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
