#pragma once
// Input toolbars for the keyboard of a text field or text view: a Done button, or
// Previous/Next segments with Done. The toolbar becomes the field's input accessory view.
//
// The platform layer here has no toolbar, segmented control or accessory-view slot, so the kit
// carries minimal ones: UIToolbar (a bar holding bar button items), UISegmentedControl (equal
// segments, each enabled on its own, optionally momentary) and the accessory view kept on the
// field itself ("UIResponder.inputAccessoryView").
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITextField.h"

namespace vk {

// A bar of items. Bar style 2 is black translucent.
class UIToolbar : public pf::UIView {
    PF_OBJECT(UIToolbar, pf::UIView)
public:
    UIToolbar();
    int barStyle = 0;
    std::vector<pf::UIBarButtonItemPtr> items;
    pf::CGSize sizeThatFits(pf::CGSize size) const override;
};

// The platform's system bar items this module uses.
enum class BarSystemItem { Done = 0, FlexibleSpace = 5 };
pf::UIBarButtonItemPtr systemBarButtonItem(BarSystemItem item, std::weak_ptr<pf::Object> target = {},
                                           std::string action = {});
// The system item an item was made as, or -1.
int systemItemOf(const pf::UIBarButtonItem& item);

// Equal segments with titles; a touch selects the segment under it (when enabled) and sends
// ValueChanged; a momentary control forgets the selection right after.
class UISegmentedControl : public pf::UIControl {
    PF_OBJECT(UISegmentedControl, pf::UIControl)
public:
    UISegmentedControl() = default;
    explicit UISegmentedControl(std::vector<std::string> titles);

    std::size_t numberOfSegments() const { return m_titles.size(); }
    std::string titleForSegmentAtIndex(std::size_t index) const;
    void setEnabledForSegmentAtIndex(bool enabled, std::size_t index);
    bool isEnabledForSegmentAtIndex(std::size_t index) const;
    long selectedSegmentIndex() const { return m_selected; }  // -1: none
    void setSelectedSegmentIndex(long index);
    bool momentary = false;
    int segmentedControlStyle = 0;

    void touchesEnded(const pf::UITouchList& touches, pf::UIEvent* event) override;
    pf::CGSize sizeThatFits(pf::CGSize size) const override;

private:
    std::vector<std::string> m_titles;
    std::vector<bool> m_enabled;
    long m_selected = -1;
};

// The field's input accessory view, if any.
std::shared_ptr<pf::UIView> inputAccessoryView(const pf::UIView& field);
void setInputAccessoryView(pf::UIView& field, std::shared_ptr<pf::UIView> view);

// ----- the toolbar categories (text fields and text views alike) -----
// A toolbar with a flexible space and Done sending `action` to the target.
void addDoneOnKeyboardWithTarget(pf::UIView& field, std::weak_ptr<pf::Object> target, const std::string& action);
// A toolbar with Previous/Next segments, a flexible space and Done. A missing previous or next
// action leaves that segment disabled.
void addPreviousNextDoneOnKeyboardWithTarget(pf::UIView& field, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction);
// Enables the two segments when the accessory view is such a toolbar; otherwise nothing.
void setEnablePrevious(pf::UIView& field, bool previous, bool next);

}  // namespace vk
