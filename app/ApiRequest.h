#pragma once
// The request road: how every screen talks to the API server.
//
//   auto path = app::formatApiPath("/user.php?action=doshare&token=%@", {app::Utility::getToken()});
//   app::ApiCall call;
//   call.path = path;
//   call.cacheOption = 0;
//   call.overlayView = view();               // progress overlay on this view while it runs
//   call.succeeded = [](const app::ApiReply& reply) { ... map and update the screen ... };
//   app::sendApiRequest(std::move(call));
//
// 1. The path and query come from the endpoint's format string. Every value put in is
//    percent-encoded as a query component, so "&", "=", "+" and Chinese text arrive as the
//    text that was given; the whole address is not escaped a second time. A nil value (no
//    token yet) gives the platform's text for an absent object, "(null)", which the server
//    refuses as a token. A prepared query fragment goes in with `rawQuery`.
// 2. The address is the API server's base address (one constant; APP_API_BASE_URL overrides
//    it) followed by the path.
// 3. A GET through the request centre with the call's cache option: 5 answers from the stored
//    reply of the same address when the server cannot be reached, 0 always fetches. Requests
//    that change something on the server or start a session (`kWritingRequests`) always fetch
//    and their replies are not stored, so a stored reply never stands in for them; replies to
//    addresses that carry a password digest ("pwd") never reach the disk. Addresses are never
//    logged. The request times out after 30 seconds, counted on the main run loop's clock as
//    well as by the transport, whichever ends first (tests move it with the manual clock). Both
//    count from when a worker of the centre sends it: a request waiting for a free worker is
//    not timed out, and one cancelled while it waits is never sent.
// 4. Finished, on the main queue: the overlays go; `arrived` runs; an HTTP status of 400 or
//    more without an `err_des` text (an error page, an empty body) is a failure (below); the
//    reply check runs (an `err_des` is shown as a toast and stops); then `succeeded` gets the
//    reply, an empty one included: the handler's own rule decides what an empty or unreadable
//    reply means. The road reads the reply as JSON once and hands that reading on with the
//    bytes (`ApiReply`), so neither the road nor the handler reads it again. A writing
//    request's reply that is not a JSON object is a failure (below): nothing confirms the
//    change, so it is never reported as done.
// 5. The stored reply of an address is replaced only by a reply the screen accepted: one that
//    reached `succeeded`, is a JSON object without an `err_des` text, is not above the store's
//    size limit, and whose handler did not call `refuseReply()`. So garbage, an empty body, an
//    array or an error never stands in for the last good reply when the server is unreachable.
//    A reply that is not a JSON object is no answer: a list screen keeps its rows, page and
//    load-more footer, as on a failure, and refuses it. A JSON object that passed the check is
//    the server's answer, also when its list is empty, null or missing: the screen does what it
//    does with an empty list (`ApiReply::list`) and the reply is stored like any other. A screen
//    that reads one record refuses a reply that holds none.
// 6. Failed (no connection, time-out): the toast "请求异常" (unless `silentFailure`), the
//    overlays go, then `failed` runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/UserRecords.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/UIView.h"

namespace app {

// One value for a format string's placeholder.
struct ApiArg {
    pf::Value value;
    bool raw = false;  // a prepared query fragment, put in unchanged

    ApiArg() = default;
    template <class T>
        requires std::is_constructible_v<pf::Value, T&&>
    ApiArg(T&& v) : value(std::forward<T>(v)) {}
};

// A prepared query fragment ("zone=1&type=2") that goes into the path as it is; build its
// values with `apiQueryComponent`.
ApiArg rawQuery(std::string fragment);
// A value's text as a query component ("(null)" for nil).
std::string apiQueryComponent(const pf::Value& value);
// Fills the placeholders (%@, %d, %zd, %ld, %lu, %u, %f, %s; %% is a percent sign) in order.
// A placeholder without a value gives "(null)"; values left over are ignored.
std::string formatApiPath(std::string_view format, const std::vector<ApiArg>& args);

// The API server's base address (scheme and host, no trailing "/").
std::string apiBaseAddress();
// Base address + path.
std::string apiAddress(std::string_view path);
// Whether the path's request changes something on the server (it then always fetches).
bool isWritingRequest(std::string_view path);
// Whether the path's query carries a password digest (its reply is then never stored).
bool carriesPassword(std::string_view path);

// A reply as the road hands it to `succeeded`, valid while the handler runs: its bytes and the
// JSON the road read from them (nil when they are not JSON). It converts to its bytes, so a
// handler may take either.
struct ApiReply {
    const pf::Bytes& bytes;
    const pf::Value& json;

