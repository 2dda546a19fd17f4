/*
 * Builds keyboard accessory toolbars for text fields and text views. Each public function forwards
 * to a template that fills a black translucent toolbar and sets it as the editor's input accessory
 * view. The Previous/Next variant puts a VkSegmentedNextPrevious control in the first bar item,
 * and enablePrevious looks for it there later, so the item order is what ties the two together.
 * The segmented control keeps a weak target and two selector names. On each value change it sends
 * the selector for the tapped segment to the target, provided the target is still alive and
 * responds to it.
 */
#include "kit/ui/UITextField+ToolbarOnKeyboard.h"

#include "kit/ui/VkSegmentedNextPrevious.h"

namespace vk {

namespace {

std::shared_ptr<pf::UIToolbar> blackToolbar() {
    auto bar = pf::make<pf::UIToolbar>();
    bar->setBarStyle(pf::UIBarStyle::BlackTranslucent);
    bar->sizeToFit();
    return bar;
}

// The defaults give an empty target and a blank action, which is how the flexible space is made;
// only Done gets a target and action.
pf::UIBarButtonItemPtr systemItem(pf::UIBarButtonSystemItem item, std::weak_ptr<pf::Object> target = {},
                                  std::string action = {}) {
    return std::make_shared<pf::UIBarButtonItem>(item, std::move(target), std::move(action));
}

// Text fields and text views alike.
template <class Editor>
void addDone(Editor& editor, std::weak_ptr<pf::Object> target, const std::string& action) {
    auto bar = blackToolbar();
    bar->setItems({systemItem(pf::UIBarButtonSystemItem::FlexibleSpace),
                   systemItem(pf::UIBarButtonSystemItem::Done, std::move(target), action)});
    editor.setInputAccessoryView(bar);
}

template <class Editor>
void enablePrevious(Editor& editor, bool previous, bool next) {
    // The accessory view may be anything the caller set. Each check below returns quietly unless
    // it is the toolbar built by addPreviousNextDone, whose first item carries the segmented
    // control.
    auto bar = std::dynamic_pointer_cast<pf::UIToolbar>(editor.inputAccessoryView());
    if (!bar || bar->items().empty() || !bar->items().front()) return;
    auto segments = std::dynamic_pointer_cast<pf::UISegmentedControl>(bar->items().front()->customView);
    if (!segments || segments->numberOfSegments() < 2) return;
    // Segment 0 is Previous and 1 is Next, in the order the control's titles are given to its base
    // class.
    segments->setEnabledForSegmentAtIndex(previous, 0);
    segments->setEnabledForSegmentAtIndex(next, 1);
}

template <class Editor>
void addPreviousNextDone(Editor& editor, std::weak_ptr<pf::Object> target, const std::string& previousAction,
                         const std::string& nextAction, const std::string& doneAction) {
    auto bar = blackToolbar();
    // The target is copied here because the Done item on the next line moves it.
    auto segments = pf::make<VkSegmentedNextPrevious>(target, previousAction, nextAction);
    bar->setItems({std::make_shared<pf::UIBarButtonItem>(segments), systemItem(pf::UIBarButtonSystemItem::FlexibleSpace),
                   systemItem(pf::UIBarButtonSystemItem::Done, std::move(target), doneAction)});
    editor.setInputAccessoryView(bar);
    // Segments start enabled, and one is switched off only when its action is blank. For example,
    // previous "" with next "goNext" disables Previous and leaves Next on.
    if (previousAction.empty() || nextAction.empty()) enablePrevious(editor, !previousAction.empty(), !nextAction.empty());
}

}  // namespace

void addDoneOnKeyboardWithTarget(pf::UITextField& field, std::weak_ptr<pf::Object> target, const std::string& action) {
    addDone(field, std::move(target), action);
}
void addDoneOnKeyboardWithTarget(pf::UITextView& view, std::weak_ptr<pf::Object> target, const std::string& action) {
    addDone(view, std::move(target), action);
}

void addPreviousNextDoneOnKeyboardWithTarget(pf::UITextField& field, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction) {
    addPreviousNextDone(field, std::move(target), previousAction, nextAction, doneAction);
}
void addPreviousNextDoneOnKeyboardWithTarget(pf::UITextView& view, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction) {
    addPreviousNextDone(view, std::move(target), previousAction, nextAction, doneAction);
}

void setEnablePrevious(pf::UITextField& field, bool previous, bool next) { enablePrevious(field, previous, next); }
void setEnablePrevious(pf::UITextView& view, bool previous, bool next) { enablePrevious(view, previous, next); }

// ----- VkSegmentedNextPrevious -----

void VkSegmentedNextPrevious::declareClass(pf::ClassBuilder<VkSegmentedNextPrevious>&) {}

VkSegmentedNextPrevious::VkSegmentedNextPrevious(std::weak_ptr<pf::Object> target, std::string previous,
                                                 std::string next)
    // No translations ship with the kit: the keys are the titles.
    : pf::UISegmentedControl({"Previous", "Next"}),
      buttonTarget(std::move(target)),
      previousSelector(std::move(previous)),
      nextSelector(std::move(next)) {
    setSegmentedControlStyle(pf::UISegmentedControlStyle::Bar);
    // Momentary segments do not stay selected, so tapping the same segment twice fires a value
    // change each time.
    setMomentary(true);
    // The handler receives the control as a plain UIControl, hence the cast back to this class
    // before dispatching.
    addHandler([](pf::UIControl& c) {
        if (auto* self = dynamic_cast<VkSegmentedNextPrevious*>(&c)) self->segmentedControlHandler(*self);
    }, pf::UIControlEventValueChanged);
}

void VkSegmentedNextPrevious::segmentedControlHandler(pf::UISegmentedControl& control) {
    const long index = control.selectedSegmentIndex();
    // Only index 0 or 1 maps to a selector. Any other index leaves selector null, and nothing is
    // sent.
    const std::string* selector = index == 0 ? &previousSelector : index == 1 ? &nextSelector : nullptr;
    if (!selector || selector->empty()) return;
    // The target is held weakly: once it is gone, lock yields null and the tap does nothing.
    // respondsToSelector keeps selectors the target lacks from being sent.
    auto target = buttonTarget.lock();
    if (target && target->respondsToSelector(*selector)) target->send(*selector);
}

}  // namespace vk
