#include "app/UIViewController+Vk.h"

#include "platform/ui/UINavigationController.h"

namespace vk {

namespace {
const char kParametersKey[] = "UIViewController.parameters";

const pf::Class* controllerClassNamed(std::string_view name) {
    const pf::Class* cls = pf::Class::named(name);
    if (!cls || !cls->isSubclassOf(pf::UIViewController::staticClass()) || !cls->canCreate()) return nullptr;
    return cls;
}

// The screen, or the presented stack or screen it belongs to, slides away in a dismissal.
bool isBeingDismissed(const pf::UIViewController& controller) {
    for (const pf::UIViewController* c = &controller; c; c = c->parentViewController())
        if (c->isBeingDismissed()) return true;
    return false;
}
}  // namespace

pf::Value parameters(const pf::UIViewController& controller) { return controller.associated(kParametersKey); }

void setParameters(pf::UIViewController& controller, const pf::Value& object) {
    const pf::Value old = controller.associated(kParametersKey);
    controller.setAssociated(kParametersKey, object);
    controller.notifyKeyChange("parameters", old, object);
}

std::shared_ptr<pf::UIViewController> makeControllerNamed(std::string_view className, const pf::Value& object) {
    const pf::Class* cls = controllerClassNamed(className);
    if (!cls) return nullptr;
    auto controller = std::dynamic_pointer_cast<pf::UIViewController>(cls->create());
    if (!controller) return nullptr;
    if (cls->conformsTo(kVkSwitchControllerProtocol) && controller->respondsToSelector("initWithObject:")) {
        controller->call("initWithObject:", object);
    } else {
        setParameters(*controller, object);
    }
    return controller;
}

std::shared_ptr<pf::UIViewController> pushVC(pf::UIViewController& receiver, std::string_view className,
                                             const pf::Value& object) {
    pf::UINavigationController* nav = receiver.navigationController();
    if (!nav) nav = dynamic_cast<pf::UINavigationController*>(&receiver);
    if (!nav) return nullptr;
    auto controller = makeControllerNamed(className, object);
    if (!controller) return nullptr;
    nav->pushViewController(controller, true);
    return controller;
}

void popVC(pf::UIViewController& receiver) {
    pf::UINavigationController* nav = receiver.navigationController();
    if (!nav || isBeingDismissed(receiver)) return;
    // The receiver's screen on the stack (the receiver, or the screen it is a child of). A screen
    // popped a moment ago is still the stack's child while it slides out, but no longer on the
    // stack: asked again (a reply landing mid-slide), popping would take the screen under it.
    const pf::UIViewController* screen = &receiver;
    while (screen->parentViewController() != nav) screen = screen->parentViewController();
    if (nav->topViewController() == screen) nav->popViewControllerAnimated(true);
}

void dismissModalVC(pf::UIViewController& receiver) { dismissModalVCWithSucceed(receiver, {}); }

void dismissModalVCWithSucceed(pf::UIViewController& receiver, std::function<void()> succeed) {
    // Already on its way out: a second dismissal would slide it again and answer twice.
    if (isBeingDismissed(receiver)) return;
    receiver.dismissViewControllerAnimated(true, std::move(succeed));
}

std::shared_ptr<pf::UIViewController> modalVC(pf::UIViewController& receiver, std::string_view className,
                                              std::string_view navigationClassName, const pf::Value& object,
                                              std::function<void()> succeed) {
    auto controller = makeControllerNamed(className, object);
    if (!controller) return nullptr;
    std::shared_ptr<pf::UIViewController> presented = controller;
    if (!navigationClassName.empty()) {
        const pf::Class* navClass = controllerClassNamed(navigationClassName);
        auto nav = navClass ? std::dynamic_pointer_cast<pf::UINavigationController>(navClass->create()) : nullptr;
        if (nav) {
            nav->setViewControllers({controller}, false);
            presented = nav;
        }
    }
    receiver.presentViewController(presented, true, std::move(succeed));
    return presented;
}

}  // namespace vk