    operator const pf::Bytes&() const { return bytes; }
    // A JSON object: the only reply a reading screen can use.
    bool isObject() const { return json.isDict(); }
    // What a list screen takes from the reply under `key`, as the reply mapping gives it. Nothing
    // when the reply is not a JSON object: that is no answer. For an object: the models of an
    // array there (a text holding JSON is read as the mapping reads it); with `ArrayOrObject`, an
    // object there is one record, as the mapping makes one model of it; anything else (the key
    // missing, null, an empty array, a number) gives no records. The mapping would make one
    // record of the whole reply when the key is missing; no list takes that nameless record.
    enum class ListShape { Array, ArrayOrObject };
    std::optional<pf::Array> list(std::string_view key, const pf::Class& cls, ListShape shape) const;
    // The models of the object elements of an array under `key` (or of the array a text there
    // holds as JSON, as the mapping reads it), in reply order; nothing when the reply holds no
    // array there. For the lists that take only an array as a page.
    std::optional<pf::Array> records(std::string_view key, const pf::Class& cls) const;
    // The reply's top-level "count" as a whole number (0 when it has none).
    long long count() const { return json["count"].integerValue(); }
};


struct ApiCall {
    std::string path;     // formatted path and query, "/user.php?action=..."
    int cacheOption = 5;  // 5 or 0
    // The view that shows the progress overlay while the request runs (none: no overlay). Held
    // weakly: a screen that went away gets no overlay work.
    std::weak_ptr<pf::UIView> overlayView;
    // Runs first when a reply arrives, after the overlays went and before anything is tested
    // (screens end a pull-to-refresh here).
    std::function<void(const pf::HttpResponse&, const pf::Bytes&)> arrived;
    // The reply passed the reply check (or `checkReply` is off).
    std::function<void(const ApiReply&)> succeeded;
    // The request failed: transport failure, or an HTTP error status without `err_des`.
    std::function<void()> failed;
    bool silentFailure = false;  // no "请求异常" toast on failure
    bool checkReply = true;      // false: the handler tests `err_des` itself
};

// Sends the call along the road; the answer can be cancelled (then nothing runs).
std::shared_ptr<pf::HttpTask> sendApiRequest(ApiCall call);

// Called from a `succeeded` handler that finds the reply unusable (no record in it, say): the
// reply then never replaces the stored reply of its address. Does nothing elsewhere.
void refuseReply();
// Whether a reply may be stored for offline use: a JSON object without an `err_des` text, not
// above the store's size limit.
bool isKeepableReply(const pf::Bytes& body);
// Whether a reply can be read at all: a JSON object (for the picture uploads' replies; the road's
// handlers have `ApiReply::isObject`).
bool isReplyObject(const pf::Bytes& body);

// A `succeeded` handler for replies that carry the user record: maps it and hands it on, or,
// when no record maps (or, with `requireToken`, the record has no non-empty token), shows
// "请求异常", refuses the reply and hands nothing on.
std::function<void(const pf::Bytes&)> expectUserRecord(
    bool requireToken, std::function<void(const std::shared_ptr<CreateguestMolde>&)> handler);

// A raw picture upload, beside the road: a POST of `body` to the address through the same
// centre, never stored, with the upload time-out (10 seconds, counted like the road's).
std::shared_ptr<pf::HttpTask> sendApiUpload(const std::string& address, pf::Bytes body, pf::HttpHeaders headers,
                                            pf::HttpFinished finished, pf::HttpFailed failed);

// The centre the road sends through (tests may swap in their own; null: the shared one).
void setApiRequestCentre(pf::HttpRequestCentre* centre);
// The time-out of the road's requests: 30 seconds (tests that hold a request past it shorten it).
void setApiRequestTimeout(double seconds);
// The time-out of the picture uploads: 10 seconds (tests that hold an upload past it shorten it).
void setApiUploadTimeout(double seconds);
pf::HttpRequestCentre& apiRequestCentre();

inline constexpr const char* kRequestFailedText = "请求异常";

}  // namespace app
