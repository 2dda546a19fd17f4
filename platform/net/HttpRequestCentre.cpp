#include "platform/net/HttpRequestCentre.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/Reachability.h"

namespace pf {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) return value;
    }
    return std::nullopt;
}

CacheOption cacheOptionFromInt(int option) {
    return option == 5 ? CacheOption::StoredWhenUnreachable : CacheOption::AlwaysFetch;
}

namespace {
bool isSuccess(int status) { return status >= 200 && status < 300; }
}  // namespace

// ----- HttpTask -----

HttpTask::HttpTask(Key, std::string url)
    : m_url(std::move(url)), m_control(std::make_shared<detail::TransportControl>(RunLoop::main().sharedClock())) {}

void HttpTask::cancel() {
    m_control->cancel();
    m_stop.request_stop();
}
bool HttpTask::isCancelled() const { return m_control->isCancelled(); }
std::optional<double> HttpTask::sentAt() const { return m_control->sentAt(); }

// ----- the centre -----

struct HttpRequestCentre::Job {
    HttpRequest request;
    HttpFinished finished;
    HttpFailed failed;
    HttpProgress progress;
    std::shared_ptr<HttpTask> task;
};

HttpRequestCentre& HttpRequestCentre::shared() {
    static HttpRequestCentre centre;
    return centre;
}

HttpRequestCentre::HttpRequestCentre() : HttpRequestCentre(Config{}) {}

HttpRequestCentre::HttpRequestCentre(Config config)
    : m_store(config.storeFolder.empty() ? std::string("RequestStore") : config.storeFolder),
      m_reachability(config.reachability ? config.reachability : &Reachability::shared()),
      m_idleConnectionSeconds(config.idleConnectionSeconds > 0 ? config.idleConnectionSeconds : 15.0) {
    int workers = std::clamp(config.workers, 1, 32);
    m_workers.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) m_workers.push_back(std::make_unique<Worker>());
    // Listed idle before they run, so a request sent at once wakes one of them; none takes a
    // request it was not woken for (see workerLoop).
    for (auto& worker : m_workers) m_idle.push_back(worker.get());
    for (auto& worker : m_workers) worker->thread = std::thread([this, w = worker.get()] { workerLoop(*w); });
}

HttpRequestCentre::~HttpRequestCentre() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& job : m_queue) job->task->cancel();
        for (auto& job : m_running) job->task->cancel();
    }
    for (auto& worker : m_workers) worker->signal.notify_all();
    for (auto& worker : m_workers) worker->thread.join();
}

std::string HttpRequestCentre::storeKey(const std::string& url) { return Url::escapeAddress(url); }

std::size_t HttpRequestCentre::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_running.size();
}

std::shared_ptr<HttpTask> HttpRequestCentre::get(const std::string& url, int cacheOption, HttpFinished finished,
                                                 HttpFailed failed, bool storeReply) {
    HttpRequest request;
    request.url = url;
    request.cacheOption = cacheOptionFromInt(cacheOption);
    request.storeReply = storeReply;
    return send(std::move(request), std::move(finished), std::move(failed));
}

HttpRequest HttpRequestCentre::uploadRequest(const std::string& url, Bytes body, HttpHeaders headers) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.timeout = kUploadTimeout;
    request.storeReply = false;
    return request;
}

std::shared_ptr<HttpTask> HttpRequestCentre::upload(const std::string& url, Bytes body, HttpHeaders headers,
                                                    HttpFinished finished, HttpFailed failed) {
    return send(uploadRequest(url, std::move(body), std::move(headers)), std::move(finished), std::move(failed));
}

