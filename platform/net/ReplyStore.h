#pragma once
// The request centre's store of replies: one owner-only file per address under the caches
// folder. Neither the file's name nor its content names the address: the name is one digest of
// it and the header holds another, so a digest collision can never answer one address with
// another's reply, and an address's query (its token, say) never lies on the disk.
//
// Writes go to the store's own thread: `save`, `remove` and `clear` return at once and a later
// `load` from any thread sees their effect at once (what is still being written is answered from
// memory), so a write can never make a later read see an older reply. Every file is written to a
// temporary name and renamed into place; readers see the old reply, none, or the new one. The
// store's thread gathers what is asked for over a short moment and writes it in one turn, so a
// run of requests wakes it once per moment rather than once per reply; a reply asked for twice
// in that moment is written once, and one already on the disk unchanged is not written again.
// What is asked for counts in DiskWrites from the moment it is staged until it is on the disk;
// while somebody waits there, nothing is gathered: what is staged is written at once.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/runtime/Value.h"

namespace pf {

struct StoredReply {
    int statusCode = 0;
    Bytes body;
};

class ReplyStore {
public:
    // Replies larger than this are never stored: the replies worth answering offline are small
    // JSON objects, and a junk body must not fill the disk or stand in for a good reply.
    static constexpr std::size_t kMaxReplyBytes = 2 * 1024 * 1024;
    // How long the store's thread gathers writes before a turn unless told otherwise (`flush`
    // and a wait for the disk cut it short).
    static constexpr double kGatherSeconds = 0.02;

    // A relative `folder` is one of the caches folder of the sandbox in use at each write and
    // read, so a process whose sandbox root moves (tests) never writes into the one it left.
    explicit ReplyStore(std::string folder, double gatherSeconds = kGatherSeconds);
    // Finishes the writes already asked for.
    ~ReplyStore();
    ReplyStore(const ReplyStore&) = delete;
    ReplyStore& operator=(const ReplyStore&) = delete;

    std::string folder() const;
    // The file that holds the reply for `key` (whether or not it exists).
    std::string pathFor(const std::string& key) const;

    // Replaces the reply of `key`. False, and nothing changes, for a body above the limit.
    bool save(const std::string& key, int statusCode, const Bytes& body);
    // The same for a reply fetched in store epoch `epoch`, refused once the store has been
    // emptied since; and the store's thread is not woken yet: reads see the new reply at once,
    // and the file is written after the next `startWrites`, `save`, `remove` or `flush`, or
    // once somebody waits for the disk (DiskWrites). Lets a caller hand a reply on before waking
    // another thread.
    // The same reply staged again before it is written changes nothing.
    bool stage(const std::string& key, int statusCode, const Bytes& body, std::uint64_t epoch);
    void startWrites();
    std::optional<StoredReply> load(const std::string& key) const;
    void remove(const std::string& key);
    // Forgets every stored reply (logout) and starts a new epoch.
    void clear();
    // Counts the clears: a reply fetched in an earlier epoch must not be stored after a clear.
    std::uint64_t epoch() const;
    // Waits until every write asked for so far has reached the files (tests, shutdown).
    void flush();

private:
    struct Pending {
        std::optional<StoredReply> reply;  // nothing: a removal
        std::uint64_t sequence = 0;
    };
    struct Batch {
        std::vector<std::string> keys;
        DiskWrites::Ticket ticket = DiskWrites::begin();
    };
    static std::string fileName(const std::string& key);
    void stageLocked(const std::string& key, std::optional<StoredReply> reply);  // m_mutex held
    void startWritesLocked();                                                    // m_mutex held
    void writeBatch(const std::shared_ptr<Batch>& batch);
    void writeOut(const std::string& key);
    void removeAllFiles();

    std::string m_folder;
    double m_gatherSeconds;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Pending>> m_pending;
    // Keys changed since the store's thread last took them; queued there once `m_batchQueued`.
    std::shared_ptr<Batch> m_batch;
    bool m_batchQueued = false;
    // Callers waiting for the writes (flush, destruction): the gathering stops at once.
    int m_hurry = 0;
    // A wait for every writer (DiskWrites) queues what is staged and ends a gathering.
    DiskWrites::Listener m_diskWaitListener;
    std::condition_variable m_hurrySignal;
    std::uint64_t m_sequence = 0;
    std::uint64_t m_epoch = 0;
    int m_clearsInFlight = 0;
    // Last member: destroyed first, so its queued writes finish while the rest still exists.
    std::unique_ptr<WorkQueue> m_writer;
};

}  // namespace pf
