#include "platform/net/Reachability.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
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

bool Reachability::isReachable(const std::string& url, double timeoutSeconds) const {
    if (auto f = forced()) return *f;
    auto parsed = parseHttpUrl(url);
    if (!parsed) return false;  // a bad address says nothing about the network
    bool reached = probeTcp(parsed->host, parsed->port, timeoutSeconds);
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

bool probeTcp(const std::string& host, int port, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::microseconds(static_cast<long long>(timeoutSeconds * 1e6));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return false;

    bool reached = false;
    for (addrinfo* ai = list; ai && !reached; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc == 0) {
            reached = true;
        } else if (errno == EINPROGRESS) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd, POLLOUT, 0};
            if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) reached = true;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(list);
    return reached;
}

}  // namespace pf
