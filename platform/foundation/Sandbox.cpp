#include "platform/foundation/Sandbox.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FileUtil.h"

namespace pf::Sandbox {

namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string userHome() {
    std::string home = envText("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path (the XDG rule), so a stray relative
// value cannot scatter the application's files under the working folder.
std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const std::string v = envText(variable);
    if (!v.empty() && v[0] == '/') return v;
    return FileUtil::join(userHome(), fallbackBelowHome);
}

// The two folders everything else lies in, worked out from the environment.
struct Bases {
    std::string home;
    std::string caches;
};

Bases basesFromEnvironment() {
    const std::string root = envText(kRootVariable);
    if (!root.empty()) return {root, FileUtil::join(FileUtil::join(root, "Library"), "Caches")};
    return {FileUtil::join(xdgFolder("XDG_DATA_HOME", ".local/share"), kApplicationName),
            FileUtil::join(xdgFolder("XDG_CACHE_HOME", ".cache"), kApplicationName)};
}

// The writers ask for their folders on threads of their own. Reading the environment there
// while another thread sets a variable can read a freed array and crash, so the environment is
// read once, as the program loads, and again only when reloadEnvironment is called.
std::mutex& basesMutex() {
    static std::mutex mutex;
    return mutex;
}
Bases& bases() {
    static Bases loaded = basesFromEnvironment();
    return loaded;
}
[[maybe_unused]] const bool g_readAtLoad = (bases(), true);

Bases currentBases() {
    std::lock_guard lock(basesMutex());
    return bases();
}

// Every folder handed out exists and is owner-only when created here.
std::string ensured(std::string path) {
    ensureDirectory(path);
    return path;
}

}  // namespace

void reloadEnvironment() {
    Bases fresh = basesFromEnvironment();
    std::lock_guard lock(basesMutex());
    bases() = std::move(fresh);
}

std::string homePath() { return ensured(currentBases().home); }

std::string documentsPath() { return ensured(FileUtil::join(homePath(), "Documents")); }

std::string libraryPath() { return ensured(FileUtil::join(homePath(), "Library")); }

std::string preferencesPath() { return ensured(FileUtil::join(libraryPath(), "Preferences")); }

std::string cachesPath() { return ensured(cachesLocation()); }

std::string cachesLocation() { return currentBases().caches; }

std::string temporaryPath() { return ensured(FileUtil::join(homePath(), "tmp")); }

bool ensureDirectory(const std::string& path) {
    if (path.empty()) return false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Create the missing parents first; folders that already exist are left as they are (a
    // shared parent such as /tmp must keep its own permissions).
    std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!ensureDirectory(path.substr(0, slash))) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return true;
}

}  // namespace pf::Sandbox
