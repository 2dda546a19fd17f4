/*
 * Implements the view helpers, keeping per-view state as associated values on the view itself.
 * Block gestures pair one kept recogniser (held weakly) with one kept block. The recogniser's
 * action calls actionTap or actionLongPress, which look the block up when the gesture fires, so
 * replacing the block needs no new recogniser. The shade, blur and activity indicator are subviews
 * found again by tag and reused when present; they are faded out and removed through
 * fadeOutAndRemove. Transitions go through addTransition, which adds a layer transition and
 * schedules any completion on the main run loop after the duration.
 */
#include "kit/ui/UIView+Vk.h"

#include <vector>

#include "kit/core/NSObject+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace vk {

namespace {

// Keys of what a view keeps (their addresses are the keys; the texts name them).
const char kTapBlockKey[] = "UIView.tapBlock";
const char kTapRecognizerKey[] = "UIView.tapRecognizer";
const char kLongPressBlockKey[] = "UIView.longPressBlock";
const char kLongPressRecognizerKey[] = "UIView.longPressRecognizer";

// A block kept as an associated value.
class BlockBox : public pf::Object {
public:
    // Wraps the std::function in an Object so it can be stored as an associated Value.
    explicit BlockBox(ViewBlock block) : block(std::move(block)) {}
    ViewBlock block;
};

void keepBlock(pf::UIView& view, const void* key, ViewBlock block) {
    // An empty block stores an empty Value, clearing what was kept; the recogniser stays attached,
    // and its gestures then find no block.
    view.setAssociated(key, block ? pf::Value(std::make_shared<BlockBox>(std::move(block))) : pf::Value());
}

void runBlock(pf::UIView& view, const void* key) {
    const auto box = view.associated(key).as<BlockBox>();
    if (!box || !box->block) return;
    // Hold the block while it runs: it may replace itself.
    const ViewBlock block = box->block;
    // keepAlive holds the view for the length of the call, so a block that removes the view from
    // its superview still runs against a live view.
    auto keepAlive = view.self<pf::UIView>();
    block(view);
}

// The recogniser of type R that the view keeps for its blocks, made and attached on first use
// (and again after the caller removed it).
template <class R>
void ensureBlockRecognizer(pf::UIView& view, const void* key, void (*action)(pf::UIView&)) {
    // Only a recogniser that still exists and is still attached to this view is reused. One that
    // was removed fails the weak lookup or the view check, and a fresh one is made.
    if (auto existing = view.associated(key).as<R>(); existing && existing->view() == &view) return;
    auto recognizer = std::make_shared<R>();
    recognizer->addAction([action](pf::UIGestureRecognizer& g) {
        // The action finds the view through the recogniser when it fires instead of capturing it,
        // so the closure holds no reference to the view.
        if (pf::UIView* v = g.view()) action(*v);
    });
    view.addGestureRecognizer(recognizer);
    view.setAssociatedWeak(key, recognizer);
}

template <class R>
void removeRecognizersOf(pf::UIView& view) {
    // Matches are collected first and removed afterwards, because removing while walking
    // gestureRecognizers() would change the list being walked. Matching uses isKindOf, so the
    // recogniser a block gesture keeps is removed too.
    std::vector<const pf::UIGestureRecognizer*> doomed;
    for (const auto& g : view.gestureRecognizers())
        if (g->isKindOf(R::staticClass())) doomed.push_back(g.get());
    for (const auto* g : doomed) view.removeGestureRecognizer(g);
}

void fadeOutAndRemove(const std::shared_ptr<pf::UIView>& v, double duration, pf::UIViewAnimationOptions options) {
    // The animation closure holds the view strongly. The completion holds it only weakly and
    // removes it only if it still exists then.
    pf::UIView::animateWithDuration(
        duration, 0, options, [v] { v->setAlpha(0); },
        [weak = std::weak_ptr<pf::UIView>(v)](bool) {
            if (auto strong = weak.lock()) strong->removeFromSuperview();
        });
}

void addTransition(pf::UIView& view, double duration, const std::string& type, const std::string& subtype,
                   pf::TimingCurve curve, const std::string& key, std::function<void()> completion) {
    auto transition = pf::CATransition::animation();
    transition->duration = duration;
    transition->timingFunction = curve;
    transition->type = type;
    transition->subtype = subtype;
    view.layer()->addAnimation(transition, key);
    // The completion is a timer on the main run loop in common mode, separate from the animation,
    // so it runs after duration seconds whatever happens to the transition.
    if (completion) pf::RunLoop::main().performAfter(duration, std::move(completion), pf::RunLoopMode::Common);
}

}  // namespace

