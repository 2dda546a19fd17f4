#pragma once
// Requests, responses and errors of the HTTP request centre. Plain values: they cross threads by
// copy and carry no Qt or HTTP-library types, so kit and application code can include them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/Value.h"

namespace pf {

struct HttpResponse;

// Takes a reply's body as it arrives, on the centre's worker thread, instead of the centre
// holding it in memory (downloads). The reply then reaches the finished block with an empty body.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // The status line and headers arrived (again after a redirect). False: the body of this
    // reply is not wanted and is dropped as it arrives.
    virtual bool begin(const HttpResponse& head) = 0;
    // The next bytes of a wanted body. False ends the exchange (reported as a broken connection).
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // The exchange is over, whatever its outcome: nothing more comes. On the worker thread, before
    // the outcome is handed to the main queue.
    virtual void end() {}
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; the first match, or nothing.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

// What a GET does with the reply store.
//  AlwaysFetch (0): always goes to the network.
//  StoredWhenUnreachable (5): answers at once from the stored reply of the same address when one
//  exists and the host cannot be reached; otherwise fetches.
enum class CacheOption : int { AlwaysFetch = 0, StoredWhenUnreachable = 5 };
// The numeric options the application passes; anything unknown means AlwaysFetch.
CacheOption cacheOptionFromInt(int option);

struct HttpRequest {
    // Absolute http or https address. The centre escapes it once (spaces, quotes, non-ASCII),
    // leaving its separators and existing escapes alone.
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    Bytes body;
    // Seconds for the whole exchange, connection included, counted from when a worker of the
    // centre sends it (never while it waits for one); with `timeoutWithoutData`, the longest
    // wait for the connection or for the next bytes instead, so a slow transfer that keeps coming
    // is never cut however long it takes (downloads).
    double timeout = 30.0;
    bool timeoutWithoutData = false;
    CacheOption cacheOption = CacheOption::AlwaysFetch;
    // False for requests whose reply must not reach the disk: writing requests and replies that
    // carry credentials.
    bool storeReply = true;
    // With `storeReply`: the reply is stored only once its receiver has read and accepted it
    // (HttpRequestCentre::keepReply), not as soon as it arrives.
    bool storeWhenKept = false;
    // False for requests that change something on the server (whatever their method): they
    // never go over a kept connection, so a connection the server closed meanwhile can never
    // make them be sent twice. Reads may be sent once more on a fresh connection then.
    bool idempotent = true;
    // Where the body goes as it arrives; none: the centre hands it over whole.
    std::shared_ptr<HttpBodySink> bodySink;
};

struct HttpResponse {
    std::string url;     // the escaped address that was asked
    int statusCode = 0;  // 0 when no response arrived
    HttpHeaders headers;
    bool fromStore = false;  // answered from the reply store, not the network
    // A network reply of a `storeWhenKept` request that the centre would still store.
    bool keepable = false;
    std::uint64_t storeEpoch = 0;  // the store's epoch when the request started

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

struct HttpError {
    enum class Code {
        BadAddress,      // not an absolute http/https address
        CannotConnect,   // host unknown or refused
        TimedOut,        // the request's time-out elapsed
        ConnectionLost,  // the connection broke before the reply was complete
        Cancelled,
        Unknown,
    };
    Code code = Code::Unknown;
    std::string message;
};

// Completion blocks. Both run on the main queue.
using HttpFinished = std::function<void(const HttpResponse&, const Bytes& body)>;
using HttpFailed = std::function<void(const HttpResponse&, const HttpError&)>;
// Bytes received so far and the expected total (0 when the server did not say). Main queue.
using HttpProgress = std::function<void(std::uint64_t received, std::uint64_t expected)>;

// The outcome of a request run on the caller's thread.
struct HttpResult {
    HttpResponse response;
    Bytes body;
    std::optional<HttpError> error;  // set when no reply arrived
    bool ok() const { return !error.has_value(); }
};

}  // namespace pf
