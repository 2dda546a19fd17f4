#pragma once
// A plain wrapper of the standard user defaults with the keys unchanged.
#include "platform/runtime/Value.h"

namespace vk {

class VkDataLite {
public:
    VkDataLite() = delete;
    static pf::Value readObjectForKey(const pf::Value& key);
    // readObjectForKey:defaultObject: the stored value, else the default.
    static pf::Value readObjectForKey(const pf::Value& key, const pf::Value& defaultObject);
    // writeObject:forKey:synchronize: stores the value, or removes the key for a nil value.
    static void writeObject(const pf::Value& value, const pf::Value& key, bool synchronize);
    static void writeObject(const pf::Value& value, const pf::Value& key);
    static void registerDefaults(const pf::Dict& defaults);
    static void synchronize();
};

}  // namespace vk
