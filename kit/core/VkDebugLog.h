#pragma once
// The kit's debug log line: "<function> [Line <n>] DEBUG: \n<message>" on the platform log.
// Never given secrets.
#include <string>
#include <string_view>

#include "platform/foundation/Log.h"

namespace vk {

inline void vkDebugLog(std::string_view function, int line, std::string_view message) {
    pf::log(std::string(function) + " [Line " + std::to_string(line) + "] DEBUG: \n" + std::string(message));
}

}  // namespace vk

#define VK_DEBUG_LOG(message) ::vk::vkDebugLog(__PRETTY_FUNCTION__, __LINE__, (message))
