#include "app/program/Launch.h"

#include "app/AppDelegate.h"
#include "app/program/DesktopServices.h"
#include "app/program/ProgramClasses.h"
#include "platform/runtime/Value.h"
#include "platform/runtime/Class.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/ViewAnimator.h"

namespace program {

std::shared_ptr<app::AppDelegate> launchApplication() {
    registerAllClasses();
    pf::ViewAnimator::ensureFrameDriver();
    const pf::Class* delegateClass = pf::Class::named("AppDelegate");
    auto delegate = delegateClass ? std::dynamic_pointer_cast<app::AppDelegate>(delegateClass->create()) : nullptr;
    if (!delegate) return nullptr;
    pf::UIApplication::sharedApplication()->delegate = delegate;
    installDesktopServices();
    if (!delegate->didFinishLaunchingWithOptions(pf::Dict())) return nullptr;
    return delegate;
}

}  // namespace program
