#include "app/program/ScreenSettled.h"

#include <memory>

#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UIWindow.h"

namespace program {

namespace {

// Whether a spinner turns or a progress overlay shows on screen in the view's tree. Hidden and
// transparent branches, and spinners outside the window (a list's footer below the fold), do
// not count.
bool waitingShown(const pf::UIView& view, const pf::CGRect& windowBounds) {
    if (view.isHidden() || view.alpha() <= 0) return false;
    if (const auto* overlay = dynamic_cast<const pf::ProgressOverlay*>(&view); overlay && overlay->isShowing())
        return true;
    if (const auto* spinner = dynamic_cast<const pf::UIActivityIndicatorView*>(&view);
        spinner && spinner->isAnimating() && view.convertRectToView(view.bounds(), nullptr).intersects(windowBounds))
        return true;
    for (const auto& sub : view.subviews())
        if (waitingShown(*sub, windowBounds)) return true;
    return false;
}

// Whether the last toast shown is still on a window.
bool toastUp() {
    const std::shared_ptr<pf::UIView> toast = app::ToastView::lastBox();
    return toast && toast->window();
}

}  // namespace

bool animating(const pf::UIView& view) {
    if (view.hasRunningAnimations()) return true;
    for (const auto& sub : view.subviews())
        if (animating(*sub)) return true;
    return false;
}

bool windowSettled(const pf::UIWindow& window) {
    return !animating(window) && app::apiRequestCentre().pendingCount() == 0 &&
           !waitingShown(window, window.bounds()) && !toastUp();
}

}  // namespace program
