#pragma once
// The kit's cache protocol: five keyed operations shared by the memory and file caches, the
// user-defaults store and the keychain store. Keys are texts; a nil key is tolerated and does
// nothing (reads answer nil).
#include "platform/runtime/Value.h"

namespace vk {

// The protocol's name, for class records that declare adoption.
inline constexpr const char* kVkCacheProtocol = "VkCacheProtocol";

class VkCacheProtocol {
public:
    virtual ~VkCacheProtocol() = default;
    virtual bool hasObjectForKey(const pf::Value& key) = 0;
    virtual pf::Value objectForKey(const pf::Value& key) = 0;
    // setObject:forKey:
    virtual void setObject(const pf::Value& object, const pf::Value& key) = 0;
    virtual void removeObjectForKey(const pf::Value& key) = 0;
    virtual void removeAllObjects() = 0;
};

}  // namespace vk
