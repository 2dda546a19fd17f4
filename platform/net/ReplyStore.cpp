#include "platform/net/ReplyStore.h"

#include <filesystem>

#include "platform/foundation/Digest.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"

namespace pf {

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
    return FileUtil::writeFileAtomically(pathFor(key), content, 0600);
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
