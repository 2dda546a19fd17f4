#pragma once
// The application object: its delegate, the windows, the status bar, the badge, memory
// warnings, and the one place that puts the user-interface layer back to a clean state (tests).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"

namespace pf {

class UIWindow;

class UIApplication : public Object {
    PF_OBJECT(UIApplication, Object)
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    // The application's delegate; kept for the life of the application.
    std::shared_ptr<Object> delegate;
    UIWindow* keyWindow() const;
    std::vector<UIWindow*> windows() const;

    CGRect statusBarFrame() const;
    bool statusBarHidden = false;
    int statusBarStyle = 0;
    NSInteger applicationIconBadgeNumber = 0;
    bool networkActivityIndicatorVisible = false;

    // Opening addresses outside the application goes through this hook (none: refused).
    std::function<bool(const std::string& url)> urlOpener;
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;

    // Posts the memory-warning notification, tells every controller on screen and drops the
    // text layouts labels share.
    void simulateMemoryWarning();

    // Back to a clean state: no animations, recognisers, first responder, key window, cached
    // pictures, shared text layouts or application object. The harness calls it before and after each test.
    static void resetUIState();
};

}  // namespace pf
