#include "platform/net/Reachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpUrl.h"

namespace pf {

Reachability& Reachability::shared() {
    static Reachability instance;
    return instance;
}

void Reachability::setForced(std::optional<bool> reachable) {
    {
        std::lock_guard lock(m_mutex);
        m_forced = reachable;
    }
    if (reachable) learn(*reachable, false);
}

std::optional<bool> Reachability::lastKnown() const {
    std::lock_guard lock(m_mutex);
    return m_lastKnown;
}

void Reachability::learn(bool reachable, bool fromProbe) const {
    std::lock_guard lock(m_mutex);
    // A probe that was already under way when the switch was set says nothing any more.
    if (fromProbe && m_forced) return;
    if (m_lastKnown == reachable) return;
    m_lastKnown = reachable;
    // Observers update screens, so they hear of it on the main queue; queuing under the lock
    // keeps the posts in the order the changes were learnt, whichever thread learnt them.
    MainQueue::async([reachable] {
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, Value(),
                                                 Dict{{kReachabilityReachableKey, Value(reachable)}});
    });
}

std::optional<bool> Reachability::forced() const {
    std::lock_guard lock(m_mutex);
    return m_forced;
}

void Reachability::setApiAddress(std::string url) {
    std::lock_guard lock(m_mutex);
    m_apiAddress = std::move(url);
}

std::string Reachability::apiAddress() const {
    std::lock_guard lock(m_mutex);
    return m_apiAddress;
}

bool Reachability::isReachable(const std::string& url, double timeoutSeconds, std::stop_token stop) const {
    if (auto f = forced()) return *f;
    auto parsed = parseHttpUrl(url);
    if (!parsed) return false;  // a bad address says nothing about the network
    bool reached = probeTcp(parsed->host, parsed->port, timeoutSeconds, stop);
    if (stop.stop_requested()) return false;  // broken off: it says nothing about the network
    learn(reached, true);
    return reached;
}

bool Reachability::isApiHostReachable(double timeoutSeconds) const {
    return isReachable(apiAddress(), timeoutSeconds);
}

void Reachability::check(const std::string& url, std::function<void(bool)> done) const {
    if (auto f = forced()) {
        bool value = *f;
        MainQueue::async([done = std::move(done), value] { done(value); });
        return;
    }
    static WorkQueue queue("reachability");
    queue.async([this, url, done = std::move(done)]() mutable {
        bool value = isReachable(url);
        MainQueue::async([done = std::move(done), value] { done(value); });
    });
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// The addresses of `host` by the deadline: through the same lookups requests use, so a name
// server that never answers holds no thread of the caller's, and a name being resolved for a
// request is not asked again.
std::vector<std::string> addressesOf(const std::string& host, int port, SteadyClock::time_point deadline,
                                     const std::stop_token& stop) {
    if (detail::isNumericHost(host)) return {host};
    detail::HostLookup lookup(host, port);
    std::stop_callback abandonOnStop(stop, [&lookup] { lookup.abandon(); });
    return lookup.wait(deadline).value_or(std::vector<std::string>{});
}

// Fills `address` with `text` and `port`; false for text that is no numeric address.
bool socketAddress(const std::string& text, int port, sockaddr_storage& address, socklen_t& length) {
    address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v4;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v6;
        return true;
    }
    return false;
}

// Whether a connect to `address` is accepted by the deadline. A stop shuts the socket down,
// which ends a connect in progress at once.
bool connects(const sockaddr_storage& address, socklen_t length, SteadyClock::time_point deadline,
              const std::stop_token& stop) {
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool reached = false;
    {
        // Unregistered before the descriptor is closed, so a stop never reaches another socket.
        std::stop_callback shutOnStop(stop, [fd] { ::shutdown(fd, SHUT_RDWR); });
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            reached = true;
        } else if (errno == EINPROGRESS) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            pollfd p{fd, POLLOUT, 0};
            if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) reached = true;
            }
        }
    }
    ::close(fd);
    return reached && !stop.stop_requested();
}

}  // namespace

bool probeTcp(const std::string& host, int port, double timeoutSeconds, std::stop_token stop) {
    const auto deadline =
        SteadyClock::now() + std::chrono::microseconds(static_cast<long long>(timeoutSeconds * 1e6));
    for (const std::string& text : addressesOf(host, port, deadline, stop)) {
        if (stop.stop_requested() || SteadyClock::now() >= deadline) break;
        sockaddr_storage address;
        socklen_t length = 0;
        if (socketAddress(text, port, address, length) && connects(address, length, deadline, stop)) return true;
    }
    return false;
}

}  // namespace pf
