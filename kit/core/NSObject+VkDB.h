#pragma once
// Record storage on any record: load a record by its primary key, and the primary-key order.
#include <string>

#include "platform/runtime/Object.h"

namespace vk {

// Reads the receiver's primary key; when a record with that key exists, copies the
// properties the receiver's class declares from it. A key that is neither text nor number (or
// no key at all) loads nothing.
void loadFromDB(pf::Object& self);
// "<primary key> DESC".
std::string primaryKeyAndDESC(const pf::Class& cls);

}  // namespace vk
