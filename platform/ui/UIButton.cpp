/*
 * Every setter stores its value in a map keyed by control state and calls refresh, which picks the
 * entries for the current state through lookup, pushes them into the title label and image view,
 * and asks for layout and display. Layout places the picture and then the title side by side
 * inside the content insets, aligned by the control's alignments. The background picture is drawn
 * by drawContent, not shown by a subview. State and tint changes re-run the same refresh.
 */
#include "platform/ui/UIButton.h"

namespace pf {

void UIButton::declareClass(ClassBuilder<UIButton>& c) {
    // Read-only: the setter is null.
    c.property("currentTitle", "NSString", [](const UIButton& b) { return Value(b.currentTitle()); }, nullptr);
}

// Both subviews start hidden and are only added as subviews on the first refresh; refresh unhides
// them once there is text or a picture.
UIButton::UIButton() : m_titleLabel(std::make_shared<UILabel>()), m_imageView(std::make_shared<UIImageView>()) {
    setOpaque(false);
    m_titleLabel->setFont(UIFont::systemFontOfSize(15));
    m_titleLabel->setTextAlignment(NSTextAlignment::Center);
    m_titleLabel->setHidden(true);
    m_imageView->setHidden(true);
    m_imageView->setContentMode(UIViewContentMode::Center);
}

UIButton::UIButton(const CGRect& frame) : UIButton() { setFrame(frame); }

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto b = std::make_shared<UIButton>();
    b->m_type = type;
    // Custom buttons store white as the normal title colour; system buttons leave it unset so
    // refresh falls back to the tint.
    if (type == UIButtonType::Custom) b->m_titleColors[UIControlStateNormal] = UIColor::whiteColor();
    return b;
}

void UIButton::refresh() {
    // The subviews are attached lazily, image view first and the title label after it.
    if (!m_titleLabel->superview()) {
        addSubview(m_imageView);
        addSubview(m_titleLabel);
    }
    const UIControlState s = state();
    const auto attributed = lookup(m_attributedTitles, s);
    // For the same state, an attributed title takes precedence over the plain one.
    if (attributed) m_titleLabel->setAttributedText(attributed);
    else m_titleLabel->setText(lookup(m_titles, s));
    UIColorPtr color = lookup(m_titleColors, s);
    // With no colour for the state, or for the normal state it falls back to, a system button uses
    // its tint and a custom one white.
    if (!color) color = m_type == UIButtonType::System ? tintColor() : UIColor::whiteColor();
    // A disabled system button turns grey even when a normal colour was set; only an explicit
    // disabled colour prevents this. Example: normal colour red, button disabled, no disabled
    // colour gives white 0.6.
    if (m_type == UIButtonType::System && !isEnabled() && !m_titleColors.count(UIControlStateDisabled))
        color = UIColor::colorWithWhite(0.6, 1);
    m_titleLabel->setTextColor(color);
    // An empty title hides the label, so sizing and layout then count the title as zero size.
    m_titleLabel->setHidden(m_titleLabel->text().empty());
    const UIImagePtr img = lookup(m_images, s);
    m_imageView->setImage(img);
    m_imageView->setHidden(!img);
    setNeedsLayout();
    setNeedsDisplay();
}

void UIButton::setTitle(std::string title, UIControlState state) {
    m_titles[state] = std::move(title);
    refresh();
}
std::string UIButton::titleForState(UIControlState state) const { return lookup(m_titles, state); }
void UIButton::setAttributedTitle(NSAttributedStringPtr title, UIControlState state) {
    m_attributedTitles[state] = std::move(title);
    refresh();
}
void UIButton::setTitleColor(UIColorPtr color, UIControlState state) {
    m_titleColors[state] = std::move(color);
    refresh();
}
UIColorPtr UIButton::titleColorForState(UIControlState state) const { return lookup(m_titleColors, state); }
void UIButton::setImage(UIImagePtr image, UIControlState state) {
    m_images[state] = std::move(image);
    refresh();
}
UIImagePtr UIButton::imageForState(UIControlState state) const { return lookup(m_images, state); }
void UIButton::setBackgroundImage(UIImagePtr image, UIControlState state) {
    m_backgrounds[state] = std::move(image);
    refresh();
}
UIImagePtr UIButton::backgroundImageForState(UIControlState state) const { return lookup(m_backgrounds, state); }

// Enabled, highlighted and selected changes re-pick every per-state value.
void UIButton::stateChanged() { refresh(); }

void UIButton::tintColorDidChange() {
    if (m_type == UIButtonType::System) refresh();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
    // An unchanged inset does not trigger a new layout.
    if (insets == m_contentInsets) return;
    m_contentInsets = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
    if (insets == m_titleInsets) return;
    m_titleInsets = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
    if (insets == m_imageInsets) return;
    m_imageInsets = insets;
    setNeedsLayout();
}

// The proposed size is ignored. Width is the title's width plus the image's, height the taller of
// the two; a background picture raises each to at least its own size, then the content insets are
// added. Example: title 40x18, image 20x20, insets 5 all round gives 70x30.
CGSize UIButton::sizeThatFits(CGSize) const {
    const CGSize t = m_titleLabel->isHidden() ? CGSize{} : m_titleLabel->sizeThatFits({0, 0});
    const UIImagePtr img = lookup(m_images, state());
    const CGSize i = img ? img->size() : CGSize{};
    CGSize s{t.width + i.width, std::max(t.height, i.height)};
    if (const UIImagePtr bg = lookup(m_backgrounds, state())) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    s.width += m_contentInsets.left + m_contentInsets.right;
    s.height += m_contentInsets.top + m_contentInsets.bottom;
    return s;
}

void UIButton::layoutSubviews() {
    const CGRect content = UIEdgeInsetsInsetRect(bounds(), m_contentInsets);
    const CGSize t = m_titleLabel->isHidden() ? CGSize{} : m_titleLabel->sizeThatFits({0, 0});
    const UIImagePtr img = m_imageView->image();
    const CGSize i = img ? img->size() : CGSize{};
    // The image keeps its full width and the title gets only what is left, never below zero.
    // Example: content 50 wide, image 20, title 40 gives a title width of 30.
    const CGFloat titleW = std::min(t.width, std::max<CGFloat>(0, content.width() - i.width));
    const CGFloat total = i.width + titleW;
    // Centred by default; the left and right alignments move the whole image-and-title group to
    // one edge.
    CGFloat x = content.midX() - total / 2;
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::Left) x = content.minX();
    else if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::Right) x = content.maxX() - total;
    // Each piece is aligned vertically on its own height, so a short title is centred against a
    // taller image.
    auto vy = [&](CGFloat h) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::Top: return content.minY();
            case UIControlContentVerticalAlignment::Bottom: return content.maxY() - h;
            default: return content.midY() - h / 2;
        }
    };
    // The image and title insets shrink each frame inside the slot the group layout gave it, after
    // positioning.
    m_imageView->setFrame(UIEdgeInsetsInsetRect({x, vy(i.height), i.width, i.height}, m_imageInsets));
    m_titleLabel->setFrame(UIEdgeInsetsInsetRect({x + i.width, vy(t.height), titleW, t.height}, m_titleInsets));
}

void UIButton::drawContent(CGContext& ctx) {
    // The background picture is stretched to the full bounds.
    if (const UIImagePtr bg = lookup(m_backgrounds, state())) ctx.drawImage(*bg, bounds());
}

// True only when the current state, or its fallback, has a background picture.
bool UIButton::drawsOwnContent() const { return lookup(m_backgrounds, state()) != nullptr; }

}  // namespace pf
