/*
 * Puts a memory level in front of a file level and keys both by the MD5 text of the caller's key,
 * through the file-local digest helper. Reads try memory first and copy a file hit into memory;
 * saves write both levels, either on the caller's thread or split over the main and background
 * queues of the kit's dispatcher. The two levels are given once, to create, and every other method
 * works on them.
 */
#include "kit/core/VkObjectCache.h"

#include "kit/core/NSString+Vk.h"
#include "kit/core/VkGCD.h"
#include "platform/foundation/DiskWrites.h"

namespace vk {

namespace {
// The key's digest, or nil for no key.
pf::Value digest(const pf::Value& key) { return key.isNil() ? pf::Value() : pf::Value(MD5(key.text())); }
}  // namespace

void VkObjectCache::declareClass(pf::ClassBuilder<VkObjectCache>&) {}

std::shared_ptr<VkObjectCache> VkObjectCache::sharedInstance() {
    // A function-local static is built once, thread-safely, on the first call; later calls get the
    // same cache.
    static const auto instance = create(VkMemoryCache::sharedInstance(), VkFileCache::sharedInstance());
    return instance;
}

std::shared_ptr<VkObjectCache> VkObjectCache::create(std::shared_ptr<VkMemoryCache> memory,
                                                     std::shared_ptr<VkFileCache> file) {
    auto cache = std::make_shared<VkObjectCache>();
    // A null memory level is stored as given; every later read and save calls through it without a
    // check.
    if (memory) memory->setClearWhenMemoryLow(true);
    cache->m_memory = std::move(memory);
    cache->m_file = std::move(file);
    return cache;
}

pf::Value VkObjectCache::objectForKey(const pf::Value& key) {
    pf::Value v = memoryObjectForKey(key);
    // Only a nil memory answer falls through to the file level.
    return v.isNil() ? fileObjectForKey(key) : v;
}

pf::Value VkObjectCache::memoryObjectForKey(const pf::Value& key) { return m_memory->objectForKey(digest(key)); }

pf::Value VkObjectCache::fileObjectForKey(const pf::Value& key) {
    const pf::Value d = digest(key);
    // A nil key has a nil digest and never reaches the file level.
    if (d.isNil()) return {};
    pf::Value v = m_file->objectForKey(d, m_objectClass);
    // A file hit is copied into memory unless memory already has that digest, so the next read of
    // the key is answered from memory.
    if (!v.isNil() && !m_memory->hasObjectForKey(d)) m_memory->setObject(v, d);
    return v;
}

void VkObjectCache::saveObject(const pf::Value& object, const pf::Value& key) { saveObject(object, key, false); }

void VkObjectCache::saveObject(const pf::Value& object, const pf::Value& key, bool async) {
    if (!async) {
        // The file is written before the memory copy is made, and both are done before the call
        // returns.
        saveToData(object, key);
        saveToMemory(object, key);
        return;
    }
    // The memory copy is made on the main queue, the file on the background queue, both queued
    // now: the write counts from this call, and a wait on the main thread never waits for a
    // main-queue step it keeps from running.
    auto self = this->self<VkObjectCache>();
    // Each step holds a strong reference to the cache, so the cache lives until both queued steps
    // have run.
    VkGCD::sharedInstance()->enqueueForeground([self, object, key] { self->saveToMemory(object, key); });
    // The disk-write ticket is taken now, at call time, and is held by the background step until
    // it has run.
    VkGCD::sharedInstance()->enqueueBackground([self, object, key, ticket = pf::DiskWrites::begin()] {
        pf::DiskWrites::pass();
        self->saveToData(object, key);
    });
}

void VkObjectCache::saveToMemory(const pf::Value& object, const pf::Value& key) {
    // A nil object leaves any memory entry in place; saveToData still hands it to the file level.
    if (object.isNil()) return;
    const pf::Value d = digest(key);
    // The old entry is removed before the new one is set, so the digest ends up with exactly the
    // object just saved.
    m_memory->removeObjectForKey(d);
    m_memory->setObject(object, d);
}

void VkObjectCache::saveToData(const pf::Value& object, const pf::Value& key) { m_file->setObject(object, digest(key)); }

bool VkObjectCache::hasCachedForKey(const pf::Value& key) { return hasMemoryCachedForKey(key) || hasFileCachedForKey(key); }
bool VkObjectCache::hasMemoryCachedForKey(const pf::Value& key) { return m_memory->hasObjectForKey(digest(key)); }
bool VkObjectCache::hasFileCachedForKey(const pf::Value& key) { return m_file->hasObjectForKey(digest(key)); }

void VkObjectCache::deleteObjectForKey(const pf::Value& key) {
    // Both levels are cleared by the same digest, so a later read misses in both.
    const pf::Value d = digest(key);
    m_memory->removeObjectForKey(d);
    m_file->removeObjectForKey(d);
}

void VkObjectCache::deleteAllObjects() {
    m_memory->removeAllObjects();
    m_file->removeAllObjects();
}

}  // namespace vk
