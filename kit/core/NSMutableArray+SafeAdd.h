#pragma once
#include "platform/runtime/Value.h"

namespace vk {

// setSafeObjct: appends the object when it is not nil; nil is ignored.
void setSafeObjct(pf::Array& array, const pf::Value& object);

}  // namespace vk
