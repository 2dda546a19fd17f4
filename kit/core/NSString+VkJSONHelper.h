#pragma once
// JSON helpers on text. `toModel` and `toModels` of a text are the ones of its UTF-8 bytes:
// pass the text as a pf::Value (NSObject+VkJSONHelper.h answers a text by these rules).
#include <string_view>

#include "kit/core/NSData+VkJSONHelper.h"

namespace vk {

// The UTF-8 bytes of the text.
pf::Bytes toVkData(std::string_view text);
// The text parsed as JSON, fragments allowed; nil when it does not parse.
pf::Value JSONValue(std::string_view text);

}  // namespace vk
