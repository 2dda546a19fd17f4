/*
 * Drives view property animations from the main run loop's frames. propertyChanged records an
 * animation in the innermost open transaction, presentation interpolates it through a timing curve
 * for a given time, and tick ends due animations, marks animating views for repaint, finishes
 * tracked layers' animations and runs the completions of groups that are done. frame runs tick,
 * then the layout of all windows, then the display observers, and asks for another frame while
 * anything is left. beginTransaction and commitTransaction must pair: a group's completion can run
 * only once commit has moved it into m_groups.
 */
#include "platform/ui/ViewAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {

// Observers are kept under tokens that only ever increase. Each callable sits behind a shared_ptr,
// so the copy frame iterates keeps a callable alive even if it is removed during the callbacks.
struct DisplayObservers {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void(double)>>>> list;
    std::uint64_t next = 1;
};
DisplayObservers& displayObservers() {
    // Allocated once and never freed, so it is not destroyed at exit.
    static auto* d = new DisplayObservers;
    return *d;
}
// Dies with the run loop's frame observer that captured it: when it has expired, the main run
// loop was replaced and the driver must be installed again.
std::weak_ptr<int>& driverSentinel() {
    static auto* w = new std::weak_ptr<int>;
    return *w;
}

// One coordinate of a cubic Bezier with end values 0 and 1 and control values p1, p2, at parameter
// t.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1): find the parameter for x = t.
double cubic(double x1, double y1, double x2, double y2, double t) {
    // Bisection on the curve parameter: s starts at t and halves [lo, hi] until x(s) is within
    // 1e-7 of t, or for at most 40 steps. For EaseInOut at t 0.5, x(0.5) is already 0.5, so the
    // answer is y(0.5) = 0.5.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(x1, x2, s);
        if (std::abs(x - t) < 1e-7) break;
        if (x < t) lo = s;
        else hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1, y2, s);
}

}  // namespace

double applyTimingCurve(TimingCurve curve, double t) {
    // A time before the start or past the end gives the curve's endpoint.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case TimingCurve::Linear: return t;
        case TimingCurve::EaseIn: return cubic(0.42, 0, 1, 1, t);
        case TimingCurve::EaseOut: return cubic(0, 0, 0.58, 1, t);
        case TimingCurve::EaseInOut: return cubic(0.42, 0, 0.58, 1, t);
    }
    // Reached only for a value outside the enum.
    return t;
}

ViewAnimator& ViewAnimator::shared() {
    static auto* a = new ViewAnimator;
    return *a;
}

void ViewAnimator::ensureFrameDriver() {
    if (!driverSentinel().expired()) return;
    // Only the observer's lambda holds this strongly; driverSentinel holds it weakly.
    auto sentinel = std::make_shared<int>(0);
    driverSentinel() = sentinel;
    // OnRequest frames run only when asked for, which is why frame asks again while work remains.
    RunLoop::main().addFrameObserver([sentinel](double now) { ViewAnimator::frame(now); },
                                     RunLoop::FrameDemand::OnRequest);
}

void ViewAnimator::requestFrame() {
    ensureFrameDriver();
    RunLoop::main().requestFrame();
}

std::uint64_t ViewAnimator::addDisplayObserver(std::function<void(double)> fn) {
    ensureFrameDriver();
    auto& d = displayObservers();
    const auto token = d.next++;
    d.list.emplace_back(token, std::make_shared<std::function<void(double)>>(std::move(fn)));
    return token;
}

void ViewAnimator::removeDisplayObserver(std::uint64_t token) {
    // An unknown or already removed token removes nothing.
    std::erase_if(displayObservers().list, [token](auto& e) { return e.first == token; });
}

void ViewAnimator::frame(double now) {
    auto& animator = shared();
    // Tick comes first, so ended animations and completions take effect before layout and
    // painting.
    animator.tick(now);
    UIWindow::layoutAllWindows();
    // Iterates a copy: observers added during the callbacks first run in the next frame.
    const auto observers = displayObservers().list;
    for (const auto& [token, fn] : observers) (*fn)(now);
    // Animations still running (or blocks waiting for their completion time) need the next frame.
    if (animator.hasActiveAnimations()) RunLoop::main().requestFrame();
}

void ViewAnimator::beginTransaction(double duration, double delay, unsigned options, std::function<void(bool)> completion) {
    ensureFrameDriver();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    const double now = RunLoop::main().now();
    // Negative delay or duration counts as zero. With delay 0.1 and duration 0.3 begun at 10.0,
    // endTime is 10.4.
    group->endTime = now + std::max(0.0, delay) + std::max(0.0, duration);
    // Transactions nest; property changes join the innermost one, at the back.
    m_transactions.push_back({std::max(0.0, duration), std::max(0.0, delay), options, std::move(group)});
}

