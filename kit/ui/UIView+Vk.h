#pragma once
// The kit's view helpers: tap and long-press blocks, a shade or blurred overlay, rounding and
// borders, an activity indicator, a snapshot, binding values from a dictionary, layer
// transitions, a shake, removing subviews, the owning view controller and loading a view from
// the interface file named after its class. Main thread only.
//
// What a view keeps for these lives on the view itself (associated values under
// "UIView.tapBlock", "UIView.longPressBlock", ...) and goes with it. Parts are found again by
// tag: 26601 the shade, 26602 the activity indicator.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

inline constexpr pf::NSInteger kVkShadeViewTag = 26601;
inline constexpr pf::NSInteger kVkActivityIndicatorTag = 26602;

using ViewBlock = std::function<void(pf::UIView&)>;

// ----- tap and long press -----
// A tap recogniser sending `action` to `target`; nothing is kept.
void addTapGestureWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action);
// Removes every tap recogniser of the view; the kept block stays.
void removeTapGesture(pf::UIView& view);
// The block runs with the view on every tap. The view keeps one tap recogniser of its own for
// this: a second call replaces the block, so a reused cell never runs two blocks for one tap.
// The view's user-interaction setting is not touched (labels and image views react only once
// their owner enables it).
void addTapGestureWithBlock(pf::UIView& view, ViewBlock block);
void addTapGestureWithBlock(pf::UIView& view, std::function<void()> block);
// Runs the kept tap block, if any.
void actionTap(pf::UIView& view);
// The same with a long-press recogniser (platform defaults) and its own kept block.
void addLongPressGestureWithBlock(pf::UIView& view, ViewBlock block);
void removeLongPressGesture(pf::UIView& view);
void actionLongPress(pf::UIView& view);

// ----- shade and blur overlays -----
// The view tagged 26601 under the receiver, or a new one (not added) covering its bounds.
std::shared_ptr<pf::UIView> shadeView(pf::UIView& view);
// The shade on top, in the colour (black without one) at the alpha; each call adds a tap
// recogniser for the target and action to it.
void addShadeWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action,
                        const pf::UIColorPtr& color, float alpha);
// The same, with the tap block kept only when one is given.
void addShadeWithBlock(pf::UIView& view, ViewBlock block, const pf::UIColorPtr& color, float alpha);
// Fades the shade out over 0.15 s and then removes it; nothing without a shade.
void removeShade(pf::UIView& view);
// The shade shows a blurred snapshot of the view (level = blur radius, not negative), fading in
// over 0.05 s; taps go to the target.
void addBlurWithTarget(pf::UIView& view, std::weak_ptr<pf::Object> target, std::string action,
                       std::int32_t level = 5);
// The blurred shade, shown at once; the block is kept only when given.
void addBlurWithBlock(pf::UIView& view, ViewBlock block, std::int32_t level = 10);

// ----- look (each answers the view, so calls chain) -----
// The layer shows the picture of the image-spec text (none clears it).
pf::UIView& bg(pf::UIView& view, std::string_view imageSpec);
// Clips to a circle of half the bounds width.
pf::UIView& rounded(pf::UIView& view);
pf::UIView& roundedRectWith(pf::UIView& view, double radius);
// Rounds only the given corners (the platform's rectangle-corner flags: 1 top left, 2 top
// right, 4 bottom left, 8 bottom right); clipping is not changed.
pf::UIView& roundedRectWith(pf::UIView& view, double radius, unsigned corners);
// Sets the border width, and its colour when one is given.
pf::UIView& borderWidth(pf::UIView& view, double width, const pf::UIColorPtr& color);
// Turns the view by `halfTurns` half turns (0.5 is a quarter turn), replacing any transform.
pf::UIView& rotate(pf::UIView& view, double halfTurns);

// ----- activity indicator -----
// The gray indicator (tag 26602) centred in the view, brought to the front and faded in.
std::shared_ptr<pf::UIActivityIndicatorView> activityIndicatorViewShow(pf::UIView& view);
// Stops it, fades it out over 0.35 s and then removes it.
void activityIndicatorViewHidden(pf::UIView& view);

// ----- snapshot and binding -----
// A picture of the view and its subviews, one pixel per point.
pf::UIImagePtr snapshot(pf::UIView& view);
// For each key (a key path of the view) and value: a label shows the value as text, an image
// view shows an image value or the picture of an image-spec text, anything else is set to the
// value. Nothing for a missing dictionary; key paths the view does not have are skipped.
void showDataWithDic(pf::UIView& view, const pf::Value& dictionary);
// Does nothing: a hook for views that bind data themselves.
void setupDataBind(pf::UIView& view, const pf::Value& data);

// ----- removal -----
void removeAllSubviews(pf::UIView& view);
// Direct subviews only.
void removeSubviewWithTag(pf::UIView& view, pf::NSInteger tag);
void removeSubviewExceptTag(pf::UIView& view, pf::NSInteger tag);
// Alpha 0 with a 0.3 s fade, then removed from its superview 0.3 s later (kept alive till then).
void removeFromSuperviewWithCrossfade(pf::UIView& view);

// ----- transitions -----
// Each adds a layer transition that shows the change the caller makes next; the completion,
// when given, runs on the main queue `duration` seconds after the call, shown or not.
// Directions are the transition subtypes ("fromLeft", "fromRight", "fromTop", "fromBottom").
void animationCrossfadeWithDuration(pf::UIView& view, double duration, std::function<void()> completion = {});
void animationCubeWithDuration(pf::UIView& view, double duration, const std::string& direction,
                               std::function<void()> completion = {});
void animationOglFlipWithDuration(pf::UIView& view, double duration, const std::string& direction,
                                  std::function<void()> completion = {});
void animationMoveInWithDuration(pf::UIView& view, double duration, const std::string& direction,
                                 std::function<void()> completion = {});
// A quick wobble: rotation -0.1 to 0.1 rad, 0.06 s, reversing, three times (key "VkShake").
void animationShake(pf::UIView& view);

// ----- lookup and loading -----
// The first view controller up the responder chain, or null.
pf::UIViewController* currentViewController(pf::UIView& view);
// The first top-level view of the interface file named like the class, or null.
std::shared_ptr<pf::UIView> loadFromXib(const pf::Class& cls);
template <class T>
std::shared_ptr<pf::UIView> loadFromXib() {
    return loadFromXib(T::staticClass());
}

}  // namespace vk
