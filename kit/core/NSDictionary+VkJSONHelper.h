#pragma once
// JSON helpers on dictionaries.
#include <optional>
#include <string>

#include "kit/core/NSObject+VkJSONHelper.h"

namespace vk {

// UTF-8 text of the dictionary's VkJSONData; nothing when there is no data.
std::optional<std::string> VkJSONString(const pf::Dict& dict);
// __objectForKey: nil for a nil key, else the value for the key.
pf::Value _objectForKey(const pf::Dict& dict, const pf::Value& key);

}  // namespace vk