void ViewAnimator::commitTransaction() {
    // A commit without a matching begin is ignored.
    if (m_transactions.empty()) return;
    auto group = m_transactions.back().group;
    m_transactions.pop_back();
    group->committed = true;
    // Every block gets its completion, even one that changed nothing: after the duration.
    m_groups.push_back(std::move(group));
    requestFrame();
}

void ViewAnimator::endAnim(std::size_t index, bool finished) {
    // Moved out and erased before the view is touched; callers that erase while walking m_anims go
    // backwards so their indices stay valid.
    Anim a = std::move(m_anims[index]);
    m_anims.erase(m_anims.begin() + static_cast<std::ptrdiff_t>(index));
    if (a.view) --a.view->m_runningAnimations;
    if (a.group) {
        --a.group->pending;
        // An interrupted group completes with false as soon as its pending count reaches zero,
        // without waiting for endTime.
        if (!finished) a.group->interrupted = true;
    }
    if (a.view) a.view->markDirtyAsShown();
}

void ViewAnimator::propertyChanged(UIView& view, Prop prop, const PropValue& from, const PropValue& to) {
    // A new value for a property that is animating interrupts that animation.
    for (std::size_t i = 0; i < m_anims.size(); ++i) {
        // Each change ends any earlier animation of the same view and property before adding one,
        // so at most one can match.
        if (m_anims[i].view == &view && m_anims[i].prop == prop) {
            endAnim(i, false);
            break;
        }
    }
    // The interruption happens even outside a block or while disabled, so a plain assignment stops
    // a running animation.
    if (!m_enabled || m_transactions.empty()) return;
    const Transaction& t = m_transactions.back();
    // A zero-duration block sets values at once; its group still completes through commit.
    if (t.duration <= 0) return;
    TimingCurve curve = TimingCurve::EaseInOut;
    // Bits 16 and 17 of the options choose the curve: 0 EaseInOut, 1 EaseIn, 2 EaseOut, 3 Linear;
    // options 0x30000 gives Linear.
    switch ((t.options >> 16) & 3u) {
        case 1: curve = TimingCurve::EaseIn; break;
        case 2: curve = TimingCurve::EaseOut; break;
        case 3: curve = TimingCurve::Linear; break;
        default: break;
    }
    // The start includes the delay; during the delay presentation clamps t to 0 and shows `from`.
    Anim a{&view, prop, from, to, RunLoop::main().now() + t.delay, t.duration, curve,
           (t.options & UIViewAnimationOptionRepeat) != 0, (t.options & UIViewAnimationOptionAutoreverse) != 0,
           t.group};
    ++t.group->pending;
    ++view.m_runningAnimations;
    m_anims.push_back(std::move(a));
    // What it shows now is where the animation starts from: the first frame repaints it.
    view.m_shownExtent = view.isShownInWindow() ? view.presentationExtentInWindow() : CGRect{};
    requestFrame();
}

// Only the field that the property uses is filled; the other fields keep their defaults.
ViewAnimator::PropValue ViewAnimator::interpolate(Prop prop, const PropValue& a, const PropValue& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    PropValue out;
    switch (prop) {
        case Prop::Center: out.point = {lerp(a.point.x, b.point.x), lerp(a.point.y, b.point.y)}; break;
        case Prop::Bounds:
            out.rect = {lerp(a.rect.x(), b.rect.x()), lerp(a.rect.y(), b.rect.y()), lerp(a.rect.width(), b.rect.width()),
                        lerp(a.rect.height(), b.rect.height())};
            break;
        case Prop::Alpha: out.number = lerp(a.number, b.number); break;
        case Prop::Transform: {
            // Interpolate scale, rotation and translation rather than matrix entries, so a
            // half turn turns instead of collapsing through a zero scale.
            const double r = lerp(a.transform.rotation(), b.transform.rotation());
            const double sx = lerp(a.transform.scaleX(), b.transform.scaleX());
            const double sy = lerp(a.transform.scaleY(), b.transform.scaleY());
            CGAffineTransform m = CGAffineTransform::makeScale(sx, sy).concat(CGAffineTransform::makeRotation(r));
            m.tx = lerp(a.transform.tx, b.transform.tx);
            m.ty = lerp(a.transform.ty, b.transform.ty);
            out.transform = m;
            break;
        }
        case Prop::BackgroundColor: {
            // A missing colour counts as transparent black, so animating from no colour fades in
            // from alpha 0.
            const UIColor clear(0, 0, 0, 0);
            const UIColor& x = a.color ? *a.color : clear;
            const UIColor& y = b.color ? *b.color : clear;
            out.color = UIColor::colorWithRGBA(lerp(x.red(), y.red()), lerp(x.green(), y.green()),
                                               lerp(x.blue(), y.blue()), lerp(x.alpha(), y.alpha()));
            break;
        }
    }
    return out;
}

