#pragma once
// Gesture recognisers. They see a touch before the view it began in; when one recognises, the
// others watching the same touches fail (unless allowed to recognise together), and with
// `cancelsTouchesInView` the view gets touchesCancelled instead of the rest of the touches.
// A recogniser may wait for another to fail (a single tap waiting for a double tap).
//
// Actions: target objects answering a selector ("handleTap:" receives the recogniser), or
// C++ functions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIEvent.h"

namespace pf {

class UIView;

enum class UIGestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized = UIGestureRecognizerState::Ended;

class UIGestureRecognizer : public Object {
    PF_OBJECT(UIGestureRecognizer, Object)
public:
    using Action = std::function<void(UIGestureRecognizer&)>;
    UIGestureRecognizer() = default;
    UIGestureRecognizer(std::weak_ptr<Object> target, std::string action);
    ~UIGestureRecognizer() override;

    void addTarget(std::weak_ptr<Object> target, std::string action);
    void removeTarget(const Object* target, const std::string& action);
    void addAction(Action action);

    UIGestureRecognizerState state() const { return m_state; }
    UIView* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView = true;
    bool delaysTouchesEnded = true;
    // Recognise only after `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
    // Asked before this one may recognise together with `other` (default: never).
    std::function<bool(UIGestureRecognizer& self, UIGestureRecognizer& other)> shouldRecognizeSimultaneously;
    // Asked before a continuous recogniser begins or a discrete one recognises (default: yes).
    std::function<bool(UIGestureRecognizer& self)> shouldBegin;

    // Centroid of the tracked touches in `view`'s coordinates (null: the window).
    CGPoint locationInView(const UIView* view) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }
    CGPoint locationOfTouch(std::size_t index, const UIView* view) const;

    // ----- for subclasses and the window -----
    virtual void touchesBegan(const std::vector<UITouch*>& touches);
    virtual void touchesMoved(const std::vector<UITouch*>& touches);
    virtual void touchesEnded(const std::vector<UITouch*>& touches);
    virtual void touchesCancelled(const std::vector<UITouch*>& touches);
    virtual void reset();
    void setState(UIGestureRecognizerState state);
    void attachToView(UIView* view) { m_view = view; }

    // The window's bookkeeping of touch sequences.
    static void joinSequence(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    static void setTouchesDown(int count);
    static void touchSequenceEnded();
    static void resetAll();

protected:
    // Runs `fn` after `seconds` on the main loop in every mode, unless reset first.
    void startTimer(double seconds, std::function<void()> fn);
    void cancelTimer();
    std::vector<std::weak_ptr<UITouch>> m_touches;
    std::vector<UITouch*> liveTouches() const;

private:
    friend class UIWindow;
    void commit(UIGestureRecognizerState state);
    void fireActions();
    bool waitingOnOthers() const;
    UIView* m_view = nullptr;
    bool m_enabled = true;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    bool m_pending = false;  // recognised, waiting for others to fail
    UIGestureRecognizerState m_pendingState = UIGestureRecognizerState::Possible;
    std::vector<std::pair<std::weak_ptr<Object>, std::string>> m_targets;
    std::vector<Action> m_actions;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_requiredToFail;
    std::shared_ptr<Timer> m_timer;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
    PF_OBJECT(UITapGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    static constexpr double kMaxTapInterval = 0.35;  // between taps of a multiple tap
    static constexpr double kMaxPressDuration = 1.5;
    static constexpr CGFloat kSlop = 10;  // movement that turns a tap into a drag

    void touchesBegan(const std::vector<UITouch*>& touches) override;
    void touchesMoved(const std::vector<UITouch*>& touches) override;
    void touchesEnded(const std::vector<UITouch*>& touches) override;
    void reset() override;

private:
    int m_taps = 0;
    std::size_t m_maxTouches = 0;
    CGPoint m_start;
    bool m_down = false;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
    PF_OBJECT(UILongPressGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double minimumPressDuration = 0.5;
    CGFloat allowableMovement = 10;

    void touchesBegan(const std::vector<UITouch*>& touches) override;
    void touchesMoved(const std::vector<UITouch*>& touches) override;
    void touchesEnded(const std::vector<UITouch*>& touches) override;
    void reset() override;

private:
    CGPoint m_start;
};

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1,
    UISwipeGestureRecognizerDirectionLeft = 2,
    UISwipeGestureRecognizerDirectionUp = 4,
    UISwipeGestureRecognizerDirectionDown = 8,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
    PF_OBJECT(UISwipeGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    unsigned direction = UISwipeGestureRecognizerDirectionRight;
    static constexpr CGFloat kMinDistance = 40;
    static constexpr double kMaxDuration = 0.7;

    void touchesBegan(const std::vector<UITouch*>& touches) override;
    void touchesMoved(const std::vector<UITouch*>& touches) override;
    void touchesEnded(const std::vector<UITouch*>& touches) override;

private:
    CGPoint m_start;
    double m_startTime = 0;
};

class UIPanGestureRecognizer : public UIGestureRecognizer {
    PF_OBJECT(UIPanGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    static constexpr CGFloat kSlop = 10;
    // Which axes may start the pan (scroll views that only scroll one way set these).
    bool allowHorizontal = true;
    bool allowVertical = true;

    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    // Points per second over the last tenth of a second of movement.
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const std::vector<UITouch*>& touches) override;
    void touchesMoved(const std::vector<UITouch*>& touches) override;
    void touchesEnded(const std::vector<UITouch*>& touches) override;
    void touchesCancelled(const std::vector<UITouch*>& touches) override;
    void reset() override;

private:
    struct Sample {
        double time;
        CGPoint location;
    };
    CGPoint m_start;        // window coordinates
    CGPoint m_translationBase;
    std::vector<Sample> m_samples;
};

class UIPinchGestureRecognizer : public UIGestureRecognizer {
    PF_OBJECT(UIPinchGestureRecognizer, UIGestureRecognizer)
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    double scale = 1;
    double velocity = 0;

    void touchesBegan(const std::vector<UITouch*>& touches) override;
    void touchesMoved(const std::vector<UITouch*>& touches) override;
    void touchesEnded(const std::vector<UITouch*>& touches) override;
    void reset() override;

private:
    double m_startDistance = 0;
    double m_lastTime = 0;
};

}  // namespace pf
