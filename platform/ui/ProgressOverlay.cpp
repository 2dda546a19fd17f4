/*
 * Runs the overlay's life: the static helpers create or find overlays among a view's subviews,
 * show and hide drive the alpha fade and the m_showing flag, and done runs once a hide has
 * finished, to stop the spinner, leave the superview if asked and call completionBlock. Setters
 * store their value and mark layout or display dirty. layoutSubviews then works out m_box and
 * places the spinner, custom view and labels inside it, and drawContent fills that same m_box and,
 * in determinate mode, draws the progress ring at its top.
 */
#include "platform/ui/ProgressOverlay.h"

#include <algorithm>

namespace pf {

namespace {

// The custom view's own size (what it would fit to when it has none yet), scaled down with its
// proportions kept when it is larger than `room`; a degenerate room or size gives nothing.
CGSize customViewSize(const UIView& view, CGSize room) {
    CGSize s = view.bounds().size;
    if (s.width <= 0 || s.height <= 0) s = view.sizeThatFits({0, 0});
    // The negated test also rejects NaN sizes. Any room that is zero or negative gives an empty
    // size, and then the view takes no space in the box.
    if (!(s.width > 0 && s.height > 0) || room.width <= 0 || room.height <= 0) return {};
    // Shrinks and never enlarges. For example, a 200×100 view in a 160×400 room gives k = min(1,
    // 0.8, 4) = 0.8, so it becomes 160×80; a 50×50 view keeps k = 1.
    const CGFloat k = std::min({CGFloat(1), room.width / s.width, room.height / s.height});
    return {s.width * k, s.height * k};
}

}  // namespace

// Exposes labelText by name through setLabelText, so setting it this way also triggers a relayout.
void ProgressOverlay::declareClass(ClassBuilder<ProgressOverlay>& c) {
    c.property("labelText", "NSString", [](const ProgressOverlay& o) { return Value(o.labelText()); },
               [](ProgressOverlay& o, const Value& v) { o.setLabelText(v.text()); });
}

ProgressOverlay::ProgressOverlay()
    : m_spinner(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge)),
      m_label(std::make_shared<UILabel>()),
      m_details(std::make_shared<UILabel>()) {
    // Starts invisible (alpha 0) and see-through, so nothing shows until show fades it in.
    setOpaque(false);
    setAlpha(0);
    m_label->setFont(UIFont::boldSystemFontOfSize(16));
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_details->setFont(UIFont::boldSystemFontOfSize(12));
    m_details->setTextColor(UIColor::whiteColor());
    m_details->setTextAlignment(NSTextAlignment::Center);
    // Details wrap without a line limit; their height comes from sizeThatFits at a bounded width
    // in layoutSubviews.
    m_details->setNumberOfLines(0);
    addSubview(m_spinner);
    addSubview(m_label);
    addSubview(m_details);
}

// Takes the view's bounds as its frame, which, once the overlay is added to that view, covers all
// of it. With a null view the frame stays as the default constructor left it.
ProgressOverlay::ProgressOverlay(UIView* view) : ProgressOverlay() {
    if (view) setFrame(view->bounds());
}

// A null view gives null and creates nothing. The frame is set before the overlay is added to the
// view and shown.
std::shared_ptr<ProgressOverlay> ProgressOverlay::showAddedTo(UIView* view, bool animated) {
    if (!view) return nullptr;
    auto o = std::make_shared<ProgressOverlay>(view);
    view->addSubview(o);
    o->show(animated);
    return o;
}

// Collects the overlays first and hides them afterwards, because a non-animated hide removes the
// overlay from view->subviews() at once, which would disturb the loop. Overlays already hiding are
// not counted. Removal on hide is forced even where the caller had turned it off.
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
    // Walks from the last subview, so the overlay added most recently wins; overlays that are
    // hiding are skipped.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto o = std::dynamic_pointer_cast<ProgressOverlay>(*it); o && o->m_showing) return o;
    return nullptr;
}