bool ViewAnimator::presentation(const UIView& view, Prop prop, double now, PropValue& out) const {
    for (const auto& a : m_anims) {
        if (a.view != &view || a.prop != prop) continue;
        // Zero duration gives t 1 at once. Repeat wraps t into [0,1), or [0,2) with autoreverse;
        // the second half of an autoreverse cycle mirrors, so 1.25 becomes 0.75. A non-repeating
        // autoreverse stops at 2, which mirrors to 0 and ends on `from`.
        double t = a.duration > 0 ? (now - a.start) / a.duration : 1;
        if (t < 0) t = 0;
        if (a.repeat) t = std::fmod(t, a.autoreverse ? 2.0 : 1.0);
        else if (a.autoreverse) t = std::min(t, 2.0);
        else t = std::min(t, 1.0);
        if (a.autoreverse && t > 1) t = 2 - t;
        out = interpolate(prop, a.from, a.to, applyTimingCurve(a.curve, t));
        return true;
    }
    return false;
}

void ViewAnimator::forget(UIView& view) {
    for (std::size_t i = m_anims.size(); i-- > 0;)
        if (m_anims[i].view == &view) {
            // Cleared first so endAnim neither decrements the counter of nor repaints the view
            // being forgotten; its group still counts the animation as interrupted.
            m_anims[i].view = nullptr;
            endAnim(i, false);
        }
}

void ViewAnimator::trackLayer(const std::shared_ptr<CALayer>& layer) {
    ensureFrameDriver();
    // A frame is requested even when the layer is already tracked.
    requestFrame();
    // Layers are held weakly, each at most once.
    for (auto& w : m_layers)
        if (w.lock() == layer) return;
    m_layers.push_back(layer);
}

void ViewAnimator::tick(double now) {
    for (std::size_t i = m_anims.size(); i-- > 0;) {
        const Anim& a = m_anims[i];
        // Repeating animations never end here. They last until interrupted, forgotten or reset,
        // and keep frames coming.
        if (a.repeat) continue;
        // Autoreverse plays the duration twice: an animation starting at 2 with duration 0.5 ends
        // at 3.
        const double end = a.start + a.duration * (a.autoreverse ? 2 : 1);
        if (now >= end) endAnim(i, true);
    }
    // What moves is repainted where it was and where it is now (a view with two animations
    // twice, which costs nothing more to paint).
    for (const auto& a : m_anims)
        if (a.view) a.view->markDirtyAsShown();
    // Layers end their own animations; those call their completions themselves.
    std::vector<std::shared_ptr<CALayer>> layers;
    for (auto& w : m_layers)
        if (auto l = w.lock()) layers.push_back(std::move(l));
    // Dead layers are dropped first; after finishDue, layers with no animations left go too.
    std::erase_if(m_layers, [](auto& w) { return w.expired(); });
    // A layer's animation may move, turn or fade its view beyond its frame: the windows are
    // repainted whole while one runs.
    if (!layers.empty()) UIView::markDisplayDirty();
    for (auto& l : layers) l->finishDue(now);
    std::erase_if(m_layers, [](auto& w) {
        auto l = w.lock();
        return !l || !l->hasAnimations();
    });

    std::vector<std::shared_ptr<Group>> ready;
    for (std::size_t i = 0; i < m_groups.size();) {
        auto& g = m_groups[i];
        // A group is ready only when none of its animations is pending and either one was
        // interrupted or its end time has passed.
        if (g->pending == 0 && (g->interrupted || now >= g->endTime)) {
            ready.push_back(std::move(g));
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Completions may start new animations; they run after the bookkeeping is done.
    for (auto& g : ready)
        if (g->completion) g->completion(!g->interrupted);
}

// A live group keeps frames coming even with no animations left, so that its end time is reached.
bool ViewAnimator::hasActiveAnimations() const { return !m_anims.empty() || !m_groups.empty() || !m_layers.empty(); }

void ViewAnimator::reset() {
    // The views' counters are zeroed directly, since endAnim is not used here.
    for (auto& a : m_anims)
        if (a.view) a.view->m_runningAnimations = 0;
    m_anims.clear();
    m_groups.clear();
    m_transactions.clear();
    m_layers.clear();
    m_enabled = true;
    // Display observers are cleared as well; the frame driver stays installed.
    displayObservers().list.clear();
}

}  // namespace pf
