#pragma once
// Keychain values of any class, kept under the class's name as the domain. The class forms
// take the class; the instance forms use the receiver's class, so both address the same item.
#include "kit/core/VkKeychain.h"

namespace vk {

pf::Value keychainRead(const pf::Class& cls, const pf::Value& key);
void keychainWrite(const pf::Class& cls, const pf::Value& value, const pf::Value& key);
void keychainDelete(const pf::Class& cls, const pf::Value& key);

pf::Value keychainRead(const pf::Object& self, const pf::Value& key);
void keychainWrite(const pf::Object& self, const pf::Value& value, const pf::Value& key);
void keychainDelete(const pf::Object& self, const pf::Value& key);

}  // namespace vk
