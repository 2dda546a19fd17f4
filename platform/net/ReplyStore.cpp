#include "platform/net/ReplyStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

}  // namespace

// File layout: one line of JSON ({"status":200,"key":"..."}), a line feed, then the body as it
// came. The key is kept so a digest collision can never answer one address with another's reply.

ReplyStore::ReplyStore(std::string folder) : m_folder(std::move(folder)) {}

std::string ReplyStore::pathFor(const std::string& key) const {
    auto digest = Digest::md5(key);
    return FileUtil::join(m_folder, Digest::hex(digest.data(), digest.size(), false));
}

bool ReplyStore::save(const std::string& key, int statusCode, const Bytes& body) {
    if (!Sandbox::ensureDirectory(m_folder)) return false;
    auto header = json::write(Value(Dict{{"status", statusCode}, {"key", key}}));
    if (!header) return false;
    std::string content = *header;
    content.push_back('\n');
    content.append(reinterpret_cast<const char*>(body.data()), body.size());
    return writeCacheFile(pathFor(key), content);
}

std::optional<StoredReply> ReplyStore::load(const std::string& key) const {
    auto bytes = FileUtil::readFile(pathFor(key));
    if (!bytes) return std::nullopt;
    std::size_t newline = 0;
    while (newline < bytes->size() && (*bytes)[newline] != '\n') ++newline;
    if (newline == bytes->size()) return std::nullopt;
    Value header = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), newline));
    if (!header.isDict() || header["key"].textView() != key) return std::nullopt;
    StoredReply reply;
    reply.statusCode = header["status"].intValue();
    reply.body.assign(bytes->begin() + static_cast<std::ptrdiff_t>(newline) + 1, bytes->end());
    return reply;
}

void ReplyStore::remove(const std::string& key) { FileUtil::removeFile(pathFor(key)); }

void ReplyStore::clear() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace pf
