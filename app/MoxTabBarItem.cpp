/*
 * Draws a tab bar control in three layers: a background picture stretched over the bounds, a block
 * of picture and title, and an optional badge. Every setter stores its value and calls
 * setNeedsDisplay, so drawRect works out all geometry again through layoutForDrawing on each
 * redraw and keeps no frames. layoutForDrawing and drawRect each choose between the selected and
 * unselected pictures and title attributes, and they must choose the same way so the text that is
 * measured matches the text that is drawn.
 */
#include "app/MoxTabBarItem.h"

#include <cmath>

namespace app {

void MoxTabBarItem::declareClass(pf::ClassBuilder<MoxTabBarItem>& c) {
    // Writes to the property go through setTitle, so the accessibility label and the redraw stay
    // in step with the value.
    c.property("title", "NSString", [](const MoxTabBarItem& i) { return pf::Value(i.title()); },
               [](MoxTabBarItem& i, const pf::Value& v) { i.setTitle(v.text()); });
}

MoxTabBarItem::MoxTabBarItem() { setUp(); }

MoxTabBarItem::MoxTabBarItem(const pf::CGRect& frame) : pf::UIControl(frame) { setUp(); }

// Both constructors run this. The selected attributes start as a copy of the unselected ones, so a
// title looks the same in both states until a caller changes one of the two sets.
void MoxTabBarItem::setUp() {
    setBackgroundColor(pf::UIColor::clearColor());
    unselectedTitleAttributes.font = pf::UIFont::systemFontOfSize(12);
    unselectedTitleAttributes.foregroundColor = pf::UIColor::blackColor();
    selectedTitleAttributes = unselectedTitleAttributes;
    badgeBackgroundColor = pf::UIColor::redColor();
    badgeTextColor = pf::UIColor::whiteColor();
    badgeTextFont = pf::UIFont::systemFontOfSize(12);
}

void MoxTabBarItem::setTitle(std::string title) {
    m_title = std::move(title);
    setAccessibilityLabel(m_title);
    setNeedsDisplay();
}

void MoxTabBarItem::setBadgeValue(std::string badge) {
    m_badgeValue = std::move(badge);
    setNeedsDisplay();
}

void MoxTabBarItem::setFinishedSelectedImage(const pf::UIImagePtr& image, const pf::Value& title) {
    // A null picture, or the picture already held, is ignored and the current pictures stay.
    // Otherwise one picture serves both states. A nil title leaves the current title as it is.
    if (image && image != m_selectedImage) {
        m_selectedImage = image;
        m_unselectedImage = image;
    }
    if (!title.isNil()) setTitle(title.text());
    setNeedsDisplay();
}

void MoxTabBarItem::setBackgroundSelectedImage(const pf::UIImagePtr& selected, const pf::UIImagePtr& unselected) {
    if (selected && selected != m_selectedBackground) m_selectedBackground = selected;
    if (unselected && unselected != m_unselectedBackground) m_unselectedBackground = unselected;
    setNeedsDisplay();
}

MoxTabBarItem::Layout MoxTabBarItem::layoutForDrawing() const {
    Layout out;
    const pf::CGSize size = bounds().size;
    const pf::UIImagePtr& image = isSelected() ? m_selectedImage : m_unselectedImage;
    const pf::CGSize p = image ? image->size() : pf::CGSize{};
    // With no title, the picture alone is centred on both axes. For example, a 30×30 picture in
    // 80×49 bounds lands at (25, round(9.5) = 10) before the adjustment offsets are added.
    if (m_title.empty()) {
        out.image = {std::round(size.width / 2 - p.width / 2) + imagePositionAdjustment.horizontal,
                     std::round(size.height / 2 - p.height / 2) + imagePositionAdjustment.vertical, p.width, p.height};
    } else {
        const pf::TextAttributes& attrs =
            isSelected() && selectedTitleAttributes.font ? selectedTitleAttributes : unselectedTitleAttributes;
        const pf::UIFontPtr font = attrs.font ? attrs.font : pf::UIFont::systemFontOfSize(12);
        const pf::CGSize t = pf::measureText(m_title, *font, size.width, 0, 20);
        // Picture and title are stacked and the pair is centred vertically. With 49-point bounds,
        // a 30-point picture and 14-point text, y0 = round(2.5) = 3, so the picture starts at y 3
        // and the title at y 33.
        const pf::CGFloat y0 = std::round((size.height - p.height - t.height) / 2);
        out.image = {std::round(size.width / 2 - p.width / 2) + imagePositionAdjustment.horizontal,
                     y0 + imagePositionAdjustment.vertical, p.width, p.height};
        out.title = {std::round(size.width / 2 - t.width / 2) + titlePositionAdjustment.horizontal,
                     y0 + p.height + titlePositionAdjustment.vertical, t.width, t.height};
    }
    if (!m_badgeValue.empty()) {
        const pf::UIFontPtr font = badgeTextFont ? badgeTextFont : pf::UIFont::systemFontOfSize(12);
        pf::CGSize b = pf::measureText(m_badgeValue, *font, size.width, 0, 20);
        // Short badge text is widened to at least its height so the ellipse is a circle. The frame
        // then grows by 4 in each dimension, and drawRect removes this again as a 2-point inset
        // around the text.
        if (b.width < b.height) b.width = b.height;
        // The badge overlaps the right part of the picture. With 80-point bounds and a 30-point
        // picture, x is round(40 + 13.5) = 54, and the badge sits 2 points from the top.
        out.badge = {std::round(size.width / 2 + p.width / 2 * 0.9) + badgePositionAdjustment.horizontal,
                     2 + badgePositionAdjustment.vertical, b.width + 4, b.height + 4};
    }
    return out;
}

void MoxTabBarItem::drawRect(pf::CGContext& context, const pf::CGRect&) {
    const bool selected = isSelected();
    const pf::UIImagePtr& image = selected ? m_selectedImage : m_unselectedImage;
    const pf::UIImagePtr& background = selected ? m_selectedBackground : m_unselectedBackground;
    const pf::TextAttributes& attrs =
        selected && selectedTitleAttributes.font ? selectedTitleAttributes : unselectedTitleAttributes;
    const Layout layout = layoutForDrawing();

    if (background) context.drawImage(*background, bounds());
    if (image) context.drawImage(*image, layout.image);
    if (!m_title.empty()) {
        const pf::UIFontPtr font = attrs.font ? attrs.font : pf::UIFont::systemFontOfSize(12);
        const pf::UIColorPtr color = attrs.foregroundColor ? attrs.foregroundColor : pf::UIColor::blackColor();
        context.drawText(m_title, layout.title, *font, color.get());
    }
    if (!m_badgeValue.empty()) {
        // A badge colour wins over a badge picture. setUp assigns red, so the picture only shows
        // once the colour is cleared.
        if (badgeBackgroundColor) {
            context.setFillColor(badgeBackgroundColor.get());
            context.fillEllipse(layout.badge);
        } else if (badgeBackgroundImage) {
            context.drawImage(*badgeBackgroundImage, layout.badge);
        }
        const pf::UIFontPtr font = badgeTextFont ? badgeTextFont : pf::UIFont::systemFontOfSize(12);
        const pf::CGRect text{layout.badge.x() + 2, layout.badge.y() + 2, layout.badge.width() - 4,
                              layout.badge.height() - 4};
        context.drawText(m_badgeValue, text, *font, badgeTextColor.get(), pf::NSTextAlignment::Center);
    }
}

}  // namespace app
