#include "kit/core/DownloadHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "kit/core/RequestHelper.h"
#include "kit/core/VkDebugLog.h"
#include "kit/core/VkSystemInfo.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpUrl.h"

namespace fs = std::filesystem;

namespace vk {

namespace {

std::shared_ptr<VkError> downloadError(std::string message) {
    return VkError::errorWithDomain(DownloadHelper::kErrorDomain, 1, pf::Dict{{"message", pf::Value(message)}});
}

// Replaces the destination with the partial file in one step. Across file systems the file is
// first copied beside the destination and then renamed over it.
bool moveIntoPlace(const std::string& partial, const std::string& destination, std::string& why) {
    if (::rename(partial.c_str(), destination.c_str()) == 0) return true;
    if (errno != EXDEV) {
        why = std::strerror(errno);
        return false;
    }
    const std::string beside = destination + ".vkpart";
    std::error_code ec;
    fs::remove(beside, ec);
    if (!fs::copy_file(partial, beside, fs::copy_options::overwrite_existing, ec) ||
        ::rename(beside.c_str(), destination.c_str()) != 0) {
        why = ec ? ec.message() : std::strerror(errno);
        fs::remove(beside, ec);
        return false;
    }
    fs::remove(partial, ec);
    return true;
}

// "bytes N-M/T" -> N
std::optional<std::uint64_t> rangeStart(const std::optional<std::string>& contentRange) {
    if (!contentRange) return std::nullopt;
    std::string_view v = *contentRange;
    if (!v.starts_with("bytes ")) return std::nullopt;
    v.remove_prefix(6);
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        if (n > (UINT64_MAX - 9) / 10) return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(v[i] - '0');
    }
    if (i == 0 || i >= v.size() || v[i] != '-') return std::nullopt;
    return n;
}

}  // namespace

namespace detail {

// The partial file of one attempt. `begin`, `write` and `end` run on the request centre's worker
// thread; `stop` on the main thread at any time; the rest on the main thread once the outcome
// has been delivered (which orders them). The worker's writing counts in DiskWrites from the
// attempt's start until the exchange is over or the download stopped; what follows (making the
// file durable, moving it into place) is the main thread's.
class PartialFileSink final : public pf::HttpBodySink {
public:
    enum class State { Waiting, Writing, Refused, Mismatch, Failed, Stopped };

    PartialFileSink(std::string path, std::optional<std::uint64_t> resumeOffset)
        : m_path(std::move(path)), m_resumeOffset(resumeOffset) {}
    ~PartialFileSink() override { closeFile(); }

    // The download was cancelled: once this returns the worker writes nothing more and never
    // opens the file again, so a new download to the same destination has the partial file to
    // itself. Waits at most for one chunk being written.
    void stop() {
        std::lock_guard lock(m_mutex);
        closeFile();
        m_state = State::Stopped;
        m_writing.reset();
    }

    bool begin(const pf::HttpResponse& head) override {
        pf::DiskWrites::pass();  // not under the lock: `stop` must never wait for a held writer
        std::lock_guard lock(m_mutex);
        if (m_state == State::Stopped) return false;
        closeFile();
        const int status = head.statusCode;
        if (status < 200 || status >= 300) {
            m_state = State::Refused;  // an error page never reaches the partial file
            return false;
        }
        bool append = false;
        if (status == 206) {
            const auto start = rangeStart(head.header("Content-Range"));
            if (!m_resumeOffset || !start || *start != *m_resumeOffset) {
                m_state = State::Mismatch;
                return false;
            }
            append = true;
        }
        // Never through a link someone put in place of the partial file.
        const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        m_fd = ::open(m_path.c_str(), flags, 0600);
        if (m_fd < 0) {
            m_state = State::Failed;
            m_why = std::strerror(errno);
            return false;
        }
        m_state = State::Writing;
        return true;
    }

    bool write(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Writing) return false;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                m_state = State::Failed;
                m_why = std::strerror(errno);
                closeFile();
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    void end() override {
        std::lock_guard lock(m_mutex);
        m_writing.reset();
    }

    State state() const {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    std::string why() const {
        std::lock_guard lock(m_mutex);
        return m_why;
    }
    // Makes what arrived durable before the file is moved into place.
    bool finish() {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0) return m_state == State::Writing;
        const bool synced = ::fsync(m_fd) == 0;
        if (!synced) m_why = std::strerror(errno);
        const bool closed = closeFile();
        return synced && closed;
    }

private:
    bool closeFile() {
        if (m_fd < 0) return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }
    mutable std::mutex m_mutex;
    std::string m_path;
    std::optional<std::uint64_t> m_resumeOffset;
    State m_state = State::Waiting;
    std::string m_why;
    int m_fd = -1;
    pf::DiskWrites::Ticket m_writing = pf::DiskWrites::begin();
};

}  // namespace detail