// ----- tap and long press -----

void addTapGestureWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action) {
    view.addGestureRecognizer(std::make_shared<pf::UITapGestureRecognizer>(std::move(target), std::move(action)));
}

void removeTapGesture(pf::UIView& view) { removeRecognizersOf<pf::UITapGestureRecognizer>(view); }

void addTapGestureWithBlock(pf::UIView& view, ViewBlock block) {
    // The recogniser comes first, then the block. The recogniser's action is actionTap, which
    // reads whichever block is kept when the tap fires.
    ensureBlockRecognizer<pf::UITapGestureRecognizer>(view, kTapRecognizerKey, &actionTap);
    keepBlock(view, kTapBlockKey, std::move(block));
}

void addTapGestureWithBlock(pf::UIView& view, std::function<void()> block) {
    // An empty no-argument block becomes an empty ViewBlock, so it clears the kept block instead
    // of storing a wrapper around nothing.
    addTapGestureWithBlock(view, block ? ViewBlock([block](pf::UIView&) { block(); }) : ViewBlock());
}

void actionTap(pf::UIView& view) { runBlock(view, kTapBlockKey); }

void addLongPressGestureWithBlock(pf::UIView& view, ViewBlock block) {
    ensureBlockRecognizer<pf::UILongPressGestureRecognizer>(view, kLongPressRecognizerKey, &actionLongPress);
    keepBlock(view, kLongPressBlockKey, std::move(block));
}

void removeLongPressGesture(pf::UIView& view) { removeRecognizersOf<pf::UILongPressGestureRecognizer>(view); }

void actionLongPress(pf::UIView& view) { runBlock(view, kLongPressBlockKey); }

// ----- shade and blur -----

std::shared_ptr<pf::UIView> shadeView(pf::UIView& view) {
    // A match that is the view itself is not taken as its shade; a new one is made instead.
    if (auto found = view.viewWithTagShared(kVkShadeViewTag); found && found.get() != &view) return found;
    // The new shade is not yet a subview. Callers add it, and adding also moves an existing shade
    // to the front.
    auto shade = pf::make<pf::UIView>(view.bounds());
    shade->setAutoresizingMask(63);
    shade->setTag(kVkShadeViewTag);
    return shade;
}

void addShadeWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action,
                        const pf::UIColorPtr& color, float alpha) {
    auto shade = shadeView(view);
    shade->setBackgroundColor(color ? color : pf::UIColor::blackColor());
    shade->setAlpha(alpha);
    view.addSubview(shade);  // an existing shade moves to the front
    // Each call adds another tap recogniser to the same shade, so after repeated calls one tap
    // sends the action once per call.
    addTapGestureWithTarget(*shade, std::move(target), std::move(action));
}

void addShadeWithBlock(pf::UIView& view, ViewBlock block, const pf::UIColorPtr& color, float alpha) {
    auto shade = shadeView(view);
    shade->setBackgroundColor(color ? color : pf::UIColor::blackColor());
    shade->setAlpha(alpha);
    view.addSubview(shade);
    // The block goes through addTapGestureWithBlock, so repeated calls replace it instead of
    // stacking. With no block, any block kept from before stays.
    if (block) addTapGestureWithBlock(*shade, std::move(block));
}

void removeShade(pf::UIView& view) {
    auto shade = view.viewWithTagShared(kVkShadeViewTag);
    // The same self-match rule as in shadeView applies: nothing happens when only the view itself
    // carries the tag.
    if (!shade || shade.get() == &view) return;
    fadeOutAndRemove(shade, 0.15, pf::UIViewAnimationOptionCurveEaseOut);
}

void addBlurWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action, std::int32_t level) {
    auto shade = shadeView(view);
    view.addSubview(shade);
    shade->setAlpha(0);
    // The shade is transparent now, so the snapshot shows what it is about to cover.
    auto picture = stackBlur(snapshot(view), static_cast<unsigned>(level < 0 ? 0 : level));
    shade->layer()->setContents(picture);
    pf::UIView::animateWithDuration(0.05, 0, pf::UIViewAnimationOptionCurveEaseOut, [shade] { shade->setAlpha(1); });
    addTapGestureWithTarget(*shade, std::move(target), std::move(action));
}

