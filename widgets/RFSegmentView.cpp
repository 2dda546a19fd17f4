/*
 * Builds the segmented control and routes touches to it. Each item flips its own look on
 * touch-down and reports to its delegate, or else to the nearest enclosing RFSegmentView. The view
 * then selects that item alone and passes the index on to its own delegate by selector.
 */
#include "widgets/RFSegmentView.h"

#include "platform/ui/UIFont.h"

namespace vk {

void RFSegmentItem::declareClass(pf::ClassBuilder<RFSegmentItem>&) {}

void RFSegmentView::declareClass(pf::ClassBuilder<RFSegmentView>& c) {
    // Lets the selector be called dynamically. A missing index reads as 0, a missing flag as
    // false, and a first argument that is not an item is ignored.
    c.method("ItemStateChanged:index:isSelected:", [](RFSegmentView& v, pf::Args a) {
        auto item = a.size() > 0 ? a[0].as<RFSegmentItem>() : nullptr;
        if (item) v.ItemStateChanged(*item, a.size() > 1 ? a[1].integerValue() : 0, a.size() > 2 && a[2].boolValue());
    });
}

// ----- item -----

RFSegmentItem::RFSegmentItem(const pf::CGRect& frame, std::int64_t idx, const std::string& title,
                             pf::UIColorPtr norColor, pf::UIColorPtr selColor, bool selected)
    : pf::UIView(frame) {
    // The title covers the whole item, so the item's background shows only around the text.
    titleLabel = std::make_shared<pf::UILabel>(pf::CGRect{0, 0, frame.width(), frame.height()});
    titleLabel->setTextAlignment(pf::NSTextAlignment::Center);
    titleLabel->setBackgroundColor(pf::UIColor::clearColor());
    titleLabel->setFont(pf::UIFont::systemFontOfSize(14));
    addSubview(titleLabel);
    m_norColor = std::move(norColor);
    m_selColor = std::move(selColor);
    titleLabel->setText(title);
    index = idx;
    // Runs last because it needs both colours and the label set.
    setIsSelected(selected);
}

void RFSegmentItem::setIsSelected(bool selected) {
    m_isSelected = selected;
    titleLabel->setTextColor(selected ? m_norColor : m_selColor);
    setBackgroundColor(selected ? m_selColor : m_norColor);
}

void RFSegmentItem::setSelColor(pf::UIColorPtr color) {
    // Colours are compared as objects, not by value, so an equal but distinct colour still
    // recolours the item.
    if (color == m_selColor) return;
    m_selColor = std::move(color);
    // Re-applies the current state so the new colour shows at once.
    setIsSelected(m_isSelected);
}

void RFSegmentItem::touchesBegan(const pf::UITouchList&, pf::UIEvent*) {
    // Holds the item alive while the delegate or owner handles the report, in case that handling
    // removes it.
    auto keep = self<RFSegmentItem>();
    setIsSelected(!m_isSelected);
    if (auto d = delegate.lock()) {
        if (d->respondsToSelector("ItemStateChanged:index:isSelected:"))
            d->call("ItemStateChanged:index:isSelected:", pf::Value(keep), pf::Value(static_cast<long long>(index)),
                       pf::Value(m_isSelected));
        // With a delegate set, the walk up to the segment view is skipped even when the delegate
        // does not answer the selector.
        return;
    }
    // Items sit inside bgView, so the first RFSegmentView found is normally the bgView's
    // superview.
    for (pf::UIView* v = superview(); v; v = v->superview())
        if (auto* owner = dynamic_cast<RFSegmentView*>(v)) {
            owner->ItemStateChanged(*this, index, m_isSelected);
            return;
        }
}

// ----- view -----

pf::UIColorPtr RFSegmentView::defaultSelectedColor() { return pf::UIColor::colorWithRGBA(0, 0, 1, 1); }

RFSegmentView::RFSegmentView(const pf::CGRect& frame, const std::vector<std::string>& items) : pf::UIView(frame) {
    setBackgroundColor(pf::UIColor::clearColor());
    const pf::CGFloat w = frame.width(), h = frame.height();
    const pf::UIColorPtr blue = defaultSelectedColor();
    // The box is inset 15 points on each side, 30 points tall and centred vertically. A 300×44
    // frame gives {15, 7, 270, 30}.
    bgView = std::make_shared<pf::UIView>(pf::CGRect{15, (h - 30) / 2, w - 30, 30});
    bgView->setBackgroundColor(pf::UIColor::whiteColor());
    bgView->setClipsToBounds(true);
    bgView->layer()->setCornerRadius(5);
    bgView->layer()->setBorderWidth(0.5);
    bgView->layer()->setBorderColor(blue);
    addSubview(bgView);

    const std::size_t n = items.size();
    // The box is already added when this throws.
    if (n < 2) throw RFSegmentViewException();
    // Widths and positions kept in single precision, as the control has always measured them.
    const float itemW = static_cast<float>(bgView->frame().width()) / static_cast<float>(n);
    const float itemH = static_cast<float>(bgView->frame().height());
    float x = 0;
    itemsArray.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // With three titles in a 270-wide box, itemW is 90 and items start at x = 0, 90 and 180.
        // Only the first starts selected, white text on blue.
        auto item = pf::make<RFSegmentItem>(pf::CGRect{x, 0, itemW, itemH}, static_cast<std::int64_t>(i), items[i],
                                            pf::UIColor::whiteColor(), blue, i == 0);
        bgView->addSubview(item);
        itemsArray.push_back(item);
        x += itemW;
    }
    linesArray.reserve(n);
    // One separator fewer than items. For three items they sit at x = 90 and 180.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        auto line = std::make_shared<pf::UIView>(
            pf::CGRect{static_cast<float>(j + 1) * itemW, 0, 0.5, itemH});
        line->setBackgroundColor(blue);
        bgView->addSubview(line);
        linesArray.push_back(line);
    }
}

void RFSegmentView::setTintColor(pf::UIColorPtr color) {
    // A default-built view has no items, so it ignores tint changes.
    if (itemsArray.size() < 2 || color == m_tint) return;
    m_tint = color;
    pf::UIView::setTintColor(color);
    bgView->layer()->setBorderColor(color);
    for (auto& item : itemsArray) {
        item->setSelColor(color);
        item->setNeedsDisplay();
    }
    for (auto& line : linesArray) line->setBackgroundColor(color);
}

void RFSegmentView::ItemStateChanged(RFSegmentItem& item, std::int64_t index, bool) {
    if (itemsArray.size() < 2) return;
    // Clearing every item and then selecting this one overrides the flip done in touchesBegan. A
    // touch on the selected item leaves it selected.
    for (auto& other : itemsArray) other->setIsSelected(false);
    item.setIsSelected(true);
    // Fires for every report, including a touch on the segment that was already selected.
    if (auto d = delegate.lock(); d && d->respondsToSelector("segmentViewSelectIndex:"))
        d->call("segmentViewSelectIndex:", pf::Value(static_cast<long long>(index)));
}

}  // namespace vk