std::shared_ptr<HttpTask> HttpRequestCentre::send(HttpRequest request, HttpFinished finished, HttpFailed failed,
                                                  HttpProgress progress) {
    auto job = std::make_shared<Job>();
    job->task = std::make_shared<HttpTask>(HttpTask::Key(), storeKey(request.url));
    job->request = std::move(request);
    job->finished = std::move(finished);
    job->failed = std::move(failed);
    job->progress = std::move(progress);
    auto task = job->task;
    Worker* wake = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            task->cancel();
        } else {
            m_queue.push_back(std::move(job));
            // Only for a request no worker has claimed yet (see unclaimedLocked).
            if (!m_idle.empty() && unclaimedLocked()) {
                wake = m_idle.back();
                m_idle.pop_back();
                wake->woken = true;
                ++m_woken;
            }
        }
    }
    if (wake) wake->signal.notify_one();
    return task;
}

bool HttpRequestCentre::keepReply(const HttpResponse& response, const Bytes& body) {
    if (!response.keepable || response.fromStore || !isSuccess(response.statusCode)) return false;
    if (!m_store.stage(response.url, response.statusCode, body, response.storeEpoch)) return false;
    m_store.startWrites();
    return true;
}

HttpResult HttpRequestCentre::sendSynchronously(const HttpRequest& request) {
    return detail::performHttp(request, {}, nullptr);
}

namespace {

// Hands the outcome to the main queue. The task is asked again there, so a cancel that comes
// while the completion waits in the queue still wins. Everything the request held (its blocks,
// its progress block, its body sink) goes with it and is let go on the main thread: what they
// hold belongs to the main thread, and the main thread may have let go of its own references
// already.
void deliver(const std::shared_ptr<HttpTask>& task, HttpFinished finished, HttpFailed failed, HttpResult result,
             HttpRequest request, HttpProgress progress) {
    MainQueue::async([task, finished = std::move(finished), failed = std::move(failed), result = std::move(result),
                      request = std::move(request), progress = std::move(progress)]() {
        if (task->isCancelled()) return;
        if (result.error) {
            if (failed) failed(result.response, *result.error);
        } else if (finished) {
            finished(result.response, result.body);
        }
    });
}

}  // namespace

bool HttpRequestCentre::unclaimedLocked() const { return m_queue.size() > m_finishing + m_woken; }

void HttpRequestCentre::workerLoop(Worker& self) {
    const auto idle = std::chrono::duration<double>(m_idleConnectionSeconds);
    // A request is taken by the worker woken for it, by one back from handing a reply over, or
    // by one coming back to the idle list when no other worker has claimed it (it was sent while
    // none was listed); never by one that merely happens to look, so a run of requests sent from
    // completions stays with one worker and its connection.
    std::unique_lock lock(m_mutex);
    bool listed = true;      // the constructor listed this worker idle
    bool cold = true;        // no kept connection: none yet, or just closed
    bool handedOver = false;
    for (;;) {
        for (;;) {
            if (m_stopping) return;
            if (self.woken) {
                self.woken = false;
                --m_woken;
                listed = false;  // send() took it off the list
                // Empty when a worker back from a reply took the request meanwhile.
                if (!m_queue.empty()) break;
            } else if (handedOver) {
                if (!m_queue.empty()) break;
            } else if (!listed && unclaimedLocked()) {
                break;
            }
            handedOver = false;
            if (!listed) {
                // A worker without connections is the last choice.
                if (cold) m_idle.insert(m_idle.begin(), &self);
                else m_idle.push_back(&self);
                listed = true;
            }
            const bool signalled = self.signal.wait_for(lock, idle, [&] { return self.woken || m_stopping; });
            if (!signalled && !m_stopping) {
                // Nothing to do for a while: this worker's kept connections go. Off the list
                // meanwhile, so a request sent now wakes nobody: it is looked for on the way back.
                std::erase(m_idle, &self);
                listed = false;
                lock.unlock();
                detail::closeIdleConnections(m_idleConnectionSeconds);
                lock.lock();
                cold = true;
            }
        }
        handedOver = false;
        std::shared_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running.push_back(job);
        lock.unlock();

        Outcome outcome = run(*job);
        if (job->request.bodySink) job->request.bodySink->end();
        cold = false;
        // From here this worker comes back for the next request itself: one sent before it is
        // back needs no other worker woken.
        lock.lock();
        ++m_finishing;
        lock.unlock();
        // The hand-over: one wake-up of the main loop, which runs the reply on its next turn.
        // Neither side watches for the other without sleeping: on a loaded machine a watch holds
        // the processor the other thread is waiting for.
        deliver(job->task, std::move(job->finished), std::move(job->failed), std::move(outcome.result),
                std::move(job->request), std::move(job->progress));
        if (outcome.staged) m_store.startWrites();
        // Removed only after the delivery is posted, so "nothing pending and nothing posted"
        // means settled. The lock is held from here to the queue's check above.
        lock.lock();
        --m_finishing;
        m_running.erase(std::find(m_running.begin(), m_running.end(), job));
        handedOver = true;
    }
}

