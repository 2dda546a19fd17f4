#pragma once
// A key namespace per class in the user defaults. The persistence key of a short key k for a
// class C is "C.k" (or "C" alone without a key), with every ".", "-" and "/" turned into "_",
// upper-cased: VkUserDefaults + "KEY_USER_NAME" -> VKUSERDEFAULTS_KEY_USER_NAME. Everything goes
// through the shared VkUserDefaults; nil keys and nil values are never stored.
#include <string>

#include "platform/runtime/Object.h"

namespace vk {

// ----- class methods: the receiving class is the first argument -----
std::string persistenceKey(const pf::Class& cls, const pf::Value& key);
// nil for a nil key; else the value under the persistence key.
pf::Value userDefaultsRead(const pf::Class& cls, const pf::Value& key);
// Stores (and synchronises) when both value and key are given.
void userDefaultsWrite(const pf::Class& cls, const pf::Value& value, const pf::Value& key);
// Removes (and synchronises) when the key is given.
void userDefaultsRemove(const pf::Class& cls, const pf::Value& key);
// The value under the persistence key; a nil key reads the class's bare key.
pf::Value readObjectForKey(const pf::Class& cls, const pf::Value& key);
// Stores a non-nil value under the persistence key (the bare class key for a nil key).
void saveObject(const pf::Class& cls, const pf::Value& value, const pf::Value& key);
// Removes the value under the persistence key (the bare class key for a nil key).
void removeObjectForKey(const pf::Class& cls, const pf::Value& key);
pf::Value readObject(const pf::Class& cls);
void saveObject(const pf::Class& cls, const pf::Value& value);
void removeObject(const pf::Class& cls);

// ----- instance methods: the object's class is the receiver -----
pf::Value userDefaultsRead(const pf::Object& object, const pf::Value& key);
void userDefaultsWrite(const pf::Object& object, const pf::Value& value, const pf::Value& key);
void userDefaultsRemove(const pf::Object& object, const pf::Value& key);

}  // namespace vk
