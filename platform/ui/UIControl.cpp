/*
 * Turns touches into control events and delivers them. Registered target/action pairs come first,
 * then C++ handlers, and each event pass works on copies of both lists. The touch overrides drive
 * tracking, touch-inside, and highlight state, and report state changes through stateChanged.
 * Enabled and selected are also exposed as runtime properties.
 */
#include "platform/ui/UIControl.h"

#include "platform/ui/UIEvent.h"

namespace pf {

void UIControl::declareClass(ClassBuilder<UIControl>& c) {
    c.property("enabled", "BOOL", [](const UIControl& v) { return Value(v.isEnabled()); },
               [](UIControl& v, const Value& x) { v.setEnabled(x.boolValue()); });
    c.property("selected", "BOOL", [](const UIControl& v) { return Value(v.isSelected()); },
               [](UIControl& v, const Value& x) { v.setSelected(x.boolValue()); });
}

void UIControl::addTarget(std::weak_ptr<Object> target, std::string action, UIControlEvents events) {
    // Records whether a target was given at all. An entry registered with a target that later
    // expires is skipped, rather than falling back to the responder chain.
    const bool has = !target.expired();
    // An existing pair with the same target and action absorbs the new event bits instead of being
    // added twice.
    for (auto& t : m_targets)
        if (t.target.lock() == target.lock() && t.action == action) {
            t.events |= events;
            return;
        }
    m_targets.push_back({std::move(target), has, std::move(action), events});
}

void UIControl::removeTarget(const Object* target, const std::string& action, UIControlEvents events) {
    for (auto& t : m_targets)
        if ((!target || t.target.lock().get() == target) && (action.empty() || t.action == action)) t.events &= ~events;
    std::erase_if(m_targets, [](auto& t) { return t.events == 0; });
}

std::uint64_t UIControl::addHandler(Handler handler, UIControlEvents events) {
    // Tokens start at 1 and only increase, so a token is never reused within one control.
    const auto token = m_nextToken++;
    m_handlers.push_back({token, std::make_shared<Handler>(std::move(handler)), events});
    return token;
}

void UIControl::removeHandler(std::uint64_t token) {
    std::erase_if(m_handlers, [token](auto& h) { return h.token == token; });
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    // Requires the control to be owned by a shared_ptr, and keeps it alive while callbacks run.
    auto self = std::static_pointer_cast<UIControl>(shared_from_this());
    // Iterates a copy, so an action that adds or removes targets cannot invalidate the loop; a
    // pair removed during this pass still receives it.
    const auto targets = m_targets;
    for (const auto& t : targets) {
        if (!(t.events & events)) continue;
        if (t.hasTarget) {
            auto target = t.target.lock();
            if (target && target->respondsToSelector(t.action)) target->call(t.action, Value(self));
        } else {
            // No target: the first responder up the chain that answers the action.
            for (UIResponder* r = this; r; r = r->nextResponder())
                if (r->respondsToSelector(t.action)) {
                    r->call(t.action, Value(self));
                    break;
                }
        }
    }
    // Handlers run after all targets and are also copied; each copy shares the stored function
    // through its shared_ptr.
    const auto handlers = m_handlers;
    for (const auto& h : handlers)
        if (h.events & events) (*h.handler)(*self);
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    if (alignment == m_horizontalAlignment) return;
    m_horizontalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    if (alignment == m_verticalAlignment) return;
    m_verticalAlignment = alignment;
    setNeedsLayout();
}

void UIControl::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Disabling drops the highlight, and the single stateChanged call below covers both changes.
    if (!enabled) m_highlighted = false;
    stateChanged();
}

void UIControl::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    stateChanged();
}

void UIControl::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) return;
    m_highlighted = highlighted;
    stateChanged();
}

// Flags combine as bits: a highlighted, selected control answers 1 | 4 = 5.
UIControlState UIControl::state() const {
    UIControlState s = UIControlStateNormal;
    if (m_highlighted) s |= UIControlStateHighlighted;
    if (!m_enabled) s |= UIControlStateDisabled;
    if (m_selected) s |= UIControlStateSelected;
    return s;
}

bool UIControl::isInside(const UITouch* touch) const {
    // Grows the bounds by the slop on each side; a 100 by 40 control counts x from -70 to 170 and
    // y from -70 to 110 as inside.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch->locationInView(this));
}

void UIControl::touchesBegan(const UITouchList& touches, UIEvent*) {
    if (!m_enabled || touches.empty()) return;
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    // A repeated tap sends TouchDown and TouchDownRepeat together in one pass.
    sendActionsForControlEvents(touches.front()->tapCount() > 1
                                    ? UIControlEventTouchDown | UIControlEventTouchDownRepeat
                                    : UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchList& touches, UIEvent*) {
    if (!m_tracking || touches.empty()) return;
    const bool inside = isInside(touches.front());
    UIControlEvents e = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Crossing the edge adds Enter or Exit to the drag event; leaving the control sends
    // DragOutside|DragExit.
    if (inside != m_touchInside) e |= inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    m_touchInside = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(e);
}

void UIControl::touchesEnded(const UITouchList& touches, UIEvent*) {
    if (!m_tracking || touches.empty()) return;
    m_tracking = false;
    // The release point is judged with the same slop, so a touch lifted up to 70 points outside
    // still ends as TouchUpInside.
    const bool inside = isInside(touches.front());
    m_touchInside = inside;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const UITouchList&, UIEvent*) {
    // Only a tracked touch sends TouchCancel; otherwise nothing happens.
    if (!m_tracking) return;
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

}  // namespace pf
