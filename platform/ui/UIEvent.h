#pragma once
// Touches and touch events as the window delivers them.
#include <memory>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"

namespace pf {

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// Keys held down while an event happened (the desktop's Shift with a click).
using UIKeyModifierFlags = unsigned;
inline constexpr UIKeyModifierFlags UIKeyModifierShift = 1u << 17;

class UITouch : public Object {
    PF_OBJECT(UITouch, Object)
public:
    UITouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    // What the press made by the desktop's double-click rule (UIWindow::desktopDoubleClick): 1,
    // 2 for a double click's second press, 3 for a triple click's third.
    int clickCount() const { return m_clickCount; }
    double timestamp() const { return m_timestamp; }
    // The view the touch began in (null once it left the tree).
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    UIWindow* window() const { return m_window; }
    // Location in the coordinates of `view` (null: the window).
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    CGPoint windowLocation() const { return m_location; }
    int identifier() const { return m_id; }

private:
    friend class UIWindow;
    friend class UIGestureRecognizer;
    int m_id = 0;
    UITouchPhase m_phase = UITouchPhase::Began;
    int m_tapCount = 1;
    int m_clickCount = 1;
    double m_timestamp = 0;
    std::weak_ptr<UIView> m_view;
    UIWindow* m_window = nullptr;
    CGPoint m_location, m_previous;
    bool m_deliverToView = true;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
};

class UIEvent : public Object {
    PF_OBJECT(UIEvent, Object)
public:
    double timestamp() const { return m_timestamp; }
    UIKeyModifierFlags modifierFlags() const { return m_modifierFlags; }
    const std::vector<std::shared_ptr<UITouch>>& allTouches() const { return m_touches; }

private:
    friend class UIWindow;
    double m_timestamp = 0;
    UIKeyModifierFlags m_modifierFlags = 0;
    std::vector<std::shared_ptr<UITouch>> m_touches;
};

}  // namespace pf
