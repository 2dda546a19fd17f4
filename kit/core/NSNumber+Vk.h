#pragma once
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace vk {

// The date at the number's value in seconds since 1970 (fractions kept).
pf::Date dateValue(const pf::Value& number);
// dateValue formatted with the pattern (see NSDate+Vk.h).
std::string stringWithDateFormat(const pf::Value& number, std::string_view pattern);

}  // namespace vk
