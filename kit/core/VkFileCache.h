#pragma once
// A file cache: one file per key in a folder of the caches folder, named by the key as given.
// A key that would leave the folder ("/", "..", "." or empty) or is longer than a file name may
// be (255 bytes) is refused: nothing is read or written for it, and it is never present. The
// first refusal of a key is logged with the key's length and a short digest, never the key
// itself (it may hold a secret). Files expire after `maxCacheAge` seconds; cleaning runs on the
// kit's backIOFileQueue when the application goes to the background or terminates, with
// completions on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "kit/core/VkCacheProtocol.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkFileCache : public pf::Object, public VkCacheProtocol {
    PF_OBJECT(VkFileCache, pf::Object)
public:
    using Completion = std::function<void()>;
    static constexpr double kDefaultMaxCacheAge = 604800;  // seven days

    // initWithNamespace: a cache in <caches>/<folder>, registered for the will-terminate and
    // did-enter-background notifications. `create()` uses the folder "default".
    static std::shared_ptr<VkFileCache> create(const std::string& folder = "default");
    // The shared cache (folder "default"), created once.
    static std::shared_ptr<VkFileCache> sharedInstance();
    explicit VkFileCache(const std::string& folder = "default");

    // The file of the key (the folder is created when missing); nothing for a refused key.
    std::optional<std::string> fileNameForKey(const pf::Value& key);

    bool hasObjectForKey(const pf::Value& key) override;
    // The file's bytes as data; nil when there is no file.
    pf::Value objectForKey(const pf::Value& key) override;
    // objectForKey:objectClass: with a class, the object decoded from the file, which must be
    // an archive of that class (nil otherwise, and for a damaged file); without one, the bytes.
    pf::Value objectForKey(const pf::Value& key, const pf::Class* objectClass);
    // Writes atomically: data as it is, text as UTF-8, anything else as a keyed archive. A nil
    // object removes the file. An object that cannot be archived removes the old file too, so a
    // later read never answers an outdated object.
    void setObject(const pf::Value& object, const pf::Value& key) override;
    void removeObjectForKey(const pf::Value& key) override;
    // = clearDisk: empties the folder asynchronously.
    void removeAllObjects() override;
    void clearDisk();
    void clearDiskOnCompletion(Completion completion);
    // Deletes expired files, then, with a size bound, the oldest files until less than half the
    // bound remains. Folders are never deleted.
    void cleanDisk();
    void cleanDiskWithCompletionBlock(Completion completion);
    // Cleaning when the application goes to the background. A desktop process keeps running in
    // the background, so no extra execution time has to be asked for.
    void backgroundCleanDisk();
    // Sum of the logical sizes / number of entries under the folder, waited for on the queue.
    // Not to be called from backIOFileQueue itself.
    std::uint64_t getSize();
    std::uint64_t getDiskCount();

    // In the caches folder of the sandbox in use, so a process whose sandbox root moves (tests)
    // never writes into the one it left.
    std::string diskCachePath() const;
    double maxCacheAge() const { return m_maxCacheAge; }
    void setMaxCacheAge(double seconds) { m_maxCacheAge = seconds; }
    std::uint64_t maxCacheSize() const { return m_maxCacheSize; }
    void setMaxCacheSize(std::uint64_t bytes) { m_maxCacheSize = bytes; }

private:
    void logRefusal(const pf::Value& key);

    std::string m_folder;
    // The digests of the keys whose refusal was logged; any thread may use the cache.
    std::mutex m_refusedMutex;
    std::unordered_set<std::string> m_refused;
    double m_maxCacheAge = kDefaultMaxCacheAge;
    std::uint64_t m_maxCacheSize = 0;
};

}  // namespace vk
