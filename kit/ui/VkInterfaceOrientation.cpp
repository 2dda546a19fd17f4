/*
 * Keeps orientation and presentation style as values associated with each controller under fixed
 * keys, and keeps the status-bar orientation in one global that starts as portrait.
 */
#include "kit/ui/VkInterfaceOrientation.h"

namespace vk {

namespace {
const char kOrientationKey[] = "UIViewController.interfaceOrientation";
const char kPresentationKey[] = "UIViewController.modalPresentationStyle";
int g_statusBarOrientation = kOrientationPortrait;
}  // namespace

int statusBarOrientation() { return g_statusBarOrientation; }
void setStatusBarOrientation(int orientation) { g_statusBarOrientation = orientation; }

int interfaceOrientation(const pf::UIViewController& controller) {
    const pf::Value v = controller.associated(kOrientationKey);
    // Anything but a stored number counts as unset, so an unset controller follows later changes
    // to the status-bar orientation.
    return v.isNumber() ? v.intValue() : statusBarOrientation();
}
void setInterfaceOrientation(pf::UIViewController& controller, int orientation) {
    controller.setAssociated(kOrientationKey, pf::Value(orientation));
}

int modalPresentationStyle(const pf::UIViewController& controller) {
    return controller.associated(kPresentationKey).intValue();
}
void setModalPresentationStyle(pf::UIViewController& controller, int style) {
    controller.setAssociated(kPresentationKey, pf::Value(style));
}

}  // namespace vk
