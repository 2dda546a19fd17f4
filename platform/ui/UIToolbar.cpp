/*
 * Turns a list of bar button items into subviews and lays them out in one row. setItems builds one
 * entry in m_itemViews for each item: the item's custom view, a system button whose tap runs the
 * item's action, or null for spaces and null items. m_itemViews therefore stays index-aligned with
 * m_items, and layoutSubviews depends on that. Layout measures every non-flexible item first, then
 * gives each flexible space an equal share of the width left over. The bar style both picks the
 * fill colour and chooses the button tint when the buttons are built.
 */
#include "platform/ui/UIToolbar.h"

#include <algorithm>

#include "platform/ui/UIScreen.h"

namespace pf {

void UIToolbar::declareClass(ClassBuilder<UIToolbar>&) {}

// The default frame spans the main screen's width at kHeight.
UIToolbar::UIToolbar() : UIToolbar(CGRect{0, 0, UIScreen::mainScreen()->bounds().width(), kHeight}) {}
UIToolbar::UIToolbar(const CGRect& frame) : UIView(frame) {}

void UIToolbar::setBarStyle(UIBarStyle style) {
    m_barStyle = style;
    // Only turns translucency on; switching to another style later leaves it set.
    if (style == UIBarStyle::BlackTranslucent) m_translucent = true;
    // Button tint is chosen from m_barStyle only when a button is created, so the views are
    // rebuilt from the current items.
    setItems(m_items);  // item titles follow the style
    setNeedsDisplay();
}

void UIToolbar::setTranslucent(bool translucent) {
    m_translucent = translucent;
    setNeedsDisplay();
}

void UIToolbar::setItems(std::vector<UIBarButtonItemPtr> items, bool) {
    // The old views come off first, so a custom view that is still in the new list is re-added
    // rather than left in place.
    for (auto& v : m_itemViews)
        if (v) v->removeFromSuperview();
    m_items = std::move(items);
    m_itemViews.clear();
    for (const auto& item : m_items) {
        std::shared_ptr<UIView> view;
        // Null items and both kinds of space still push a null view below, which keeps item and
        // view indices equal.
        if (!item || item->systemItem == UIBarButtonSystemItem::FlexibleSpace ||
            item->systemItem == UIBarButtonSystemItem::FixedSpace) {
        } else if (item->customView) {
            view = item->customView;
        } else {
            auto button = UIButton::buttonWithType(UIButtonType::System);
            if (item->image) button->setImage(item->image);
            button->setTitle(item->title);
            button->titleLabel()->setFont(item->style == UIBarButtonItemStyle::Done ? UIFont::boldSystemFontOfSize(16)
                                                                                     : UIFont::systemFontOfSize(16));
            button->setEnabled(item->enabled);
            if (item->tintColor) button->setTintColor(item->tintColor);
            else if (m_barStyle != UIBarStyle::Default) button->setTintColor(UIColor::whiteColor());
            // The handler holds only a weak reference, so a tap after the item is gone does
            // nothing.
            std::weak_ptr<UIBarButtonItem> weak = item;
            button->addHandler(
                [weak](UIControl&) {
                    if (auto i = weak.lock()) i->performAction();
                },
                UIControlEventTouchUpInside);
            view = button;
        }
        if (view) addSubview(view);
        m_itemViews.push_back(view);
    }
    setNeedsLayout();
}

CGSize UIToolbar::sizeThatFits(CGSize) const {
    const CGFloat width = superview() ? superview()->bounds().width() : UIScreen::mainScreen()->bounds().width();
    return {width, kHeight};
}

void UIToolbar::layoutSubviews() {
    const CGRect b = bounds();
    constexpr CGFloat kMargin = 8, kGap = 8;
    // First pass: the widths of everything but the flexible spaces.
    std::vector<CGFloat> widths(m_items.size(), 0);
    CGFloat used = 0;
    std::size_t flexible = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto& item = m_items[i];
        if (!item) continue;
        if (item->systemItem == UIBarButtonSystemItem::FlexibleSpace) {
            ++flexible;
            continue;
        }
        // A negative fixed width counts as 0.
        if (item->systemItem == UIBarButtonSystemItem::FixedSpace) widths[i] = std::max<CGFloat>(0, item->width);
        else if (m_itemViews[i] && item->customView) widths[i] = m_itemViews[i]->bounds().width();
        else if (m_itemViews[i]) widths[i] = std::max<CGFloat>(m_itemViews[i]->sizeThatFits({0, 0}).width + kGap, 44);
        used += widths[i];
    }
    // With a 320-point bar, margins of 8 on each side and 200 used, room is 104; two flexible
    // spaces get 52 each. If the items overflow, room is 0 and flexible spaces collapse.
    const CGFloat room = std::max<CGFloat>(0, b.width() - 2 * kMargin - used);
    const CGFloat share = flexible ? room / static_cast<CGFloat>(flexible) : 0;
    CGFloat x = kMargin;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto& item = m_items[i];
        if (item && item->systemItem == UIBarButtonSystemItem::FlexibleSpace) {
            x += share;
            continue;
        }
        // A non-null view implies a non-null item, which is why item is dereferenced without a
        // check below.
        if (const auto& v = m_itemViews[i]) {
            // Custom views keep their own height and are centred vertically; buttons fill the
            // bar's height.
            const CGFloat h = item->customView ? v->bounds().height() : b.height();
            v->setFrame({x, (b.height() - h) / 2, widths[i], h});
        }
        x += widths[i];
    }
}

void UIToolbar::drawContent(CGContext& ctx) {
    UIColorPtr fill = m_barStyle == UIBarStyle::Default ? UIColor::colorWithWhite(0.97, 1) : UIColor::colorWithWhite(0.1, 1);
    // Translucency only lowers the alpha of the style's fill colour.
    if (m_translucent) fill = fill->colorWithAlphaComponent(0.9);
    ctx.setFillColor(fill.get());
    ctx.fillRect(bounds());
}

}  // namespace pf
