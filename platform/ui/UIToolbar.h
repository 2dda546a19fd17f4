#pragma once
// A bar of bar button items laid out from the left: buttons at their fitting width, custom
// views at their own size, fixed spaces at their width and flexible spaces sharing whatever room
// is left (so a flexible space before Done puts Done at the right edge). Bar style 2 (black
// translucent) draws a dark bar with white item titles.
#include <memory>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"

namespace pf {

class UIToolbar : public UIView {
    PF_OBJECT(UIToolbar, UIView)
public:
    UIToolbar();
    explicit UIToolbar(const CGRect& frame);

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    const std::vector<UIBarButtonItemPtr>& items() const { return m_items; }
    void setItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);
    // The view shown for each item, in item order (null for spaces).
    const std::vector<std::shared_ptr<UIView>>& itemViews() const { return m_itemViews; }

    // The screen's width (or the superview's) by 44.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawContent(CGContext& context) override;

    static constexpr CGFloat kHeight = 44;

private:
    UIBarStyle m_barStyle = UIBarStyle::Default;
    bool m_translucent = false;
    std::vector<UIBarButtonItemPtr> m_items;
    std::vector<std::shared_ptr<UIView>> m_itemViews;
};

using UIToolbarPtr = std::shared_ptr<UIToolbar>;

}  // namespace pf
