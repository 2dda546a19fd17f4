// cpp-httplib does the wire work: it is a small blocking client, which suits worker threads that
// hand their results to our own run loop, where Qt's network stack would want an event loop of
// its own on every thread.
#include "platform/net/HttpTransport.h"

#include <httplib.h>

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
    if (control && !control->attach([&client] { client.stop(); })) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
        return result;
    }
    httplib::Result res = client.send(req);
    // A kept connection the server closed meanwhile fails before any reply; a read is then
    // sent once more on a new connection (only reads ever use kept connections).
    if (reused && !res && received == 0 && !(control && control->isCancelled()) && SteadyClock::now() < deadline &&
        (res.error() == httplib::Error::Read || res.error() == httplib::Error::Write)) {
        res = client.send(req);
    }
    if (control) control->detach();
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
