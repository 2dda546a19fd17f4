/*
 * Maps a resource file name to its path, refusing names that the file utility judges unsafe.
 */
#include "kit/core/VkResources.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/Resources.h"

namespace vk {

std::optional<std::string> resourceFilePath(std::string_view file) {
    if (!pf::FileUtil::isSafeFileName(file)) return std::nullopt;
    std::string path = pf::resourcePath(file);
    // An empty answer from the resource lookup means the file was not found.
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace vk
