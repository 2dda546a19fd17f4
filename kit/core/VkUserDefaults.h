#pragma once
// The kit's user-defaults store: the standard preferences store behind the cache protocol,
// every change made durable at once. The class-side helpers of NSObject+VkUserDefaults.h give
// each class its own key namespace; the application sends them to VkUserDefaults itself, so
// its keys read VKUSERDEFAULTS_<KEY>.
#include <memory>
#include <string>

#include "kit/core/VkCacheProtocol.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkUserDefaults : public pf::Object, public VkCacheProtocol {
    PF_OBJECT(VkUserDefaults, pf::Object)
public:
    // The one instance, created once (thread-safe).
    static std::shared_ptr<VkUserDefaults> sharedInstance();

    // ----- VkCacheProtocol, on the standard store with the key as given -----
    // YES when the store holds a value for the key itself.
    bool hasObjectForKey(const pf::Value& key) override;
    // The stored value; nil for a nil key or no value.
    pf::Value objectForKey(const pf::Value& key) override;
    pf::Value objectForKeyedSubscript(const pf::Value& key) { return objectForKey(key); }
    pf::Value operator[](const pf::Value& key) { return objectForKey(key); }
    // Stores and synchronises when both are given; a nil value removes nothing.
    void setObject(const pf::Value& object, const pf::Value& key) override;
    // Removes and synchronises when the key is given.
    void removeObjectForKey(const pf::Value& key) override;
    // Writes pending changes and drops the in-memory copy of the standard store; stored values
    // are not deleted.
    void removeAllObjects() override;

    // ----- the class-side helpers, sent to this class (see NSObject+VkUserDefaults.h) -----
    static std::string persistenceKey(const pf::Value& key);
    static pf::Value userDefaultsRead(const pf::Value& key);
    static void userDefaultsWrite(const pf::Value& value, const pf::Value& key);
    static void userDefaultsRemove(const pf::Value& key);
    static pf::Value readObjectForKey(const pf::Value& key);
};

}  // namespace vk
