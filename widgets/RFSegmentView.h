#pragma once
// A small segmented control: a rounded, bordered box cut into two or more equal segments with a
// title each, exactly one selected (filled with the tint, its title in white), and a delegate
// told the index of every segment the user touches, also the one already selected.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace vk {

// Raised by RFSegmentView for fewer than two titles.
class RFSegmentViewException : public std::logic_error {
public:
    static constexpr const char* kName = "items count error";
    RFSegmentViewException() : std::logic_error("items count at least 2") {}
    const char* name() const { return kName; }
};

class RFSegmentItem : public pf::UIView {
    PF_OBJECT(RFSegmentItem, pf::UIView)
public:
    RFSegmentItem() = default;
    RFSegmentItem(const pf::CGRect& frame, std::int64_t index, const std::string& title, pf::UIColorPtr norColor,
                  pf::UIColorPtr selColor, bool isSelected);

    const pf::UIColorPtr& norColor() const { return m_norColor; }
    void setNorColor(pf::UIColorPtr color) { m_norColor = std::move(color); }
    const pf::UIColorPtr& selColor() const { return m_selColor; }
    // A different colour object recolours the item at once; the same one does nothing.
    void setSelColor(pf::UIColorPtr color);
    std::shared_ptr<pf::UILabel> titleLabel;
    std::int64_t index = 0;
    bool isSelected() const { return m_isSelected; }
    // Selected: title in the normal colour on the selected colour; else the other way round.
    void setIsSelected(bool selected);
    // Told of touches; without one, the segment view the item sits in.
    std::weak_ptr<pf::Object> delegate;

    // Reacts on touch-down: flips its state and tells the delegate.
    void touchesBegan(const pf::UITouchList& touches, pf::UIEvent* event) override;

private:
    pf::UIColorPtr m_norColor;
    pf::UIColorPtr m_selColor;
    bool m_isSelected = false;
};

class RFSegmentView : public pf::UIView {
    PF_OBJECT(RFSegmentView, pf::UIView)
public:
    RFSegmentView() = default;
    using pf::UIView::UIView;
    // Builds the segments, the first selected; throws RFSegmentViewException for fewer than two.
    RFSegmentView(const pf::CGRect& frame, const std::vector<std::string>& items);

    std::shared_ptr<pf::UIView> bgView;
    std::vector<std::string> titlesArray;  // a slot; the control neither fills nor reads it
    std::vector<std::shared_ptr<RFSegmentItem>> itemsArray;
    std::vector<std::shared_ptr<pf::UIView>> linesArray;
    // The tint last applied (null until the first setTintColor).
    const pf::UIColorPtr& tintColor() const { return m_tint; }
    // Recolours border, separators and the selected fill (the same colour object: nothing).
    void setTintColor(pf::UIColorPtr color);
    // Answers "segmentViewSelectIndex:" (an index), when it does. Held weakly: the delegate is
    // usually the view or screen that holds this control.
    std::weak_ptr<pf::Object> delegate;

    // An item's report: selects it alone and tells the delegate.
    void ItemStateChanged(RFSegmentItem& item, std::int64_t index, bool isSelected);

    static pf::UIColorPtr defaultSelectedColor();

private:
    pf::UIColorPtr m_tint;
};

}  // namespace vk
