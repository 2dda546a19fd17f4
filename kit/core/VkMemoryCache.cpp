/*
 * Keeps objects under their key text in a hash map, alongside a list of the same keys in insertion
 * order. Each map entry stores its list iterator, so a key can be unlinked in constant time. Every
 * listed key has exactly one map entry and every entry one list node, and cacheObjs relies on
 * that. One mutex guards both containers, and replaced or removed values are released only after
 * it is dropped.
 */
#include "kit/core/VkMemoryCache.h"

namespace vk {

void VkMemoryCache::declareClass(pf::ClassBuilder<VkMemoryCache>& c) { c.protocol(kVkCacheProtocol); }

std::shared_ptr<VkMemoryCache> VkMemoryCache::create() {
    auto cache = std::make_shared<VkMemoryCache>();
    std::weak_ptr<VkMemoryCache> weak = cache;
    pf::NotificationCenter::defaultCenter().addObserver(
        cache, pf::kDidReceiveMemoryWarningNotification, nullptr, [weak](const pf::Notification& n) {
            if (auto self = weak.lock()) self->handleMemoryCacheNotification(n);
        });
    return cache;
}

std::shared_ptr<VkMemoryCache> VkMemoryCache::sharedInstance() {
    static const auto instance = create();
    return instance;
}

// Unregisters by address, which matches the observer registered in create.
VkMemoryCache::~VkMemoryCache() { pf::NotificationCenter::defaultCenter().removeObserver(this); }

bool VkMemoryCache::hasObjectForKey(const pf::Value& key) {
    if (key.isNil()) return false;
    std::lock_guard lock(m_mutex);
    return m_objects.count(key.text()) != 0;
}

pf::Value VkMemoryCache::objectForKey(const pf::Value& key) {
    if (key.isNil()) return {};
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(key.text());
    return it == m_objects.end() ? pf::Value() : it->second.object;
}

void VkMemoryCache::setObject(const pf::Value& object, const pf::Value& key) {
    if (object.isNil() || key.isNil()) return;
    std::string k = key.text();
    pf::Value previous;  // released outside the lock
    {
        std::lock_guard lock(m_mutex);
        // An existing entry is removed first, so a replaced key is neither counted by evictLocked
        // nor left in its old position; it is re-added as the newest.
        if (auto it = m_objects.find(k); it != m_objects.end()) {
            previous = std::move(it->second.object);
            m_keys.erase(it->second.position);
            m_objects.erase(it);
        }
        evictLocked();
        m_keys.push_back(k);
        m_objects.emplace(std::move(k), Entry{object, std::prev(m_keys.end())});
    }
}

// Makes room for one more: evicts the oldest while the count with the newcomer would reach the
// bound, and stops when nothing is left to evict.
void VkMemoryCache::evictLocked() {
    // With the default bound of 48, eviction stops at 46 entries and the push brings the count to
    // 47. With a bound of 0 or 1 the condition holds until the list is empty.
    while (!m_keys.empty() && m_keys.size() + 1 >= m_maxCacheCount) {
        m_objects.erase(m_keys.front());
        m_keys.pop_front();
    }
}

void VkMemoryCache::removeObjectForKey(const pf::Value& key) {
    if (key.isNil()) return;
    // Declared before the lock, so the removed value is destroyed after the lock is released.
    pf::Value previous;
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(key.text());
    if (it == m_objects.end()) return;
    previous = std::move(it->second.object);
    m_keys.erase(it->second.position);
    m_objects.erase(it);
}

void VkMemoryCache::removeAllObjects() {
    // Swapping moves every entry out in constant time, and the entries are destroyed after the
    // lock is released.
    std::unordered_map<std::string, Entry> dropped;  // released outside the lock
    std::lock_guard lock(m_mutex);
    dropped.swap(m_objects);
    m_keys.clear();
}

void VkMemoryCache::handleMemoryCacheNotification(const pf::Notification& notification) {
    if (notification.name == pf::kDidReceiveMemoryWarningNotification && m_clearWhenMemoryLow) removeAllObjects();
}

std::uint64_t VkMemoryCache::maxCacheCount() const {
    std::lock_guard lock(m_mutex);
    return m_maxCacheCount;
}

void VkMemoryCache::setMaxCacheCount(std::uint64_t count) {
    std::lock_guard lock(m_mutex);
    m_maxCacheCount = count;
}

std::uint64_t VkMemoryCache::cachedCount() const {
    std::lock_guard lock(m_mutex);
    return m_keys.size();
}

pf::Array VkMemoryCache::cacheKeys() const {
    std::lock_guard lock(m_mutex);
    pf::Array out;
    out.reserve(m_keys.size());
    for (const auto& k : m_keys) out.push(pf::Value(k));
    return out;
}

pf::Dict VkMemoryCache::cacheObjs() const {
    std::lock_guard lock(m_mutex);
    pf::Dict out;
    // at() cannot miss, because every listed key has a map entry.
    for (const auto& k : m_keys) out.set(k, m_objects.at(k).object);
    return out;
}

}  // namespace vk