// ----- Downloader -----

void Downloader::declareClass(pf::ClassBuilder<Downloader>& c) {
    c.property("toFile", "NSString", [](const Downloader& d) { return pf::Value(d.toFile); }, nullptr)
        .property("tempFilePath", "NSString", [](const Downloader& d) { return pf::Value(d.tempFilePath); }, nullptr);
}

Downloader::Downloader() {
    storeReply = false;
    timeoutWithoutData = true;
}

Downloader::~Downloader() { VK_DEBUG_LOG(""); }

std::shared_ptr<VkHttpOperation> Downloader::submitInQueue(VkHttpEngine& engine) {
    auto self = std::static_pointer_cast<VkHttpOperation>(shared_from_this());
    if (toFile.empty()) return self;
    auto* helper = dynamic_cast<DownloadHelper*>(&engine);
    if (!helper) {
        VK_DEBUG_LOG(engine.description() + " is not DownloadHelper");
        return self;
    }
    helper->submit(self);
    return self;
}

std::shared_ptr<Downloader> Downloader::progress(Progress block) {
    onDownloadProgressChanged(std::move(block));
    return std::static_pointer_cast<Downloader>(shared_from_this());
}

std::shared_ptr<VkHttpOperation> Downloader::succeed(Completion completion, ErrorBlock error) {
    // The file is in place (or the failure known) before these run: see operationFinished.
    addCompletionHandler(std::move(completion), std::move(error));
    return std::static_pointer_cast<VkHttpOperation>(shared_from_this());
}

void Downloader::cancel() {
    VkHttpOperation::cancel();
    if (m_partial) m_partial->stop();
}

void Downloader::leaveList() {
    if (auto helper = downloadHelper.lock()) helper->removeDownload(this);
}

void Downloader::fail(std::shared_ptr<VkError> error) {
    // Keeps itself alive while it leaves the list that owns it.
    auto self = shared_from_this();
    leaveList();
    runErrors(error);
}

std::shared_ptr<pf::HttpBodySink> Downloader::makeBodySink() {
    m_partial = std::make_shared<detail::PartialFileSink>(tempFilePath, resumeOffset);
    return m_partial;
}

void Downloader::operationFailed(const pf::HttpResponse& response, std::shared_ptr<VkError> error) {
    setResult(response, {});
    // What arrived stays in the partial file, so a later resumption continues it.
    if (m_partial) m_partial->finish();
    m_partial.reset();
    fail(std::move(error));
}

void Downloader::operationFinished(const pf::HttpResponse& response, pf::Bytes) {
    auto self = std::static_pointer_cast<Downloader>(shared_from_this());
    setResult(response, {});
    const auto partial = std::exchange(m_partial, nullptr);
    const int status = response.statusCode;
    if (status < 200 || status >= 300) {
        fail(VkError::errorWithDomain(kErrorDomain, status));
        return;
    }
    const auto state = partial ? partial->state() : detail::PartialFileSink::State::Failed;
    if (state == detail::PartialFileSink::State::Mismatch) {
        if (m_restarted) {
            fail(downloadError("reply does not fit the partial file"));
            return;
        }
        // Not the range the partial file needs: start over with the whole file.
        m_restarted = true;
        resumeOffset.reset();
        std::error_code ec;
        fs::remove(tempFilePath, ec);
        auto helper = downloadHelper.lock();
        if (!helper) {
            fail(downloadError("download helper gone"));
            return;
        }
        removeHeader("Range");
        helper->enqueueOperation(self, true);
        return;
    }
    if (state != detail::PartialFileSink::State::Writing || !partial->finish()) {
        VK_DEBUG_LOG("cannot write " + tempFilePath + "\nError:" + (partial ? partial->why() : std::string()));
        fail(downloadError("cannot write " + tempFilePath));
        return;
    }
    std::error_code ec;
    const fs::path folder = fs::path(toFile).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            VK_DEBUG_LOG("Error:" + ec.message());
            fail(downloadError("cannot create " + folder.string()));
            return;
        }
    }
    std::string why;
    if (!moveIntoPlace(tempFilePath, toFile, why)) {
        VK_DEBUG_LOG("move " + tempFilePath + " file to " + toFile + " file is failed!\nError:" + why);
        fail(downloadError("cannot move the download into place"));
        return;
    }
    leaveList();
    runCompletions();
}

