#pragma once
// A count-bounded memory cache that evicts in insertion order (oldest first). With the bound
// n it holds at most n - 1 objects (47 for the default 48); with a bound of 0 or 1 it keeps
// only the newest object. Setting a key it already holds replaces the entry, which then counts
// as the newest. It empties on the platform's memory warning when `clearWhenMemoryLow` is set.
// All operations are safe from any thread.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kit/core/VkCacheProtocol.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkMemoryCache : public pf::Object, public VkCacheProtocol {
    PF_OBJECT(VkMemoryCache, pf::Object)
public:
    // A new cache, registered for memory warnings (use this rather than a bare constructor).
    static std::shared_ptr<VkMemoryCache> create();
    // The shared memory cache, created once.
    static std::shared_ptr<VkMemoryCache> sharedInstance();
    VkMemoryCache() = default;
    ~VkMemoryCache() override;

    bool hasObjectForKey(const pf::Value& key) override;
    pf::Value objectForKey(const pf::Value& key) override;
    void setObject(const pf::Value& object, const pf::Value& key) override;
    void removeObjectForKey(const pf::Value& key) override;
    void removeAllObjects() override;
    void handleMemoryCacheNotification(const pf::Notification& notification);

    bool clearWhenMemoryLow() const { return m_clearWhenMemoryLow; }
    void setClearWhenMemoryLow(bool clear) { m_clearWhenMemoryLow = clear; }
    std::uint64_t maxCacheCount() const;
    void setMaxCacheCount(std::uint64_t count);
    std::uint64_t cachedCount() const;
    // Snapshots: the keys oldest first, and key -> object.
    pf::Array cacheKeys() const;
    pf::Dict cacheObjs() const;

private:
    void evictLocked();
    mutable std::mutex m_mutex;
    bool m_clearWhenMemoryLow = true;
    std::uint64_t m_maxCacheCount = 48;
    std::list<std::string> m_keys;  // oldest first
    struct Entry {
        pf::Value object;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> m_objects;
};

}  // namespace vk
