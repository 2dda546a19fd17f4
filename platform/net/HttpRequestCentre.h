#pragma once
// The HTTP request centre: GETs with a cache option, raw uploads, a reply store on disk. Requests
// run on the centre's own worker threads (never the main thread); the finished and failed blocks
// run on the main queue. A reply with an HTTP error status is a reply: it reaches the finished
// block with its status. Only transport failures (no connection, time-out, broken connection,
// bad address) reach the failed block.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpTypes.h"
#include "platform/net/ReplyStore.h"

namespace pf {

namespace detail {
class TransportControl;
}

class Reachability;

// One request in flight. Cancelling drops its blocks: neither runs afterwards. A request
// cancelled while it waits for a worker is never sent; one a worker sent first is broken off
// (the two are decided under one lock, so exactly one of them wins).
class HttpTask {
    // Only the centre makes tasks (one allocation with their count of references).
    struct Key {
        explicit Key() = default;
    };

public:
    HttpTask(Key, std::string url);
    void cancel();
    bool isCancelled() const;
    // When a worker sent the request, on the main run loop's clock; none while it waits for one.
    // A time-out kept on that clock counts from here: waiting for a worker is not the server
    // being slow.
    std::optional<double> sentAt() const;
    const std::string& url() const { return m_url; }

private:
    friend class HttpRequestCentre;
    std::string m_url;
    std::shared_ptr<detail::TransportControl> m_control;
    // Stops what the worker does for the request besides the exchange (the reachability check
    // after a failed read).
    std::stop_source m_stop;
};

class HttpRequestCentre {
public:
    static constexpr double kDefaultTimeout = 30.0;
    static constexpr double kUploadTimeout = 10.0;

    struct Config {
        // Where replies are stored; owner-only. Empty: RequestStore in the caches folder of the
        // sandbox in use (a relative folder is one there; see ReplyStore).
        std::string storeFolder;
        int workers = 4;
        // The reachability the cache option asks; null: Reachability::shared().
        Reachability* reachability = nullptr;
        // A connection kept for reads is closed after this many seconds unused, before servers
        // commonly drop it themselves.
        double idleConnectionSeconds = 15.0;
    };

    // The application's centre, created on first use.
    static HttpRequestCentre& shared();

    HttpRequestCentre();
    explicit HttpRequestCentre(Config config);
    // Cancels what is in flight and waits for the workers.
    ~HttpRequestCentre();
    HttpRequestCentre(const HttpRequestCentre&) = delete;
    HttpRequestCentre& operator=(const HttpRequestCentre&) = delete;

    // GET with a cache option (0 or 5; see CacheOption) and the default time-out; a 2xx reply is
    // stored unless `storeReply` is false.
    std::shared_ptr<HttpTask> get(const std::string& url, int cacheOption, HttpFinished finished, HttpFailed failed,
                                  bool storeReply = true);
    // Any request, as described.
    std::shared_ptr<HttpTask> send(HttpRequest request, HttpFinished finished, HttpFailed failed,
                                   HttpProgress progress = {});
    // Raw POST of `body` with the given headers, 10-second time-out, never stored.
    std::shared_ptr<HttpTask> upload(const std::string& url, Bytes body, HttpHeaders headers, HttpFinished finished,
                                     HttpFailed failed);
    // The request `upload` sends, for callers that send it themselves.
    static HttpRequest uploadRequest(const std::string& url, Bytes body, HttpHeaders headers);

    // Runs a request on the calling thread (blocking it) and answers its outcome. No store,
    // no cache option; for callers that must have the answer in line, never the main thread.
    static HttpResult sendSynchronously(const HttpRequest& request);

    // Stores a reply of a `storeWhenKept` request that its receiver has read and accepted, so
    // that cache option 5 may answer with it later. Refused (false) for anything else: a stored
    // or failed reply, a request that is not to be stored, one fetched before the store was last
    // emptied, a body above the store's limit. The write happens off the calling thread.
    bool keepReply(const HttpResponse& response, const Bytes& body);

    ReplyStore& store() { return m_store; }
    // The key a request's reply is stored under: its escaped address.
    static std::string storeKey(const std::string& url);

    // Requests queued or running (tests, diagnostics).
    std::size_t pendingCount() const;

private:
    struct Job;
    // Each worker sleeps on its own signal, so a new request can wake the one that went idle
    // last: its kept connection and its caches are the warmest, and a run of sequential
    // requests keeps using one connection instead of rotating over all of them.
    struct Worker {
        std::condition_variable signal;
        bool woken = false;  // guarded by m_mutex
        std::thread thread;
    };
    struct Outcome {
        HttpResult result;
        bool staged = false;  // a reply waits in the store for its write to be started
    };
    void workerLoop(Worker& self);
    // Whether a queued request is claimed by no worker: each worker handing a reply over and
    // each woken one takes one request next. m_mutex held.
    bool unclaimedLocked() const;
    Outcome run(Job& job);

    ReplyStore m_store;
    Reachability* m_reachability;
    double m_idleConnectionSeconds;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::shared_ptr<Job>> m_running;
    // Idle workers, the most recently idle last.
    std::vector<Worker*> m_idle;
    // Workers handing a reply over; each looks at the queue next.
    std::size_t m_finishing = 0;
    // Workers woken for a request that have not looked at the queue yet.
    std::size_t m_woken = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_workers;
};

}  // namespace pf
