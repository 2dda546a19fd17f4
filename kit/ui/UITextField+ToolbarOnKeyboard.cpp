#include "kit/ui/UITextField+ToolbarOnKeyboard.h"

#include "kit/ui/VkSegmentedNextPrevious.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIScreen.h"

namespace vk {

namespace {
const char kAccessoryKey[] = "UIResponder.inputAccessoryView";
const char kSystemItemKey[] = "UIBarButtonItem.systemItem";
constexpr pf::CGFloat kToolbarHeight = 44;
}  // namespace

// ----- UIToolbar -----

void UIToolbar::declareClass(pf::ClassBuilder<UIToolbar>&) {}

UIToolbar::UIToolbar() : pf::UIView(pf::CGRect{0, 0, pf::UIScreen::mainScreen()->bounds().width(), kToolbarHeight}) {}

pf::CGSize UIToolbar::sizeThatFits(pf::CGSize) const {
    return {pf::UIScreen::mainScreen()->bounds().width(), kToolbarHeight};
}

pf::UIBarButtonItemPtr systemBarButtonItem(BarSystemItem item, std::weak_ptr<pf::Object> target, std::string action) {
    auto out = item == BarSystemItem::Done
                   ? std::make_shared<pf::UIBarButtonItem>("Done", pf::UIBarButtonItemStyle::Done, std::move(target),
                                                           std::move(action))
                   : std::make_shared<pf::UIBarButtonItem>();
    out->setAssociated(kSystemItemKey, pf::Value(static_cast<int>(item)));
    return out;
}

int systemItemOf(const pf::UIBarButtonItem& item) {
    const pf::Value v = item.associated(kSystemItemKey);
    return v.isNumber() ? v.intValue() : -1;
}

// ----- UISegmentedControl -----

void UISegmentedControl::declareClass(pf::ClassBuilder<UISegmentedControl>&) {}

UISegmentedControl::UISegmentedControl(std::vector<std::string> titles)
    : m_titles(std::move(titles)), m_enabled(m_titles.size(), true) {
    setFrame({0, 0, sizeThatFits({}).width, 30});
}

std::string UISegmentedControl::titleForSegmentAtIndex(std::size_t index) const {
    return index < m_titles.size() ? m_titles[index] : std::string();
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, std::size_t index) {
    if (index < m_enabled.size()) m_enabled[index] = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(std::size_t index) const {
    return index < m_enabled.size() && m_enabled[index];
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    m_selected = index >= 0 && static_cast<std::size_t>(index) < m_titles.size() ? index : -1;
    setNeedsDisplay();
}

void UISegmentedControl::touchesEnded(const pf::UITouchList& touches, pf::UIEvent* event) {
    const bool inside = !touches.empty() && isEnabled() && !m_titles.empty() && isTracking();
    long hit = -1;
    if (inside) {
        const pf::CGPoint p = touches.front()->locationInView(this);
        if (bounds().contains(p))
            hit = std::min<long>(static_cast<long>(p.x / (bounds().width() / static_cast<double>(m_titles.size()))),
                                 static_cast<long>(m_titles.size()) - 1);
    }
    pf::UIControl::touchesEnded(touches, event);
    if (hit < 0 || !m_enabled[static_cast<std::size_t>(hit)]) return;
    m_selected = hit;
    sendActionsForControlEvents(pf::UIControlEventValueChanged);
    if (momentary) m_selected = -1;
    setNeedsDisplay();
}

pf::CGSize UISegmentedControl::sizeThatFits(pf::CGSize) const {
    return {70.0 * static_cast<double>(m_titles.size()), 30};
}

// ----- accessory view and the toolbars -----

std::shared_ptr<pf::UIView> inputAccessoryView(const pf::UIView& field) {
    return field.associated(kAccessoryKey).as<pf::UIView>();
}

void setInputAccessoryView(pf::UIView& field, std::shared_ptr<pf::UIView> view) {
    field.setAssociated(kAccessoryKey, view ? pf::Value(std::move(view)) : pf::Value());
}

namespace {
std::shared_ptr<UIToolbar> blackToolbar() {
    auto bar = pf::make<UIToolbar>();
    bar->barStyle = 2;
    bar->sizeToFit();
    return bar;
}
}  // namespace

void addDoneOnKeyboardWithTarget(pf::UIView& field, std::weak_ptr<pf::Object> target, const std::string& action) {
    auto bar = blackToolbar();
    bar->items = {systemBarButtonItem(BarSystemItem::FlexibleSpace), systemBarButtonItem(BarSystemItem::Done, target, action)};
    setInputAccessoryView(field, bar);
}

void addPreviousNextDoneOnKeyboardWithTarget(pf::UIView& field, std::weak_ptr<pf::Object> target,
                                             const std::string& previousAction, const std::string& nextAction,
                                             const std::string& doneAction) {
    auto bar = blackToolbar();
    auto segments = pf::make<VkSegmentedNextPrevious>(target, previousAction, nextAction);
    bar->items = {std::make_shared<pf::UIBarButtonItem>(segments), systemBarButtonItem(BarSystemItem::FlexibleSpace),
                  systemBarButtonItem(BarSystemItem::Done, target, doneAction)};
    setInputAccessoryView(field, bar);
    if (previousAction.empty() || nextAction.empty()) setEnablePrevious(field, !previousAction.empty(), !nextAction.empty());
}

void setEnablePrevious(pf::UIView& field, bool previous, bool next) {
    auto bar = std::dynamic_pointer_cast<UIToolbar>(inputAccessoryView(field));
    if (!bar || bar->items.empty() || !bar->items.front()) return;
    auto segments = std::dynamic_pointer_cast<UISegmentedControl>(bar->items.front()->customView);
    if (!segments || segments->numberOfSegments() < 2) return;
    segments->setEnabledForSegmentAtIndex(previous, 0);
    segments->setEnabledForSegmentAtIndex(next, 1);
}

// ----- VkSegmentedNextPrevious -----

void VkSegmentedNextPrevious::declareClass(pf::ClassBuilder<VkSegmentedNextPrevious>&) {}

VkSegmentedNextPrevious::VkSegmentedNextPrevious(std::weak_ptr<pf::Object> target, std::string previous,
                                                 std::string next)
    // No translations ship with the kit: the keys are the titles.
    : UISegmentedControl({"Previous", "Next"}),
      buttonTarget(std::move(target)),
      previousSelector(std::move(previous)),
      nextSelector(std::move(next)) {
    segmentedControlStyle = 2;
    momentary = true;
    addHandler([](pf::UIControl& c) {
        if (auto* self = dynamic_cast<VkSegmentedNextPrevious*>(&c)) self->segmentedControlHandler(*self);
    }, pf::UIControlEventValueChanged);
}

void VkSegmentedNextPrevious::segmentedControlHandler(UISegmentedControl& control) {
    const long index = control.selectedSegmentIndex();
    const std::string* selector = index == 0 ? &previousSelector : index == 1 ? &nextSelector : nullptr;
    if (!selector || selector->empty()) return;
    auto target = buttonTarget.lock();
    if (target && target->respondsToSelector(*selector)) target->send(*selector);
}

}  // namespace vk
