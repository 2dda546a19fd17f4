#pragma once
// The application's folders, worked out once and kept, and small file-system helpers: folder
// and file creation, files of one extension, the byte size of a folder tree, and excluding an
// item from backups.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"

namespace vk {

class VkSandbox : public pf::Object {
    PF_OBJECT(VkSandbox, pf::Object)
public:
    // The extended attribute that marks an item as excluded from backups.
    static constexpr const char* kBackupExclusionAttribute = "user.com.apple.MobileBackup";

    static std::shared_ptr<VkSandbox> sharedInstance();

    // The application's own folder: the first entry ending in ".app" below the home folder
    // (empty while there is none; looked for again on the next read).
    std::string appPath();
    std::string docPath();
    // <Library>/Preference (singular), <Library>/Caches, <Library>/tmp; created on first read.
    std::string libPrefPath();
    std::string libCachePath();
    std::string tmpPath();
    // A file of the application's resources ("name.ext"), nothing when missing.
    std::optional<std::string> resPath(std::string_view file);
    // True when something exists at the path; else creates the folder (and its parents).
    bool touch(const std::string& path);
    // True when something exists at the path; else creates an empty file there.
    bool touchFile(const std::string& path);

    static void createDirectoryAtPath(const std::string& path);
    // Full paths of the folder's direct entries that are no folders and end in ".<type>";
    // nothing when the folder cannot be listed.
    static std::optional<std::vector<std::string>> allFilesAtPath(const std::string& folder, std::string_view type,
                                                                  int operation = 0);
    // Byte total of the tree (links not followed); with diskMode the allocated blocks x 512.
    static std::uint64_t sizeAtPath(const std::string& path, bool diskMode);
    // Sets the backup-exclusion attribute on an existing item; answers whether that worked.
    static bool skipFileBackupForItemAtURL(const std::string& path);

private:
    std::mutex m_mutex;
    std::string m_appPath, m_docPath, m_libPrefPath, m_libCachePath, m_tmpPath;
};

}  // namespace vk
