#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/ViewAnimator.h"

namespace pf {

namespace {
std::vector<UIWindow*>& allWindows() {
    static auto* v = new std::vector<UIWindow*>;
    return *v;
}
UIWindow*& keyWindowSlot() {
    static UIWindow* w = nullptr;
    return w;
}
}  // namespace

void UIWindow::declareClass(ClassBuilder<UIWindow>&) {}
void UITouch::declareClass(ClassBuilder<UITouch>&) {}
void UIEvent::declareClass(ClassBuilder<UIEvent>&) {}

CGPoint UITouch::locationInView(const UIView* view) const {
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}
CGPoint UITouch::previousLocationInView(const UIView* view) const {
    return view ? view->convertPointFromView(m_previous, nullptr) : m_previous;
}

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen()->bounds()) {}

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
    becomeRootWindow(this);
    ViewAnimator::ensureFrameDriver();
}

UIWindow::~UIWindow() {
    for (auto& sub : subviews()) forgetWindow(*sub);
    std::erase(allWindows(), this);
    if (keyWindowSlot() == this) keyWindowSlot() = nullptr;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (controller == m_root) return;
    if (m_root && m_root->isViewLoaded()) m_root->view()->removeFromSuperview();
    m_root = std::move(controller);
    if (!m_root) return;
    auto view = m_root->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    insertSubview(view, 0);
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::makeKeyWindow() {
    if (std::find(allWindows().begin(), allWindows().end(), this) == allWindows().end()) allWindows().push_back(this);
    keyWindowSlot() = this;
}

// Keeps a window from taking new fingers for as long as it lives, or until `end`; either way the
// window counts it off once, and not at all once the window has gone.
class UIWindow::TouchPause {
public:
    explicit TouchPause(UIWindow& window) {
        // The pause watches its window through a weak pointer; a window that no shared pointer
        // holds cannot be watched, and is not paused.
        auto held = window.weak_from_this().lock();
        if (!held) return;
        m_window = std::static_pointer_cast<UIWindow>(held);
        ++window.m_ignoringTouches;
        if (window.m_handlingTouches && window.m_lastPress) window.m_lastPress->startedPause = true;
    }
    ~TouchPause() { end(); }
    TouchPause(const TouchPause&) = delete;
    TouchPause& operator=(const TouchPause&) = delete;

    void end() {
        if (auto window = m_window.lock()) --window->m_ignoringTouches;
        m_window.reset();
    }

private:
    std::weak_ptr<UIWindow> m_window;
};

UIWindow::DoubleClick UIWindow::desktopDoubleClick() { return {qt::doubleClickInterval(), qt::doubleClickDistance()}; }

bool UIWindow::near(const std::optional<Press>& press, CGPoint location, const DoubleClick& hints) const {
    const double reach = hints.distance / m_pixelsPerPoint;
    return press && std::abs(location.x - press->location.x) <= reach && std::abs(location.y - press->location.y) <= reach;
}

bool UIWindow::follows(const std::optional<Press>& press, CGPoint location, double time, bool desktopClock) const {
    const DoubleClick hints = desktopDoubleClick();
    return near(press, location, hints) && press->desktopClock == desktopClock && time >= press->time &&
           time - press->time < hints.interval;
}

std::pair<int, bool> UIWindow::countPress(CGPoint location, double time, bool desktopClock) {
    const bool second = follows(m_lastPress, location, time, desktopClock);
    const bool third = !second && follows(m_lastDoubleClick, location, time, desktopClock);
    const bool afterPause = second && m_lastPress->startedPause;
    const Press press{time, desktopClock, location, false};
    if (second) m_lastPress.reset();
    else m_lastPress = press;
    m_lastDoubleClick = second ? std::optional<Press>(press) : std::nullopt;
    return {second ? 2 : third ? 3 : 1, afterPause};
}

void UIWindow::animateIgnoringTouches(UIView* inWindow, double duration, double delay, UIViewAnimationOptions options,
                                      const std::function<void()>& animations, std::function<void(bool)> completion) {
    UIWindow* window = inWindow ? inWindow->window() : nullptr;
    // Shared by the copies of the completion; the last one to go ends the pause if running the
    // completion did not.
    auto pause = window ? std::make_shared<TouchPause>(*window) : nullptr;
    UIView::animateWithDuration(duration, delay, options, animations,
                                [pause, completion = std::move(completion)](bool finished) {
                                    if (pause) pause->end();
                                    if (completion) completion(finished);
                                });
}

bool UIWindow::isKeyWindow() const { return keyWindowSlot() == this; }
UIWindow* UIWindow::keyWindow() { return keyWindowSlot(); }

std::vector<UIWindow*> UIWindow::windows() {
    auto out = allWindows();
    std::stable_sort(out.begin(), out.end(), [](UIWindow* a, UIWindow* b) { return a->windowLevel < b->windowLevel; });
    return out;
}

void UIWindow::layoutAllWindows() {
    const auto list = allWindows();
    for (UIWindow* w : list) w->layoutIfNeeded();
}

void UIWindow::layoutSubviews() {
    if (m_root && m_root->isViewLoaded() && m_root->view()->superview() == this) m_root->view()->setFrame(bounds());
}

void UIWindow::addDirtyRect(const CGRect& rect) {
    const CGRect r = rect.intersection(bounds());
    if (r.isEmpty()) return;
    for (const CGRect& d : m_dirty)
        if (d.intersection(r) == r) return;  // already in
    // A window nobody takes the rectangles of keeps a few: past that they become one.
    constexpr std::size_t kMostRects = 16;
    if (m_dirty.size() >= kMostRects) {
        CGRect all = r;
        for (const CGRect& d : m_dirty) all = all.unionWith(d);
        m_dirty.assign(1, all);
        return;
    }
    m_dirty.push_back(r);
}

std::vector<CGRect> UIWindow::takeDirtyRects() { return std::exchange(m_dirty, {}); }

UIViewController* UIWindow::topmostViewController() const {
    UIViewController* vc = m_root.get();
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController().get();
    return vc;
}

bool UIWindow::scrollWheel(CGPoint location, CGPoint delta) {
    auto keep = std::static_pointer_cast<UIWindow>(shared_from_this());
    for (UIView* v = hitTest(location, nullptr); v; v = v->superview())
        if (auto* scroll = dynamic_cast<UIScrollView*>(v); scroll && scroll->scrollByWheel(delta)) return true;
    return false;
}

namespace {
// The view that takes a key, front to back by the order views are drawn in: a view's subviews
// (the last drawn first) come before the view itself. The field being edited takes it when it
// is reached first; a view that takes the keys in front takes it with everything it holds, also
// while it fades in or out; else the first view for which `answers` holds (asked after its
// subviews). Hidden views are passed by with their subviews, and so are transparent ones unless
// they are fading out: a view fading out is still in front until it has gone.
UIView* keyTaker(UIView& view, const UIView* editing, const std::function<bool(UIView&)>& answers) {
    if (view.isHidden()) return nullptr;
    if (&view == editing || view.takesKeysInFront()) return &view;
    if (view.alpha() <= 0.01 && view.presentationAlpha() <= 0.01) return nullptr;
    const auto subs = view.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (UIView* taker = keyTaker(**it, editing, answers)) return taker;
    return answers && answers(view) ? &view : nullptr;
}
}  // namespace

bool UIWindow::pressReturnKey() {
    auto keep = std::static_pointer_cast<UIWindow>(shared_from_this());
    auto responder = UIResponder::firstResponder();
    const auto* editing = dynamic_cast<const UIView*>(responder.get());
    // An alert, a sheet or a list in front of the field being edited keeps the key from it, shown
    // or on its way out; an alert's own field is the alert's. A screen put in front of a leaving
    // alert or sheet, with a field of its own being edited, takes it.
    if (UIView* taker = keyTaker(*this, editing, {}); taker && taker != editing) {
        auto hold = taker->shared_from_this();
        taker->returnKeyInFront();  // an alert presses its default button; nothing while it fades away
        return true;
    }
    if (responder) {
        responder->insertReturn();
        return true;
    }
    return false;
}

bool UIWindow::keysReach(const UIView& editor) {
    const UIView* taker = keyTaker(*this, &editor, {});
    return !taker || editor.isDescendantOfView(taker);
}

bool UIWindow::pressEscapeKey() {
    auto keep = std::static_pointer_cast<UIWindow>(shared_from_this());
    // A screen's root view answers for its controller after itself.
    UIView* taker = keyTaker(*this, nullptr, [](UIView& view) {
        if (view.cancelOperation()) return true;
        UIViewController* controller = view.viewController();
        return controller && controller->cancelOperation();
    });
    if (taker && taker->takesKeysInFront()) {
        auto hold = taker->shared_from_this();
        taker->cancelOperation();  // one on its way out does nothing with it
    }
    return taker != nullptr;
}

void UIWindow::cancelAllTouches() {
    if (m_touches.empty()) return;
    std::vector<TouchPoint> points;
    for (auto& t : m_touches) points.push_back({t->m_id, t->m_location});
    sendTouches(UITouchPhase::Cancelled, points);
}

void UIWindow::sendTouches(UITouchPhase phase, const std::vector<TouchPoint>& points, std::optional<double> desktopTime,
                           UIKeyModifierFlags modifiers) {
    auto keep = std::static_pointer_cast<UIWindow>(shared_from_this());
    const double now = RunLoop::main().now();
    // A pause that starts while this event is handled was started by the last press (touches
    // are handled one event at a time; a nested event, sent from a handler, keeps the mark on).
    const bool wasHandling = std::exchange(m_handlingTouches, true);
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_handlingTouches, wasHandling};
    auto event = std::make_shared<UIEvent>();
    event->m_timestamp = now;
    event->m_modifierFlags = modifiers;

    std::vector<std::shared_ptr<UITouch>> touches;
    if (phase == UITouchPhase::Began) {
        for (const auto& p : points) {
            if (std::any_of(m_touches.begin(), m_touches.end(), [&](auto& t) { return t->m_id == p.id; })) continue;
            // Counted even when dropped, as the desktop counts every press.
            const auto [clicks, secondAfterPause] = countPress(p.location, desktopTime.value_or(now), desktopTime.has_value());
            if (isIgnoringTouches() || secondAfterPause) continue;
            auto t = std::make_shared<UITouch>();
            t->m_id = p.id;
            t->m_window = this;
            t->m_location = t->m_previous = p.location;
            t->m_timestamp = now;
            // Taps close in time and place count up (double tap).
            const bool repeat = m_lastTapTime >= 0 && now - m_lastTapTime <= 0.35 &&
                                std::hypot(p.location.x - m_lastTapLocation.x, p.location.y - m_lastTapLocation.y) <= 30;
            t->m_tapCount = repeat ? m_lastTapCount + 1 : 1;
            t->m_clickCount = clicks;
            UIView* hit = hitTest(p.location, event.get());
            if (hit) {
                t->m_view = std::static_pointer_cast<UIView>(hit->shared_from_this());
                for (UIView* v = hit; v; v = v->superview())
                    for (auto& r : v->gestureRecognizers())
                        if (r->isEnabled()) t->m_recognizers.push_back(r);
            }
            m_touches.push_back(t);
            touches.push_back(t);
        }
    } else {
        // A finger that strays from its press farther than the double click's distance ends the
        // double click, as the pointer does on the desktop.
        if (phase == UITouchPhase::Moved && (m_lastPress || m_lastDoubleClick)) {
            const DoubleClick hints = desktopDoubleClick();
            for (const auto& p : points) {
                if (!near(m_lastPress, p.location, hints)) m_lastPress.reset();
                if (!near(m_lastDoubleClick, p.location, hints)) m_lastDoubleClick.reset();
            }
        }
        for (const auto& p : points)
            for (auto& t : m_touches)
                if (t->m_id == p.id) {
                    t->m_previous = t->m_location;
                    t->m_location = p.location;
                    t->m_timestamp = now;
                    touches.push_back(t);
                }
    }
    if (touches.empty()) return;
    for (auto& t : touches) t->m_phase = phase;
    event->m_touches = m_touches;
    UIGestureRecognizer::setTouchesDown(static_cast<int>(m_touches.size()));

    // Recognisers first, grouped per recogniser.
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    for (auto& t : touches)
        for (auto& r : t->m_recognizers)
            if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end()) recognizers.push_back(r);
    for (auto& r : recognizers) {
        std::vector<UITouch*> mine;
        for (auto& t : touches)
            if (std::find(t->m_recognizers.begin(), t->m_recognizers.end(), r) != t->m_recognizers.end())
                mine.push_back(t.get());
        const auto s = r->state();
        const bool live = s == UIGestureRecognizerState::Possible || s == UIGestureRecognizerState::Began ||
                          s == UIGestureRecognizerState::Changed;
        if (!live || !r->view()) continue;
        switch (phase) {
            case UITouchPhase::Began:
                UIGestureRecognizer::joinSequence(r);
                r->touchesBegan(mine);
                break;
            case UITouchPhase::Moved:
            case UITouchPhase::Stationary: r->touchesMoved(mine); break;
            case UITouchPhase::Ended: r->touchesEnded(mine); break;
            case UITouchPhase::Cancelled: r->touchesCancelled(mine); break;
        }
    }

    // Then the views, per view, unless a recogniser took the touch away.
    std::vector<std::pair<std::shared_ptr<UIView>, UITouchList>> perView;
    for (auto& t : touches) {
        auto v = t->view();
        if (!v || !t->m_deliverToView) continue;
        auto it = std::find_if(perView.begin(), perView.end(), [&](auto& e) { return e.first == v; });
        if (it == perView.end()) perView.push_back({v, {t.get()}});
        else it->second.push_back(t.get());
    }
    for (auto& [view, list] : perView) {
        switch (phase) {
            case UITouchPhase::Began: view->touchesBegan(list, event.get()); break;
            case UITouchPhase::Moved:
            case UITouchPhase::Stationary: view->touchesMoved(list, event.get()); break;
            case UITouchPhase::Ended: view->touchesEnded(list, event.get()); break;
            case UITouchPhase::Cancelled: view->touchesCancelled(list, event.get()); break;
        }
    }

    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        for (auto& t : touches) {
            if (phase == UITouchPhase::Ended && t->m_tapCount > 0) {
                m_lastTapTime = now;
                m_lastTapLocation = t->m_location;
                m_lastTapCount = t->m_tapCount;
            }
        }
        std::erase_if(m_touches, [&](auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
        UIGestureRecognizer::setTouchesDown(static_cast<int>(m_touches.size()));
        if (m_touches.empty()) UIGestureRecognizer::touchSequenceEnded();
    }
}

}  // namespace pf
