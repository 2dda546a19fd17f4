/*
 * Runs the gesture recognisers over a shared arena that holds the recognisers in the current touch
 * sequence. The window adds recognisers with joinSequence, reports the number of fingers down with
 * setTouchesDown, feeds them touch callbacks and calls touchSequenceEnded. Subclasses turn touches
 * into setState requests. setState enforces shouldBegin and the waits for other recognisers to
 * fail. commit then applies each transition: it fails rival recognisers, cancels the view's
 * touches and fires the actions. A recogniser is reset and leaves the arena once it reaches a
 * terminal state and no touches are down.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UIView.h"

namespace pf {

namespace {
// The recognisers taking part in the current touch sequence, or still waiting after it (a
// double tap between its taps, a tap waiting for another to fail).
struct Arena {
    // The pointers are weak, so the arena keeps no recogniser alive; expired entries are skipped
    // by participants() and pruned whenever another entry is removed.
    std::vector<std::weak_ptr<UIGestureRecognizer>> participants;
    // commit resets a terminal recogniser straight away only while this is zero; otherwise
    // touchSequenceEnded does it later.
    int touchesDown = 0;
};
Arena& arena() {
    // The arena is allocated once and never deleted, so it is never destroyed, not even during
    // static destruction.
    static auto* a = new Arena;
    return *a;
}
// Returns a strong snapshot, so callers can iterate while commit and reset edit
// arena().participants.
std::vector<std::shared_ptr<UIGestureRecognizer>> participants() {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (auto& w : arena().participants)
        if (auto r = w.lock()) out.push_back(std::move(r));
    return out;
}
bool isTerminal(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::Ended || s == UIGestureRecognizerState::Cancelled ||
           s == UIGestureRecognizerState::Failed;
}
CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void UIGestureRecognizer::declareClass(ClassBuilder<UIGestureRecognizer>& c) {
    c.property("state", "NSInteger", [](const UIGestureRecognizer& g) { return Value(static_cast<int>(g.state())); },
               nullptr);
}
void UITapGestureRecognizer::declareClass(ClassBuilder<UITapGestureRecognizer>&) {}
void UILongPressGestureRecognizer::declareClass(ClassBuilder<UILongPressGestureRecognizer>&) {}
void UISwipeGestureRecognizer::declareClass(ClassBuilder<UISwipeGestureRecognizer>&) {}
void UIPanGestureRecognizer::declareClass(ClassBuilder<UIPanGestureRecognizer>&) {}
void UIPinchGestureRecognizer::declareClass(ClassBuilder<UIPinchGestureRecognizer>&) {}

UIGestureRecognizer::UIGestureRecognizer(std::weak_ptr<Object> target, std::string action) {
    addTarget(std::move(target), std::move(action));
}

// Invalidates any pending timer so that the run loop drops it.
UIGestureRecognizer::~UIGestureRecognizer() {
    if (m_timer) m_timer->invalidate();
}

void UIGestureRecognizer::addTarget(std::weak_ptr<Object> target, std::string action) {
    m_targets.emplace_back(std::move(target), std::move(action));
}

void UIGestureRecognizer::removeTarget(const Object* target, const std::string& action) {
    // A null target matches every target and an empty action matches every action, so
    // removeTarget(nullptr, "") removes all targets.
    std::erase_if(m_targets, [&](auto& t) {
        return (!target || t.first.lock().get() == target) && (action.empty() || t.second == action);
    });
}

void UIGestureRecognizer::addAction(Action action) { m_actions.push_back(std::move(action)); }

void UIGestureRecognizer::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Disabling while Began or Changed commits Cancelled, which fires the actions, before the
    // reset. A recogniser still in Possible is left as it is.
    if (!enabled && m_state != UIGestureRecognizerState::Possible) {
        if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
            setState(UIGestureRecognizerState::Cancelled);
        reset();
    }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    // Null and self are ignored; duplicates are not checked.
    if (other && other.get() != this) m_requiredToFail.push_back(other);
}

std::vector<UITouch*> UIGestureRecognizer::liveTouches() const {
    std::vector<UITouch*> out;
    for (auto& w : m_touches)
        if (auto t = w.lock(); t && t->phase() != UITouchPhase::Ended && t->phase() != UITouchPhase::Cancelled)
            out.push_back(t.get());
    return out;
}

// Averages every tracked touch that is still alive, ended ones included: (0,0) and (10,20) give
// (5,10). With no touches it gives the zero point.
CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    std::vector<CGPoint> points;
    for (auto& w : m_touches)
        if (auto t = w.lock()) points.push_back(t->locationInView(view));
    if (points.empty()) return {};
    CGPoint c;
    for (auto& p : points) c.x += p.x, c.y += p.y;
    return {c.x / points.size(), c.y / points.size()};
}

CGPoint UIGestureRecognizer::locationOfTouch(std::size_t index, const UIView* view) const {
    if (index >= m_touches.size()) return {};
    auto t = m_touches[index].lock();
    return t ? t->locationInView(view) : CGPoint{};
}

void UIGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    // The base class only records the touches, and each subclass calls it first. shared_from_this
    // requires that a shared_ptr owns each touch.
    for (UITouch* t : touches) m_touches.push_back(std::static_pointer_cast<UITouch>(t->shared_from_this()));
}
void UIGestureRecognizer::touchesMoved(const std::vector<UITouch*>&) {}
void UIGestureRecognizer::touchesEnded(const std::vector<UITouch*>&) {}
void UIGestureRecognizer::touchesCancelled(const std::vector<UITouch*>&) {
    // Cancelled touches cancel a continuous gesture in progress and fail one still in Possible;
    // terminal states are left unchanged.
    if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    else if (m_state == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

// Subclass overrides call this first and then clear their own fields.
void UIGestureRecognizer::reset() {
    cancelTimer();
    m_touches.clear();
    m_state = UIGestureRecognizerState::Possible;
    m_pending = false;
}

void UIGestureRecognizer::startTimer(double seconds, std::function<void()> fn) {
    // Only one timer runs at a time. The weak capture makes the callback do nothing once the
    // recogniser is gone.
    cancelTimer();
    std::weak_ptr<UIGestureRecognizer> weak = std::static_pointer_cast<UIGestureRecognizer>(shared_from_this());
    m_timer = RunLoop::main().performAfter(
        seconds,
        [weak, fn = std::move(fn)] {
            if (auto self = weak.lock()) {
                // m_timer is cleared before fn runs, so fn may start a new timer without
                // cancelling itself.
                self->m_timer.reset();
                fn();
            }
        },
        RunLoopMode::Common);
}

void UIGestureRecognizer::cancelTimer() {
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
}

// Blocks only while a required recogniser still exists, is attached to a view, is enabled and is
// in Possible. Expired, detached or disabled ones do not block.
bool UIGestureRecognizer::waitingOnOthers() const {
    for (auto& w : m_requiredToFail) {
        auto other = w.lock();
        if (other && other->view() && other->isEnabled() && other->m_state == UIGestureRecognizerState::Possible)
            return true;
    }
    return false;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState s) {
    using S = UIGestureRecognizerState;
    // Repeating the current state does nothing. Changed is the exception, so every move fires the
    // actions again.
    if (s == m_state && s != S::Changed && !m_pending) return;
    // Possible to Began (continuous) or Ended (discrete) is the moment of recognition. A
    // shouldBegin veto turns it into Failed, and waiting on others parks the requested state as
    // pending.
    if (m_state == S::Possible && (s == S::Began || s == S::Ended)) {
        if (shouldBegin && !shouldBegin(*this)) {
            commit(S::Failed);
            return;
        }
        if (waitingOnOthers()) {
            m_pending = true;
            m_pendingState = s;
            return;
        }
    }
    // Failed counts only from Possible, so a late failure request, such as a timer firing after
    // recognition, cannot undo it.
    if (s == S::Failed && m_state != S::Possible) return;
    m_pending = false;
    commit(s);
}

void UIGestureRecognizer::commit(UIGestureRecognizerState s) {
    using S = UIGestureRecognizerState;
    // Holds a strong reference, because the actions run below could release the recogniser's last
    // owner.
    auto keep = std::static_pointer_cast<UIGestureRecognizer>(shared_from_this());
    const S previous = m_state;
    m_state = s;
    auto all = participants();
    if (s == S::Failed) {
        cancelTimer();
        // Those that waited for this one to fail may go now.
        for (auto& p : all) {
            // Pending recognisers that waited for this one commit their parked state directly once
            // none of their other requirements still blocks. shouldBegin was already asked when
            // they parked.
            if (!p->m_pending) continue;
            const bool waitsForMe = std::any_of(p->m_requiredToFail.begin(), p->m_requiredToFail.end(),
                                                [&](auto& w) { return w.lock() == keep; });
            if (waitsForMe && !p->waitingOnOthers()) {
                p->m_pending = false;
                p->commit(p->m_pendingState);
            }
        }
    } else if (previous == S::Possible && (s == S::Began || s == S::Ended)) {
        cancelTimer();
        for (auto& p : all) {
            if (p == keep || p->m_state != S::Possible) continue;
            const bool together = (shouldRecognizeSimultaneously && shouldRecognizeSimultaneously(*this, *p)) ||
                                  (p->shouldRecognizeSimultaneously && p->shouldRecognizeSimultaneously(*p, *this));
            const bool waitsForMe = std::any_of(p->m_requiredToFail.begin(), p->m_requiredToFail.end(),
                                                [&](auto& w) { return w.lock() == keep; });
            if (!together || waitsForMe) {
                p->m_pending = false;
                p->commit(S::Failed);
            }
        }
        if (cancelsTouchesInView) {
            for (auto& w : m_touches) {
                auto t = w.lock();
                // The flag ensures each view gets touchesCancelled for a touch only once, even
                // when several recognisers cancel it.
                if (!t || !t->m_deliverToView) continue;
                t->m_deliverToView = false;
                if (auto v = t->view()) v->touchesCancelled({t.get()}, nullptr);
            }
        }
        // The actions fire at recognition, for both Began and a discrete Ended. They also fire for
        // every later Changed, Ended or Cancelled, but never for Failed.
        fireActions();
    } else if (s == S::Changed || s == S::Ended || s == S::Cancelled) {
        fireActions();
    }
    // Once terminal with no fingers down, the recogniser returns to Possible and leaves the arena.
    // Otherwise it stays until touchSequenceEnded.
    if (isTerminal(m_state) && arena().touchesDown == 0) {
        reset();
        std::erase_if(arena().participants, [&](auto& w) { return w.lock() == keep || w.expired(); });
    }
}

void UIGestureRecognizer::fireActions() {
    auto self = std::static_pointer_cast<UIGestureRecognizer>(shared_from_this());
    // Targets and actions are copied, so a callback that adds or removes targets cannot disturb
    // the loop. A target receives the recogniser only if it answers the selector.
    const auto targets = m_targets;
    for (const auto& [weak, action] : targets) {
        auto target = weak.lock();
        if (target && target->respondsToSelector(action)) target->call(action, Value(self));
    }
    const auto actions = m_actions;
    for (const auto& a : actions) a(*self);
}

void UIGestureRecognizer::joinSequence(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // Joining twice is ignored.
    for (auto& w : arena().participants)
        if (w.lock() == recognizer) return;
    arena().participants.push_back(recognizer);
}

void UIGestureRecognizer::setTouchesDown(int count) { arena().touchesDown = count; }

// Only terminal recognisers are reset and removed. Those in Possible, such as a tap between its
// taps, and those in Began or Changed stay.
void UIGestureRecognizer::touchSequenceEnded() {
    for (auto& p : participants())
        if (isTerminal(p->m_state)) {
            p->reset();
            std::erase_if(arena().participants, [&](auto& w) { return w.lock() == p || w.expired(); });
        }
}

// Resets every live participant and empties the arena.
void UIGestureRecognizer::resetAll() {
    for (auto& p : participants()) p->reset();
    arena().participants.clear();
    arena().touchesDown = 0;
}

// ----- tap -----

void UITapGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesBegan(touches);
    // m_down marks the first touchesBegan of a press. The start point, the press timer and the
    // finger count are set once per press, while later fingers only raise m_maxTouches.
    if (!m_down) {
        m_down = true;
        m_start = locationInView(nullptr);
        m_maxTouches = 0;
        startTimer(kMaxPressDuration, [this] { setState(UIGestureRecognizerState::Failed); });
    }
    m_maxTouches = std::max(m_maxTouches, liveTouches().size());
}

void UITapGestureRecognizer::touchesMoved(const std::vector<UITouch*>&) {
    if (state() != UIGestureRecognizerState::Possible) return;
    for (UITouch* t : liveTouches())
        if (distance(t->windowLocation(), m_start) > kSlop && numberOfTouchesRequired == 1) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
}

void UITapGestureRecognizer::touchesEnded(const std::vector<UITouch*>&) {
    // Waits until every finger of the press is up.
    if (state() != UIGestureRecognizerState::Possible || !liveTouches().empty()) return;
    m_down = false;
    // m_maxTouches is the largest number of fingers down at once, so with numberOfTouchesRequired
    // 2, a press made with a single finger fails.
    if (static_cast<int>(m_maxTouches) != numberOfTouchesRequired) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    ++m_taps;
    if (m_taps >= numberOfTapsRequired) {
        setState(UIGestureRecognizerState::Ended);
    } else {
        // For a double tap, the first tap starts the 0.35 s timer. The next press replaces it with
        // the press timer, and its lift brings m_taps to 2 and ends the gesture.
        startTimer(kMaxTapInterval, [this] { setState(UIGestureRecognizerState::Failed); });
    }
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    m_taps = 0;
    m_maxTouches = 0;
    m_down = false;
}

// ----- long press -----

void UILongPressGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesBegan(touches);
    // Starts the timer only when every live touch arrived in this call, so adding a second finger
    // does not restart the wait.
    if (liveTouches().size() != touches.size()) return;
    m_start = locationInView(nullptr);
    startTimer(minimumPressDuration, [this] {
        if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Began);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const std::vector<UITouch*>&) {
    if (state() == UIGestureRecognizerState::Possible) {
        // Before Began, centroid movement beyond allowableMovement fails the press. After Began,
        // any move becomes Changed, with no distance limit.
        if (distance(locationInView(nullptr), m_start) > allowableMovement) setState(UIGestureRecognizerState::Failed);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const std::vector<UITouch*>&) {
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::reset() { UIGestureRecognizer::reset(); }

// ----- swipe -----

void UISwipeGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesBegan(touches);
    m_start = locationInView(nullptr);
    // The start point and start time are reset on every touchesBegan.
    m_startTime = touches.empty() ? 0 : touches.front()->timestamp();
}

void UISwipeGestureRecognizer::touchesMoved(const std::vector<UITouch*>& touches) {
    if (state() != UIGestureRecognizerState::Possible || touches.empty()) return;
    // A swipe that takes longer than 0.7 s from its start fails.
    if (touches.front()->timestamp() - m_startTime > kMaxDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    const CGPoint p = locationInView(nullptr);
    const CGFloat dx = p.x - m_start.x, dy = p.y - m_start.y;
    struct Dir {
        unsigned bit;
        CGFloat along, across;
    };
    // along is the displacement in that direction and across is the displacement perpendicular to
    // it. Up uses -dy because y grows downward.
    const Dir dirs[] = {{UISwipeGestureRecognizerDirectionRight, dx, dy},
                        {UISwipeGestureRecognizerDirectionLeft, -dx, dy},
                        {UISwipeGestureRecognizerDirectionUp, -dy, dx},
                        {UISwipeGestureRecognizerDirectionDown, dy, dx}};
    for (const auto& d : dirs) {
        if (!(direction & d.bit)) continue;
        // Needs at least 40 points along the direction and at most half that across. With Right
        // allowed, dx 50 and dy 20 recognise, since 20 ≤ 25.
        if (d.along >= kMinDistance && std::abs(d.across) <= d.along / 2) {
            setState(UIGestureRecognizerState::Ended);
            return;
        }
    }
    // Clearly going another way: this is no swipe of ours.
    for (const auto& d : dirs)
        if (!(direction & d.bit) && d.along >= kMinDistance && std::abs(d.across) <= d.along / 2) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
}

void UISwipeGestureRecognizer::touchesEnded(const std::vector<UITouch*>& touches) {
    // Runs a last check at the lift point, then fails anything still undecided.
    touchesMoved(touches);
    if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
}

// ----- pan -----

void UIPanGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesBegan(touches);
    // The start point, the translation base and every sample are in window coordinates, and the
    // view arguments are ignored.
    m_start = locationInView(nullptr);
    m_translationBase = m_start;
    m_samples.clear();
    if (!touches.empty()) m_samples.push_back({touches.front()->timestamp(), m_start});
}

void UIPanGestureRecognizer::touchesMoved(const std::vector<UITouch*>& touches) {
    if (touches.empty()) return;
    const CGPoint p = locationInView(nullptr);
    m_samples.push_back({touches.front()->timestamp(), p});
    // When a 33rd sample arrives, the oldest 16 are dropped, leaving 17.
    if (m_samples.size() > 32) m_samples.erase(m_samples.begin(), m_samples.begin() + 16);
    using S = UIGestureRecognizerState;
    if (state() == S::Possible) {
        const CGFloat dx = std::abs(p.x - m_start.x), dy = std::abs(p.y - m_start.y);
        // With both axes allowed, either axis passing the slop begins the pan. With horizontal
        // only, dx 12 and dy 5 begin it, while dx 3 and dy 25 fail, since 25 > 2 × 3. Anything in
        // between stays Possible.
        const bool h = allowHorizontal && dx > kSlop && (allowVertical || dx >= dy);
        const bool v = allowVertical && dy > kSlop && (allowHorizontal || dy >= dx);
        if (h || v) {
            // Translation counts from where the pan was recognised, so content does not jump.
            m_translationBase = p;
            setState(S::Began);
        } else if (!allowHorizontal && dx > kSlop && dx > dy * 2) {
            setState(S::Failed);
        } else if (!allowVertical && dy > kSlop && dy > dx * 2) {
            setState(S::Failed);
        }
    } else if (state() == S::Began || state() == S::Changed) {
        setState(S::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const std::vector<UITouch*>& touches) {
    using S = UIGestureRecognizerState;
    if (!touches.empty()) {
        const CGPoint p = touches.front()->windowLocation();
        // Records the first lifted touch's point unless it repeats the last sample, so translation
        // and velocity include the final position.
        if (m_samples.empty() || !(m_samples.back().location == p)) m_samples.push_back({touches.front()->timestamp(), p});
    }
    // The pan ends or fails only once every finger is up.
    if (!liveTouches().empty()) return;
    if (state() == S::Began || state() == S::Changed) setState(S::Ended);
    else if (state() == S::Possible) setState(S::Failed);
}

void UIPanGestureRecognizer::touchesCancelled(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesCancelled(touches);
}

void UIPanGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    m_samples.clear();
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView*) const {
    // Translation is the latest sample minus the base. With the latest point at (110,50),
    // setTranslation({30,0}) moves the base to (80,50), so the next reading is (30,0).
    const CGPoint p = m_samples.empty() ? m_translationBase : m_samples.back().location;
    return {p.x - m_translationBase.x, p.y - m_translationBase.y};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView*) {
    const CGPoint p = m_samples.empty() ? m_translationBase : m_samples.back().location;
    m_translationBase = {p.x - translation.x, p.y - translation.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView*) const {
    if (m_samples.size() < 2) return {};
    const Sample& last = m_samples.back();
    std::size_t i = m_samples.size() - 1;
    while (i > 0 && last.time - m_samples[i - 1].time <= 0.1) --i;
    // If no earlier sample falls inside the window, the one just before the last is used.
    if (i == m_samples.size() - 1) i = m_samples.size() - 2;
    const Sample& first = m_samples[i];
    const double dt = last.time - first.time;
    // Samples with equal timestamps give zero velocity.
    if (dt <= 0) return {};
    return {(last.location.x - first.location.x) / dt, (last.location.y - first.location.y) / dt};
}

// ----- pinch -----

void UIPinchGestureRecognizer::touchesBegan(const std::vector<UITouch*>& touches) {
    UIGestureRecognizer::touchesBegan(touches);
    auto live = liveTouches();
    // The start distance is taken only when exactly two fingers are live.
    if (live.size() == 2) {
        m_startDistance = distance(live[0]->windowLocation(), live[1]->windowLocation());
        m_lastTime = live[0]->timestamp();
    }
}

void UIPinchGestureRecognizer::touchesMoved(const std::vector<UITouch*>&) {
    auto live = liveTouches();
    if (live.size() != 2 || m_startDistance <= 0) return;
    const double d = distance(live[0]->windowLocation(), live[1]->windowLocation());
    const double newScale = d / m_startDistance;
    const double dt = live[0]->timestamp() - m_lastTime;
    // Velocity is the change in scale per second since the previous move: going from 1.0 to 1.2
    // over 0.1 s gives 2.0.
    velocity = dt > 0 ? (newScale - scale) / dt : 0;
    m_lastTime = live[0]->timestamp();
    scale = newScale;
    using S = UIGestureRecognizerState;
    if (state() == S::Possible) {
        // The pinch begins once the scale departs from 1 by more than 5%, for example when fingers
        // that started 100 points apart are 106 apart (scale 1.06).
        if (std::abs(scale - 1) > 0.05) setState(S::Began);
    } else if (state() == S::Began || state() == S::Changed) {
        setState(S::Changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const std::vector<UITouch*>&) {
    using S = UIGestureRecognizerState;
    // Any lift ends a pinch that has begun; an unrecognised pinch fails only when no fingers
    // remain.
    if (state() == S::Began || state() == S::Changed) setState(S::Ended);
    else if (state() == S::Possible && liveTouches().empty()) setState(S::Failed);
}

void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    // Resets scale to 1 and velocity to 0 for the next pinch.
    scale = 1;
    velocity = 0;
    m_startDistance = 0;
}

}  // namespace pf
