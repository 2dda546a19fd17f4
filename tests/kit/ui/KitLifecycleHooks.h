#pragma once
// A minimal stand-in for the screen conventions' load-time installation, for tests of the
// kit's own containers: after the platform's loadView it sends "createFields", "createViews"
// and "createEvents", and before the platform's viewDidLoad it sends "loadData", each only
// where the controller answers it. Installed once per test process.
#include "kit/core/VkRuntime.h"
#include "platform/ui/UIViewController.h"

namespace kittest {

inline void installLifecycleHooks() {
    static const bool installed = [] {
        pf::Class& cls = pf::UIViewController::staticClass();
        auto sendIfAnswered = [](pf::Object& self, const char* selector) {
            if (self.respondsToSelector(selector)) self.send(selector);
        };
        cls.addMethod("kitTest_loadView", [sendIfAnswered](pf::Object& self, pf::Args) -> pf::Value {
            self.send("kitTest_loadView");  // the platform's own, after the exchange
            sendIfAnswered(self, "createFields");
            sendIfAnswered(self, "createViews");
            sendIfAnswered(self, "createEvents");
            return {};
        });
        cls.addMethod("kitTest_viewDidLoad", [sendIfAnswered](pf::Object& self, pf::Args) -> pf::Value {
            sendIfAnswered(self, "loadData");
            self.send("kitTest_viewDidLoad");
            return {};
        });
        vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "loadView", "kitTest_loadView");
        vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "viewDidLoad", "kitTest_viewDidLoad");
        return true;
    }();
    (void)installed;
}

}  // namespace kittest
