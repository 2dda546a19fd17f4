/*
 * Forwards keychain reads, writes and deletes to the shared VkKeychain, passing the class name as
 * the domain. The instance forms pass the receiver's class, so they reach the same items as the
 * class forms.
 */
#include "kit/core/NSObject+VkKeychain.h"

namespace vk {

pf::Value keychainRead(const pf::Class& cls, const pf::Value& key) {
    return VkKeychain::sharedInstance()->readValueForKey(key, pf::Value(cls.name()));
}

void keychainWrite(const pf::Class& cls, const pf::Value& value, const pf::Value& key) {
    VkKeychain::sharedInstance()->writeValue(value, key, pf::Value(cls.name()));
}

void keychainDelete(const pf::Class& cls, const pf::Value& key) {
    VkKeychain::sharedInstance()->deleteValueForKey(key, pf::Value(cls.name()));
}

// A subclass instance uses the subclass name, so it does not see items written under its
// superclass's name.
pf::Value keychainRead(const pf::Object& self, const pf::Value& key) { return keychainRead(self.getClass(), key); }

void keychainWrite(const pf::Object& self, const pf::Value& value, const pf::Value& key) {
    keychainWrite(self.getClass(), value, key);
}

void keychainDelete(const pf::Object& self, const pf::Value& key) { keychainDelete(self.getClass(), key); }

}  // namespace vk