void addBlurWithBlock(pf::UIView& view, ViewBlock block, std::int32_t level) {
    auto shade = shadeView(view);
    // The snapshot is taken before the shade is added in this variant, so a newly made shade is
    // never in the picture.
    auto picture = stackBlur(snapshot(view), static_cast<unsigned>(level < 0 ? 0 : level));
    shade->layer()->setContents(picture);
    view.addSubview(shade);
    if (block) addTapGestureWithBlock(*shade, std::move(block));
}

// ----- look -----

pf::UIView& bg(pf::UIView& view, std::string_view imageSpec) {
    view.layer()->setContents(imageFromString(imageSpec));
    return view;
}

pf::UIView& rounded(pf::UIView& view) {
    view.setClipsToBounds(true);
    // The radius is half the width at call time, so a 40-point-wide view gets 20. Later size
    // changes do not update it.
    view.layer()->setCornerRadius(view.bounds().size.width / 2);
    return view;
}

pf::UIView& roundedRectWith(pf::UIView& view, double radius) {
    view.setClipsToBounds(true);
    view.layer()->setCornerRadius(radius);
    return view;
}

pf::UIView& roundedRectWith(pf::UIView& view, double radius, unsigned corners) {
    // The rounded shape of the chosen corners is the view's mask: content, contents picture and
    // subviews are all cut to it. This platform has no mask layers; a layer that masks to its
    // bounds clips to exactly that rounded shape.
    view.layer()->setMaskedCorners(corners & 15u);
    view.layer()->setCornerRadius(radius);
    view.setClipsToBounds(true);
    return view;
}

pf::UIView& borderWidth(pf::UIView& view, double width, const pf::UIColorPtr& color) {
    view.layer()->setBorderWidth(width);
    // A null colour leaves the current border colour as it was.
    if (color) view.layer()->setBorderColor(color);
    return view;
}

pf::UIView& rotate(pf::UIView& view, double halfTurns) {
    // halfTurns is scaled by pi, so 0.5 gives pi/2 radians. The new rotation replaces the whole
    // transform, including any scale or translation.
    view.setTransform(pf::CGAffineTransform::makeRotation(halfTurns * pf::kPi));
    return view;
}

// ----- activity indicator -----

std::shared_ptr<pf::UIActivityIndicatorView> activityIndicatorViewShow(pf::UIView& view) {
    auto indicator = std::dynamic_pointer_cast<pf::UIActivityIndicatorView>(view.viewWithTagShared(kVkActivityIndicatorTag));
    // An existing indicator is reused as it is; its style, centre, resizing and tag are set only
    // when it is first made.
    if (!indicator) {
        indicator = pf::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorViewStyle::Gray);
        indicator->setCenter({view.bounds().size.width / 2, view.bounds().size.height / 2});
        indicator->setAutoresizingMask(63);
        indicator->setTag(kVkActivityIndicatorTag);
    }
    // Adding an indicator already present moves it to the front. Alpha is reset to 0, so every
    // call fades it in again from nothing.
    view.addSubview(indicator);
    indicator->startAnimating();
    indicator->setAlpha(0);
    pf::UIView::animateWithDuration(0.35, [indicator] { indicator->setAlpha(1); });
    return indicator;
}

void activityIndicatorViewHidden(pf::UIView& view) {
    auto indicator = std::dynamic_pointer_cast<pf::UIActivityIndicatorView>(view.viewWithTagShared(kVkActivityIndicatorTag));
    if (!indicator) return;
    indicator->stopAnimating();
    // Alpha is forced to 1 first, so the fade-out always starts from fully visible, even mid
    // fade-in.
    indicator->setAlpha(1);
    fadeOutAndRemove(indicator, 0.35, 0);
}

// ----- snapshot and binding -----

pf::UIImagePtr snapshot(pf::UIView& view) { return pf::render::renderView(view, 1); }

