#pragma once
// Where the kit finds the application's resource files.
#include <optional>
#include <string>
#include <string_view>

namespace vk {

// The path of "name.ext" among the application's resources; nothing when missing or when the
// name would leave the resource folder.
std::optional<std::string> resourceFilePath(std::string_view file);

}  // namespace vk