// ----- DownloadHelper -----

void DownloadHelper::declareClass(pf::ClassBuilder<DownloadHelper>&) {}

std::shared_ptr<DownloadHelper> DownloadHelper::defaultSettings() {
    auto helper = std::make_shared<DownloadHelper>();
    helper->setup();
    return helper;
}

DownloadHelper::~DownloadHelper() { VK_DEBUG_LOG(""); }

void DownloadHelper::setup() {
    registerOperationSubclass([] { return std::make_shared<Downloader>(); });
    m_isSetUp = true;
}

void DownloadHelper::setTimeout(double seconds) {
    if (seconds > 0) m_timeout = seconds;
}

std::string DownloadHelper::partialPathFor(const std::string& destination) {
    const auto digest = pf::Digest::md5(destination);
    const std::string name = fs::path(destination).filename().string();
    return pf::Sandbox::temporaryPath() + "/" + pf::Digest::hex(digest.data(), 8, false) + "-" + name + ".temp";
}

std::shared_ptr<Downloader> DownloadHelper::download(const std::string& url, const std::string& destination,
                                                     const pf::Value& params, bool breakpointResume) {
    if (!m_isSetUp) {
        VK_DEBUG_LOG("please run [downloader setup] once.");
        return nullptr;
    }
    if (destination.empty()) return nullptr;
    for (const auto& d : m_downloads) {
        if (d->toFile == destination) {
            VK_DEBUG_LOG(pf::addressForLog(url) + "\n" + destination + "\n download task exist");
            return nullptr;
        }
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination, ec))) VK_DEBUG_LOG(destination + " exist");
    pf::Sandbox::ensureDirectory(pf::Sandbox::temporaryPath());
    const std::string partial = partialPathFor(destination);

    pf::HttpHeaders headers;
    struct stat st {};
    const bool havePartial = ::lstat(partial.c_str(), &st) == 0;
    // A partial file that is not a plain file (a link put there, say) is never used.
    const bool usablePartial = havePartial && S_ISREG(st.st_mode);
    if (havePartial && (!breakpointResume || !usablePartial)) {
        if (!fs::remove(partial, ec)) VK_DEBUG_LOG(partial + " file remove failed!\nError:" + ec.message());
    }
    const pf::Dict info = VkSystemInfo::infoDictionary();
    headers.emplace_back("User-Agent", info.get("CFBundleName").text() + "/" + info.get("CFBundleVersion").text());
    std::optional<std::uint64_t> offset;
    if (breakpointResume && usablePartial) {
        offset = static_cast<std::uint64_t>(st.st_size);
        headers.emplace_back("Range", "bytes=" + std::to_string(*offset) + "-");
    }
    auto op = std::dynamic_pointer_cast<Downloader>(
        operationWithURLString(url, RequestHelper::parameterDictionary(params), "GET"));
    if (!op) return nullptr;
    op->downloadHelper = std::static_pointer_cast<DownloadHelper>(shared_from_this());
    op->timeout = m_timeout;
    op->addHeaders(headers);
    op->toFile = destination;
    op->tempFilePath = partial;
    op->resumeOffset = offset;
    return op;
}

DownloadHelper& DownloadHelper::submit(const std::shared_ptr<VkHttpOperation>& operation) {
    auto download = std::dynamic_pointer_cast<Downloader>(operation);
    if (!download || download->toFile.empty()) return *this;
    m_downloads.push_back(download);
    // Always from the network: a stored reply must never stand in for the file.
    enqueueOperation(download, true);
    return *this;
}

std::shared_ptr<Downloader> DownloadHelper::getADownloadWithString(std::string_view url) const {
    for (const auto& d : m_downloads)
        if (d->url() == url) return d;
    return nullptr;
}

void DownloadHelper::cancelDownloadWithString(std::string_view url) {
    auto d = getADownloadWithString(url);
    if (!d) return;
    d->cancel();
    removeDownload(d.get());
}

void DownloadHelper::cancelAllDownloads() {
    auto all = std::move(m_downloads);
    m_downloads.clear();
    for (const auto& d : all) d->cancel();
}

void DownloadHelper::emptyTempFile() {
    std::error_code ec;
    fs::remove_all(pf::Sandbox::temporaryPath() + "/tempdownload", ec);
}

void DownloadHelper::removeDownload(const Downloader* download) {
    std::erase_if(m_downloads, [&](const auto& d) { return d.get() == download; });
}

}  // namespace vk
