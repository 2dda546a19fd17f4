// cpp-httplib does the wire work: it is a small blocking client, which suits worker threads that
// hand their results to our own run loop, where Qt's network stack would want an event loop of
// its own on every thread.
#include "platform/net/HttpTransport.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpUrl.h"

namespace pf::detail {

void TransportControl::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // Never blocks (see SocketWatch), so holding the lock here costs the caller nothing.
    if (m_stop) m_stop();
}

bool TransportControl::attach(std::function<void()> stop) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled) return false;
    // Stamped on the clock the run loop's timers use, so a time-out kept there (the request
    // road's) counts from here and not from when the request began to wait for a worker.
    if (m_clock) m_sentAt = m_clock->now();
    m_stop = std::move(stop);
    return true;
}

bool TransportControl::resend() {
    std::lock_guard lock(m_mutex);
    return !m_cancelled;
}

std::optional<double> TransportControl::sentAt() const {
    std::lock_guard lock(m_mutex);
    return m_sentAt;
}

void TransportControl::detach() {
    std::lock_guard lock(m_mutex);
    m_stop = nullptr;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

std::chrono::microseconds toMicros(double seconds) {
    if (!(seconds > 0)) seconds = 0.001;
    if (seconds > 86400) seconds = 86400;
    return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

HttpError makeError(HttpError::Code code, std::string message) {
    HttpError e;
    e.code = code;
    e.message = std::move(message);
    return e;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The connections one thread keeps open, per origin.
struct KeptConnection {
    std::unique_ptr<httplib::Client> client;
    SteadyClock::time_point lastUsed;
};
std::atomic<std::size_t> g_keptCount{0};

class ConnectionPool {
public:
    ~ConnectionPool() { g_keptCount -= m_kept.size(); }
    KeptConnection& slot(const std::string& origin) {
        auto [it, added] = m_kept.try_emplace(origin);
        if (added) ++g_keptCount;
        return it->second;
    }
    void drop(const std::string& origin) {
        if (m_kept.erase(origin) > 0) --g_keptCount;
    }
    void closeIdle(std::chrono::duration<double> idle) {
        const auto now = SteadyClock::now();
        std::erase_if(m_kept, [&](const auto& entry) {
            const bool stale = now - entry.second.lastUsed >= idle;
            if (stale) --g_keptCount;
            return stale;
        });
    }

private:
    std::map<std::string, KeptConnection> m_kept;
};

// A copy of the descriptor of the socket a request is using, so that a cancel on another thread
// can shut that socket down. Shutting a socket down breaks off a connect in progress and a
// blocked read or write at once and never waits; the client's own stop() would wait for a
// connect to end, up to the whole time-out, and a cancel comes from the main thread. The copy
// keeps the descriptor's number from going to another socket while a cancel may still use it.
class SocketWatch {
public:
    SocketWatch() = default;
    ~SocketWatch() { release(); }
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // The request now uses this socket (a kept one, or one the client just made, before it
    // connects). After a cancel, a new socket is shut down before it connects: it carries
    // nothing to the server.
    void adopt(int fd) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        std::lock_guard lock(m_mutex);
        closeCopy();
        m_fd = copy;
        if (m_shut && m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    void shutDown() {
        std::lock_guard lock(m_mutex);
        m_shut = true;
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    void release() {
        std::lock_guard lock(m_mutex);
        closeCopy();
    }

private:
    void closeCopy() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    std::mutex m_mutex;
    int m_fd = -1;
    bool m_shut = false;
};

ConnectionPool& threadPool() {
    thread_local ConnectionPool pool;
    return pool;
}

}  // namespace

void closeIdleConnections(double seconds) { threadPool().closeIdle(std::chrono::duration<double>(seconds)); }

std::size_t keptConnectionCount() { return g_keptCount.load(); }

HttpResult performHttp(const HttpRequest& request, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                       TransportControl* control) {
    HttpResult result;
    const std::string escaped = Url::escapeAddress(request.url);
    result.response.url = escaped;
    auto url = parseHttpUrl(escaped);
    if (!url) {
        result.error = makeError(HttpError::Code::BadAddress, "not an http or https address");
        return result;
    }
    if (control && control->isCancelled()) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
        return result;
    }

    const auto start = SteadyClock::now();
    const auto limit = toMicros(request.timeout);
    // With `timeoutWithoutData` the deadline moves on with every arrival of bytes (keepGoing).
    auto deadline = start + limit;
    auto remaining = [&] {
        if (request.timeoutWithoutData) return limit;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
        return left.count() > 1000 ? left : std::chrono::microseconds(1000);
    };

    // Each worker thread keeps one open connection per origin for reads, so a run of requests to
    // the API server does not pay a new connection each time. Uploads and requests that change
    // something on the server always get a fresh one.
    const bool reusable = (request.method == "GET" || request.method == "HEAD") && request.idempotent;
    ConnectionPool& pool = threadPool();
    std::unique_ptr<httplib::Client> fresh;
    httplib::Client* clientPtr = nullptr;
    bool reused = false;
    if (reusable) {
        KeptConnection& slot = pool.slot(url->origin());
        reused = slot.client && slot.client->is_socket_open();
        if (!slot.client) {
            slot.client = std::make_unique<httplib::Client>(url->origin());
            slot.client->set_keep_alive(true);
        }
        slot.lastUsed = SteadyClock::now();
        clientPtr = slot.client.get();
    } else {
        fresh = std::make_unique<httplib::Client>(url->origin());
        fresh->set_keep_alive(false);
        clientPtr = fresh.get();
    }
    httplib::Client& client = *clientPtr;
    client.set_url_encode(false);  // escaped once above
    client.set_tcp_nodelay(true);  // small requests on a kept connection must not wait for acks
    client.set_follow_location(true);
    // The socket time-outs end a little after the deadline, so a silent server is reported as
    // a time-out and not as a broken connection. They count the wait for each read or write, so
    // with `timeoutWithoutData` each is the whole limit.
    const auto slack = std::chrono::milliseconds(20);
    client.set_connection_timeout(remaining() + slack);
    client.set_read_timeout(remaining() + slack);
    client.set_write_timeout(remaining() + slack);

    httplib::Request req;
    req.method = request.method;
    req.path = url->target;
    for (const auto& [name, value] : request.headers) {
        // The length is always the body's own; a caller's figure could only disagree with it.
        if (equalsIgnoreCase(name, "Content-Length") || equalsIgnoreCase(name, "Host")) continue;
        req.headers.emplace(name, value);
    }
    if (!request.body.empty()) req.body.assign(request.body.begin(), request.body.end());
    else if (request.method != "GET" && request.method != "HEAD") req.headers.emplace("Content-Length", "0");

    Bytes body;
    std::uint64_t received = 0;
    HttpBodySink* sink = request.bodySink.get();
    bool sinkWants = false;
    bool sinkFailed = false;
    bool pastDeadline = false;
    // Called as bytes arrive.
    auto keepGoing = [&] {
        if (control && control->isCancelled()) return false;
        if (request.timeoutWithoutData) {
            deadline = SteadyClock::now() + limit;
            return true;
        }
        if (SteadyClock::now() >= deadline) {
            pastDeadline = true;
            return false;
        }
        return true;
    };
    if (sink) {
        // Called for the final reply only (never for a redirect being followed).
        req.response_handler = [&](const httplib::Response& head) {
            if (control && control->isCancelled()) return false;
            HttpResponse response;
            response.url = escaped;
            response.statusCode = head.status;
            for (const auto& [name, value] : head.headers) response.headers.emplace_back(name, value);
            sinkWants = sink->begin(response);
            return true;
        };
    }
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        received += size;
        // Bytes read after a cancel go nowhere: a download's file may already belong to another.
        if (control && control->isCancelled()) return false;
        if (!sink) {
            body.insert(body.end(), bytes, bytes + size);
        } else if (sinkWants && !sink->write(bytes, size)) {
            sinkFailed = true;
            return false;
        }
        return keepGoing();
    };
    req.progress = [&](std::uint64_t current, std::uint64_t total) {
        if (progress) progress(current, total);
        return keepGoing();
    };

    // The last moment a cancel keeps the request from the server; from here it breaks it off.
    SocketWatch watch;
    if (control && !control->attach([&watch] { watch.shutDown(); })) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
        return result;
    }
    if (control) {
        if (reused) watch.adopt(client.socket());
        // Every socket the client makes for this request (the first, one in place of a kept
        // connection the server closed, one for a redirect) is watched before it connects.
        client.set_socket_options([&watch](socket_t sock) { watch.adopt(sock); });
    }
    httplib::Result res = client.send(req);
    // A kept connection the server closed meanwhile fails before any reply; a read is then
    // sent once more on a new connection (only reads ever use kept connections), decided
    // against a cancel as the first send was.
    if (reused && !res && received == 0 && SteadyClock::now() < deadline &&
        (res.error() == httplib::Error::Read || res.error() == httplib::Error::Write) &&
        (!control || control->resend())) {
        res = client.send(req);
    }
    if (control) control->detach();
    // The client keeps its socket; the copy goes with the request.
    watch.release();
    if (control) client.set_socket_options(nullptr);
    if (reusable && (!res || res.error() != httplib::Error::Success)) pool.drop(url->origin());
    else if (reusable) pool.slot(url->origin()).lastUsed = SteadyClock::now();

    const bool cancelled = control && control->isCancelled();
    if (SteadyClock::now() >= deadline) pastDeadline = true;
    if (res && res.error() == httplib::Error::Success && !cancelled) {
        result.response.statusCode = res->status;
        for (const auto& [name, value] : res->headers) result.response.headers.emplace_back(name, value);
        result.body = std::move(body);
        return result;
    }
    if (res) result.response.statusCode = res->status;

    if (cancelled) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
    } else if (sinkFailed) {
        result.error = makeError(HttpError::Code::ConnectionLost, "the body could not be kept");
    } else if (pastDeadline) {
        result.error = makeError(HttpError::Code::TimedOut, "the request timed out");
    } else {
        switch (res.error()) {
            case httplib::Error::Connection:
            case httplib::Error::BindIPAddress:
            case httplib::Error::SSLConnection:
            case httplib::Error::SSLLoadingCerts:
            case httplib::Error::SSLServerVerification:
                result.error = makeError(HttpError::Code::CannotConnect, httplib::to_string(res.error()));
                break;
            case httplib::Error::ConnectionTimeout:
                result.error = makeError(HttpError::Code::TimedOut, "the request timed out");
                break;
            case httplib::Error::Read:
            case httplib::Error::Write:
            case httplib::Error::Canceled:
                result.error = makeError(HttpError::Code::ConnectionLost, httplib::to_string(res.error()));
                break;
            default:
                result.error = makeError(HttpError::Code::Unknown, httplib::to_string(res.error()));
                break;
        }
    }
    return result;
}

}  // namespace pf::detail
