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
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (int i = 0; i < 8 && !dir.empty(); ++i) {
        const fs::path candidate = dir / "resources";
        if (fs::is_directory(candidate, ec)) return candidate.string();
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return {};
}
}  // namespace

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
    g_looked = false;
}

std::string resourcePath(std::string_view relative) {
    if (relative.empty()) return {};
    const fs::path rel{std::string(relative)};
    if (rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == "..") return {};
    const std::string root = resourceRoot();
    if (root.empty()) return {};
    std::error_code ec;
    const fs::path full = fs::path(root) / rel;
    return fs::is_regular_file(full, ec) ? full.string() : std::string();
}

}  // namespace pf
