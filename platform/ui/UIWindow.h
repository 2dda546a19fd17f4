#pragma once
// The window: the root of a view tree the size of the screen, with a root view controller. It
// turns touches into hit-tested touch sequences for gesture recognisers and views, and keeps
// its tree laid out each frame.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIView.h"

namespace pf {

class UIViewController;

class UIWindow : public UIView {
    PF_OBJECT(UIWindow, UIView)
public:
    UIWindow();
    explicit UIWindow(const CGRect& frame);
    ~UIWindow() override;

    const std::shared_ptr<UIViewController>& rootViewController() const { return m_root; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    double windowLevel = 0;

    // The key window, if any; every visible window, back to front by level.
    static UIWindow* keyWindow();
    static std::vector<UIWindow*> windows();
    static void layoutAllWindows();

    // One touch point of an event: a finger id and where it is in window coordinates.
    struct TouchPoint {
        int id = 0;
        CGPoint location;
    };
    // Delivers a touch event: Began starts fingers (hit-tested), Moved moves them, Ended and
    // Cancelled lift them. Recognisers see each phase before the views. `desktopTime`: when the
    // desktop says the event happened (seconds on its own clock, as its mouse events carry it),
    // which times a press for double clicks however late it is handled; without it, a press is
    // timed by the main run loop's clock when it is handled. `modifiers`: the keys the desktop
    // says were held (the event's modifierFlags).
    void sendTouches(UITouchPhase phase, const std::vector<TouchPoint>& points,
                     std::optional<double> desktopTime = std::nullopt, UIKeyModifierFlags modifiers = 0);
    void sendTouch(UITouchPhase phase, CGPoint location, int id = 1, std::optional<double> desktopTime = std::nullopt,
                   UIKeyModifierFlags modifiers = 0) {
        sendTouches(phase, {{id, location}}, desktopTime, modifiers);
    }
    std::size_t activeTouchCount() const { return m_touches.size(); }
    // Forgets fingers that are down (tests).
    void cancelAllTouches();
    // While a screen or a panel slides in or out (a push or a pop, a presentation or a
    // dismissal, an action sheet), fingers that come down touch nothing, as on the phone: the
    // second click of a double click lands on no bar, no screen and nothing beneath. Fingers
    // already down go on. Fingers that come down meanwhile are dropped, not kept for later.
    // The desktop counts a double click for longer than some slides and fades take, so the
    // second press of a double click (see desktopDoubleClick) is dropped too when its first
    // press started such a slide (while the window handled that press, its moves or its
    // release), even once the slide is over; a slide something else started meanwhile (a reply
    // popping a screen) drops nothing. The press after it (a triple click's third), or one
    // farther away or later, is taken.
    bool isIgnoringTouches() const { return m_ignoringTouches > 0; }
    // The desktop's double click, from its settings: a second press less than `interval`
    // seconds after the first, by the presses' own times, and at most `distance` desktop pixels
    // from it along either axis. The press after a double click starts afresh, and is the
    // third of a triple click when it follows the second as closely. Each touch tells what its
    // press made (UITouch::clickCount).
    struct DoubleClick {
        double interval = 0;
        double distance = 0;
    };
    static DoubleClick desktopDoubleClick();
    // Desktop pixels per point of this window (the desktop window's scale, 1 unless it says),
    // which turns the double click's distance into points.
    void setDesktopScale(double pixelsPerPoint) { m_pixelsPerPoint = pixelsPerPoint > 0 ? pixelsPerPoint : 1; }
    // An animation (UIView::animateWithDuration) during which the window `inWindow` is in takes
    // no new fingers. The window takes them again once the completion has run, or when it is
    // dropped unrun (the animations were reset), whatever became of the views or the window
    // meanwhile. A view in no window animates plainly.
    static void animateIgnoringTouches(UIView* inWindow, double duration, double delay, UIViewAnimationOptions options,
                                       const std::function<void()>& animations,
                                       std::function<void(bool finished)> completion = {});

    // The mouse wheel (or a touchpad) over `location`: the innermost scroll view under it that
    // takes the wheel (see UIScrollView::scrollByWheel) moves its content by `delta` points;
    // no other view hears of it. Answers whether one took it.
    bool scrollWheel(CGPoint location, CGPoint delta);
    // Keys of a desktop keyboard that act on what is shown rather than on typed text; a key goes
    // to what is in front, by the order views are drawn in. A view that takes the keys in front
    // (UIView::takesKeysInFront: an alert, an action sheet, the share sheet, an open drop-down
    // list) keeps both from everything it covers, shown or on its way out: Return in front of
    // the field being edited goes to it (an alert presses its default button, its first other
    // button else its cancel button; the others do nothing with it), or else is the return key
    // of that field. Escape goes to the frontmost view or screen whose `cancelOperation` takes
    // it (a cancel button, a viewer, a sheet), and stops at a view that takes the keys in front.
    // What such a view covered hears nothing until it has gone; a screen its button put in front
    // of it, and the field being edited there, take them. Each answers whether something took
    // the key.
    bool pressReturnKey();
    bool pressEscapeKey();
    // Whether the desktop's typing reaches `editor`: not while a view that takes the keys in
    // front (an alert, a sheet, a list) lies in front of it, shown or on its way out; an
    // alert's own field is the alert's and takes them.
    bool keysReach(const UIView& editor);

    // The controller on top: the last presented one, else the root.
    UIViewController* topmostViewController() const;

    // The parts of the window (its coordinates) that changed since they were last taken: shown
    // views add what they cover as they change. The desktop window repaints only those.
    void addDirtyRect(const CGRect& rect);
    std::vector<CGRect> takeDirtyRects();

    void layoutSubviews() override;

private:
    class TouchPause;
    std::shared_ptr<UIViewController> m_root;
    std::vector<std::shared_ptr<UITouch>> m_touches;
    std::vector<CGRect> m_dirty;
    double m_lastTapTime = -1;
    CGPoint m_lastTapLocation;
    int m_lastTapCount = 0;
    int m_ignoringTouches = 0;
    // The last press as the desktop counts them for double clicks (none after a double click's
    // second press: the next one starts afresh): when it happened, on the desktop's clock or
    // else the run loop's (presses timed by different clocks make no double click), and whether
    // handling it (the press, its moves, its release) started a touch pause. And the second
    // press of the last double click, which the next press may follow as a triple click's third.
    struct Press {
        double time = 0;
        bool desktopClock = false;
        CGPoint location;
        bool startedPause = false;
    };
    std::optional<Press> m_lastPress;
    std::optional<Press> m_lastDoubleClick;
    // While touches are being handled: a touch pause starting now was started by the last press.
    bool m_handlingTouches = false;
    double m_pixelsPerPoint = 1;
    // Counts a press; answers what it made (see UITouch::clickCount) and whether it is the second
    // of a double click whose first started a pause.
    std::pair<int, bool> countPress(CGPoint location, double time, bool desktopClock);
    // Whether `location` lies within the double click's distance of `press`, and whether a
    // press there then follows it closely enough to count with it.
    bool near(const std::optional<Press>& press, CGPoint location, const DoubleClick& hints) const;
    bool follows(const std::optional<Press>& press, CGPoint location, double time, bool desktopClock) const;
};

using UIWindowPtr = std::shared_ptr<UIWindow>;

}  // namespace pf
