#pragma once
// The layer of a view: corner radius, border, contents picture, mask corners and the layer
// animations (basic animations on a key path and transitions) that change only what is shown.
// Each view owns exactly one layer; `clipsToBounds` of the view is the layer's masksToBounds.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

namespace pf {

class UIView;

enum class TimingCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
// Progress along the curve for a linear time fraction in [0, 1].
double applyTimingCurve(TimingCurve curve, double t);

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";

class CAAnimation : public Object {
    PF_OBJECT(CAAnimation, Object)
public:
    double duration = 0.25;
    double beginTimeOffset = 0;  // seconds after being added
    TimingCurve timingFunction = TimingCurve::Linear;
    double repeatCount = 0;  // 0 and 1 both play once
    bool autoreverses = false;
    bool removedOnCompletion = true;
    // Called once when the animation stops: finished true when it ran to its end.
    std::function<void(bool finished)> completion;
    // The platform's delegate form: "animationDidStop:finished:" is sent when it answers it.
    std::weak_ptr<Object> delegate;

    // Total active time (duration, autoreverse and repeats); infinity for endless repeats.
    double activeDuration() const;
    // Where the animation stands at `elapsed` seconds after its start: 0..1 along the curve.
    double progressAt(double elapsed) const;
};

class CABasicAnimation : public CAAnimation {
    PF_OBJECT(CABasicAnimation, CAAnimation)
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);
    // Supported: "transform.rotation.z" (radians, added to the view's rotation), "transform.scale"
    // (multiplied), "opacity" (replaces the alpha shown), "position.x", "position.y" (offsets).
    std::string keyPath;
    Value fromValue;
    Value toValue;
};

class CATransition : public CAAnimation {
    PF_OBJECT(CATransition, CAAnimation)
public:
    static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }
    std::string type = kCATransitionFade;
    std::string subtype;  // "fromLeft", "fromRight", "fromTop", "fromBottom" or empty
};

class CALayer : public Object {
    PF_OBJECT(CALayer, Object)
public:
    CALayer() = default;
    explicit CALayer(UIView* view) : m_view(view) {}

    UIView* view() const { return m_view; }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat r);
    // The platform's corner bits: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
    unsigned maskedCorners() const { return m_maskedCorners; }
    void setMaskedCorners(unsigned corners);
    CGFloat borderWidth() const { return m_borderWidth; }
    void setBorderWidth(CGFloat w);
    const UIColorPtr& borderColor() const { return m_borderColor; }
    void setBorderColor(UIColorPtr c);
    bool masksToBounds() const;
    void setMasksToBounds(bool clip);
    // A picture drawn to fill the bounds, under the view's own content.
    const UIImagePtr& contents() const { return m_contents; }
    void setContents(UIImagePtr image);
    // The shadow cast under the layer: its colour (none: black), opacity (0, the default,
    // casts none), blur radius (points: how far the shadow's edge fades out), offset, and the
    // outline it follows (bounds coordinates; none: the view's rounded bounds, as dark as its
    // background). A layer that masks to its bounds cuts its shadow away. Each setter marks the
    // view where the shadow was and where it is.
    const UIColorPtr& shadowColor() const { return m_shadowColor; }
    void setShadowColor(UIColorPtr color);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);
    CGFloat shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(CGFloat radius);
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset);
    const std::optional<CGRect>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<CGRect> path);
    // Whether a shadow shows (some opacity, a colour not wholly clear, a layer that does not mask).
    bool castsShadow() const;
    // Where the shadow may paint (bounds coordinates, as shown now); empty when none shows.
    CGRect shadowExtent() const;

    // ----- animations -----
    void addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key = {});
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !m_animations.empty(); }

    // What the layer animations add to the view's presentation now.
    struct Presentation {
        CGFloat extraRotation = 0;
        CGFloat extraScale = 1;
        CGFloat extraX = 0, extraY = 0;
        double opacity = -1;  // -1: the view's own alpha
        // The newest running transition and its progress (0..1), if any.
        std::shared_ptr<CATransition> transition;
        double transitionProgress = 1;
    };
    Presentation presentationAt(double now) const;
    // Ends the animations whose time is over (called every frame).
    void finishDue(double now);

private:
    friend class UIView;
    struct Running {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        double start = 0;
    };
    void stopped(const Running& r, bool finished);
    UIView* m_view = nullptr;
    CGFloat m_cornerRadius = 0;
    unsigned m_maskedCorners = 15;
    CGFloat m_borderWidth = 0;
    UIColorPtr m_borderColor;
    UIImagePtr m_contents;
    // Marks the view's shadow, before and after `change`, when it changed anything.
    template <class Change>
    void changeShadow(Change&& change);
    UIColorPtr m_shadowColor;
    double m_shadowOpacity = 0;
    CGFloat m_shadowRadius = 3;
    CGSize m_shadowOffset{0, -3};
    std::optional<CGRect> m_shadowPath;
    std::vector<Running> m_animations;
    int m_anonymous = 0;
};

}  // namespace pf
