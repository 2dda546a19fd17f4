#pragma once
// Downloads to files. Each download streams its body, as it arrives, into its own partial file
// in the application's owner-only temporary folder, and the file is moved into place, replacing
// the destination atomically, only after a complete 2xx reply; until then the old destination
// stays. A transfer that breaks keeps what arrived in the partial file. With resumption, the
// partial file of an earlier attempt is continued with a byte range from its length, and
// appended to only when the server answers 206 for exactly that range; a 200 starts the file
// over, and a 206 for another range asks again for the whole file. A second download to a
// destination already in the list is refused. A download fails when no bytes arrive for its
// time-out (30 seconds unless set), however long the whole transfer takes. The writing of the
// partial file, on the request centre's worker, counts in DiskWrites from the download's start
// until its exchange is over or it is cancelled.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/VkHttpEngine.h"

namespace vk {

class DownloadHelper;
namespace detail {
class PartialFileSink;
}

class Downloader : public VkHttpOperation {
    PF_OBJECT(Downloader, VkHttpOperation)
public:
    Downloader();
    ~Downloader() override;

    std::string toFile;
    std::string tempFilePath;
    std::weak_ptr<DownloadHelper> downloadHelper;
    // Bytes already in the partial file when a range was asked for; nothing without a range.
    std::optional<std::uint64_t> resumeOffset;

    // Also stops the writing of its partial file before it returns.
    void cancel() override;
    // Runs on a download helper and joins its list; any other engine is refused.
    std::shared_ptr<VkHttpOperation> submitInQueue(VkHttpEngine& engine) override;
    std::shared_ptr<Downloader> progress(Progress block);
    // The completion runs once the file is in place; the error block for every failure (the
    // download then leaves the list).
    std::shared_ptr<VkHttpOperation> succeed(Completion completion, ErrorBlock error) override;

protected:
    std::shared_ptr<pf::HttpBodySink> makeBodySink() override;
    void operationFinished(const pf::HttpResponse& response, pf::Bytes body) override;
    void operationFailed(const pf::HttpResponse& response, std::shared_ptr<VkError> error) override;

private:
    void fail(std::shared_ptr<VkError> error);
    void leaveList();
    bool m_restarted = false;
    std::shared_ptr<detail::PartialFileSink> m_partial;  // of the attempt being sent
};

class DownloadHelper : public VkHttpEngine {
    PF_OBJECT(DownloadHelper, VkHttpEngine)
public:
    // Error domain of the helper's own failures (files that cannot be written or moved, a
    // reply that does not fit the partial file).
    static constexpr const char* kErrorDomain = "DownloadHelper";

    // A new helper without host, set up.
    static std::shared_ptr<DownloadHelper> defaultSettings();
    DownloadHelper() = default;
    ~DownloadHelper() override;

    // Makes every operation a Downloader and creates the list.
    void setup();
    // A download of `url` to `destination`, not yet submitted; null when the helper was never
    // set up or the destination is already being downloaded to.
    std::shared_ptr<Downloader> download(const std::string& url, const std::string& destination,
                                         const pf::Value& params = pf::Value(), bool breakpointResume = false);
    DownloadHelper& submit(const std::shared_ptr<VkHttpOperation>& operation);
    std::shared_ptr<Downloader> getADownloadWithString(std::string_view url) const;
    void cancelDownloadWithString(std::string_view url);
    void cancelAllDownloads();
    const std::vector<std::shared_ptr<Downloader>>& allDownloads() const { return m_downloads; }
    // Removes the folder "tempdownload" of the temporary folder.
    static void emptyTempFile();

    // Seconds without any bytes arriving after which a download fails (what arrived stays in
    // the partial file); for the downloads prepared from now on.
    void setTimeout(double seconds);
    double timeout() const { return m_timeout; }
    static constexpr double kDefaultTimeout = 30.0;

    // The partial file of a destination: unique per destination path.
    static std::string partialPathFor(const std::string& destination);

private:
    friend class Downloader;
    void removeDownload(const Downloader* download);
    bool m_isSetUp = false;
    double m_timeout = kDefaultTimeout;
    std::vector<std::shared_ptr<Downloader>> m_downloads;
};

}  // namespace vk
