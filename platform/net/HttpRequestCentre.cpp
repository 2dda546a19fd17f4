#include "platform/net/HttpRequestCentre.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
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

HttpTask::HttpTask(std::string url) : m_url(std::move(url)), m_control(std::make_shared<detail::TransportControl>()) {}

void HttpTask::cancel() { m_control->cancel(); }
bool HttpTask::isCancelled() const { return m_control->isCancelled(); }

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
    : m_store(config.storeFolder.empty() ? FileUtil::join(Sandbox::cachesPath(), "RequestStore")
                                         : config.storeFolder),
      m_reachability(config.reachability ? config.reachability : &Reachability::shared()),
      m_idleConnectionSeconds(config.idleConnectionSeconds > 0 ? config.idleConnectionSeconds : 15.0) {
    int workers = std::clamp(config.workers, 1, 32);
    m_workers.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { workerLoop(); });
}

HttpRequestCentre::~HttpRequestCentre() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& job : m_queue) job->task->cancel();
        for (auto& job : m_running) job->task->cancel();
    }
    m_signal.notify_all();
    for (auto& t : m_workers) t.join();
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

std::shared_ptr<HttpTask> HttpRequestCentre::upload(const std::string& url, Bytes body, HttpHeaders headers,
                                                    HttpFinished finished, HttpFailed failed) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.timeout = kUploadTimeout;
    request.storeReply = false;
    return send(std::move(request), std::move(finished), std::move(failed));
}

std::shared_ptr<HttpTask> HttpRequestCentre::send(HttpRequest request, HttpFinished finished, HttpFailed failed,
                                                  HttpProgress progress) {
    auto job = std::make_shared<Job>();
    job->task = std::shared_ptr<HttpTask>(new HttpTask(storeKey(request.url)));
    job->request = std::move(request);
    job->finished = std::move(finished);
    job->failed = std::move(failed);
    job->progress = std::move(progress);
    auto task = job->task;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) task->cancel();
        else m_queue.push_back(std::move(job));
    }
    m_signal.notify_one();
    return task;
}

bool HttpRequestCentre::keepReply(const HttpResponse& response, const Bytes& body) {
    if (!response.keepable || response.fromStore || !isSuccess(response.statusCode)) return false;
    if (response.storeEpoch != m_store.epoch()) return false;
    return m_store.save(response.url, response.statusCode, body);
}

HttpResult HttpRequestCentre::sendSynchronously(const HttpRequest& request) {
    return detail::performHttp(request, {}, nullptr);
}

void HttpRequestCentre::workerLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            const auto idle = std::chrono::duration<double>(m_idleConnectionSeconds);
            if (!m_signal.wait_for(lock, idle, [&] { return m_stopping || !m_queue.empty(); })) {
                // Nothing to do for a while: this worker's kept connections go.
                lock.unlock();
                detail::closeIdleConnections(m_idleConnectionSeconds);
                continue;
            }
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_running.push_back(job);
        }
        run(*job);
        std::lock_guard lock(m_mutex);
        m_running.erase(std::find(m_running.begin(), m_running.end(), job));
    }
}

namespace {

// Hands the outcome to the main queue. The task is asked again there, so a cancel that comes
// while the completion waits in the queue still wins.
void deliver(const std::shared_ptr<HttpTask>& task, HttpFinished finished, HttpFailed failed, HttpResult result) {
    MainQueue::async([task, finished = std::move(finished), failed = std::move(failed),
                      result = std::move(result)]() {
        if (task->isCancelled()) return;
        if (result.error) {
            if (failed) failed(result.response, *result.error);
        } else if (finished) {
            finished(result.response, result.body);
        }
    });
}

}  // namespace

void HttpRequestCentre::run(Job& job) {
    const HttpRequest& request = job.request;
    const std::string key = job.task->url();
    const bool mayUseStore = request.cacheOption == CacheOption::StoredWhenUnreachable && request.method == "GET" &&
                             !request.bodySink;
    // A reply fetched before the store was emptied (logout) must not be stored after it.
    const std::uint64_t epoch = m_store.epoch();

    auto answerFromStore = [&](StoredReply stored) {
        HttpResult result;
        result.response.url = key;
        result.response.statusCode = stored.statusCode;
        result.response.fromStore = true;
        result.body = std::move(stored.body);
        deliver(job.task, std::move(job.finished), std::move(job.failed), std::move(result));
    };

    std::optional<StoredReply> stored;
    if (mayUseStore) {
        stored = m_store.load(key);
        // Known to be down: answer at once without trying.
        if (stored && m_reachability->forced() == false) {
            answerFromStore(std::move(*stored));
            return;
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
    HttpResult result = detail::performHttp(request, progress, job.task->m_control.get());

    if (result.error && stored &&
        (result.error->code == HttpError::Code::CannotConnect || result.error->code == HttpError::Code::TimedOut)) {
        // The failed attempt says the host may be unreachable; a real test settles it, so a
        // server that merely answered slowly is not covered up by an old reply.
        if (!m_reachability->isReachable(key)) {
            answerFromStore(std::move(*stored));
            return;
        }
    }

    // Only good replies are stored: an error page must not replace the last good reply, which
    // is what an unreachable network would be answered with later. Where the receiver judges
    // the reply (storeWhenKept), it is stored only when the receiver keeps it.
    if (!result.error && request.storeReply && request.method == "GET" && isSuccess(result.response.statusCode) &&
        !job.task->isCancelled() && !request.bodySink) {
        if (request.storeWhenKept) {
            result.response.keepable = true;
            result.response.storeEpoch = epoch;
        } else if (epoch == m_store.epoch()) {
            m_store.save(key, result.response.statusCode, result.body);
        }
    }
    deliver(job.task, std::move(job.finished), std::move(job.failed), std::move(result));
}

}  // namespace pf
