#pragma once
// JSON helpers on arrays.
#include <optional>
#include <string>

#include "kit/core/NSObject+VkJSONHelper.h"

namespace vk {

// nil for an empty array; otherwise the models of the dictionary elements, in order (possibly
// none).
pf::Value toModels(const pf::Array& array, const pf::Class* cls);
// Compact JSON of an array holding each element's VkJSONDictionary; nothing when that is not
// valid JSON.
std::optional<pf::Bytes> VkJSONData(const pf::Array& array);
std::optional<std::string> VkJSONString(const pf::Array& array);

}  // namespace vk