void showDataWithDic(pf::UIView& view, const pf::Value& dictionary) {
    if (!dictionary.isDict()) return;
    for (const auto& [key, value] : dictionary.dict()) {
        // The key is resolved as a key path on the view, and the result decides the case: a label,
        // an image view, or anything else.
        const pf::Value target = view.valueForKeyPath(key);
        if (auto label = target.as<pf::UILabel>()) {
            label->setText(asNSString(value).text());
            continue;
        }
        if (auto imageView = target.as<pf::UIImageView>()) {
            // An image value is shown as it is, and a string goes through imageFromString. Any
            // other value leaves the image view unchanged.
            if (auto image = value.as<pf::UIImage>()) imageView->setImage(image);
            else if (value.isString()) imageView->setImage(imageFromString(value.textView()));
            continue;
        }
        // Set the last key on the object the rest of the path leads to.
        const auto dot = key.view().rfind('.');
        // For "titleLabel.text", "text" is set on what "titleLabel" resolves to. A key without a
        // dot is set on the view, and an owner that is not an object skips the key.
        if (dot == std::string::npos) {
            view.setValueForKey(key, value);
        } else if (auto owner = view.valueForKeyPath(std::string_view(key).substr(0, dot)).object()) {
            owner->setValueForKey(std::string_view(key).substr(dot + 1), value);
        }
    }
}

void setupDataBind(pf::UIView&, const pf::Value&) {}

// ----- removal -----

void removeAllSubviews(pf::UIView& view) {
    // The loop walks a copy because removeFromSuperview changes view.subviews() during the loop.
    const auto copy = view.subviews();
    for (const auto& v : copy) v->removeFromSuperview();
}

void removeSubviewWithTag(pf::UIView& view, pf::NSInteger tag) {
    const auto copy = view.subviews();
    for (const auto& v : copy)
        if (v->tag() == tag) v->removeFromSuperview();
}

void removeSubviewExceptTag(pf::UIView& view, pf::NSInteger tag) {
    const auto copy = view.subviews();
    for (const auto& v : copy)
        if (v->tag() != tag) v->removeFromSuperview();
}

void removeFromSuperviewWithCrossfade(pf::UIView& view) {
    // Alpha goes to 0 before the fade transition is added, so the transition shows the view fading
    // out. Removal is a separate 0.3 s timer whose captured reference keeps the view alive until
    // then.
    view.setAlpha(0);
    animationCrossfadeWithDuration(view, 0.3);
    pf::RunLoop::main().performAfter(0.3, [keep = view.self<pf::UIView>()] { keep->removeFromSuperview(); });
}

// ----- transitions -----

void animationCrossfadeWithDuration(pf::UIView& view, double duration, std::function<void()> completion) {
    addTransition(view, duration, pf::kCATransitionFade, "", pf::TimingCurve::EaseOut, "", std::move(completion));
}

void animationCubeWithDuration(pf::UIView& view, double duration, const std::string& direction,
                               std::function<void()> completion) {
    // Cube, flip and move-in share the animation key passed here, while the crossfade passes an
    // empty key.
    addTransition(view, duration, "cube", direction, pf::TimingCurve::EaseIn, "transtionKey", std::move(completion));
}

void animationOglFlipWithDuration(pf::UIView& view, double duration, const std::string& direction,
                                  std::function<void()> completion) {
    addTransition(view, duration, "oglFlip", direction, pf::TimingCurve::EaseIn, "transtionKey",
                  std::move(completion));
}

void animationMoveInWithDuration(pf::UIView& view, double duration, const std::string& direction,
                                 std::function<void()> completion) {
    addTransition(view, duration, pf::kCATransitionMoveIn, direction, pf::TimingCurve::EaseIn, "transtionKey",
                  std::move(completion));
}

void animationShake(pf::UIView& view) {
    auto shake = pf::CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    // The float literals are widened to double, so the ends are the float values nearest to -0.1
    // and 0.1.
    shake->fromValue = pf::Value(static_cast<double>(-0.1f));
    shake->toValue = pf::Value(static_cast<double>(0.1f));
    shake->duration = 0.06;
    shake->autoreverses = true;
    shake->repeatCount = 3;
    view.layer()->addAnimation(shake, "VkShake");
}

// ----- lookup and loading -----

pf::UIViewController* currentViewController(pf::UIView& view) {
    pf::UIView* v = &view;
    pf::UIResponder* responder = v->nextResponder();
    while (responder) {
        // The view's own next responder is tried first, then each superview's. So a subview of a
        // controller's root view finds that controller on the second step.
        if (auto* controller = dynamic_cast<pf::UIViewController*>(responder)) return controller;
        // Reaching a view with no superview ends the walk with null.
        v = v ? v->superview() : nullptr;
        if (!v) return nullptr;
        responder = v->nextResponder();
    }
    return nullptr;
}

std::shared_ptr<pf::UIView> loadFromXib(const pf::Class& cls) { return pf::loadInterfaceView(cls.name(), nullptr); }

}  // namespace vk
