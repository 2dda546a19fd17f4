#pragma once
// The program's quit path, run once however the run ends: the window closed by the desktop or
// destroyed by another program, a signal asking the program to end (QuitSignals.h), or the
// display gone (then from within the desktop loop, just before the windowing platform ends the
// process).
#include <memory>

namespace app {
class AppDelegate;
}

namespace program {

// How long the quit path waits for the disk writers to finish what they were asked.
inline constexpr double kQuitWriteGraceSeconds = 5.0;

// The delegate hears that the application will terminate, then everything watching for it (the
// caches trim their folders), and the writes asked for so far reach the disk before this
// returns (for at most kQuitWriteGraceSeconds). Answers whether the writers finished.
bool terminateApplication(const std::shared_ptr<app::AppDelegate>& delegate);

}  // namespace program
