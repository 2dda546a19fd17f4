/*
 * Computes the application's folders lazily and caches each under one mutex, and adds folder and
 * file helpers that work straight on the file system. The library subfolders are created on their
 * first read through touch. The size walk, the listing and the backup flag are static and hold no
 * state.
 */
#include "kit/core/VkSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "kit/core/VkDebugLog.h"
#include "kit/core/VkResources.h"
#include "platform/foundation/Sandbox.h"

namespace fs = std::filesystem;

namespace vk {

void VkSandbox::declareClass(pf::ClassBuilder<VkSandbox>&) {}

std::shared_ptr<VkSandbox> VkSandbox::sharedInstance() {
    // Heap-held and never deleted, so the shared instance survives static destruction at exit.
    static auto* instance = new std::shared_ptr<VkSandbox>(std::make_shared<VkSandbox>());
    return *instance;
}

std::string VkSandbox::appPath() {
    std::lock_guard lock(m_mutex);
    // Only a found path is cached; an empty result makes the next call walk the home folder again.
    if (!m_appPath.empty()) return m_appPath;
    const std::string home = pf::Sandbox::homePath();
    std::error_code ec;
    // Unreadable folders are skipped; any other iteration error ends the walk with whatever was
    // found.
    fs::recursive_directory_iterator it(home, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length check excludes an entry named just ".app"; the first match in iteration order
        // wins.
        if (name.size() > 4 && name.ends_with(".app")) {
            m_appPath = home + "/" + fs::relative(it->path(), home, ec).string();
            break;
        }
    }
    return m_appPath;
}

std::string VkSandbox::docPath() {
    std::lock_guard lock(m_mutex);
    if (m_docPath.empty()) m_docPath = pf::Sandbox::documentsPath();
    return m_docPath;
}

std::string VkSandbox::libPrefPath() {
    std::unique_lock lock(m_mutex);
    if (m_libPrefPath.empty()) {
        m_libPrefPath = pf::Sandbox::libraryPath() + "/Preference";
        // The lock is released before the folder is created, so disk work does not block readers
        // of the other paths.
        lock.unlock();
        touch(m_libPrefPath);
        return m_libPrefPath;
    }
    return m_libPrefPath;
}

std::string VkSandbox::libCachePath() {
    std::unique_lock lock(m_mutex);
    if (m_libCachePath.empty()) {
        m_libCachePath = pf::Sandbox::libraryPath() + "/Caches";
        lock.unlock();
        touch(m_libCachePath);
        return m_libCachePath;
    }
    return m_libCachePath;
}

std::string VkSandbox::tmpPath() {
    std::unique_lock lock(m_mutex);
    if (m_tmpPath.empty()) {
        m_tmpPath = pf::Sandbox::libraryPath() + "/tmp";
        lock.unlock();
        touch(m_tmpPath);
        return m_tmpPath;
    }
    return m_tmpPath;
}

std::optional<std::string> VkSandbox::resPath(std::string_view file) { return resourceFilePath(file); }

bool VkSandbox::touch(const std::string& path) {
    std::error_code ec;
    // A dangling link counts as existing, because the link itself is checked and not followed.
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    // A false answer from create_directories also covers a race in which another caller created
    // the folder first.
    return fs::create_directories(path, ec) && !ec;
}

bool VkSandbox::touchFile(const std::string& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    // O_EXCL and O_NOFOLLOW make creation fail if anything, a link included, appeared at the path
    // since the check; the new file is readable only by its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void VkSandbox::createDirectoryAtPath(const std::string& path) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return;
    if (!fs::create_directories(path, ec) || ec)
        VK_DEBUG_LOG(std::string(__PRETTY_FUNCTION__) + ", create " + path + " failed");
}

std::optional<std::vector<std::string>> VkSandbox::allFilesAtPath(const std::string& folder, std::string_view type,
                                                                  int) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return std::nullopt;
    const std::string suffix = "." + std::string(type);
    std::vector<std::string> out;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string full = folder + "/" + name;
        std::error_code statEc;
        // Unlike the size walk, this status follows links, so a link to a file is listed, while
        // links to folders and dangling links are skipped.
        const auto status = fs::status(full, statEc);
        if (statEc || !fs::exists(status) || fs::is_directory(status)) continue;
        // The match is case-sensitive: for type "png", "a.png" is listed and "a.PNG" is not.
        if (name.size() >= suffix.size() && name.ends_with(suffix)) out.push_back(full);
    }
    return out;
}

std::uint64_t VkSandbox::sizeAtPath(const std::string& path, bool diskMode) {
    std::uint64_t total = 0;
    std::deque<std::string> work{path};
    while (!work.empty()) {
        const std::string item = std::move(work.front());
        work.pop_front();
        struct stat st {};
        // lstat does not follow links, so a link adds its own size and its target is not visited;
        // unreadable items add nothing.
        if (::lstat(item.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            std::error_code ec;
            for (fs::directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec))
                work.push_front(it->path().string());
            continue;
        }
        // st_blocks counts 512-byte units, so a 100-byte file in 8 blocks adds 100 normally and
        // 4096 in diskMode.
        total += diskMode ? static_cast<std::uint64_t>(st.st_blocks) * 512u : static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

bool VkSandbox::skipFileBackupForItemAtURL(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    const unsigned char one = 1;
    // lsetxattr sets the one-byte value 1 on a link itself rather than on its target.
    return ::lsetxattr(path.c_str(), kBackupExclusionAttribute, &one, 1, 0) == 0;
}

}  // namespace vk
