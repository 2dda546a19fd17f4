/*
 * Maps each text key to one file in the cache's folder, refusing keys that are not plain file
 * names before any disk access. Reads and writes run on the caller's thread. Clearing and cleaning
 * are queued on the kit's background file queue and report on the main queue. Size and count
 * queries wait on that same queue.
 */
#include "kit/core/VkFileCache.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "kit/core/NSDate+Vk.h"
#include "kit/core/VkDebugLog.h"
#include "kit/core/VkGCD.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace fs = std::filesystem;

namespace vk {

namespace {

// An empty completion queues nothing.
void completeOnMain(VkFileCache::Completion completion) {
    if (completion) pf::MainQueue::async(std::move(completion));
}

// Names starting with "." count as hidden, and cleaning leaves them alone.
bool hidden(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

struct FileFacts {
    std::string path;
    double modified;
    std::uint64_t allocated;
};

}  // namespace

void VkFileCache::declareClass(pf::ClassBuilder<VkFileCache>& c) { c.protocol(kVkCacheProtocol); }

VkFileCache::VkFileCache(const std::string& folder) : m_folder(folder) {}

std::string VkFileCache::diskCachePath() const { return pf::FileUtil::join(pf::Sandbox::cachesLocation(), m_folder); }

std::shared_ptr<VkFileCache> VkFileCache::create(const std::string& folder) {
    auto cache = std::make_shared<VkFileCache>(folder);
    // The observers hold only a weak reference, so they never keep the cache alive, and a
    // notification after its destruction does nothing.
    std::weak_ptr<VkFileCache> weak = cache;
    auto& centre = pf::NotificationCenter::defaultCenter();
    centre.addObserver(cache, pf::kWillTerminateNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->cleanDisk();
    });
    centre.addObserver(cache, pf::kDidEnterBackgroundNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->backgroundCleanDisk();
    });
    return cache;
}

std::shared_ptr<VkFileCache> VkFileCache::sharedInstance() {
    static const auto instance = create();
    return instance;
}

void VkFileCache::logRefusal(const pf::Value& key) {
    const std::string text = key.isString() ? key.text() : key.description();
    const auto digest = pf::Digest::sha1(text);
    const std::string shortDigest = pf::Digest::hex(digest.data(), 4, false);
    {
        std::lock_guard lock(m_refusedMutex);
        // The logged set is keyed on the short digest plus the length, so a later refusal of the
        // same key stays silent; two keys sharing both are logged once.
        if (!m_refused.insert(shortDigest + "/" + std::to_string(text.size())).second) return;
    }
    // The reason is picked in order: a non-text key first, then an over-long one, else a name with
    // forbidden parts such as "..".
    const char* why = !key.isString()                              ? "not a text"
                      : text.size() > pf::FileUtil::kMaxFileNameBytes ? "longer than a file name may be"
                                                                    : "not a plain file name";
    VK_DEBUG_LOG("refused key of " + std::to_string(text.size()) + " bytes (" + shortDigest + "): " + why);
}

std::optional<std::string> VkFileCache::fileNameForKey(const pf::Value& key) {
    if (key.isNone()) return std::nullopt;  // nil keys are ignored, as everywhere in the kit
    if (!key.isString() || !pf::FileUtil::isSafeFileName(key.textView())) {
        logRefusal(key);
        return std::nullopt;
    }
    const std::string folder = diskCachePath();
    // The folder is made here, so even a lookup or a read creates it.
    pf::Sandbox::ensureDirectory(folder);
    return pf::FileUtil::join(folder, key.textView());
}

bool VkFileCache::hasObjectForKey(const pf::Value& key) {
    const auto file = fileNameForKey(key);
    return file && pf::FileUtil::exists(*file);
}

pf::Value VkFileCache::objectForKey(const pf::Value& key) {
    const auto file = fileNameForKey(key);
    if (!file) return {};
    auto bytes = pf::FileUtil::readFile(*file);
    // When the file cannot be read, the answer is nil.
    return bytes ? pf::Value::data(std::move(*bytes)) : pf::Value();
}

pf::Value VkFileCache::objectForKey(const pf::Value& key, const pf::Class* objectClass) {
    if (!objectClass) return objectForKey(key);
    const auto file = fileNameForKey(key);
    if (!file) return {};
    return pf::KeyedArchiver::unarchiveFromFile(*file, objectClass);
}

void VkFileCache::setObject(const pf::Value& object, const pf::Value& key) {
    const auto file = fileNameForKey(key);
    if (!file) return;
    if (object.isNil()) {
        pf::FileUtil::removeFile(*file);
        return;
    }
    bool written = false;
    if (object.isData()) written = pf::FileUtil::writeFileAtomically(*file, object.bytes());
    else if (object.isString()) written = pf::FileUtil::writeFileAtomically(*file, object.textView());
    else written = pf::KeyedArchiver::archiveToFile(object, *file);
    if (!written) pf::FileUtil::removeFile(*file);
}

