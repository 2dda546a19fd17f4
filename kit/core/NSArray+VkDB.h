#pragma once
// Record storage of arrays: save every record in one transaction, load the newest records.
#include "platform/runtime/Object.h"

namespace vk {

// Inserts every record (through its class's handle) inside one transaction; records that
// fail are skipped.
void saveAllToDB(const pf::Array& self);
// The first 100 records of the class, highest primary key first.
pf::Array loadFromDBWithClass(const pf::Class& cls);

}  // namespace vk