// The mode decides both the layout (which indicator, and the box size) and the drawing (the ring),
// so both are invalidated.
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
void ProgressOverlay::setCustomView(std::shared_ptr<UIView> view) {
    // Setting the same view again does nothing. The old view is removed only if it is still our
    // subview, so a view the caller has moved elsewhere is left alone.
    if (view == m_customView) return;
    if (m_customView && m_customView->superview() == this) m_customView->removeFromSuperview();
    m_customView = std::move(view);
    if (m_customView) insertSubview(m_customView, 0);  // under the labels
    setNeedsLayout();
}
void ProgressOverlay::setDimBackground(bool dim) {
    m_dimBackground = dim;
    setNeedsDisplay();
}
void ProgressOverlay::setProgress(double progress) {
    // For example, 1.3 is stored as 1 and -0.2 as 0. The ring has a fixed size, so only a redraw
    // is needed.
    m_progress = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressOverlay::setColor(UIColorPtr color) {
    // An equal colour causes no redraw.
    if (sameColor(color, m_color)) return;
    m_color = std::move(color);
    setNeedsDisplay();
}

void ProgressOverlay::show(bool animated) {
    m_showing = true;
    // Cancels a pending delayed hide, so calling show after hide(animated, delay) keeps the
    // overlay visible.
    if (m_hideTimer) m_hideTimer->invalidate();
    // The spinner is started only if the mode at show time is indeterminate.
    if (m_mode == ProgressOverlayMode::Indeterminate) m_spinner->startAnimating();
    if (animated) UIView::animateWithDuration(kFadeDuration, [this] { setAlpha(1); });
    else setAlpha(1);
}

void ProgressOverlay::hide(bool animated) {
    // A second hide does nothing, so done and completionBlock run once per show.
    if (!m_showing) return;
    m_showing = false;
    if (m_hideTimer) m_hideTimer->invalidate();
    // A strong pointer captured by the animation keeps the overlay alive until the fade ends and
    // done has run, even if the caller drops it. The overlay must be owned by a shared_ptr.
    auto self = std::static_pointer_cast<ProgressOverlay>(shared_from_this());
    if (animated) {
        UIView::animateWithDuration(kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->done(); });
    } else {
        setAlpha(0);
        done();
    }
}

void ProgressOverlay::hide(bool animated, double afterDelay) {
    // Weak, so a pending timer does not keep the overlay alive; if the overlay is gone when the
    // timer fires, nothing happens.
    std::weak_ptr<ProgressOverlay> weak = std::static_pointer_cast<ProgressOverlay>(shared_from_this());
    // Only one delayed hide is pending at a time; a new call replaces the earlier one.
    if (m_hideTimer) m_hideTimer->invalidate();
    m_hideTimer = RunLoop::main().performAfter(afterDelay, [weak, animated] {
        if (auto self = weak.lock()) self->hide(animated);
    }, RunLoopMode::Common);
}

void ProgressOverlay::done() {
    m_spinner->stopAnimating();
    // Removal happens before the block runs, so the block sees the overlay already gone from its
    // superview.
    if (removeFromSuperViewOnHide) removeFromSuperview();
    if (completionBlock) {
        // Calls a copy, so the block can clear or replace completionBlock without destroying the
        // function that is running.
        auto block = completionBlock;
        block();
    }
}

