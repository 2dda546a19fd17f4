#pragma once
// The application's own folders. By default the data folders live under the XDG data folder
// and the caches under the XDG cache folder; setting APP_SANDBOX_ROOT moves the whole tree
// (tests give every test its own temporary root). The environment is read as the program loads:
// whoever changes those variables later calls reloadEnvironment.
#include <string>

namespace pf::Sandbox {

inline constexpr const char* kRootVariable = "APP_SANDBOX_ROOT";
inline constexpr const char* kApplicationName = "reward-app";

// Root of the application's data: $APP_SANDBOX_ROOT, else $XDG_DATA_HOME/reward-app, else
// ~/.local/share/reward-app.
std::string homePath();
// Reads APP_SANDBOX_ROOT, the XDG folders and HOME again, for the folders asked for from then
// on. Called on the thread that changed them, the only one that sets variables (the folders are
// asked for on every thread, which therefore never read the environment).
void reloadEnvironment();
std::string documentsPath();    // <home>/Documents
std::string libraryPath();      // <home>/Library
std::string preferencesPath();  // <home>/Library/Preferences (the user-defaults file)
// <root>/Library/Caches with a root set; else $XDG_CACHE_HOME/reward-app or ~/.cache/reward-app.
std::string cachesPath();
// The same folder's path, without creating anything: for naming files from the main thread,
// which touches no disk.
std::string cachesLocation();
std::string temporaryPath();    // <home>/tmp, owner-only

// Creates the folder and its parents with owner-only permissions; true when it exists after.
bool ensureDirectory(const std::string& path);

}  // namespace pf::Sandbox
