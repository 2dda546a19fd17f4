/*
 * Lays out a row of MoxTabBarItem controls over a light background view and turns a touch down on
 * an item into a selection. setItems removes the old items together with the handlers whose tokens
 * sit at the same indexes in m_handlerTokens, installs a touch-down handler on each new item and
 * asks for layout. layoutSubviews splits the inset width evenly among the items. itemTouchedDown
 * asks the delegate before changing the single, weakly held selected item and tells it afterwards.
 */
#include "app/MoxTabBar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace app {

void MoxTabBar::declareClass(pf::ClassBuilder<MoxTabBar>&) {}

MoxTabBar::MoxTabBar() { setUp(); }

MoxTabBar::MoxTabBar(const pf::CGRect& frame) : pf::UIView(frame) { setUp(); }

// Both constructors run this setup. The background is added first, so the items added later lie
// above it, and it takes no touches.
void MoxTabBar::setUp() {
    m_backgroundView = pf::make<pf::UIView>(pf::CGRect{});
    m_backgroundView->setUserInteractionEnabled(false);
    addSubview(m_backgroundView);
    // Gives the background its opaque colour from the start.
    setTranslucent(false);
}

void MoxTabBar::setTranslucent(bool translucent) {
    m_translucent = translucent;
    m_backgroundView->setBackgroundColor(pf::UIColor::colorWithRGBA(245 / 255.0, 245 / 255.0, 245 / 255.0,
                                                                    translucent ? 0.9 : 1.0));
}

void MoxTabBar::setItems(std::vector<std::shared_ptr<MoxTabBarItem>> items) {
    // Each old item loses the handler registered under its own token before m_items is
    // overwritten.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->removeHandler(m_handlerTokens[i]);
        m_items[i]->removeFromSuperview();
    }
    m_handlerTokens.clear();
    m_items = std::move(items);
    // shared_from_this requires the bar to be owned by a shared_ptr. The handlers hold it weakly,
    // so the items do not keep the bar alive.
    std::weak_ptr<MoxTabBar> weak = std::static_pointer_cast<MoxTabBar>(shared_from_this());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto& item = m_items[i];
        // Identifiers follow the position in the list, for example "tabbar.item.0" for the first
        // item.
        item->setAccessibilityIdentifier("tabbar.item." + std::to_string(i));
        m_handlerTokens.push_back(item->addHandler(
            [weak](pf::UIControl& sender) {
                if (auto bar = weak.lock()) bar->itemTouchedDown(static_cast<MoxTabBarItem&>(sender));
            },
            pf::UIControlEventTouchDown));
        addSubview(item);
    }
    setNeedsLayout();
}

MoxTabBarItem* MoxTabBar::selectedItem() const { return m_selected.lock().get(); }

void MoxTabBar::setSelectedItem(const std::shared_ptr<MoxTabBarItem>& item) {
    auto current = m_selected.lock();
    // Selecting the current item again, or null while nothing is selected, changes nothing.
    if (item == current) return;
    if (current) current->setSelected(false);
    m_selected = item;
    if (item) item->setSelected(true);
}

pf::NSInteger MoxTabBar::indexOfItem(const MoxTabBarItem* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item) return static_cast<pf::NSInteger>(i);
    return -1;
}

void MoxTabBar::setItemWidth(pf::CGFloat width) {
    if (width > 0) m_itemWidth = width;
}

void MoxTabBar::setHeight(pf::CGFloat height) {
    pf::CGRect f = frame();
    f.size.height = height;
    setFrame(f);
}

pf::CGFloat MoxTabBar::minimumContentHeight() const {
    const pf::CGFloat barHeight = bounds().height();
    // Example: a bar 49 high with item heights 0, 60 and 40 gives 40. A height of 0 is skipped,
    // and 60 is not below the bar; if no height qualifies, the result is 49.
    pf::CGFloat smallest = std::numeric_limits<pf::CGFloat>::infinity();
    for (const auto& item : m_items)
        if (item->itemHeight > 0 && item->itemHeight < barHeight) smallest = std::min(smallest, item->itemHeight);
    return std::isinf(smallest) ? barHeight : smallest;
}

void MoxTabBar::layoutSubviews() {
    const pf::CGSize size = bounds().size;
    const pf::UIEdgeInsets& insets = contentEdgeInsets;
    // The background starts minimumContentHeight above the bottom, so it fills only the lowest
    // band: with a bar of 49 and a minimum of 40 it starts at y 9.
    m_backgroundView->setFrame({0, size.height - minimumContentHeight(), size.width, size.height});
    if (m_items.empty()) return;
    // Example: a width of 375 with no insets and 4 items gives round(93.75) = 94. A result of 0 or
    // less is ignored, and the previous width is kept.
    setItemWidth(std::round((size.width - insets.left - insets.right) / static_cast<pf::CGFloat>(m_items.size())));
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto& item = m_items[i];
        // An item without its own height fills the bar. A taller one rises above the top: an item
        // 60 high in a bar 49 high gets y = round(49 − 60) = −11 before insets.
        const pf::CGFloat t = item->itemHeight > 0 ? item->itemHeight : size.height;
        item->setFrame({insets.left + static_cast<pf::CGFloat>(i) * m_itemWidth, std::round(size.height - t) - insets.top,
                        m_itemWidth, t - insets.bottom});
        item->setNeedsDisplay();
    }
}

void MoxTabBar::itemTouchedDown(MoxTabBarItem& item) {
    const pf::NSInteger index = indexOfItem(&item);
    if (index < 0) return;
    // Holds the bar for the whole call, so the delegate callbacks cannot destroy it midway.
    auto keep = self<MoxTabBar>();
    if (auto d = delegate.lock(); d && !d->tabBarShouldSelectItemAtIndex(*this, index)) return;
    setSelectedItem(m_items[static_cast<std::size_t>(index)]);
    // The index is read again from the current selection instead of reusing the one computed
    // above.
    if (auto d = delegate.lock()) d->tabBarDidSelectItemAtIndex(*this, indexOfItem(selectedItem()));
}

}  // namespace app
