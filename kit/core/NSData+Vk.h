#pragma once
#include <string>

#include "platform/runtime/Value.h"

namespace vk {

// The 16-byte MD5 digest of all bytes.
pf::Bytes MD5(const pf::Bytes& data);
// That digest as 32 upper-case hexadecimal digits.
std::string MD5String(const pf::Bytes& data);

}  // namespace vk
