#pragma once
// The kit's two-level object cache: the shared memory cache in front of the shared file cache
// (folder "default" of the caches folder). Every key is replaced by its MD5 text before use,
// so the entry for "KEY_GAME_AD" is the file named by that digest. File entries are decoded
// only as the registered class; a file that does not decode reads as nil. Saves and reads run
// on the caller's thread unless asked otherwise.
#include <memory>

#include "kit/core/VkFileCache.h"
#include "kit/core/VkMemoryCache.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkObjectCache : public pf::Object {
    PF_OBJECT(VkObjectCache, pf::Object)
public:
    // The shared cache over the shared memory and file caches, created once.
    static std::shared_ptr<VkObjectCache> sharedInstance();
    // A cache over the given levels (a relaunch in tests builds fresh ones).
    static std::shared_ptr<VkObjectCache> create(std::shared_ptr<VkMemoryCache> memory, std::shared_ptr<VkFileCache> file);
    VkObjectCache() = default;

    const std::shared_ptr<VkMemoryCache>& memoryCache() const { return m_memory; }
    const std::shared_ptr<VkFileCache>& fileCache() const { return m_file; }
    // The class file entries are decoded as (classes live for the process).
    void registerObjectClass(const pf::Class* cls) { m_objectClass = cls; }
    const pf::Class* objectClass() const { return m_objectClass; }

    // The memory level's object, else the file level's (then kept in memory), else nil.
    pf::Value objectForKey(const pf::Value& key);
    pf::Value memoryObjectForKey(const pf::Value& key);
    pf::Value fileObjectForKey(const pf::Value& key);
    // Writes the file, then holds the object in memory, before returning.
    void saveObject(const pf::Value& object, const pf::Value& key);
    // saveObject:forKey:async: with `async`, returns at once: the memory level is updated on the
    // main queue and the file written on the kit's backQueue, both queued by the call.
    void saveObject(const pf::Value& object, const pf::Value& key, bool async);
    void saveToMemory(const pf::Value& object, const pf::Value& key);
    void saveToData(const pf::Value& object, const pf::Value& key);
    bool hasCachedForKey(const pf::Value& key);
    bool hasMemoryCachedForKey(const pf::Value& key);
    bool hasFileCachedForKey(const pf::Value& key);
    void deleteObjectForKey(const pf::Value& key);
    // Empties both levels (the file level asynchronously).
    void deleteAllObjects();

private:
    std::shared_ptr<VkMemoryCache> m_memory;
    std::shared_ptr<VkFileCache> m_file;
    const pf::Class* m_objectClass = nullptr;
};

}  // namespace vk
