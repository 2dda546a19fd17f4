// Sequential GETs to the fake API server on loopback: through the request centre (worker
// thread, escaping, reply store, completion through the main queue), through a bare libcurl
// easy handle and through Qt's QNetworkAccessManager, in the same run. Each benchmark iteration
// is 1,000 requests. The "Changing" cases change the reply before every request on both sides,
// so the stored case replaces its file every time instead of finding the same reply on the disk.
//
// The ratios (bench/BenchRatio.h) compare 1,000 sequential reads through the centre, as a screen
// sends them (option 5, stored), in process CPU time, on a quiet machine and under a busy process
// on every core:
//  - against what a Qt program would use: a QNetworkAccessManager reading over its kept
//    connection, each read sent from the finished handler of the one before on this thread's Qt
//    event loop (goal: at or below it, in CPU and in wall time);
//  - against the bare handle moved onto a thread of its own, each read handed over and back on
//    condition variables: the centre's two hand-offs between threads and nothing else of it, so
//    the ratio is what the centre's own work costs (goal 1.15).
// For comparison: the centre and the hand-offs each against the bare handle reused for every read
// (its connection kept alive), what the hand-offs cost on this machine; and the transport alone
// on one thread against the same handle. The BM_ cases give the times themselves and the sleeps
// per request.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/HttpTransport.h"
#include "bench/BenchRatio.h"
#include "bench/LoopbackApi.h"
#include "tests/support/FakeApiServer.h"

namespace {

constexpr int kRequests = 1000;
constexpr const char* kReply = R"({"nickname":"小明","score":1280,"star":6,"balance":"35.50"})";

struct Environment : LoopbackApi {
    Environment() : LoopbackApi("bench-net") { server.setReply("/user.php", "getself", kReply); }
};

Environment& env() {
    static Environment e;
    return e;
}

// Times a thread of this process (client, workers, main loop, store, server) went to sleep
// waiting for another, per request: the hand-offs between threads, whatever the machine's load.
class SleepCounter {
public:
    SleepCounter() : m_start(sleeps()) {}
    void report(benchmark::State& state) const {
        state.counters["sleeps/request"] =
            static_cast<double>(sleeps() - m_start) / static_cast<double>(state.iterations() * kRequests);
    }

private:
    static long sleeps() {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_nvcsw;
    }
    long m_start;
};

// A reply like kReply whose score differs for every `i`.
void setChangingReply(testsupport::FakeApiServer& server, int i) {
    std::string score = std::to_string(1000000 + i % 1000000);
    server.setReply("/user.php", "getself", R"({"nickname":"小明","score":)" + score + R"(,"star":6,"balance":"35.50"})");
}

// One request through the centre, waited for as the main loop waits.
void centreRead(const std::string& url, int option, bool store) {
    bool done = false;
    env().centre->get(
        url, option,
        [&](const pf::HttpResponse&, const pf::Bytes& body) {
            benchmark::DoNotOptimize(body.data());
            done = true;
        },
        [&](const pf::HttpResponse&, const pf::HttpError&) { std::abort(); }, store);
    while (!done) {
        pf::RunLoop::main().waitForPost(5.0);
        pf::RunLoop::main().runOnce();
    }
}

void runCentre(benchmark::State& state, int option, bool store, bool changing = false) {
    auto& e = env();
    const std::string url = e.server.url("/user.php?action=getself&token=abc");
    int n = 0;
    SleepCounter sleeps;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            if (changing) setChangingReply(e.server, n++);
            centreRead(url, option, store);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    sleeps.report(state);
    e.server.setReply("/user.php", "getself", kReply);
}

void BM_CentreGetStored(benchmark::State& state) { runCentre(state, 5, true); }
void BM_CentreGetNotStored(benchmark::State& state) { runCentre(state, 0, false); }
void BM_CentreGetStoredChanging(benchmark::State& state) { runCentre(state, 5, true, true); }

// A bare libcurl easy handle, as plain as curl's own users write it: the body gathered into a
// string, the status asked once the read is done. It asks for every encoding curl decodes, as the
// transport's requests do, so both get the same reply from the server.
class BareCurl {
public:
    explicit BareCurl(const std::string& url) : m_easy(curl_easy_init()) {
        if (!m_easy) std::abort();
        curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
        curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &BareCurl::take);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &m_body);
    }
    ~BareCurl() { curl_easy_cleanup(m_easy); }
    BareCurl(const BareCurl&) = delete;
    BareCurl& operator=(const BareCurl&) = delete;

    void get() {
        m_body.clear();
        long status = 0;
        if (curl_easy_perform(m_easy) != CURLE_OK || curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            status != 200)
            std::abort();
        benchmark::DoNotOptimize(m_body.data());
    }

