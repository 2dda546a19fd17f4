#pragma once
// The asynchronous image loader behind image views and buttons: a memory cache, a disk cache of
// owner-only files under the caches folder, and one download per address however many
// requesters ask for it. Pictures are fetched through the request centre (never its reply
// store), decoded and written to disk off the main thread; every completion and progress report
// runs on the main thread. A failed load hands back no picture, so a view keeps its placeholder.
// The disk cache is bounded by age and size; it is trimmed off the main thread when the
// application goes to the background or terminates, and on demand (cleanDisk).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpTypes.h"
#include "platform/runtime/Object.h"

namespace pf {

// A decoded picture as the loader hands it out. The default decoder makes a WebImage; the
// UI layer installs one that makes its own picture objects (see setDefaultDecoder).
using ImagePtr = std::shared_ptr<Object>;
struct DecodedImage {
    ImagePtr image;       // null: the bytes are not a picture
    std::size_t cost = 0;  // bytes of memory the picture takes
};
// Must be safe on any thread and with any bytes.
using ImageDecoder = std::function<DecodedImage(const Bytes&)>;

// The default picture: the bytes as they came and their pixel size.
class WebImage : public Object {
public:
    WebImage(Bytes data, int width, int height) : m_data(std::move(data)), m_width(width), m_height(height) {}
    const Bytes& data() const { return m_data; }
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    // Measures the bytes (PNG, JPEG, GIF, ...); null for anything that does not decode.
    static DecodedImage decode(const Bytes& data);

private:
    Bytes m_data;
    int m_width;
    int m_height;
};

class HttpRequestCentre;
class HttpTask;

enum class ImageCacheType { None, Memory, Disk };

namespace ImageOptions {
inline constexpr unsigned None = 0;
// Keep the picture in the memory cache only; it is never written to disk.
inline constexpr unsigned CacheMemoryOnly = 1u << 0;
// Skip both caches and download again (the new picture replaces the cached one).
inline constexpr unsigned RefreshCached = 1u << 1;
}  // namespace ImageOptions

// Image, error (set when the load failed), where it came from, and the address asked.
using ImageCompletion =
    std::function<void(const ImagePtr& image, const std::optional<HttpError>& error, ImageCacheType from,
                       const std::string& url)>;
using ImageProgress = HttpProgress;

// One requester's interest in a load. Destroying it (or cancel) withdraws the interest; the
// download itself stops once nobody wants it any more.
class ImageLoadOperation : public Object {
public:
    ImageLoadOperation() = default;
    ~ImageLoadOperation() override;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

private:
    friend class ImageLoader;
    class ImageLoader* m_loader = nullptr;
    std::weak_ptr<bool> m_loaderAlive;  // the loader may go first
    std::string m_key;
    std::uint64_t m_id = 0;
    bool m_cancelled = false;
};

class ImageLoader {
public:
    // Pictures loaded at once by a loader with a centre of its own.
    static constexpr int kConnections = 4;

    struct Config {
        // Empty: <caches>/ImageCache of the sandbox in use when a picture is read or written, so
        // a process whose sandbox root moves (tests do) never writes into the one it left.
        std::string diskFolder;
        // Null: a centre of the loader's own with kConnections workers, so pictures never
        // hold the application's requests back behind them.
        HttpRequestCentre* centre = nullptr;
        std::size_t memoryLimitBytes = 64u << 20;
        double timeout = 15.0;
        ImageDecoder decoder;  // empty: the default decoder
        // Disk files older than this go at the next clean (0: no age bound).
        double maxDiskAgeSeconds = 7 * 24 * 3600.0;
        // Above this total, the oldest files go until the cache is under half of it (0: no bound).
        std::uint64_t maxDiskBytes = 100u << 20;
    };

    // The decoder of loaders created without one from now on (the shared loader included,
    // when called before its first use).
    static void setDefaultDecoder(ImageDecoder decoder);

