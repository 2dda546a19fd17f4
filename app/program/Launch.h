#pragma once
// The program's start, as the platform's entry makes it: every class registered, the frame
// driver installed, the application delegate made from its class name and launched with the
// desktop's stand-ins for outside apps. The screen profile is set before.
#include <memory>
#include <string>

namespace app {
class AppDelegate;
}

namespace program {

// The launched delegate, whose window is ready to be shown; null when it could not be made or
// refused to launch.
std::shared_ptr<app::AppDelegate> launchApplication();

// A data folder of the run's own, for the headless tour, made before the launch: a new
// owner-only folder of the temporary folder is the sandbox root (APP_SANDBOX_ROOT) and holds the
// keychain too, so the tour neither shows nor changes the user's own account, settings and
// caches. Removed by remove() or when this goes, once the writes asked for so far have landed
// (at most kQuitWriteGraceSeconds). The root keeps naming the removed folder: a write asked for
// later must not land in the user's folder either.
class RunDataFolder {
public:
    RunDataFolder();
    ~RunDataFolder() { remove(); }
    RunDataFolder(const RunDataFolder&) = delete;
    RunDataFolder& operator=(const RunDataFolder&) = delete;

    // Empty when no folder could be made (the run must not go on in the user's folder).
    const std::string& path() const { return m_path; }
    void remove();

private:
    std::string m_path;
};

}  // namespace program