void VkFileCache::removeObjectForKey(const pf::Value& key) {
    if (const auto file = fileNameForKey(key)) pf::FileUtil::removeFile(*file);
}

void VkFileCache::removeAllObjects() { clearDisk(); }
void VkFileCache::clearDisk() { clearDiskOnCompletion(nullptr); }

void VkFileCache::clearDiskOnCompletion(Completion completion) {
    // The path and the DiskWrites ticket are taken when the work is asked for; pass() runs when it
    // executes, so the write counts from the ask.
    VkGCD::sharedInstance()->enqueueBackgroundIOFile([path = diskCachePath(), completion = std::move(completion),
                                                      ticket = pf::DiskWrites::begin()]() mutable {
        pf::DiskWrites::pass();
        std::error_code ec;
        // Removal errors go into ec instead of throwing, and the folder is then made again, empty.
        fs::remove_all(path, ec);
        pf::Sandbox::ensureDirectory(path);
        completeOnMain(std::move(completion));
    });
}

void VkFileCache::cleanDisk() { cleanDiskWithCompletionBlock(nullptr); }

void VkFileCache::cleanDiskWithCompletionBlock(Completion completion) {
    // The expiry moment is taken now, on the caller's clock, so cleaning is decided by when it
    // was asked for.
    const double expiry = vk::now().secondsSince1970 - m_maxCacheAge;
    // Both limits are copied now, so changing them later never affects a cleaning already queued.
    const std::uint64_t maxSize = m_maxCacheSize;
    VkGCD::sharedInstance()->enqueueBackgroundIOFile(
        [path = diskCachePath(), expiry, maxSize, completion = std::move(completion),
         ticket = pf::DiskWrites::begin()]() mutable {
            pf::DiskWrites::pass();
            std::vector<FileFacts> kept;
            std::vector<std::string> expired;
            std::uint64_t total = 0;
            std::error_code ec;
            // An error while walking ends the walk, and what was collected so far is still
            // processed.
            for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (hidden(it->path())) {
                    // A hidden folder is not descended into, so nothing inside it is counted or
                    // deleted.
                    if (it->is_directory(ec)) it.disable_recursion_pending();
                    continue;
                }
                struct stat st{};
                // lstat takes a symbolic link as itself without following it. Folders are skipped,
                // which is why cleaning never deletes them.
                if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
                const double modified = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
                // With an age of 604800 seconds asked at time 1000000, expiry is 395200, so a file
                // last modified at or before 395200 is expired.
                if (modified <= expiry) {
                    expired.push_back(it->path().string());
                } else {
                    // The size bound weighs disk space taken, not logical length: a 100-byte file
                    // holding 8 blocks counts 4096 bytes.
                    const auto allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
                    total += allocated;
                    kept.push_back({it->path().string(), modified, allocated});
                }
            }
            // Expired files were never added to the total, so the size check below weighs only the
            // files that remain.
            for (const auto& p : expired) pf::FileUtil::removeFile(p);
            if (maxSize > 0 && total > maxSize) {
                // Sorting by oldest modification first makes the least recently written files go
                // first.
                std::sort(kept.begin(), kept.end(), [](const FileFacts& a, const FileFacts& b) { return a.modified < b.modified; });
                for (const auto& f : kept) {
                    // A file that cannot be removed keeps its share in the total.
                    if (!pf::FileUtil::removeFile(f.path)) continue;
                    total -= f.allocated;
                    // With a bound of 1000 and 1500 bytes kept, deleting goes on until the total
                    // falls below 500.
                    if (total < maxSize / 2) break;
                }
            }
            completeOnMain(std::move(completion));
        });
}

void VkFileCache::backgroundCleanDisk() { cleanDiskWithCompletionBlock(nullptr); }

std::uint64_t VkFileCache::getSize() {
    std::uint64_t size = 0;
    const std::string path = diskCachePath();
    // Waiting on the file queue places the measurement after any clearing or cleaning already
    // queued there.
    VkGCD::sharedInstance()->backIOFileQueue().sync([&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            struct stat st{};
            // This sums the logical sizes of every entry, folders and hidden files included.
            if (::lstat(it->path().c_str(), &st) == 0) size += static_cast<std::uint64_t>(st.st_size);
        }
    });
    return size;
}

std::uint64_t VkFileCache::getDiskCount() {
    std::uint64_t count = 0;
    const std::string path = diskCachePath();
    VkGCD::sharedInstance()->backIOFileQueue().sync([&] {
        std::error_code ec;
        // Every entry counts, folders and hidden ones included.
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            ++count;
    });
    return count;
}

}  // namespace vk
