#pragma once
// The program's start, as the platform's entry makes it: every class registered, the frame
// driver installed, the application delegate made from its class name and launched with the
// desktop's stand-ins for outside apps. The screen profile is set before.
#include <memory>

namespace app {
class AppDelegate;
}

namespace program {

// The launched delegate, whose window is ready to be shown; null when it could not be made or
// refused to launch.
std::shared_ptr<app::AppDelegate> launchApplication();

}  // namespace program
