/*
 * Loads pictures for the application through a memory cache, a disk cache and shared downloads,
 * all keyed by the request centre's store key for the address. A load first checks memory, then
 * reads the disk on the m_io worker queue, then downloads through the centre. Requesters for the
 * same key share one Pending entry whose generation number lets late callbacks from a withdrawn or
 * finished load recognise themselves and do nothing. Decoding and disk writes run on m_io, and
 * results return to the main queue before touching m_pending. Callbacks hold a weak reference to
 * m_alive so that they stop once the loader is destroyed. ImageLoadOperation and the target's
 * associated values tie each requester's interest to a handle that withdraws it.
 */
#include "platform/net/ImageLoader.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

#include "platform/foundation/Digest.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpRequestCentre.h"

namespace pf {

namespace {

std::mutex& defaultDecoderMutex() {
    static std::mutex m;
    return m;
}
ImageDecoder& defaultDecoderSlot() {
    static ImageDecoder decoder;
    return decoder;
}

// The association that ties a target to its current load, one per slot.
const void* associationKey(const void* slot) {
    // A null slot maps to the address of this one static byte, so every call without a slot shares
    // one association key. Each non-null slot pointer is its own key.
    static const char defaultSlot = 0;
    return slot ? slot : &defaultSlot;
}

}  // namespace

// ----- ImageLoadOperation -----

ImageLoadOperation::~ImageLoadOperation() { cancel(); }

void ImageLoadOperation::cancel() {
    // Makes cancel idempotent, so the destructor's call after an explicit cancel does nothing.
    if (m_cancelled) return;
    m_cancelled = true;
    // m_loader is a raw pointer, so it is used only while the loader's alive flag can still be
    // locked. An m_id of 0 means the operation was never registered in m_pending.
    if (m_loader && m_id != 0 && m_loaderAlive.lock()) m_loader->withdraw(m_key, m_id);
    m_loader = nullptr;
}

// ----- ImageLoader -----

ImageLoader& ImageLoader::shared() {
    // Built on first call, so setDefaultDecoder affects the shared loader only if it is called
    // before then.
    static ImageLoader loader;
    return loader;
}

ImageLoader::ImageLoader() : ImageLoader(Config{}) {}

DecodedImage WebImage::decode(const Bytes& data) {
    DecodedImage out;
    // QImage::loadFromData takes an int length, so empty input and input longer than INT_MAX yield
    // an empty result instead of a truncated size.
    if (data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return out;
    QImage image;
    if (!image.loadFromData(data.data(), static_cast<int>(data.size())) || image.isNull()) return out;
    out.image = std::make_shared<WebImage>(data, image.width(), image.height());
    // The cost counts both the decoded pixel buffer and the encoded bytes the WebImage keeps.
    out.cost = static_cast<std::size_t>(image.sizeInBytes()) + data.size();
    return out;
}

void ImageLoader::setDefaultDecoder(ImageDecoder decoder) {
    std::lock_guard lock(defaultDecoderMutex());
    defaultDecoderSlot() = std::move(decoder);
}

namespace {
// Picture requests are never stored, so this centre's reply store stays empty.
std::unique_ptr<HttpRequestCentre> pictureCentre(const ImageLoader::Config& config) {
    // A caller-supplied centre means the loader owns none. Otherwise it builds one with
    // kConnections workers.
    if (config.centre) return nullptr;
    HttpRequestCentre::Config own;
    own.storeFolder = "ImageRequests";
    own.workers = ImageLoader::kConnections;
    return std::make_unique<HttpRequestCentre>(own);
}
}  // namespace

ImageLoader::ImageLoader(Config config)
    : m_config(std::move(config)),
      m_ownCentre(pictureCentre(m_config)),
      m_centre(m_config.centre ? m_config.centre : m_ownCentre.get()),
      m_alive(std::make_shared<bool>(true)) {
    if (!m_config.decoder) {
        std::lock_guard lock(defaultDecoderMutex());
        // The decoder is fixed here, once. A later setDefaultDecoder does not change a loader that
        // already exists.
        m_config.decoder = defaultDecoderSlot() ? defaultDecoderSlot() : ImageDecoder(&WebImage::decode);
    }
    m_notificationObserver = std::make_shared<Object>();
    std::weak_ptr<bool> alive = m_alive;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(m_notificationObserver, kDidReceiveMemoryWarningNotification, nullptr,
                       [this, alive](const Notification&) {
                           // The observers capture a raw this, so every handler first checks the
                           // weak alive flag.
                           if (alive.lock()) clearMemory();
                       });
    // Leaving the foreground is the moment to trim the disk: nothing is being shown.
    for (const char* name : {kDidEnterBackgroundNotification, kWillTerminateNotification}) {
        center.addObserver(m_notificationObserver, name, nullptr, [this, alive](const Notification&) {
            if (alive.lock()) cleanDisk();
        });
    }
}

ImageLoader::~ImageLoader() {
    // Reset first, so main-queue deliveries and operations still queued see the loader as gone and
    // return without touching it.
    m_alive.reset();
    for (auto& [key, pending] : m_pending)
        if (pending.task) pending.task->cancel();
    m_pending.clear();
    NotificationCenter::defaultCenter().removeObserver(m_notificationObserver.get());
}

std::string ImageLoader::cacheKey(const std::string& url) { return HttpRequestCentre::storeKey(url); }

std::string ImageLoader::diskFolder() const {
    if (!m_config.diskFolder.empty()) return m_config.diskFolder;
    return FileUtil::join(Sandbox::cachesLocation(), "ImageCache");
}

std::string ImageLoader::diskPath(const std::string& url) const {
    // The file name is the hex form of the key's MD5 digest. Any address therefore gives a
    // fixed-length name with no path separators.
    auto digest = Digest::md5(cacheKey(url));
    return FileUtil::join(diskFolder(), Digest::hex(digest.data(), digest.size(), false));
}

ImagePtr ImageLoader::imageFromMemory(const std::string& url) const {
    std::lock_guard lock(m_memoryMutex);
    auto it = m_memoryIndex.find(cacheKey(url));
    if (it == m_memoryIndex.end()) return nullptr;
    // A hit moves the entry to the front of the list, so it is the last to be evicted. This is why
    // m_lru is mutable in a const method.
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->image;
}

bool ImageLoader::diskContains(const std::string& url) const { return FileUtil::exists(diskPath(url)); }

ImagePtr ImageLoader::imageFromDisk(const std::string& url) const {
    auto data = FileUtil::readFile(diskPath(url));
    return data ? m_config.decoder(*data).image : nullptr;
}

void ImageLoader::memoryInsert(const std::string& key, const ImagePtr& image, std::size_t cost) {
    if (!image) return;
    std::lock_guard lock(m_memoryMutex);
    // Replacing an entry first subtracts its old cost, so storing the same key twice does not
    // count it twice.
    if (auto it = m_memoryIndex.find(key); it != m_memoryIndex.end()) {
        m_memoryCost -= it->second->cost;
        m_lru.erase(it->second);
        m_memoryIndex.erase(it);
    }
    m_lru.push_front(MemoryEntry{key, image, cost});
    m_memoryIndex[key] = m_lru.begin();
    m_memoryCost += cost;
    // Least recently used pictures go first; the newest always stays, however large.
    while (m_memoryCost > m_config.memoryLimitBytes && m_lru.size() > 1) {
        auto& last = m_lru.back();
        m_memoryCost -= last.cost;
        m_memoryIndex.erase(last.key);
        m_lru.pop_back();
    }
}

void ImageLoader::store(const std::string& url, const ImagePtr& image, const Bytes& data, bool toDisk) {
    if (!image) return;
    // The memory cost is estimated from the encoded size: 1000 bytes count as 4001.
    memoryInsert(cacheKey(url), image, data.size() * 4 + 1);
    if (!toDisk || data.empty()) return;
    std::string path = diskPath(url);
    std::string folder = diskFolder();
    Bytes bytes = data;
    // The bytes are copied into the task, so the caller's buffer may go at once. The DiskWrites
    // ticket is taken here on the calling thread, before the write is queued.
    m_io.async([path, folder, bytes = std::move(bytes), ticket = DiskWrites::begin()] {
        DiskWrites::pass();
        if (Sandbox::ensureDirectory(folder)) FileUtil::writeFileAtomically(path, bytes, 0600);
    });
}

void ImageLoader::waitForDiskWrites() {
    // An empty task run synchronously on m_io returns once the queue reaches it, after the writes
    // queued before it.
    m_io.sync([] {});
}

void ImageLoader::removeImage(const std::string& url) {
    {
        std::lock_guard lock(m_memoryMutex);
        if (auto it = m_memoryIndex.find(cacheKey(url)); it != m_memoryIndex.end()) {
            m_memoryCost -= it->second->cost;
            m_lru.erase(it->second);
            m_memoryIndex.erase(it);
        }
    }
    std::string path = diskPath(url);
    // The file is removed through m_io, so the removal does not race a write of the same path
    // already queued there.
    m_io.sync([&] { FileUtil::removeFile(path); });
}

void ImageLoader::clearMemory() {
    std::lock_guard lock(m_memoryMutex);
    m_lru.clear();
    m_memoryIndex.clear();
    m_memoryCost = 0;
}

void ImageLoader::clearDisk() {
    std::string folder = diskFolder();
    m_io.sync([&] {
        std::error_code ec;
        // Errors go into ec and are ignored, so a missing folder simply removes nothing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            std::filesystem::remove(entry.path(), ec);
    });
}

void ImageLoader::cleanDisk(std::function<void()> completion) {
    // The time is read on the calling thread. The limits are copied into the task, so the worker
    // never reads m_config.
    const double now = RunLoop::main().clock().wallTime();
    m_io.async([folder = diskFolder(), now, maxAge = m_config.maxDiskAgeSeconds, maxBytes = m_config.maxDiskBytes,
                completion = std::move(completion), ticket = DiskWrites::begin()]() mutable {
        DiskWrites::pass();
        trimDiskFolder(folder, now, maxAge, maxBytes);
        if (completion) MainQueue::async(std::move(completion));
    });
}

void ImageLoader::trimDiskFolder(const std::string& folder, double nowWallSeconds, double maxAgeSeconds,
                                 std::uint64_t maxBytes) {
    struct File {
        std::filesystem::path path;
        double modified;  // seconds since 1970
        std::uint64_t size;
    };
    std::vector<File> kept;
    std::uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        auto written = entry.last_write_time(fileEc);
        if (fileEc) continue;
        auto size = entry.file_size(fileEc);
        if (fileEc) continue;
        const double modified =
            std::chrono::duration<double>(std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
        // A file past the age limit is deleted and not counted toward the size total.
        if (maxAgeSeconds > 0 && nowWallSeconds - modified > maxAgeSeconds) {
            std::filesystem::remove(entry.path(), fileEc);
            continue;
        }
        kept.push_back(File{entry.path(), modified, size});
        total += size;
    }
    if (maxBytes == 0 || total <= maxBytes) return;
    // Over the bound: the oldest go until half is left, so the next few writes do not set off
    // another trim at once.
    std::sort(kept.begin(), kept.end(), [](const File& a, const File& b) { return a.modified < b.modified; });
    // The loop stops only once the total is strictly below half. Example: maxBytes 100 MB and 130
    // MB kept means the oldest files go until under 50 MB. A file that fails to delete leaves the
    // total unchanged.
    const std::uint64_t target = maxBytes / 2;
    for (const auto& file : kept) {
        if (total < target) break;
        std::error_code fileEc;
        if (std::filesystem::remove(file.path, fileEc)) total -= file.size;
    }
}

std::size_t ImageLoader::memoryCount() const {
    std::lock_guard lock(m_memoryMutex);
    return m_lru.size();
}

std::shared_ptr<ImageLoadOperation> ImageLoader::load(const std::string& url, unsigned options,
                                                      ImageProgress progress, ImageCompletion completion) {
    auto op = std::make_shared<ImageLoadOperation>();
    const std::string key = cacheKey(url);
    const bool refresh = options & ImageOptions::RefreshCached;

    // An empty address still completes asynchronously, with BadAddress. The operation is marked
    // cancelled because nothing was registered.
    if (url.empty()) {
        HttpError error{HttpError::Code::BadAddress, "no address"};
        op->m_cancelled = true;
        if (completion) {
            MainQueue::async([completion, error, url] { completion(nullptr, error, ImageCacheType::None, url); });
        }
        return op;
    }
    if (!refresh) {
        // A memory hit calls the completion synchronously, before load returns.
        if (auto image = imageFromMemory(url)) {
            op->m_cancelled = true;  // nothing left to withdraw
            if (completion) completion(image, std::nullopt, ImageCacheType::Memory, url);
            return op;
        }
    }

    op->m_loader = this;
    op->m_loaderAlive = m_alive;
    op->m_key = key;
    op->m_id = m_nextId++;
    // An existing entry for the key means a load is already under way, and this requester joins
    // it. toDisk stays true once any requester has asked for disk caching.
    auto [it, fresh] = m_pending.try_emplace(key);
    Pending& pending = it->second;
    pending.requesters.push_back(Requester{op->m_id, std::move(progress), std::move(completion)});
    if (!(options & ImageOptions::CacheMemoryOnly)) pending.toDisk = true;
    if (!fresh) return op;  // joins the download already under way

    // A new generation separates this load from any earlier one for the same key that was
    // withdrawn, so that load's late callbacks are ignored.
    pending.generation = m_nextGeneration++;
    const std::uint64_t generation = pending.generation;
    std::weak_ptr<bool> alive = m_alive;
    // A refresh skips the disk read. It still joins a load already pending for the key, because
    // the join above happens first.
    if (refresh) {
        startDownload(key, url, generation);
        return op;
    }
    // The disk is read off the main thread; a miss goes on to the network.
    std::string path = diskPath(url);
    // The decoder is copied so the worker never reads m_config.
    ImageDecoder decoder = m_config.decoder;
    m_io.async([this, alive, key, url, path, generation, decoder] {
        auto data = FileUtil::readFile(path);
        DecodedImage decoded = data ? decoder(*data) : DecodedImage{};
        MainQueue::async([this, alive, key, url, generation, decoded] {
            if (!alive.lock()) return;
            if (auto image = decoded.image) {
                memoryInsert(key, image, decoded.cost);
                finish(key, generation, image, std::nullopt, ImageCacheType::Disk);
            } else {
                // A miss, or bytes that do not decode, goes to the network. startDownload checks
                // again that the entry still belongs to this generation.
                startDownload(key, url, generation);
            }
        });
    });
    return op;
}

void ImageLoader::startDownload(const std::string& key, const std::string& url, std::uint64_t generation) {
    auto it = m_pending.find(key);
    // The disk read may have finished after every requester withdrew, or after a newer load took
    // the key.
    if (it == m_pending.end() || it->second.generation != generation) return;  // withdrawn meanwhile

    HttpRequest request;
    request.url = url;
    request.timeout = m_config.timeout;
    request.storeReply = false;
    std::weak_ptr<bool> alive = m_alive;
    auto onProgress = [this, alive, key, generation](std::uint64_t received, std::uint64_t expected) {
        if (!alive.lock()) return;
        auto p = m_pending.find(key);
        if (p == m_pending.end() || p->second.generation != generation) return;
        // The requester list is copied, so a progress callback that withdraws itself does not
        // invalidate the loop.
        auto requesters = p->second.requesters;  // a callback may withdraw itself
        for (auto& r : requesters)
            if (r.progress) r.progress(received, expected);
    };
    auto onFinished = [this, alive, key, generation](const HttpResponse& response, const Bytes& body) {
        if (!alive.lock()) return;
        // Any status outside 200–299 ends the load with an error and no picture, whatever the body
        // holds.
        if (response.statusCode < 200 || response.statusCode >= 300) {
            finish(key, generation, nullptr,
                   HttpError{HttpError::Code::Unknown, "status " + std::to_string(response.statusCode)},
                   ImageCacheType::None);
            return;
        }
        auto p = m_pending.find(key);
        if (p == m_pending.end() || p->second.generation != generation) return;
        const bool toDisk = p->second.toDisk;
        std::string path = diskPath(key);
        std::string folder = diskFolder();
        ImageDecoder decoder = m_config.decoder;
        // The ticket is taken on the main thread, before the write is queued, so DiskWrites
        // already counts it.
        DiskWrites::Ticket ticket = toDisk ? DiskWrites::begin() : nullptr;
        // Decoding and writing stay off the main thread.
        m_io.async([this, alive, key, generation, body, toDisk, path, folder, decoder, ticket] {
            DecodedImage decoded = decoder(body);
            // Only bytes that decode are written, so a body that is not a picture never reaches
            // the disk cache.
            if (decoded.image && toDisk) {
                DiskWrites::pass();
                if (Sandbox::ensureDirectory(folder)) FileUtil::writeFileAtomically(path, body, 0600);
            }
            MainQueue::async([this, alive, key, generation, decoded] {
                if (!alive.lock()) return;
                if (auto image = decoded.image) {
                    memoryInsert(key, image, decoded.cost);
                    // A downloaded picture reports ImageCacheType::None as its source.
                    finish(key, generation, image, std::nullopt, ImageCacheType::None);
                } else {
                    finish(key, generation, nullptr, HttpError{HttpError::Code::Unknown, "not a picture"},
                           ImageCacheType::None);
                }
            });
        });
    };
    auto onFailed = [this, alive, key, generation](const HttpResponse&, const HttpError& error) {
        if (!alive.lock()) return;
        finish(key, generation, nullptr, error, ImageCacheType::None);
    };
    it->second.task = m_centre->send(std::move(request), onFinished, onFailed, onProgress);
}

void ImageLoader::finish(const std::string& key, std::uint64_t generation, const ImagePtr& image,
                         const std::optional<HttpError>& error, ImageCacheType from) {
    auto it = m_pending.find(key);
    if (it == m_pending.end() || it->second.generation != generation) return;
    // The requesters are moved out and the entry erased before any completion runs. A completion
    // that calls load for the same address therefore starts a new load instead of joining this
    // finished one.
    std::vector<Requester> requesters = std::move(it->second.requesters);
    m_pending.erase(it);
    for (auto& r : requesters)
        if (r.completion) r.completion(image, error, from, key);
}

void ImageLoader::withdraw(const std::string& key, std::uint64_t id) {
    auto it = m_pending.find(key);
    if (it == m_pending.end()) return;
    auto& list = it->second.requesters;
    std::erase_if(list, [id](const Requester& r) { return r.id == id; });
    // When the last requester leaves, the download is cancelled and the entry erased. A disk read
    // still running finds no matching entry and is dropped.
    if (list.empty()) {
        if (it->second.task) it->second.task->cancel();
        m_pending.erase(it);
    }
}

void ImageLoader::setImage(Object& target, const std::string& url, const ImagePtr& placeholder, unsigned options,
                           std::function<void(const ImagePtr&)> apply, ImageProgress progress,
                           ImageCompletion completed, const void* slot) {
    const void* key = associationKey(slot);
    // The previous load for this target and slot is withdrawn before the placeholder is applied. A
    // late picture from it can then no longer replace the placeholder.
    cancelImageLoad(target, slot);
    if (apply) apply(placeholder);
    std::weak_ptr<Object> weakTarget = target.weak_from_this();
    auto op = load(url, options, std::move(progress),
                   [weakTarget, apply, completed](const ImagePtr& image, const std::optional<HttpError>& error,
                                                  ImageCacheType from, const std::string& u) {
                       // The target is held weakly, so a destroyed target gets neither apply nor
                       // completed.
                       if (weakTarget.expired()) return;
                       if (image && apply) apply(image);
                       if (completed) completed(image, error, from, u);
                   });
    // An operation that was already cancelled, after a memory hit or an empty address, has
    // completed. Nothing is stored for it.
    if (!op->isCancelled()) target.setAssociated(key, Value(std::static_pointer_cast<Object>(op)));
}

void ImageLoader::cancelImageLoad(Object& target, const void* slot) {
    const void* key = associationKey(slot);
    if (auto op = target.associated(key).as<ImageLoadOperation>()) op->cancel();
    // The association is cleared even when it held no operation.
    target.setAssociated(key, Value());
}

}  // namespace pf
