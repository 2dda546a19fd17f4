#pragma once
// The one place that speaks HTTP on the wire (internal to platform/net). A request runs to the
// end on the calling thread; another thread may cancel it through its control.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"

namespace pf {
class Clock;
}

namespace pf::detail {

class TransportControl {
public:
    // `clock` stamps the moment of sending (the main run loop's, taken on the main thread); without
    // one nothing is stamped.
    explicit TransportControl(std::shared_ptr<const Clock> clock = nullptr) : m_clock(std::move(clock)) {}

    // Stops the exchange as soon as possible and returns at once, whatever the worker is doing
    // (looking up the host's name and connecting included); the request then ends with Cancelled. Cancelling
    // and sending are decided under one lock: a request cancelled before it is sent is never
    // sent, and one sent first is broken off.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // When the request was sent, on the main run loop's clock; none before (and for one never
    // sent: cancelled first, answered from the store, a bad address).
    std::optional<double> sentAt() const;

    // Used by the transport just before the request goes out: false when it was cancelled (it
    // is then not sent); otherwise it counts as sent from now on, and `stop` breaks it off.
    // `stop` must not block: a cancel runs it on the main thread.
    bool attach(std::function<void()> stop);
    // Asked before the request is sent once more after it was attached (on a fresh connection in
    // place of a kept one the server had closed, or to a redirect's address): false when it was
    // cancelled, decided under the same lock as `attach`.
    bool resend();
    void detach();

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
    const std::shared_ptr<const Clock> m_clock;
    std::optional<double> m_sentAt;
    std::function<void()> m_stop;
};

// The most bytes of a reply's body kept in memory (decoded): far above the largest reply the
// application reads (a list, well under 2 MB), six times the ten-megabyte replies the server-fault
// tests send, and still a bound each worker can pay. A reply past it ends the request with an
// error that says it is too large, and the memory it took is given back at once. A body handed to
// a sink is not kept, and streams on without this bound.
inline constexpr std::size_t kMaxReplyInMemory = std::size_t{64} << 20;

// The most connections a thread keeps open for the requests to come, to the origins it used last
// (a handful of servers is all the application talks to). A thread runs one request at a time and
// curl closes the connection used longest ago as one past the bound comes back, so the bound holds
// while the thread is busy too.
inline constexpr long kKeptConnectionsPerWorker = 8;

// Runs the request on libcurl (address escaped once, host names resolved by HostLookup and handed
// to curl, redirects followed here, the time-out covering the whole exchange, or each wait for
// data with `timeoutWithoutData`). `progress` is called on this thread as bytes arrive. Each
// thread drives its requests with one curl multi handle of its own, which keeps the connections
// of idempotent GETs and HEADs (a few, to the origins used last); one the server closed meanwhile
// is retried once on a fresh connection. Other requests go on a connection of their own.
HttpResult performHttp(const HttpRequest& request, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                       TransportControl* control);
// The same for a request whose address the caller has escaped already (`escaped`, as
// Url::escapeAddress makes it of `request.url`), so it is not escaped twice.
HttpResult performHttp(const HttpRequest& request, const std::string& escaped,
                       const std::function<void(std::uint64_t, std::uint64_t)>& progress, TransportControl* control);

// The certificate authorities (a PEM file) an https server's certificate must come from, in
// place of the system's; empty puts the system's back. Connections made afterwards use it. For
// tests, which trust a throw-away certificate of their own this way.
void setCertificateAuthorities(std::string pemFile);

// Lets this thread's curl go, and its kept connections with it, when it has had no request for
// `seconds` or more; its next request makes it again.
void closeIdleConnections(double seconds);
// Sockets curl holds open, over all threads (diagnostics, tests): between requests, the kept
// connections.
std::size_t keptConnectionCount();

// Tests only: the bound of a reply kept in memory in place of kMaxReplyInMemory; 0 puts it back.
void setReplyLimitForTests(std::size_t bytes);

}  // namespace pf::detail
