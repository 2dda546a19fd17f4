/*
 * Keeps one application object, created on first request, and forwards window lookups to UIWindow.
 * URL opening goes through an optional hook. The memory-warning and reset paths clear the UI's
 * shared caches and state, and resetting also drops the application object so the next request
 * makes a fresh one.
 */
#include "platform/ui/UIApplication.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewAnimator.h"

namespace pf {

namespace {
std::shared_ptr<UIApplication>& appSlot() {
    // Allocated on the heap and never freed, so the slot outlives static destruction; resetUIState
    // empties it.
    static auto* s = new std::shared_ptr<UIApplication>;
    return *s;
}
}  // namespace

void UIApplication::declareClass(ClassBuilder<UIApplication>&) {}

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
    if (!appSlot()) appSlot() = std::make_shared<UIApplication>();
    return appSlot();
}

UIWindow* UIApplication::keyWindow() const { return UIWindow::keyWindow(); }
std::vector<UIWindow*> UIApplication::windows() const { return UIWindow::windows(); }

CGRect UIApplication::statusBarFrame() const {
    // Hidden, the bar has a zero rect; otherwise it spans the screen's width with the profile's
    // bar height.
    if (statusBarHidden) return {};
    const auto& p = UIScreen::mainScreen()->profile();
    return {0, 0, p.width, p.statusBarHeight};
}

bool UIApplication::openURL(const std::string& url) { return urlOpener ? urlOpener(url) : false; }
// True for any non-empty URL once an opener is set; the opener itself is not asked.
bool UIApplication::canOpenURL(const std::string& url) const { return urlOpener && !url.empty(); }

void UIApplication::simulateMemoryWarning() {
    // Observers hear the warning first; then shared text layouts are dropped and each window's
    // root controller is told.
    NotificationCenter::defaultCenter().post(kDidReceiveMemoryWarningNotification, Value(sharedApplication()));
    TextLayout::forgetShared();
    for (UIWindow* w : UIWindow::windows())
        if (auto root = w->rootViewController()) root->propagateMemoryWarning();
}

void UIApplication::resetUIState() {
    ViewAnimator::shared().reset();
    UIGestureRecognizer::resetAll();
    UIResponder::resetFirstResponder();
    resetKeyboardState();
    UIImage::clearNamedCache();
    TextLayout::forgetShared();
    RadioButton::resetGroups();
    appSlot().reset();
    // Runs last, after the application slot has been emptied.
    for (UIWindow* w : UIWindow::windows()) w->cancelAllTouches();
}

}  // namespace pf
