#include "platform/net/ReplyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/foundation/Digest.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"

namespace pf {

namespace {

// Temporary file and rename, like FileUtil::writeFileAtomically, but without flushing to the
// disk: a stored reply is a cache that may be lost in a crash, and a flush per reply made every
// request several times slower. Readers see the old reply, none, or the new one; never half.
bool writeCacheFile(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Renaming over an existing file makes ext4 flush the new data at once (its guard for
    // editors that do not sync); removing the old reply first avoids that. For a moment no reply
    // is stored, which a cache may show.
    ::unlink(path.c_str());
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Whether `path` is already an owner-only regular file (not a link) holding exactly `content`.
bool sameFileContent(const std::string& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600 &&
                static_cast<std::uint64_t>(st.st_size) == content.size();
    std::string existing(same ? content.size() : 0, '\0');
    std::size_t got = 0;
    while (same && got < existing.size()) {
        ssize_t n = ::read(fd, existing.data() + got, existing.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) same = false;
        else got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return same && existing == content;
}

std::string hexDigest(const std::uint8_t* bytes, std::size_t size) { return Digest::hex(bytes, size, false); }

// The header's check value: a second digest, independent of the one that names the file.
std::string checkDigest(const std::string& key) {
    const auto digest = Digest::sha1(key);
    return hexDigest(digest.data(), digest.size());
}

}  // namespace

// File layout: one line of JSON ({"status":200,"check":"<sha1 of the key>"}), a line feed, then
// the body as it came.

ReplyStore::ReplyStore(std::string folder, double gatherSeconds)
    : m_folder(std::move(folder)), m_gatherSeconds(gatherSeconds), m_writer(std::make_unique<WorkQueue>("ReplyStore")) {
    // Somebody waits for the disk: what is staged is queued now, and a gathering going on ends
    // (the lock orders this after a gatherer's look at DiskWrites::waiting()).
    m_diskWaitListener = DiskWrites::onWait([this] {
        {
            std::lock_guard lock(m_mutex);
            startWritesLocked();
        }
        m_hurrySignal.notify_all();
    });
}

ReplyStore::~ReplyStore() {
    m_diskWaitListener.reset();
    {
        std::lock_guard lock(m_mutex);
        ++m_hurry;
        startWritesLocked();
    }
    m_hurrySignal.notify_all();
    m_writer.reset();
}

std::string ReplyStore::folder() const {
    if (m_folder.starts_with('/')) return m_folder;
    return FileUtil::join(Sandbox::cachesLocation(), m_folder);
}

std::string ReplyStore::fileName(const std::string& key) {
    const auto digest = Digest::md5(key);
    return hexDigest(digest.data(), digest.size());
}

std::string ReplyStore::pathFor(const std::string& key) const { return FileUtil::join(folder(), fileName(key)); }

bool ReplyStore::save(const std::string& key, int statusCode, const Bytes& body) {
    if (body.size() > kMaxReplyBytes) return false;
    std::lock_guard lock(m_mutex);
    stageLocked(key, StoredReply{statusCode, body});
    startWritesLocked();
    return true;
}

bool ReplyStore::stage(const std::string& key, int statusCode, const Bytes& body, std::uint64_t epoch) {
    if (body.size() > kMaxReplyBytes) return false;
    std::lock_guard lock(m_mutex);
    if (epoch != m_epoch) return false;
    // The same reply staged again before its write (a screen that refreshes): what is staged
    // already is what would be, and it is written once.
    if (auto it = m_pending.find(key); it != m_pending.end() && it->second->reply &&
                                      it->second->reply->statusCode == statusCode && it->second->reply->body == body)
        return true;
    stageLocked(key, StoredReply{statusCode, body});
    return true;
}

void ReplyStore::remove(const std::string& key) {
    std::lock_guard lock(m_mutex);
    stageLocked(key, std::nullopt);
    startWritesLocked();
}

void ReplyStore::startWrites() {
    std::lock_guard lock(m_mutex);
    startWritesLocked();
}

void ReplyStore::stageLocked(const std::string& key, std::optional<StoredReply> reply) {
    auto pending = std::make_shared<Pending>();
    pending->reply = std::move(reply);
    pending->sequence = ++m_sequence;
    m_pending[key] = std::move(pending);
    if (!m_batch) m_batch = std::make_shared<Batch>();
    m_batch->keys.push_back(key);
}

void ReplyStore::startWritesLocked() {
    if (!m_batch || m_batchQueued) return;
    m_batchQueued = true;
    m_writer->async([this, batch = m_batch] { writeBatch(batch); });
}

void ReplyStore::writeBatch(const std::shared_ptr<Batch>& batch) {
    std::vector<std::string> keys;
    {
        std::unique_lock lock(m_mutex);
        // What is asked for in the next moment joins this turn (a clear ends the moment: the
        // batch is dropped and its writes would find nothing; so does a wait for the disk, one
        // begun before this turn as well as one begun during it).
        m_hurrySignal.wait_for(lock, std::chrono::duration<double>(m_gatherSeconds),
                               [&] { return m_hurry > 0 || m_batch != batch || DiskWrites::waiting(); });
        // Keys staged from now on start a batch of their own.
        if (m_batch == batch) {
            m_batch.reset();
            m_batchQueued = false;
        }
        keys.swap(batch->keys);
    }
    DiskWrites::pass();
    for (const auto& key : keys) writeOut(key);
}

void ReplyStore::writeOut(const std::string& key) {
    std::shared_ptr<const Pending> pending;
    {
        std::lock_guard lock(m_mutex);
        // A clear queued behind this turn would delete the file again; what was staged after it
        // is written by the batch queued after the clear.
        if (m_clearsInFlight > 0) return;
        auto it = m_pending.find(key);
        if (it == m_pending.end()) return;  // written already (a key staged twice), or cleared
        pending = it->second;
    }
    const std::string folder = this->folder();
    const std::string path = FileUtil::join(folder, fileName(key));
    if (!pending->reply) {
        FileUtil::removeFile(path);
    } else if (Sandbox::ensureDirectory(folder)) {
        if (auto header = json::write(Value(Dict{{"status", pending->reply->statusCode}, {"check", checkDigest(key)}}))) {
            std::string content = *header;
            content.push_back('\n');
            content.append(reinterpret_cast<const char*>(pending->reply->body.data()), pending->reply->body.size());
            // A reply fetched again unchanged (the common case for a screen that refreshes) is
            // already on the disk: reading it back costs far less than replacing the file.
            if (!sameFileContent(path, content)) writeCacheFile(path, content);
        }
    }
    // A newer change of the same key is in a later batch; it stays answered from memory.
    std::lock_guard lock(m_mutex);
    auto it = m_pending.find(key);
    if (it != m_pending.end() && it->second->sequence == pending->sequence) m_pending.erase(it);
}

std::optional<StoredReply> ReplyStore::load(const std::string& key) const {
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_pending.find(key); it != m_pending.end()) return it->second->reply;
        // The files are being emptied: whatever is still there is gone already.
        if (m_clearsInFlight > 0) return std::nullopt;
    }
    auto bytes = FileUtil::readFile(pathFor(key));
    if (!bytes) return std::nullopt;
    std::size_t newline = 0;
    while (newline < bytes->size() && (*bytes)[newline] != '\n') ++newline;
    if (newline == bytes->size()) return std::nullopt;
    Value header = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), newline));
    if (!header.isDict() || header["check"].textView() != checkDigest(key)) return std::nullopt;
    StoredReply reply;
    reply.statusCode = header["status"].intValue();
    reply.body.assign(bytes->begin() + static_cast<std::ptrdiff_t>(newline) + 1, bytes->end());
    return reply;
}

void ReplyStore::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        // A batch already queued finds nothing to write; what comes next is queued after the clear.
        m_batch.reset();
        m_batchQueued = false;
        ++m_epoch;
        ++m_clearsInFlight;
        m_writer->async([this, ticket = DiskWrites::begin()] {
            DiskWrites::pass();
            removeAllFiles();
            std::lock_guard lock(m_mutex);
            --m_clearsInFlight;
        });
    }
    m_hurrySignal.notify_all();
}

void ReplyStore::removeAllFiles() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
        if (entry.is_regular_file(ec) || entry.is_symlink(ec)) std::filesystem::remove(entry.path(), ec);
    }
}

std::uint64_t ReplyStore::epoch() const {
    std::lock_guard lock(m_mutex);
    return m_epoch;
}

void ReplyStore::flush() {
    if (m_writer->isCurrent()) return;
    {
        std::lock_guard lock(m_mutex);
        ++m_hurry;
        startWritesLocked();
    }
    m_hurrySignal.notify_all();
    m_writer->sync([] {});
    std::lock_guard lock(m_mutex);
    --m_hurry;
}

}  // namespace pf
