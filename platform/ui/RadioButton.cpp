/*
 * Keeps one process-wide registry of radio groups: weak pointers to each group's buttons by name,
 * and token-tagged observers. A button joins its group the first time it gets a superview.
 * setChecked(true) clears the other checked members, calls the group's observers and sends
 * ValueChanged; a tap ends in setChecked(true) through touchesEnded. The registry holds buttons
 * weakly, so it keeps none alive.
 */
#include "platform/ui/RadioButton.h"

#include <map>
#include <vector>

namespace pf {

namespace {
struct Groups {
    // Weak, so destroyed buttons simply fail to lock; expired entries are pruned when another
    // button joins.
    std::map<std::string, std::vector<std::weak_ptr<RadioButton>>> members;
    // Observers are held by shared_ptr, so a notification can copy the list cheaply and keep each
    // callback alive while it runs.
    std::vector<std::tuple<std::uint64_t, std::string, std::shared_ptr<RadioButton::GroupObserver>>> observers;
    std::uint64_t next = 1;
};
Groups& groups() {
    // Never destroyed, so buttons torn down late in the process can still reach it.
    static auto* g = new Groups;
    return *g;
}
}  // namespace

void RadioButton::declareClass(ClassBuilder<RadioButton>& c) {
    c.property("checked", "BOOL", [](const RadioButton& r) { return Value(r.isChecked()); },
               [](RadioButton& r, const Value& v) { r.setChecked(v.boolValue()); });
}

RadioButton::RadioButton(std::string groupId, NSInteger index) : m_group(std::move(groupId)), m_index(index) {
    setOpaque(false);
}

RadioButton::~RadioButton() = default;

void RadioButton::didMoveToSuperview() {
    // Joins its group once it is owned (a shared pointer exists by then).
    if (m_registered || !superview()) return;
    // Registers once only: removing the button and adding it again does not add a second entry.
    // The button must already be owned by a shared_ptr.
    m_registered = true;
    auto& list = groups().members[m_group];
    std::erase_if(list, [](auto& w) { return w.expired(); });
    list.push_back(std::static_pointer_cast<RadioButton>(shared_from_this()));
}

void RadioButton::setCheckedImage(UIImagePtr image) {
    if (image == m_checkedImage) return;
    m_checkedImage = std::move(image);
    setNeedsDisplay();
}

void RadioButton::setUncheckedImage(UIImagePtr image) {
    if (image == m_uncheckedImage) return;
    m_uncheckedImage = std::move(image);
    setNeedsDisplay();
}

void RadioButton::setChecked(bool checked) {
    // Setting the current value does nothing, so checking an already checked button sends no event
    // and calls no observer.
    if (checked == m_checked) return;
    m_checked = checked;
    setNeedsDisplay();
    // Unchecking tells nobody.
    if (!checked) return;
    // Goes over a copy of the members. Others are cleared through the field rather than through
    // setChecked, so they send no events of their own.
    for (auto& w : std::vector(groups().members[m_group]))
        if (auto other = w.lock(); other && other.get() != this && other->m_checked) {
            other->m_checked = false;
            other->setNeedsDisplay();
        }
    // A copy, so an observer may add or remove observers while being notified.
    const auto observers = groups().observers;
    for (auto& [token, group, fn] : observers)
        if (group == m_group) (*fn)(m_group, m_index);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

std::uint64_t RadioButton::addObserverForGroup(const std::string& groupId, GroupObserver observer) {
    // Tokens come from a counter starting at 1. Observers may be added before any button of the
    // group exists.
    const auto token = groups().next++;
    groups().observers.emplace_back(token, groupId, std::make_shared<GroupObserver>(std::move(observer)));
    return token;
}

void RadioButton::removeObserver(std::uint64_t token) {
    // An unknown token does nothing.
    std::erase_if(groups().observers, [token](auto& o) { return std::get<0>(o) == token; });
}

std::shared_ptr<RadioButton> RadioButton::checkedButtonInGroup(const std::string& groupId) {
    // The first checked member in the order the buttons joined. Asking for an unknown group
    // creates an empty entry for it.
    for (auto& w : groups().members[groupId])
        if (auto b = w.lock(); b && b->m_checked) return b;
    return nullptr;
}

void RadioButton::resetGroups() {
    // Buttons keep their checked state and their registered flag, so existing buttons do not join
    // again by themselves.
    groups().members.clear();
    groups().observers.clear();
}

void RadioButton::touchesEnded(const UITouchList& touches, UIEvent* event) {
    // Read before the base call, which ends tracking; only a touch that was tracked and ends
    // inside checks the button.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (wasTracking && isTouchInside()) setChecked(true);
}

void RadioButton::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    if (const UIImagePtr img = m_checked ? m_checkedImage : m_uncheckedImage) {
        ctx.drawImage(*img, b);
        return;
    }
    // For example, 24×30 bounds give d = 22, and the dot, inset by 5.5 on each side, is 11 across.
    const CGFloat d = std::min(b.width(), b.height()) - 2;
    const CGRect circle{b.midX() - d / 2, b.midY() - d / 2, d, d};
    ctx.setStrokeColor(tintColor().get());
    ctx.setLineWidth(1.5);
    ctx.strokeEllipse(circle);
    if (m_checked) {
        ctx.setFillColor(tintColor().get());
        ctx.fillEllipse(circle.insetBy(d * 0.25, d * 0.25));
    }
}

}  // namespace pf