HttpRequestCentre::Outcome HttpRequestCentre::run(Job& job) {
    const HttpRequest& request = job.request;
    // The escaped address, made once as the request was sent: the store's key and what goes out.
    const std::string& key = job.task->url();
    const bool mayUseStore = request.cacheOption == CacheOption::StoredWhenUnreachable && request.method == "GET" &&
                             !request.bodySink;
    // A reply fetched before the store was emptied (logout) must not be stored after it.
    const std::uint64_t epoch = m_store.epoch();

    auto answerFromStore = [&](StoredReply stored) {
        Outcome outcome;
        outcome.result.response.url = key;
        outcome.result.response.statusCode = stored.statusCode;
        outcome.result.response.fromStore = true;
        outcome.result.body = std::move(stored.body);
        return outcome;
    };

    // The store is read only when it may answer: known to be down, answer at once without trying.
    // A reply that comes needs no file read on its way.
    if (mayUseStore && m_reachability->forced() == false) {
        if (auto stored = m_store.load(key)) {
            return answerFromStore(std::move(*stored));
        }
    }

    std::function<void(std::uint64_t, std::uint64_t)> progress;
    if (job.progress) {
        auto task = job.task;
        auto callback = job.progress;
        progress = [task, callback](std::uint64_t received, std::uint64_t expected) {
            MainQueue::async([task, callback, received, expected] {
                if (!task->isCancelled()) callback(received, expected);
            });
        };
    }
    HttpResult result = detail::performHttp(request, key, progress, job.task->m_control.get());

    if (result.error && mayUseStore &&
        (result.error->code == HttpError::Code::CannotConnect || result.error->code == HttpError::Code::TimedOut)) {
        // The failed attempt says the host may be unreachable; a real test settles it, so a
        // server that merely answered slowly is not covered up by an old reply. A cancel (the
        // centre's going included) ends the test at once; the outcome is then never delivered.
        if (auto stored = m_store.load(key);
            stored && !m_reachability->isReachable(key, Reachability::kProbeTimeout, job.task->m_stop.get_token())) {
            return answerFromStore(std::move(*stored));
        }
    }

    Outcome outcome;
    // Only good replies are stored: an error page must not replace the last good reply, which
    // is what an unreachable network would be answered with later. Where the receiver judges
    // the reply (storeWhenKept), it is stored only when the receiver keeps it.
    if (!result.error && request.storeReply && request.method == "GET" && isSuccess(result.response.statusCode) &&
        !job.task->isCancelled() && !request.bodySink) {
        if (request.storeWhenKept) {
            result.response.keepable = true;
            result.response.storeEpoch = epoch;
        } else {
            // Staged before the delivery, so a read the receiver starts sees this reply; the
            // store's thread is woken only once the receiver has been (workerLoop).
            outcome.staged = m_store.stage(key, result.response.statusCode, result.body, epoch);
        }
    }
    outcome.result = std::move(result);
    return outcome;
}

}  // namespace pf
