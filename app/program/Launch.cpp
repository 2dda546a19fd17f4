/*
 * Launches the program and, for the headless tour, gives the run a data folder of its own.
 * launchApplication registers the classes, makes the delegate by name, installs it with the
 * desktop services and launches it. RunDataFolder points the sandbox, the defaults and the
 * keychain at a new temporary folder and removes that folder once pending writes land.
 */
#include "app/program/Launch.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/AppDelegate.h"
#include "app/program/DesktopServices.h"
#include "app/program/ProgramClasses.h"
#include "app/program/Termination.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runtime/Value.h"
#include "platform/runtime/Class.h"
#include "platform/services/Keychain.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/ViewAnimator.h"

namespace program {

std::shared_ptr<app::AppDelegate> launchApplication() {
    registerAllClasses();
    pf::ViewAnimator::ensureFrameDriver();
    const pf::Class* delegateClass = pf::Class::named("AppDelegate");
    // Null when no class is registered under that name or the made object is not an AppDelegate.
    auto delegate = delegateClass ? std::dynamic_pointer_cast<app::AppDelegate>(delegateClass->create()) : nullptr;
    if (!delegate) return nullptr;
    pf::UIApplication::sharedApplication()->delegate = delegate;
    // Installed after the delegate is set and before it launches, so a share or picture request
    // made during launch finds its presenter.
    installDesktopServices();
    if (!delegate->didFinishLaunchingWithOptions(pf::Dict())) return nullptr;
    return delegate;
}

RunDataFolder::RunDataFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "reward-app-tour-XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the folder; on failure m_path stays empty and
    // nothing else is changed.
    if (ec || !mkdtemp(pattern.data())) return;
    m_path = pattern;
    setenv(pf::Sandbox::kRootVariable, m_path.c_str(), 1);
    pf::Sandbox::reloadEnvironment();
    // The defaults are reset after the root moves so they are read from the new folder.
    pf::UserDefaults::resetStandard();
    // The desktop's Secret Service would be the user's own keychain: the file is in the folder.
    pf::Keychain::setBackend(std::make_shared<pf::FileKeychain>());
}

void RunDataFolder::remove() {
    if (m_path.empty()) return;
    pf::DiskWrites::waitUntilIdle(kQuitWriteGraceSeconds);
    // Removing clears m_path, so the destructor's later call does nothing.
    pf::UserDefaults::resetStandard();  // writes its last state now, not after the folder went
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    m_path.clear();
}

}  // namespace program
