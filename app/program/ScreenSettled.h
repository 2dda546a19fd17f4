#pragma once
// When the headless tour may take a screen's picture: once what it shows has settled. Apart from
// the tour so that tests can ask it of a window they build.
namespace pf {
class UIView;
class UIWindow;
}  // namespace pf

namespace program {

// Whether the view or a view in it is still animating.
bool animating(const pf::UIView& view);

// Whether the window shows its screen settled: nothing animates, no request of the application
// is on its way, no spinner turns on screen and no progress overlay shows (what they stand for
// has not come yet), and no toast is left on it (a step's toast outlives the step).
bool windowSettled(const pf::UIWindow& window);

}  // namespace program