private:
    static std::size_t take(char* data, std::size_t, std::size_t size, void* body) {
        static_cast<std::string*>(body)->append(data, size);
        return size;
    }
    CURL* const m_easy;
    std::string m_body;
};

std::string bareUrl() { return env().server.url("/user.php?action=getself&token=abc"); }

// A new handle, and so a new connection, for every request.
void BM_BareCurlGet(benchmark::State& state) {
    const std::string url = bareUrl();
    SleepCounter sleeps;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) BareCurl(url).get();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    sleeps.report(state);
}

// One handle reused for every request, its connection kept alive, for comparison with the
// centre's connection reuse.
void runBareKeepAlive(benchmark::State& state, bool changing) {
    auto& e = env();
    BareCurl client(bareUrl());
    int n = 0;
    SleepCounter sleeps;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            if (changing) setChangingReply(e.server, n++);
            client.get();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    sleeps.report(state);
    e.server.setReply("/user.php", "getself", kReply);
}

void BM_BareCurlGetKeepAlive(benchmark::State& state) { runBareKeepAlive(state, false); }
void BM_BareCurlGetKeepAliveChanging(benchmark::State& state) { runBareKeepAlive(state, true); }

// The bare handle on a thread of its own: each read is handed to that thread and its end handed
// back, each side asleep on a condition variable until the other wakes it. These are the two
// hand-offs a read through the centre makes, with none of the centre's own work.
class HandedOverCurl {
public:
    explicit HandedOverCurl(const std::string& url) : m_client(url), m_thread([this] { serve(); }) {}
    ~HandedOverCurl() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_toWorker.notify_one();
        m_thread.join();
    }
    HandedOverCurl(const HandedOverCurl&) = delete;
    HandedOverCurl& operator=(const HandedOverCurl&) = delete;

    void get() {
        {
            std::lock_guard lock(m_mutex);
            m_asked = true;
        }
        m_toWorker.notify_one();
        std::unique_lock lock(m_mutex);
        m_toCaller.wait(lock, [this] { return m_answered; });
        m_answered = false;
    }

private:
    void serve() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_toWorker.wait(lock, [this] { return m_asked || m_stopping; });
            if (m_stopping) return;
            m_asked = false;
            lock.unlock();
            m_client.get();
            lock.lock();
            m_answered = true;
            lock.unlock();
            m_toCaller.notify_one();
            lock.lock();
        }
    }

    BareCurl m_client;
    std::mutex m_mutex;
    std::condition_variable m_toWorker;
    std::condition_variable m_toCaller;
    bool m_asked = false;
    bool m_answered = false;
    bool m_stopping = false;
    std::thread m_thread;  // last, so it starts once the rest is made
};

// Qt's QNetworkAccessManager, as a Qt program reads with it: each read sent from the finished
// handler of the one before, on this thread's Qt event loop, until the count is done. Kept for
// every run, so its connection stays alive. Like the transport, it goes to the server directly
// and asks for the encodings it decodes.
class QtReads {
public:
    explicit QtReads(const std::string& url) : m_request(QUrl(QString::fromStdString(url))) {
        m_manager.setProxy(QNetworkProxy::NoProxy);
    }

    void get(int reads) {
        m_left = reads;
        send();
        m_loop.exec();
    }

private:
    void send() {
        QNetworkReply* reply = m_manager.get(m_request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { finished(reply); });
    }

    void finished(QNetworkReply* reply) {
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            std::abort();
        benchmark::DoNotOptimize(body.data());
        reply->deleteLater();
        if (--m_left > 0) send();
        else m_loop.quit();
    }

    QNetworkAccessManager m_manager;
    QNetworkRequest m_request;
    QEventLoop m_loop;
    int m_left = 0;
};

void BM_QtGetKeepAlive(benchmark::State& state) {
    QtReads client(bareUrl());
    SleepCounter sleeps;
    for (auto _ : state) client.get(kRequests);
    state.SetItemsProcessed(state.iterations() * kRequests);
    sleeps.report(state);
}

