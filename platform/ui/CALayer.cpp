/*
 * Keeps a view's layer state and runs its layer animations. Appearance setters clamp their input
 * and ask the attached view to redraw, while shadow setters go through changeShadow so the view is
 * marked both before and after the value changes. Animations sit in m_animations as key, animation
 * and start time. addAnimation replaces any entry under the same key, presentationAt turns the
 * running ones into offsets, scale, opacity and a transition for a frame, and finishDue removes
 * those whose time is over. Every removal reports through stopped, after the entry has already
 * left the list.
 */
#include "platform/ui/CALayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewAnimator.h"

namespace pf {

void CAAnimation::declareClass(ClassBuilder<CAAnimation>&) {}
void CABasicAnimation::declareClass(ClassBuilder<CABasicAnimation>&) {}
void CATransition::declareClass(ClassBuilder<CATransition>&) {}
// Exposes three values to the runtime by name; each setter reads the Value back as a double or
// bool and goes through the clamping setter.
void CALayer::declareClass(ClassBuilder<CALayer>& c) {
    c.property("cornerRadius", "CGFloat", [](const CALayer& l) { return Value(l.cornerRadius()); },
               [](CALayer& l, const Value& v) { l.setCornerRadius(v.doubleValue()); });
    c.property("borderWidth", "CGFloat", [](const CALayer& l) { return Value(l.borderWidth()); },
               [](CALayer& l, const Value& v) { l.setBorderWidth(v.doubleValue()); });
    c.property("masksToBounds", "BOOL", [](const CALayer& l) { return Value(l.masksToBounds()); },
               [](CALayer& l, const Value& v) { l.setMasksToBounds(v.boolValue()); });
}

// One play lasts duration, doubled when it autoreverses, and a repeatCount below 1 still plays
// once. Example: duration 0.5, autoreverses, repeatCount 3 gives 0.5 × 2 × 3 = 3 seconds.
double CAAnimation::activeDuration() const {
    const double once = duration * (autoreverses ? 2 : 1);
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    return once * std::max(1.0, repeatCount);
}

double CAAnimation::progressAt(double elapsed) const {
    if (duration <= 0) return 1;
    // t counts durations, so one autoreversing cycle spans t from 0 to 2.
    double t = elapsed / duration;
    if (t < 0) return 0;
    const double cycle = autoreverses ? 2.0 : 1.0;
    const double total = std::isinf(repeatCount) ? std::numeric_limits<double>::infinity() : cycle * std::max(1.0, repeatCount);
    if (t >= total) t = total;
    // fmod of exactly the total is 0, which would snap a forward animation back to its start; the
    // next line picks the real end instead.
    double inCycle = std::fmod(t, cycle);
    if (t >= total && t > 0) inCycle = autoreverses ? 0 : 1;  // an autoreversing one ends where it began
    // The second half of an autoreversing cycle runs back: duration 1 and elapsed 1.5 give t 1.5,
    // mirrored to 0.5.
    if (autoreverses && inCycle > 1) inCycle = 2 - inCycle;
    return applyTimingCurve(timingFunction, inCycle);
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<CABasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

void CALayer::setCornerRadius(CGFloat r) {
    m_cornerRadius = std::max<CGFloat>(0, r);
    if (m_view) m_view->setNeedsDisplay();
}
void CALayer::setMaskedCorners(unsigned corners) {
    // Only the four corner bits are kept, so 19 (16 + 3) becomes 3.
    m_maskedCorners = corners & 15u;
    if (m_view) m_view->setNeedsDisplay();
}
void CALayer::setBorderWidth(CGFloat w) {
    m_borderWidth = std::max<CGFloat>(0, w);
    if (m_view) m_view->setNeedsDisplay();
}
void CALayer::setBorderColor(UIColorPtr c) {
    m_borderColor = std::move(c);
    if (m_view) m_view->setNeedsDisplay();
}
// Clipping lives on the view, so a layer without a view reports false and setMasksToBounds does
// nothing.
bool CALayer::masksToBounds() const { return m_view && m_view->clipsToBounds(); }
void CALayer::setMasksToBounds(bool clip) {
    if (m_view) m_view->setClipsToBounds(clip);
}
void CALayer::setContents(UIImagePtr image) {
    m_contents = std::move(image);
    if (m_view) m_view->setNeedsDisplay();
}

// Setters call this only after their own equality check, so an unchanged value marks nothing;
// without a view the change is simply made.
template <class Change>
void CALayer::changeShadow(Change&& change) {
    if (!m_view) {
        change();
        return;
    }
    // Where the shadow was goes as the view's own drawing does; where it is now, after.
    m_view->markDirty(false);
    change();
    m_view->markDirty(false);
}
void CALayer::setShadowColor(UIColorPtr color) {
    if (sameColor(color, m_shadowColor)) return;
    changeShadow([&] { m_shadowColor = std::move(color); });
}
void CALayer::setShadowOpacity(double opacity) {
    // NaN and infinities become 0, which casts no shadow; finite values are clamped, so 1.7
    // becomes 1.
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    if (opacity == m_shadowOpacity) return;
    changeShadow([&] { m_shadowOpacity = opacity; });
}
void CALayer::setShadowRadius(CGFloat radius) {
    radius = std::isfinite(radius) ? std::max<CGFloat>(0, radius) : 0;
    if (radius == m_shadowRadius) return;
    changeShadow([&] { m_shadowRadius = radius; });
}
void CALayer::setShadowOffset(CGSize offset) {
    // One non-finite component zeroes the whole offset, not just that component.
    if (!std::isfinite(offset.width) || !std::isfinite(offset.height)) offset = {};
    if (offset == m_shadowOffset) return;
    changeShadow([&] { m_shadowOffset = offset; });
}
void CALayer::setShadowPath(std::optional<CGRect> path) {
    if (path == m_shadowPath) return;
    changeShadow([&] { m_shadowPath = path; });
}
bool CALayer::castsShadow() const {
    return m_view && !m_view->clipsToBounds() && m_shadowOpacity > 0 && (!m_shadowColor || m_shadowColor->alpha() > 0);
}
CGRect CALayer::shadowExtent() const {
    if (!castsShadow()) return {};
    // castsShadow has required m_view, so presentationBounds has a view to read; it is evaluated
    // even when a path is set.
    const CGRect shape = m_shadowPath.value_or(m_view->presentationBounds());
    if (shape.isEmpty()) return {};
    // The blur reaches the radius past the outline; a point more for the shadow's placement on
    // whole pixels.
    const CGFloat reach = std::ceil(m_shadowRadius) + 1;
    // Example: bounds (0, 0, 100, 50), radius 3, offset (0, -3) give reach 4; the shape moves to y
    // -3 and grows by 4 on each side to (-4, -7, 108, 58).
    return shape.offsetBy(m_shadowOffset.width, m_shadowOffset.height).insetBy(-reach, -reach);
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key) {
    if (!animation) return;
    std::string k = key;
    // Keyless animations get keys such as "#1" and "#2" from the counter; animationKeys hides keys
    // starting with '#', but animationForKey still finds them.
    if (k.empty()) k = std::string("#").append(std::to_string(++m_anonymous));
    // A new animation under a key replaces the old one, which stops unfinished.
    for (std::size_t i = 0; i < m_animations.size(); ++i)
        if (m_animations[i].key == k) {
            // Copied before erasing, so stopped runs with the entry already gone. This replacement
            // keeps keys unique.
            Running old = m_animations[i];
            m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
            stopped(old, false);
            break;
        }
    m_animations.push_back({std::move(k), std::move(animation), RunLoop::main().now()});
    // Start is now plus beginTimeOffset, so presentationAt skips a delayed animation until it is
    // due.
    m_animations.back().start += m_animations.back().animation->beginTimeOffset;
    ViewAnimator::shared().trackLayer(std::static_pointer_cast<CALayer>(shared_from_this()));
    UIView::markDisplayDirty();
}

void CALayer::stopped(const Running& r, bool finished) {
    // Order: display marked, then the completion, then the delegate message if the delegate still
    // exists and answers it.
    UIView::markDisplayDirty();
    if (r.animation->completion) r.animation->completion(finished);
    if (auto d = r.animation->delegate.lock(); d && d->respondsToSelector("animationDidStop:finished:"))
        d->call("animationDidStop:finished:", Value(r.animation), Value(finished));
}

void CALayer::removeAnimationForKey(const std::string& key) {
    for (std::size_t i = 0; i < m_animations.size(); ++i)
        if (m_animations[i].key == key) {
            Running old = m_animations[i];
            m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
            stopped(old, false);
            return;
        }
}

void CALayer::removeAllAnimations() {
    // Moved out first, so callbacks run from stopped see an empty list, and any animation they add
    // survives.
    auto all = std::move(m_animations);
    m_animations.clear();
    for (auto& r : all) stopped(r, false);
    // View animations of the view stop too, as on the platform.
    if (m_view && m_view->m_runningAnimations > 0) ViewAnimator::shared().forget(*m_view);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (auto& r : m_animations)
        if (r.key == key) return r.animation;
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> out;
    for (auto& r : m_animations)
        if (r.key.empty() || r.key[0] != '#') out.push_back(r.key);
    return out;
}

CALayer::Presentation CALayer::presentationAt(double now) const {
    Presentation p;
    for (const auto& r : m_animations) {
        const double elapsed = now - r.start;
        if (elapsed < 0) continue;
        if (auto* t = dynamic_cast<CATransition*>(r.animation.get())) {
            // A later transition overwrites an earlier one, so the last one added wins.
            p.transition = std::static_pointer_cast<CATransition>(r.animation);
            p.transitionProgress = t->progressAt(elapsed);
            continue;
        }
        auto* b = dynamic_cast<CABasicAnimation*>(r.animation.get());
        if (!b) continue;
        const double k = b->progressAt(elapsed);
        // Linear mix by curved progress: from 0 to 2π at progress 0.25 gives π/2. Rotations and
        // translations add up, scales multiply, the last opacity wins, and other key paths are
        // ignored.
        const double v = b->fromValue.doubleValue() + (b->toValue.doubleValue() - b->fromValue.doubleValue()) * k;
        if (b->keyPath == "transform.rotation.z" || b->keyPath == "transform.rotation") p.extraRotation += v;
        else if (b->keyPath == "transform.scale") p.extraScale *= v;
        else if (b->keyPath == "opacity") p.opacity = v;
        else if (b->keyPath == "position.x" || b->keyPath == "transform.translation.x") p.extraX += v;
        else if (b->keyPath == "position.y" || b->keyPath == "transform.translation.y") p.extraY += v;
    }
    return p;
}

void CALayer::finishDue(double now) {
    std::vector<Running> done;
    for (std::size_t i = 0; i < m_animations.size();) {
        const auto& r = m_animations[i];
        // Endless animations never finish here, since their active duration is infinite.
        if (now - r.start >= r.animation->activeDuration()) {
            done.push_back(r);
            // i is not advanced after erasing, so the entry that moved into slot i is checked
            // next.
            m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Callbacks run after the sweep, so any animations they add or remove cannot upset the loop;
    // each is reported finished.
    for (auto& r : done) stopped(r, true);
}

}  // namespace pf
