#include "platform/ui/ProgressOverlay.h"

namespace pf {

void ProgressOverlay::declareClass(ClassBuilder<ProgressOverlay>& c) {
    c.property("labelText", "NSString", [](const ProgressOverlay& o) { return Value(o.labelText()); },
               [](ProgressOverlay& o, const Value& v) { o.setLabelText(v.text()); });
}

ProgressOverlay::ProgressOverlay()
    : m_spinner(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge)),
      m_label(std::make_shared<UILabel>()),
      m_details(std::make_shared<UILabel>()) {
    setOpaque(false);
    setAlpha(0);
    m_label->setFont(UIFont::boldSystemFontOfSize(16));
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_details->setFont(UIFont::boldSystemFontOfSize(12));
    m_details->setTextColor(UIColor::whiteColor());
    m_details->setTextAlignment(NSTextAlignment::Center);
    m_details->setNumberOfLines(0);
    addSubview(m_spinner);
    addSubview(m_label);
    addSubview(m_details);
}

ProgressOverlay::ProgressOverlay(UIView* view) : ProgressOverlay() {
    if (view) setFrame(view->bounds());
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showAddedTo(UIView* view, bool animated) {
    if (!view) return nullptr;
    auto o = std::make_shared<ProgressOverlay>(view);
    view->addSubview(o);
    o->show(animated);
    return o;
}

int ProgressOverlay::hideAllForView(UIView* view, bool animated) {
    if (!view) return 0;
    std::vector<std::shared_ptr<ProgressOverlay>> found;
    for (auto& sub : view->subviews())
        if (auto o = std::dynamic_pointer_cast<ProgressOverlay>(sub); o && o->m_showing) found.push_back(o);
    for (auto& o : found) {
        o->removeFromSuperViewOnHide = true;
        o->hide(animated);
    }
    return static_cast<int>(found.size());
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::overlayForView(UIView* view) {
    if (!view) return nullptr;
    const auto& subs = view->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto o = std::dynamic_pointer_cast<ProgressOverlay>(*it); o && o->m_showing) return o;
    return nullptr;
}

void ProgressOverlay::setMode(ProgressOverlayMode mode) {
    m_mode = mode;
    setNeedsLayout();
    setNeedsDisplay();
}
void ProgressOverlay::setLabelText(std::string text) {
    m_label->setText(std::move(text));
    setNeedsLayout();
}
void ProgressOverlay::setDetailsLabelText(std::string text) {
    m_details->setText(std::move(text));
    setNeedsLayout();
}
void ProgressOverlay::setProgress(double progress) {
    m_progress = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressOverlay::show(bool animated) {
    m_showing = true;
    if (m_hideTimer) m_hideTimer->invalidate();
    if (m_mode == ProgressOverlayMode::Indeterminate) m_spinner->startAnimating();
    if (animated) UIView::animateWithDuration(kFadeDuration, [this] { setAlpha(1); });
    else setAlpha(1);
}

void ProgressOverlay::hide(bool animated) {
    if (!m_showing) return;
    m_showing = false;
    if (m_hideTimer) m_hideTimer->invalidate();
    auto self = std::static_pointer_cast<ProgressOverlay>(shared_from_this());
    if (animated) {
        UIView::animateWithDuration(kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->done(); });
    } else {
        setAlpha(0);
        done();
    }
}

void ProgressOverlay::hide(bool animated, double afterDelay) {
    std::weak_ptr<ProgressOverlay> weak = std::static_pointer_cast<ProgressOverlay>(shared_from_this());
    if (m_hideTimer) m_hideTimer->invalidate();
    m_hideTimer = RunLoop::main().performAfter(afterDelay, [weak, animated] {
        if (auto self = weak.lock()) self->hide(animated);
    }, RunLoopMode::Common);
}

void ProgressOverlay::done() {
    m_spinner->stopAnimating();
    if (removeFromSuperViewOnHide) removeFromSuperview();
    if (completionBlock) {
        auto block = completionBlock;
        block();
    }
}

void ProgressOverlay::layoutSubviews() {
    const CGRect b = bounds();
    const bool spinner = m_mode == ProgressOverlayMode::Indeterminate;
    const bool ring = m_mode == ProgressOverlayMode::Determinate;
    m_spinner->setHidden(!spinner || !m_showing);
    const CGSize ls = m_label->text().empty() ? CGSize{} : m_label->sizeThatFits({0, 0});
    const CGSize ds = m_details->text().empty() ? CGSize{} : m_details->sizeThatFits({b.width() - 80, 0});
    const CGFloat indicator = (spinner || ring) ? 37 : 0;
    CGFloat w = std::max({indicator, std::min(ls.width, b.width() - 80), ds.width}) + 40;
    CGFloat h = indicator + (ls.height > 0 ? ls.height + (indicator > 0 ? 8 : 0) : 0) + (ds.height > 0 ? ds.height + 4 : 0) + 40;
    w = std::max<CGFloat>(w, m_mode == ProgressOverlayMode::Text ? 0 : h);
    m_box = {b.midX() - w / 2, b.midY() - h / 2, w, h};
    CGFloat y = m_box.minY() + 20;
    m_spinner->setCenter({b.midX(), y + 18.5});
    if (indicator > 0) y += indicator + 8;
    m_label->setFrame({m_box.minX() + 20, y, w - 40, ls.height});
    y += ls.height + 4;
    m_details->setFrame({m_box.minX() + 20, y, w - 40, ds.height});
}

void ProgressOverlay::drawContent(CGContext& ctx) {
    const UIColorPtr box = color ? color : UIColor::colorWithWhite(0, 0.8);
    ctx.setFillColor(box.get());
    ctx.beginPath();
    ctx.addRoundedRect(m_box, 10);
    ctx.fillPath();
    if (m_mode == ProgressOverlayMode::Determinate) {
        const CGRect r{m_box.midX() - 18, m_box.minY() + 20, 36, 36};
        ctx.setStrokeColor(UIColor::colorWithWhite(1, 0.3).get());
        ctx.setLineWidth(2);
        ctx.strokeEllipse(r);
        ctx.setFillColor(UIColor::whiteColor().get());
        ctx.beginPath();
        ctx.moveTo(r.midX(), r.midY());
        ctx.addArc(r.midX(), r.midY(), 16, -kPi / 2, -kPi / 2 + 2 * kPi * m_progress, false);
        ctx.closePath();
        if (m_progress > 0) ctx.fillPath();
    }
}

}  // namespace pf