    static ImageLoader& shared();
    ImageLoader();
    explicit ImageLoader(Config config);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Main thread. A picture in the memory cache completes at once, before this returns (so a
    // view shows it without a flicker); anything else completes later on the main queue.
    std::shared_ptr<ImageLoadOperation> load(const std::string& url, unsigned options, ImageProgress progress,
                                             ImageCompletion completion);

    // What image views and buttons do: withdraws the target's previous load, applies the
    // placeholder at once (also an empty one: a reused cell must not keep an old picture), then
    // applies the loaded picture when it arrives; a failure leaves the placeholder. The load
    // lives as long as the target or until the next call for the same target and slot.
    void setImage(Object& target, const std::string& url, const ImagePtr& placeholder, unsigned options,
                  std::function<void(const ImagePtr&)> apply, ImageProgress progress = {},
                  ImageCompletion completed = {}, const void* slot = nullptr);
    // Withdraws the target's current load for the slot.
    static void cancelImageLoad(Object& target, const void* slot = nullptr);

    // ----- the caches (any thread) -----
    static std::string cacheKey(const std::string& url);
    ImagePtr imageFromMemory(const std::string& url) const;
    // Blocking file access: for worker threads and callers that accept it.
    bool diskContains(const std::string& url) const;
    ImagePtr imageFromDisk(const std::string& url) const;
    std::string diskFolder() const;
    std::string diskPath(const std::string& url) const;
    // Stores a picture under the address: in memory, and its bytes on disk unless `toDisk` is
    // false or no bytes are given.
    void store(const std::string& url, const ImagePtr& image, const Bytes& data, bool toDisk = true);
    // Blocks until the disk writes asked for so far are done (worker threads). Each write also
    // counts in DiskWrites until it is on the disk.
    void waitForDiskWrites();
    void removeImage(const std::string& url);
    void clearMemory();
    void clearDisk();
    // Main thread. Trims the disk cache to its age and size bounds off the main thread, then
    // calls `completion` (may be empty) on the main queue. Ages count from the main run loop's
    // wall time at the call.
    void cleanDisk(std::function<void()> completion = {});
    // The trimming itself, blocking (worker threads). `nowWallSeconds` is seconds since 1970.
    static void trimDiskFolder(const std::string& folder, double nowWallSeconds, double maxAgeSeconds,
                               std::uint64_t maxBytes);
    std::size_t memoryCount() const;
    // Downloads in flight (tests, diagnostics). Main thread.
    std::size_t downloadCount() const { return m_pending.size(); }

private:
    friend class ImageLoadOperation;
    struct Requester {
        std::uint64_t id;
        ImageProgress progress;
        ImageCompletion completion;
    };
    struct Pending {
        std::vector<Requester> requesters;
        std::shared_ptr<HttpTask> task;
        bool toDisk = false;
        std::uint64_t generation = 0;
    };
    void withdraw(const std::string& key, std::uint64_t id);
    void startDownload(const std::string& key, const std::string& url, std::uint64_t generation);
    void finish(const std::string& key, std::uint64_t generation, const ImagePtr& image,
                const std::optional<HttpError>& error, ImageCacheType from);
    void memoryInsert(const std::string& key, const ImagePtr& image, std::size_t cost);

    Config m_config;
    // Declared before what its workers' deliveries reach, so it goes last.
    std::unique_ptr<HttpRequestCentre> m_ownCentre;
    HttpRequestCentre* m_centre;
    std::unordered_map<std::string, Pending> m_pending;  // main thread only
    std::uint64_t m_nextId = 1;
    std::uint64_t m_nextGeneration = 1;

    struct MemoryEntry {
        std::string key;
        ImagePtr image;
        std::size_t cost;
    };
    mutable std::mutex m_memoryMutex;
    mutable std::list<MemoryEntry> m_lru;  // most recent first
    std::unordered_map<std::string, std::list<MemoryEntry>::iterator> m_memoryIndex;
    std::size_t m_memoryCost = 0;

    std::shared_ptr<Object> m_notificationObserver;  // memory warning, background, termination
    std::shared_ptr<bool> m_alive;
    WorkQueue m_io{"image-loader-io"};
};

}  // namespace pf
