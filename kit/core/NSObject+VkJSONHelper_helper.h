#pragma once
// The calling thread's formatter for JSON date texts: "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" in UTC,
// created once per thread.
#include "platform/foundation/DateFormatter.h"

namespace vk {

pf::DateFormatter& jsonDateFormatter();

}  // namespace vk
