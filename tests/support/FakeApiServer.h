#pragma once
// A real HTTP server on a loopback port that stands in for the API server. It answers each
// endpoint, keyed by path and `action`, from small JSON fixture files (or replies a test sets),
// serves pictures, accepts the raw uploads and records every request it receives. On demand it
// delays, holds, drops the connection (before or within the body), answers an HTTP error,
// garbage or an `err_des`.
//
// Fixture layout under the fixtures folder:
//   api/<endpoint>/<action>.json   reply for "/<endpoint>.php?action=<action>"
//   api/<endpoint>/_.json          reply for the endpoint without an action
//   api/<endpoint>/_.html          an HTML page for the endpoint without an action
//   images/<name>                  served as "/images/<name>"
//   pages/<path>.html              a web page, served as "/<path>" and "/<path>.html"
// In fixture texts "{{BASE}}" stands for the server's own address, so pages and pictures named
// in replies are this server's.
//
// A list fixture may page and filter itself. Its top level then names the list and the query
// keys that choose a page, its size and the filters:
//   {"_paged": {"list": "goods", "page": "previous", "size": "next", "filters": ["zoneid"]},
//    "goods": [{"id": 1, "_zoneid": "2"}, ...]}
// The reply holds the requested page of the items whose "_<filter>" equals the request's value
// for every filter given a value ("", "0" and "(null)" choose everything), "count" the number
// of items that matched, the fixture's other keys, and no key that starts with "_".
//
// A detail fixture may answer with one record of list fixtures, chosen by the request:
//   {"_record": {"query": "goodsid", "key": "id", "under": "",
//                "lists": [["goods/getgoodslist", "goods"], ["goods/gettoplist", "goods"]]},
//    "missing": {"err_des": "..."}}
// The reply is the first item of those lists (fixture name, list key) whose "key" equals the
// request's "query" value (a number and its text alike), without its "_" keys, under "under"
// when that is not empty; an absent or unknown value gets "missing", the server's error reply.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

struct RecordedRequest {
    std::string method;
    std::string path;    // decoded path, "/user.php"
    std::string target;  // the request line's target as it came, escapes included
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int remotePort = 0;  // the client's port: requests of one kept connection share it

    // The first value of a query key or header (headers case-insensitively); empty if absent.
    std::string queryValue(const std::string& key) const;
    bool hasQuery(const std::string& key) const;
    std::string header(const std::string& name) const;
    std::string action() const { return queryValue("action"); }
};

struct Fault {
    enum class Kind { None, Delay, Hold, Drop, HttpError, Garbage, ErrDes, Cut, Paced };
    Kind kind = Kind::None;
    double seconds = 0;      // Delay, Paced
    int status = 0;          // HttpError
    std::string text;        // ErrDes: the err_des text as it is sent
    std::size_t bytes = 0;   // Cut, Paced

    static Fault delay(double seconds);
    // Keeps the request waiting until `releaseHeld` or `stop`.
    static Fault hold();
    // Sends the status line and headers, then closes the connection mid-reply.
    static Fault drop();
    static Fault httpError(int status);
    static Fault garbage();
    static Fault errDes(std::string text);
    // Sends the status line, headers with the whole reply's length and the first `bytes` bytes
    // of its body (a range asked for is ignored), then closes the connection: a transfer that
    // breaks midway.
    static Fault cut(std::size_t bytes);
    // Sends the reply whole but slowly, as over a slow link: `bytes` at a time with a pause of
    // `seconds` before each further piece.
    static Fault paced(std::size_t bytes, double seconds);
};

class FakeApiServer {
public:
    // The fixtures in the source tree (FAKE_API_FIXTURES in the environment overrides).
    static std::string defaultFixturesDir();

    explicit FakeApiServer(std::string fixturesDir = defaultFixturesDir());
    const std::string& fixturesDir() const { return m_fixtures; }
    ~FakeApiServer();
    FakeApiServer(const FakeApiServer&) = delete;
    FakeApiServer& operator=(const FakeApiServer&) = delete;

    // Keeps connections open between requests (off by default: stop() then waits up to a second
    // for idle connections). Takes effect at the next start.
    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }

    // Listens on 127.0.0.1; port 0 picks a free one. True when listening.
    bool start(int port = 0);
    // Stops listening; held requests are let go (their connections are dropped).
    void stop();
    // Listens again on the port it had, so addresses made earlier stay valid.
    bool restart();
    bool isRunning() const;
    int port() const { return m_port; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    std::string url(const std::string& pathAndQuery) const { return baseUrl() + pathAndQuery; }

    // ----- replies -----
    // A reply for path and action that wins over the fixture file (action "" = no action).
    void setReply(const std::string& path, const std::string& action, std::string body, int status = 200,
                  std::string contentType = "application/json; charset=utf-8");
    void clearReplies();
    // Serves `bytes` at `path` (pictures and other files).
    void addFile(const std::string& path, std::string bytes, std::string contentType);
    // When false, files are sent whole even to a ranged request (a server that ignores ranges).
    void setHonourRanges(bool honour);

    // ----- the sample program's profile -----
    // Off unless turned on (tests get the fixtures' fixed answers). On, the server keeps for as
    // long as it runs the nickname that "/user.php?action=modifynickname" names and the PNG
    // picture that "setheadpic" uploads (served under "/images/", a new address each time),
    // and its replies to those two requests and to "getself", the user's own record, carry
    // them as "nickname" and "headpic". There is one kept profile, whatever the token.
    void setKeepsProfileChanges(bool keep);

    // ----- faults -----
    // Applies to requests of path and action; "" for the action matches every action of the
    // path, "" for the path every request. `times` < 0: until cleared; else that many requests.
    void setFault(const std::string& path, const std::string& action, Fault fault, int times = -1);
    void clearFaults();
    // Lets go every held request recorded before the call (none recorded later).
    void releaseHeld();
    // Requests being held now (counted from the moment they are recorded).
    std::size_t heldCount() const;

    // ----- recording -----
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& path, const std::string& action = "") const;
    std::size_t requestCount(const std::string& path = "", const std::string& action = "") const;
    void clearRequests();
    // Waits (real time, bounded) until at least `count` requests have been recorded.
    bool waitForRequestCount(std::size_t count, double timeoutSeconds) const;
    // Called on the server's thread right after each request is recorded, before it is
    // answered (and before a hold starts waiting). Null to stop.
    using RequestObserver = std::function<void(const RecordedRequest&)>;
    void setRequestObserver(RequestObserver observer);

private:
    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    struct FaultRule {
        std::string path;
        std::string action;
        Fault fault;
        int times;
    };
    void installRoutes(httplib::Server& server);
    std::optional<Reply> replyFor(const RecordedRequest& request) const;
    std::optional<Fault> takeFaultLocked(const RecordedRequest& request);  // m_mutex held
    // Keeps what a profile change sets and puts the kept profile into the reply.
    void keepProfileChange(const RecordedRequest& request, Reply& reply);

    std::string m_fixtures;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_stopping = false;
    std::uint64_t m_releaseGeneration = 0;
    std::size_t m_held = 0;
    bool m_honourRanges = true;
    bool m_keepAlive = false;
    bool m_keepProfile = false;
    std::optional<std::string> m_keptNickname;
    std::optional<std::string> m_keptHeadpic;  // the address of the kept picture
    int m_uploadedAvatars = 0;
    std::map<std::pair<std::string, std::string>, Reply> m_replies;
    std::map<std::string, Reply> m_files;
    std::vector<FaultRule> m_faults;
    std::vector<RecordedRequest> m_requests;
    RequestObserver m_observer;
};

}  // namespace testsupport