// Sizes the box from its contents. For example, in spinner mode with a 320-wide bounds and a label
// measuring 60×19 and no details: w = max(37, min(60, 240), 0) + 40 = 100; h = 37 + (19 + 8) + 0 +
// 40 = 104; then w = max(100, 104) = 104. The box is never narrower than it is tall, except in
// Text mode.
void ProgressOverlay::layoutSubviews() {
    const CGRect b = bounds();
    const bool spinner = m_mode == ProgressOverlayMode::Indeterminate;
    const bool ring = m_mode == ProgressOverlayMode::Determinate;
    const bool custom = m_mode == ProgressOverlayMode::CustomView && m_customView;
    // The spinner stays hidden while the overlay is not showing, whatever the mode.
    m_spinner->setHidden(!spinner || !m_showing);
    if (m_customView) m_customView->setHidden(!custom);
    // Empty texts take no space, and they add no gap either.
    const CGSize ls = m_label->text().empty() ? CGSize{} : m_label->sizeThatFits({0, 0});
    // Details wrap at the bounds width less 80. The label is not wrapped; its width is capped in
    // the w formula instead.
    const CGSize ds = m_details->text().empty() ? CGSize{} : m_details->sizeThatFits({b.width() - 80, 0});
    CGSize indicator;
    if (spinner || ring) indicator = {37, 37};
    else if (custom) indicator = customViewSize(*m_customView, {b.width() - 80, b.height() - 80});
    CGFloat w = std::max({indicator.width, std::min(ls.width, b.width() - 80), ds.width}) + 40;
    // The 8-point gap is added only when the label follows an indicator; the 4-point gap only when
    // there are details.
    CGFloat h = indicator.height + (ls.height > 0 ? ls.height + (indicator.height > 0 ? 8 : 0) : 0) +
                (ds.height > 0 ? ds.height + 4 : 0) + 40;
    w = std::max<CGFloat>(w, m_mode == ProgressOverlayMode::Text ? 0 : h);
    m_box = {b.midX() - w / 2, b.midY() - h / 2, w, h};
    CGFloat y = m_box.minY() + 20;
    // Centred 18.5 below the top padding, half of the 37-point indicator slot. It is placed even
    // when hidden.
    m_spinner->setCenter({b.midX(), y + 18.5});
    if (custom) m_customView->setFrame({b.midX() - indicator.width / 2, y, indicator.width, indicator.height});
    if (indicator.height > 0) y += indicator.height + 8;
    m_label->setFrame({m_box.minX() + 20, y, w - 40, ls.height});
    // Advances past the label by its height plus 4 even when the label is empty.
    y += ls.height + 4;
    m_details->setFrame({m_box.minX() + 20, y, w - 40, ds.height});
}

void ProgressOverlay::drawContent(CGContext& ctx) {
    // Drawn first, so the box covers it. Being part of the overlay's own content, it fades with
    // the overlay's alpha.
    if (m_dimBackground) {
        ctx.setFillColor(UIColor::colorWithWhite(0, kDimAlpha).get());
        ctx.fillRect(bounds());
    }
    const UIColorPtr box = m_color ? m_color : UIColor::colorWithWhite(0, 0.8);
    ctx.setFillColor(box.get());
    ctx.beginPath();
    ctx.addRoundedRect(m_box, 10);
    ctx.fillPath();
    if (m_mode == ProgressOverlayMode::Determinate) {
        // The ring's 36-point square sits at the same top as the indicator slot that
        // layoutSubviews reserved.
        const CGRect r{m_box.midX() - 18, m_box.minY() + 20, 36, 36};
        ctx.setStrokeColor(UIColor::colorWithWhite(1, 0.3).get());
        ctx.setLineWidth(2);
        ctx.strokeEllipse(r);
        ctx.setFillColor(UIColor::whiteColor().get());
        ctx.beginPath();
        ctx.moveTo(r.midX(), r.midY());
        // A pie slice from the top (-π/2) sweeping 2π·progress. For example, 0.25 ends at angle 0,
        // a quarter of the circle.
        ctx.addArc(r.midX(), r.midY(), 16, -kPi / 2, -kPi / 2 + 2 * kPi * m_progress, false);
        ctx.closePath();
        // At zero progress nothing is filled, leaving only the faint outline.
        if (m_progress > 0) ctx.fillPath();
    }
}

}  // namespace pf
