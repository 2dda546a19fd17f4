#pragma once
// Input toolbars for the keyboard of a text field or text view: a Done button, or
// Previous/Next segments with Done. The toolbar (black translucent, sized to fit) becomes the
// field's input accessory view. (The categories `UITextField(ToolbarOnKeyboard)` and
// `UITextView(ToolbarOnKeyboard)`.)
#include <memory>
#include <string>

#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"

namespace vk {

// A toolbar with a flexible space and Done sending `action` to the target.
void addDoneOnKeyboardWithTarget(pf::UITextField& field, std::weak_ptr<pf::Object> target, const std::string& action);
void addDoneOnKeyboardWithTarget(pf::UITextView& view, std::weak_ptr<pf::Object> target, const std::string& action);

// A toolbar with Previous/Next segments, a flexible space and Done. A missing previous or next
// action leaves that segment disabled.
void addPreviousNextDoneOnKeyboardWithTarget(pf::UITextField& field, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction);
void addPreviousNextDoneOnKeyboardWithTarget(pf::UITextView& view, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction);

// Enables the two segments when the accessory view is such a toolbar (first item a custom view
// that is a segmented control of two or more segments); otherwise nothing.
void setEnablePrevious(pf::UITextField& field, bool previous, bool next);
void setEnablePrevious(pf::UITextView& view, bool previous, bool next);

}  // namespace vk
