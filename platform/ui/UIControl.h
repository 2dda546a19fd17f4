#pragma once
// Controls: views that turn touches into control events (touch down, drag inside and outside,
// touch up inside and outside, value changed, editing events) and send them to their targets.
// A target is an object answering the action's selector (it receives the control), or a C++
// function; a null target sends the action up the responder chain to the first responder
// that answers it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIView.h"

namespace pf {

using UIControlEvents = unsigned;
enum : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x00000FFFu,
    UIControlEventAllEditingEvents = 0x000F0000u,
    UIControlEventApplicationReserved = 0x0F000000u,
    UIControlEventSystemReserved = 0xF0000000u,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

using UIControlState = unsigned;
enum : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

enum class UIControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class UIControl : public UIView {
    PF_OBJECT(UIControl, UIView)
public:
    using UIView::UIView;
    using Handler = std::function<void(UIControl& sender)>;

    void addTarget(std::weak_ptr<Object> target, std::string action, UIControlEvents events);
    // Removes matching pairs; a null target or empty action matches any.
    void removeTarget(const Object* target, const std::string& action, UIControlEvents events);
    // Answers a token for removeHandler.
    std::uint64_t addHandler(Handler handler, UIControlEvents events);
    void removeHandler(std::uint64_t token);
    void sendActionsForControlEvents(UIControlEvents events);
    std::size_t targetCount() const { return m_targets.size() + m_handlers.size(); }

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }
    // Where the content (a button's picture and title) lies inside the control.
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    void touchesBegan(const UITouchList& touches, UIEvent* event) override;
    void touchesMoved(const UITouchList& touches, UIEvent* event) override;
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchList& touches, UIEvent* event) override;

    // How far outside its bounds a finger may stray and still count as inside.
    static constexpr CGFloat kTouchSlop = 70;

protected:
    virtual void stateChanged() { setNeedsDisplay(); }

private:
    struct Target {
        std::weak_ptr<Object> target;
        bool hasTarget;
        std::string action;
        UIControlEvents events;
    };
    struct HandlerEntry {
        std::uint64_t token;
        std::shared_ptr<Handler> handler;
        UIControlEvents events;
    };
    bool isInside(const UITouch* touch) const;
    std::vector<Target> m_targets;
    std::vector<HandlerEntry> m_handlers;
    std::uint64_t m_nextToken = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    UIControlContentHorizontalAlignment m_horizontalAlignment = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment m_verticalAlignment = UIControlContentVerticalAlignment::Center;
};

}  // namespace pf
