#pragma once
// The application's bottom bar: items side by side over a light background view. A touch down
// on an item asks the delegate whether it may be selected, selects it and tells the delegate.
#include <memory>
#include <vector>

#include "app/MoxTabBarItem.h"
#include "platform/ui/UIView.h"

namespace app {

class MoxTabBar;

class MoxTabBarDelegate {
public:
    virtual ~MoxTabBarDelegate() = default;
    virtual bool tabBarShouldSelectItemAtIndex(MoxTabBar&, pf::NSInteger) { return true; }
    virtual void tabBarDidSelectItemAtIndex(MoxTabBar&, pf::NSInteger) {}
};

class MoxTabBar : public pf::UIView {
    PF_OBJECT(MoxTabBar, pf::UIView)
public:
    MoxTabBar();
    explicit MoxTabBar(const pf::CGRect& frame);

    const std::vector<std::shared_ptr<MoxTabBarItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<MoxTabBarItem>> items);
    MoxTabBarItem* selectedItem() const;
    void setSelectedItem(const std::shared_ptr<MoxTabBarItem>& item);
    pf::NSInteger indexOfItem(const MoxTabBarItem* item) const;

    std::weak_ptr<MoxTabBarDelegate> delegate;
    pf::CGFloat itemWidth() const { return m_itemWidth; }
    void setItemWidth(pf::CGFloat width);  // 0 or less is ignored
    const std::shared_ptr<pf::UIView>& backgroundView() const { return m_backgroundView; }
    pf::UIEdgeInsets contentEdgeInsets;
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    // Keeps the frame's origin and width.
    void setHeight(pf::CGFloat height);
    // The smallest non-zero item height below the bar's height, else the bar's height.
    pf::CGFloat minimumContentHeight() const;

    void layoutSubviews() override;

    static constexpr pf::CGFloat kDefaultHeight = 49;

private:
    void setUp();
    void itemTouchedDown(MoxTabBarItem& item);
    std::vector<std::shared_ptr<MoxTabBarItem>> m_items;
    std::vector<std::uint64_t> m_handlerTokens;  // parallel to m_items
    std::weak_ptr<MoxTabBarItem> m_selected;
    pf::CGFloat m_itemWidth = 0;
    std::shared_ptr<pf::UIView> m_backgroundView;
    bool m_translucent = false;
};

}  // namespace app
