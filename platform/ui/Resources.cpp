/*
 * Finds the application's resource folder once per process and caches the answer under a mutex. An
 * override set with setResourceRoot is answered first. Clearing the override makes the next call
 * search again. The search tries the environment variable, then the installed copy beside the
 * running executable, then the folder the build configured. resourcePath joins a relative name
 * onto that folder and answers it only when a regular file exists there.
 */
#include "platform/ui/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace pf {

namespace fs = std::filesystem;

namespace {
std::mutex g_mutex;
std::string g_override;
bool g_looked = false;
std::string g_found;

std::string lookUp() {
    if (const char* env = std::getenv("APP_RESOURCES_DIR"); env && *env) return env;
    std::error_code ec;
    // On Linux "/proc/self/exe" links to the running executable; if reading it fails, ec is set
    // and the installed-copy step is skipped.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string installed = installedResourceRoot(exe.string());
        if (fs::is_directory(installed, ec)) return installed;
    }
    const std::string configured = configuredResourceRoot();
    if (!configured.empty() && fs::is_directory(configured, ec)) return configured;
    return {};
}
}  // namespace

std::string configuredResourceRoot() {
#ifdef APP_CONFIGURED_RESOURCES_DIR
    return APP_CONFIGURED_RESOURCES_DIR;
#else
    return {};
#endif
}

std::string installedResourceRoot(std::string_view executable) {
    // "<prefix>/bin/program" -> "<prefix>/share/reward-app/resources"
    const fs::path prefix = fs::path(std::string(executable)).parent_path().parent_path();
    return (prefix / "share" / "reward-app" / "resources").string();
}

std::string resourceRoot() {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
    if (!g_looked) {
        g_found = lookUp();
        g_looked = true;
    }
    return g_found;
}

void setResourceRoot(std::string path) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(path);
    // Forgetting the cached answer means clearing the override later runs the lookup afresh rather
    // than reusing a stale result.
    g_looked = false;
}

std::string resourcePath(std::string_view relative) {
    if (relative.empty()) return {};
    const fs::path rel{std::string(relative)};
    if (rel.is_absolute()) return {};
    // Each path component is checked, so "a/../../x" is refused even though it starts inside the
    // folder.
    for (const auto& part : rel)
        if (part == "..") return {};
    const std::string root = resourceRoot();
    if (root.empty()) return {};
    std::error_code ec;
    const fs::path full = fs::path(root) / rel;
    return fs::is_regular_file(full, ec) ? full.string() : std::string();
}

}  // namespace pf
