#pragma once
// The request centre's store of replies: one owner-only file per address, named by the
// address's digest, under the caches folder. Safe to use from several threads: every file is
// written to a temporary name and renamed into place.
#include <optional>
#include <string>

#include "platform/runtime/Value.h"

namespace pf {

struct StoredReply {
    int statusCode = 0;
    Bytes body;
};

class ReplyStore {
public:
    explicit ReplyStore(std::string folder);

    const std::string& folder() const { return m_folder; }
    // The file that holds the reply for `key` (whether or not it exists).
    std::string pathFor(const std::string& key) const;

    bool save(const std::string& key, int statusCode, const Bytes& body);
    std::optional<StoredReply> load(const std::string& key) const;
    void remove(const std::string& key);
    void clear();

private:
    std::string m_folder;
};

}  // namespace pf
