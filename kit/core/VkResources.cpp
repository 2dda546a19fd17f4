#include "kit/core/VkResources.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/FileUtil.h"

namespace vk {

std::optional<std::string> resourceFilePath(std::string_view file) {
    if (!pf::FileUtil::isSafeFileName(file)) return std::nullopt;
    // The resource folder named by the environment, else "resources" beside the executable
    // or in one of its parents.
    std::filesystem::path root;
    if (const char* env = std::getenv("APP_RESOURCES_DIR"); env && *env) {
        root = env;
    } else {
        std::error_code ec;
        auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        for (; !ec && !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "resources", ec)) {
                root = dir / "resources";
                break;
            }
            if (dir == dir.root_path()) break;
        }
    }
    if (root.empty()) return std::nullopt;
    const auto path = root / std::string(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path.string();
}

}  // namespace vk