benchratio::Side centreSide() {
    const std::string url = env().server.url("/user.php?action=getself&token=abc");
    return {.run =
                [url] {
                    for (int i = 0; i < kRequests; ++i) centreRead(url, 5, true);
                },
            .units = kRequests};
}

// 1,000 reads through one client, made once and kept for every run, so its connection stays
// alive: a `BareCurl`, or a `HandedOverCurl`.
template <typename Client>
benchratio::Side keptClientSide() {
    auto client = std::make_shared<Client>(bareUrl());
    return {.run =
                [client] {
                    for (int i = 0; i < kRequests; ++i) client->get();
                },
            .units = kRequests};
}

benchratio::Side qtSide() {
    auto client = std::make_shared<QtReads>(bareUrl());
    return {.run = [client] { client->get(kRequests); }, .units = kRequests};
}

// The transport alone, called on this thread as a worker of the centre calls it: what the centre
// costs beyond it is its hand-offs between threads and its store.
benchratio::Side transportSide() {
    pf::HttpRequest request;
    request.url = bareUrl();
    return {.run =
                [request] {
                    for (int i = 0; i < kRequests; ++i) {
                        const pf::HttpResult result = pf::detail::performHttp(request, {}, nullptr);
                        if (!result.ok() || result.response.statusCode != 200) std::abort();
                        benchmark::DoNotOptimize(result.body.data());
                    }
                },
            .units = kRequests};
}

void addRatios() {
    benchratio::add({.name = "Ratio_TransportReads_Quiet",
                     .title = "the transport alone, 1,000 sequential reads, against a bare kept-alive libcurl handle",
                     .measured = transportSide(),
                     .baseline = keptClientSide<BareCurl>(),
                     .clock = benchratio::Clock::Process});
    for (const auto load : {benchratio::Load::Quiet, benchratio::Load::Busy}) {
        const bool busy = load == benchratio::Load::Busy;
        benchratio::add({.name = busy ? "Ratio_CentreOverQt_Busy" : "Ratio_CentreOverQt_Quiet",
                         .title = "request centre, 1,000 sequential reads, against Qt's QNetworkAccessManager on its "
                                  "Qt event loop",
                         .measured = centreSide(),
                         .baseline = qtSide(),
                         .goal = 1.0,
                         .clock = benchratio::Clock::Process,
                         .load = load,
                         .wallGoal = 1.0});
        benchratio::add({.name = busy ? "Ratio_CentreOverHandOffs_Busy" : "Ratio_CentreOverHandOffs_Quiet",
                         .title = "request centre, 1,000 sequential reads, against the bare handle on a thread of its own",
                         .measured = centreSide(),
                         .baseline = keptClientSide<HandedOverCurl>(),
                         .goal = 1.15,
                         .clock = benchratio::Clock::Process,
                         .load = load});
        benchratio::add({.name = busy ? "Ratio_CentreReads_Busy" : "Ratio_CentreReads_Quiet",
                         .title = "request centre, 1,000 sequential reads, against a bare kept-alive libcurl handle",
                         .measured = centreSide(),
                         .baseline = keptClientSide<BareCurl>(),
                         .clock = benchratio::Clock::Process,
                         .load = load});
        benchratio::add({.name = busy ? "Ratio_HandOffs_Busy" : "Ratio_HandOffs_Quiet",
                         .title = "the bare handle on a thread of its own, 1,000 reads each handed over and back, against "
                                  "the bare handle",
                         .measured = keptClientSide<HandedOverCurl>(),
                         .baseline = keptClientSide<BareCurl>(),
                         .clock = benchratio::Clock::Process,
                         .load = load});
    }
}

}  // namespace

BENCHMARK(BM_BareCurlGetKeepAlive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_QtGetKeepAlive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CentreGetNotStored)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CentreGetStored)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareCurlGetKeepAliveChanging)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CentreGetStoredChanging)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv) {
    // Qt's side needs an application object on this thread. Made before the cases, it outlives
    // the managers they keep (a static, destroyed after the cases' registry).
    static int qtArgc = 1;
    static QCoreApplication qt(qtArgc, argv);
    addRatios();
    return benchratio::runBenchmarks(argc, argv);
}
