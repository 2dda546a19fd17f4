#include "platform/net/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pf::detail {

namespace {

// The same question the HTTP library asks when it resolves a name itself: any family, stream
// sockets, the resolver's order kept.
std::vector<std::string> resolveWithTheCLibrary(const std::string& host, int) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (entry->ai_family == AF_INET) raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        else if (entry->ai_family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        if (!raw || !::inet_ntop(entry->ai_family, raw, text, sizeof text)) continue;
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// One name being resolved, shared by every lookup that waits for it. Guarded by the mutex of
// `Lookups`; what names the question is set before any thread sees it and never changes.
struct Resolution {
    std::string host;
    // The first lookup's port: the answer is addresses, the same for any port.
    int port = 0;
    HostResolver resolver;
    std::uint64_t resolverGeneration = 0;
    int waiting = 0;  // lookups that have not abandoned it
    bool started = false;
    // Started, and nobody waits for it any more: its thread is counted apart (`Lookups::m_unwanted`).
    bool unwanted = false;
    bool answered = false;
    std::vector<std::string> addresses;
    std::condition_variable changed;
};

// The names being resolved, those waiting for a thread, and the threads that resolve them. Each
// thread takes the waiting names one after the other and ends when none is left. A new thread
// starts while fewer than kMaxLookupThreads resolve names that someone waits for, and fewer than
// kMaxLookupThreadsInAll run in all. A name waits for a thread only behind lookups that someone
// waits for: one that could only have a thread once a name nobody waits for has answered is not
// looked up.
class Lookups {
public:
    std::mutex mutex;

    void setResolver(HostResolver resolver) {
        std::lock_guard lock(mutex);
        m_resolver = std::move(resolver);
        ++m_generation;  // what the old resolver is still resolving is no answer for the new one
    }

    // The resolution of `host` to wait for: the one under way with the current resolver, or a
    // new one, which waits for a thread. `mutex` held.
    std::shared_ptr<Resolution> joinLocked(const std::string& host, int port) {
        std::shared_ptr<Resolution>& known = m_inFlight[Key{m_generation, host}];
        std::shared_ptr<Resolution> resolution = known;
        if (!resolution) {
            resolution = std::make_shared<Resolution>();
            resolution->host = host;
            resolution->port = port;
            resolution->resolver = m_resolver ? m_resolver : HostResolver(resolveWithTheCLibrary);
            resolution->resolverGeneration = m_generation;
            known = resolution;
            m_queue.push_back(resolution);
            startThreadLocked();
        }
        if (resolution->waiting++ == 0 && resolution->unwanted) {
            // Wanted again before it answered: its thread counts as a wanted lookup's once more.
            resolution->unwanted = false;
            --m_unwanted;
        }
        return resolution;
    }

    // A lookup no longer waits for `resolution`. When nobody does and no thread has taken it
    // yet, it is dropped: a request cancelled while its lookup waited for a thread starts none.
    // When a thread has, that thread no longer holds back the names waiting for one. `mutex` held.
    void leaveLocked(const std::shared_ptr<Resolution>& resolution) {
        if (--resolution->waiting > 0 || resolution->answered) return;
        if (resolution->started) {
            resolution->unwanted = true;
            ++m_unwanted;
            if (!m_queue.empty()) startThreadLocked();
            return;
        }
        std::erase(m_queue, resolution);
        forgetLocked(*resolution);
    }

private:
    using Key = std::pair<std::uint64_t, std::string>;

    void startThreadLocked() {
        const int wanted = m_threads - m_unwanted;
        // Lookups that someone waits for hold as many threads as they may: one of them takes the
        // name once its own lookup has answered (or a new thread starts once nobody waits for
        // one of them any more).
        if (wanted >= kMaxLookupThreads) return;
        if (m_threads < kMaxLookupThreadsInAll) {
            try {
                std::thread([this] { resolveWaitingNames(); }).detach();
                ++m_threads;
                return;
            } catch (const std::system_error&) {
                // No thread to be had: as at the bound.
            }
        }
        // No new thread: the name waits for a lookup that someone waits for, as above. Threads
        // held only by names nobody waits for may hang for the resolver's whole time-out, so with
        // none of those the names waiting find nothing now rather than wait behind them.
        if (wanted > 0) return;
        for (const auto& resolution : m_queue) answerLocked(*resolution, {});
        m_queue.clear();
    }

    void resolveWaitingNames() {
        std::unique_lock lock(mutex);
        // This thread counts as a wanted lookup's while it takes the next name; past the bound
        // (threads started in place of unwanted ones meanwhile) it ends, and the others take it.
        while (!m_queue.empty() && m_threads - m_unwanted <= kMaxLookupThreads) {
            std::shared_ptr<Resolution> resolution = std::move(m_queue.front());
            m_queue.pop_front();
            resolution->started = true;
            lock.unlock();
            std::vector<std::string> addresses;
            try {
                addresses = resolution->resolver(resolution->host, resolution->port);
            } catch (...) {
                // A lookup that fails in any way finds nothing.
            }
            lock.lock();
            if (resolution->unwanted) {
                resolution->unwanted = false;
                --m_unwanted;
            }
            answerLocked(*resolution, std::move(addresses));
        }
        --m_threads;
    }

    // Only lookups under way are shared: a lookup after the answer asks again.
    void answerLocked(Resolution& resolution, std::vector<std::string> addresses) {
        resolution.addresses = std::move(addresses);
        resolution.answered = true;
        forgetLocked(resolution);
        resolution.changed.notify_all();
    }

    void forgetLocked(const Resolution& resolution) {
        auto known = m_inFlight.find(Key{resolution.resolverGeneration, resolution.host});
        if (known != m_inFlight.end() && known->second.get() == &resolution) m_inFlight.erase(known);
    }

    HostResolver m_resolver;
    std::uint64_t m_generation = 0;
    std::map<Key, std::shared_ptr<Resolution>> m_inFlight;
    std::deque<std::shared_ptr<Resolution>> m_queue;
    int m_threads = 0;
    // Threads resolving a name that nobody waits for any more.
    int m_unwanted = 0;
};

// Never destroyed: a thread held by a silent name server may outlive everything else.
Lookups& lookups() {
    static Lookups* const instance = new Lookups;
    return *instance;
}

}  // namespace

void setHostResolver(HostResolver resolver) { lookups().setResolver(std::move(resolver)); }

bool isNumericHost(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// One request's part in a resolution. Guarded by the mutex of `Lookups`.
struct HostLookup::State {
    std::shared_ptr<Resolution> resolution;
    bool abandoned = false;
};

HostLookup::HostLookup(const std::string& host, int port) : m_state(std::make_shared<State>()) {
    std::lock_guard lock(lookups().mutex);
    m_state->resolution = lookups().joinLocked(host, port);
}

HostLookup::~HostLookup() { abandon(); }

void HostLookup::abandon() {
    std::lock_guard lock(lookups().mutex);
    if (m_state->abandoned) return;
    m_state->abandoned = true;
    lookups().leaveLocked(m_state->resolution);
    m_state->resolution->changed.notify_all();
}

std::optional<std::vector<std::string>> HostLookup::wait(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(lookups().mutex);
    Resolution& resolution = *m_state->resolution;
    resolution.changed.wait_until(lock, deadline, [&] { return resolution.answered || m_state->abandoned; });
    if (m_state->abandoned || !resolution.answered) return std::nullopt;
    return resolution.addresses;
}

}  // namespace pf::detail
