#pragma once
// The draw's description page as HTML, from its `detail` list.
#include <string>

#include "platform/runtime/Value.h"

namespace lottery {

std::string drawFooterHtml(const pf::Value& detail, double screenWidth);

}  // namespace lottery
