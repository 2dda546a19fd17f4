#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Url.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/HttpUrl.h"
#include "tests/platform/net/NetDoubles.h"
#include "tests/platform/net/NetFixture.h"

using testsupport::Fault;
using testsupport::ScriptedResolver;
using testsupport::SilentListener;

namespace {

std::string text(const pf::Bytes& b) { return std::string(b.begin(), b.end()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A server that only redirects: GET /to?where=<address> answers `status` with that Location.
class RedirectServer {
public:
    RedirectServer() {
        m_server.Get("/to", [](const httplib::Request& request, httplib::Response& response) {
            const int status = request.has_param("status") ? std::stoi(request.get_param_value("status")) : 302;
            response.set_redirect(request.get_param_value("where"), status);
        });
        m_server.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        m_server.Get("/a/relative", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("here"); });
        m_server.Get("/a/rooted", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/a/here"); });
        m_server.Get("/a/here", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("here", "text/plain");
        });
        m_server.Post("/to", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect(request.get_param_value("where"), 303);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connects wait in the queue until the loop accepts them.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~RedirectServer() {
        m_server.stop();
        m_thread.join();
    }
    RedirectServer(const RedirectServer&) = delete;
    RedirectServer& operator=(const RedirectServer&) = delete;

    // "/loop" leads back to itself for ever; "/a/relative" and "/a/rooted" lead to "/a/here",
    // which answers "here".
    std::string path(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string to(const std::string& where, int status = 302) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/to?status=" + std::to_string(status) +
               "&where=" + pf::Url::escapeQueryComponent(where);
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

struct Outcome {
    bool done = false;
    bool onMain = false;
    std::optional<pf::HttpResponse> response;
    pf::Bytes body;
    std::optional<pf::HttpError> error;
};

}  // namespace

class HttpRequestCentreTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        pf::HttpRequestCentre::Config config;
        config.storeFolder = root + "/Library/Caches/RequestStore";
        centre = std::make_unique<pf::HttpRequestCentre>(config);
        server.setReply("/user.php", "getself", R"({"nickname":"小明","score":12})");
    }
    void TearDown() override {
        centre.reset();
        NetTest::TearDown();
    }

    // A centre of `workers` workers talking to a server that keeps its connections open.
    void restartKeptAlive(int workers, double idleConnectionSeconds = 0) {
        centre.reset();
        server.setKeepAlive(true);
        ASSERT_TRUE(server.restart());
        pf::HttpRequestCentre::Config config;
        config.storeFolder = root + "/store";
        config.workers = workers;
        if (idleConnectionSeconds > 0) config.idleConnectionSeconds = idleConnectionSeconds;
        centre = std::make_unique<pf::HttpRequestCentre>(config);
    }

    std::shared_ptr<pf::HttpTask> start(pf::HttpRequest request, Outcome& out) {
        return centre->send(
            std::move(request),
            [&out](const pf::HttpResponse& r, const pf::Bytes& b) {
                out.done = true;
                out.onMain = pf::RunLoop::isMainThread();
                out.response = r;
                out.body = b;
            },
            [&out](const pf::HttpResponse& r, const pf::HttpError& e) {
                out.done = true;
                out.onMain = pf::RunLoop::isMainThread();
                out.response = r;
                out.error = e;
            });
    }

    Outcome get(const std::string& url, int option, bool store = true) {
        Outcome out;
        centre->get(
            url, option,
            [&out](const pf::HttpResponse& r, const pf::Bytes& b) {
                out.done = true;
                out.onMain = pf::RunLoop::isMainThread();
                out.response = r;
                out.body = b;
            },
            [&out](const pf::HttpResponse& r, const pf::HttpError& e) {
                out.done = true;
                out.onMain = pf::RunLoop::isMainThread();
                out.response = r;
                out.error = e;
            },
            store);
        EXPECT_TRUE(waitUntil([&] { return out.done; }));
        return out;
    }

    std::string selfUrl() const { return server.url("/user.php?action=getself&token=abc"); }

    // Stops `task`, which a silent name server or host holds on the centre's one worker: by the
    // centre's going (a new one of one worker takes its place) or by a cancel. Either must end at
    // once: the centre goes within `atOnce`, or the worker answers the next request within it.
    void stopAndExpectTheWorkerFreeAtOnce(pf::HttpTask& task, bool byDestructor, double atOnce) {
        const auto before = std::chrono::steady_clock::now();
        if (byDestructor) {
            centre.reset();
            EXPECT_LT(secondsSince(before), atOnce);
            restartKeptAlive(1);
            return;
        }
        task.cancel();
        Outcome next;
        pf::HttpRequest again;
        again.url = selfUrl();
        start(again, next);
        ASSERT_TRUE(waitUntil([&] { return next.done; }, 5.0));
        EXPECT_LT(secondsSince(before), atOnce);
        EXPECT_FALSE(next.error);
    }

    std::unique_ptr<pf::HttpRequestCentre> centre;
};

TEST_F(HttpRequestCentreTest, GetAnswersOnTheMainThreadWithStatusAndBody) {
    Outcome out = get(selfUrl(), 0);
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.onMain);
    EXPECT_EQ(out.response->statusCode, 200);
    EXPECT_FALSE(out.response->fromStore);
    EXPECT_EQ(text(out.body), R"({"nickname":"小明","score":12})");
    ASSERT_EQ(server.requestCount("/user.php", "getself"), 1u);
    EXPECT_EQ(server.requests()[0].queryValue("token"), "abc");
}

TEST_F(HttpRequestCentreTest, StoredRepliesAreOwnerOnlyFilesUnderTheCaches) {
    Outcome out = get(selfUrl(), 0);
    ASSERT_FALSE(out.error);
    centre->store().flush();  // stores are written off the worker's thread
    std::string path = centre->store().pathFor(pf::HttpRequestCentre::storeKey(selfUrl()));
    ASSERT_TRUE(pf::FileUtil::exists(path));
    EXPECT_EQ(path.rfind(root + "/Library/Caches/", 0), 0u);
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(centre->store().folder()) & 0077, 0u);
    auto stored = centre->store().load(pf::HttpRequestCentre::storeKey(selfUrl()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(stored->body), text(out.body));
}

TEST_F(HttpRequestCentreTest, OptionFiveAnswersFromTheStoreOnlyWhileTheServerIsDown) {
    ASSERT_FALSE(get(selfUrl(), 5).error);
    ASSERT_EQ(server.requestCount(), 1u);

    server.stop();
    Outcome offline = get(selfUrl(), 5);
    ASSERT_FALSE(offline.error) << offline.error->message;
    EXPECT_TRUE(offline.onMain);
    EXPECT_TRUE(offline.response->fromStore);
    EXPECT_EQ(offline.response->statusCode, 200);
    EXPECT_EQ(text(offline.body), R"({"nickname":"小明","score":12})");

    ASSERT_TRUE(server.restart());
    server.setReply("/user.php", "getself", R"({"nickname":"新"})");
    Outcome online = get(selfUrl(), 5);
    ASSERT_FALSE(online.error);
    EXPECT_FALSE(online.response->fromStore);
    EXPECT_EQ(text(online.body), R"({"nickname":"新"})");
    EXPECT_EQ(server.requestCount(), 2u);  // the first fetch and this one
}

TEST_F(HttpRequestCentreTest, OptionFiveUsesTheSwitchWithoutTouchingTheNetwork) {
    ASSERT_FALSE(get(selfUrl(), 5).error);
    pf::Reachability::shared().setForced(false);
    Outcome out = get(selfUrl(), 5);
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.response->fromStore);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HttpRequestCentreTest, DownServerFailsOptionZeroAndOptionFiveWithoutStoredReply) {
    ASSERT_FALSE(get(selfUrl(), 0).error);  // a stored reply exists for this address
    server.stop();
    Outcome zero = get(selfUrl(), 0);
    ASSERT_TRUE(zero.error);
    EXPECT_TRUE(zero.onMain);
    EXPECT_EQ(zero.error->code, pf::HttpError::Code::CannotConnect);

    Outcome other = get(server.url("/task.php?action=GetTaskList"), 5);
    ASSERT_TRUE(other.error);
    EXPECT_EQ(other.error->code, pf::HttpError::Code::CannotConnect);
}

TEST_F(HttpRequestCentreTest, NotToBeStoredRequestLeavesNoReplyOnDisk) {
    std::string url = server.url("/user.php?action=login&username=13800000000&password=SECRET");
    server.setReply("/user.php", "login", R"({"token":"t-1"})");
    Outcome out = get(url, 5, /*store=*/false);
    ASSERT_FALSE(out.error);
    centre->store().flush();  // writes are gathered; one would be on the disk after this
    EXPECT_FALSE(pf::FileUtil::exists(centre->store().pathFor(pf::HttpRequestCentre::storeKey(url))));
}

TEST_F(HttpRequestCentreTest, ErrorStatusIsAReplyButDoesNotReplaceTheStoredOne) {
    ASSERT_FALSE(get(selfUrl(), 5).error);
    server.setFault("/user.php", "getself", Fault::httpError(500), 1);
    Outcome failed = get(selfUrl(), 5);
    ASSERT_FALSE(failed.error);
    EXPECT_EQ(failed.response->statusCode, 500);
    auto stored = centre->store().load(pf::HttpRequestCentre::storeKey(selfUrl()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(stored->body), R"({"nickname":"小明","score":12})");
}

TEST_F(HttpRequestCentreTest, ShortTimeOutEndsAHeldRequest) {
    server.setFault("/user.php", "getself", Fault::hold());
    pf::HttpRequest request;
    request.url = selfUrl();
    request.timeout = 0.3;
    Outcome out;
    start(request, out);
    ASSERT_TRUE(waitUntil([&] { return out.done; }, 10));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, pf::HttpError::Code::TimedOut);
    EXPECT_TRUE(out.onMain);
    server.releaseHeld();
}

TEST_F(HttpRequestCentreTest, DefaultTimeOutIsThirtySeconds) {
    pf::HttpRequest request;
    EXPECT_EQ(request.timeout, 30.0);
    EXPECT_EQ(pf::HttpRequestCentre::kUploadTimeout, 10.0);
}

TEST_F(HttpRequestCentreTest, UploadSendsExactMethodHeadersAndBody) {
    server.setReply("/user.php", "setheadpic", R"({"headpic":"/images/a.png"})");
    pf::Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, '&', '=', 0xff};
    Outcome out;
    std::string url = server.url("/user.php?action=setheadpic&token=abc");
    centre->upload(
        url, png,
        {{"Content-Type", "application/x-www-form-urlencoded;"}, {"Content-Length", std::to_string(png.size())}},
        [&](const pf::HttpResponse& r, const pf::Bytes& b) {
            out.done = true;
            out.onMain = pf::RunLoop::isMainThread();
            out.response = r;
            out.body = b;
        },
        [&](const pf::HttpResponse&, const pf::HttpError& e) {
            out.done = true;
            out.error = e;
        });
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.onMain);
    EXPECT_EQ(text(out.body), R"({"headpic":"/images/a.png"})");

    auto recorded = server.requests("/user.php", "setheadpic");
    ASSERT_EQ(recorded.size(), 1u);
    const auto& r = recorded[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.queryValue("token"), "abc");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded;");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(png.size()));
    int typeHeaders = 0, lengthHeaders = 0;
    for (const auto& [k, v] : r.headers) {
        typeHeaders += k == "Content-Type";
        lengthHeaders += k == "Content-Length";
    }
    EXPECT_EQ(typeHeaders, 1);
    EXPECT_EQ(lengthHeaders, 1);
    EXPECT_EQ(r.body, std::string(png.begin(), png.end()));
    // Uploads never reach the reply store.
    EXPECT_FALSE(pf::FileUtil::exists(centre->store().pathFor(pf::HttpRequestCentre::storeKey(url))));
}

TEST_F(HttpRequestCentreTest, EveryFaultOfTheServerEndsInExactlyOneBlock) {
    struct Case {
        const char* name;
        Fault fault;
        bool expectError;
        int status;
    };
    const Case cases[] = {
        {"drop", Fault::drop(), true, 0},
        {"garbage", Fault::garbage(), false, 200},
        {"err_des", Fault::errDes("%E4%BD%99%E9%A2%9D%E4%B8%8D%E8%B6%B3"), false, 200},
        {"http 404", Fault::httpError(404), false, 404},
        {"http 503", Fault::httpError(503), false, 503},
        {"delay", Fault::delay(0.05), false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        server.setFault("/user.php", "getself", c.fault);
        int calls = 0;
        Outcome out;
        centre->get(
            selfUrl(), 0,
            [&](const pf::HttpResponse& r, const pf::Bytes& b) {
                ++calls;
                out.done = true;
                out.response = r;
                out.body = b;
            },
            [&](const pf::HttpResponse& r, const pf::HttpError& e) {
                ++calls;
                out.done = true;
                out.response = r;
                out.error = e;
            });
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(out.error.has_value(), c.expectError);
        if (!c.expectError) {
            EXPECT_EQ(out.response->statusCode, c.status);
        }
    }
    Outcome errDes;
    server.clearFaults();
    server.setFault("/user.php", "getself", Fault::errDes("余额不足"));
    errDes = get(selfUrl(), 0);
    EXPECT_EQ(text(errDes.body), R"({"err_des":"余额不足"})");
}

TEST_F(HttpRequestCentreTest, AddressIsEscapedOnceWithSeparatorsKept) {
    server.setReply("/task.php", "SendChat", "{}");
    Outcome out = get(server.url("/task.php?action=SendChat&content=你好 世界&x=%41"), 0);
    ASSERT_FALSE(out.error);
    auto r = server.requests("/task.php", "SendChat");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].queryValue("content"), "你好 世界");
    EXPECT_EQ(r[0].queryValue("x"), "A");  // an existing escape is not escaped again
    EXPECT_NE(r[0].target.find("%E4%BD%A0%E5%A5%BD%20"), std::string::npos);
}

TEST_F(HttpRequestCentreTest, CancelledRequestRunsNeitherBlock) {
    server.setFault("/user.php", "getself", Fault::hold());
    Outcome out;
    pf::HttpRequest request;
    request.url = selfUrl();
    auto task = start(request, out);
    ASSERT_TRUE(server.waitForRequestCount(1, 10));
    task->cancel();
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return centre->pendingCount() == 0; }));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(out.done);
}

// A cancel never waits for the worker: not while it connects to a host that does not answer
// (the main thread would freeze for up to the whole time-out), nor when the centre goes.
TEST_F(HttpRequestCentreTest, ACancelDuringAConnectReturnsAtOnce) {
    // A connect the cancel did not end would hold the worker for its whole time-out; the bound is
    // slack for a loaded machine, far below that.
    constexpr double kConnectTimeout = 20;
    constexpr double kAtOnce = 5;
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "the centre goes" : "the task is cancelled");
        SilentListener silent;
        ASSERT_TRUE(silent.listening());
        const int waitingBefore = silent.waitingConnects();
        pf::HttpRequest request;
        request.url = silent.url("/user.php?action=getself");
        request.timeout = kConnectTimeout;
        Outcome out;
        auto task = start(request, out);
        ASSERT_TRUE(waitUntil([&] { return silent.waitingConnects() > waitingBefore; }));
        const auto before = std::chrono::steady_clock::now();
        if (byDestructor) {
            centre.reset();
            EXPECT_LT(secondsSince(before), kAtOnce);
        } else {
            task->cancel();
            EXPECT_LT(secondsSince(before), kAtOnce);
            // The worker is free again long before the connect's own time-out.
            EXPECT_TRUE(waitUntil([&] { return centre->pendingCount() == 0; }, kAtOnce));
        }
        pf::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(out.done);
        EXPECT_EQ(silent.waitingConnects(), waitingBefore);
        if (!centre) {
            pf::HttpRequestCentre::Config config;
            config.storeFolder = root + "/store";
            centre = std::make_unique<pf::HttpRequestCentre>(config);
        }
    }
}

// A host's name is resolved apart from the HTTP library (so that a cancel can walk away from the
// lookup); the request still names the host to the server, and goes to the next address when
// one cannot be connected to.
TEST_F(HttpRequestCentreTest, ANamedHostIsReachedAtTheAddressesItsNameHas) {
    // 127.0.0.2 is loopback too, but nothing listens there: a connect is refused.
    ScriptedResolver resolver(ScriptedResolver::Table{{"api.example.test", {"127.0.0.1"}},
                               {"second.example.test", {"127.0.0.2", "127.0.0.1"}},
                               {"nowhere.example.test", {}}});
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* host;
        bool reached;
    };
    for (const Case& c : {Case{"api.example.test", true}, Case{"second.example.test", true},
                          Case{"nowhere.example.test", false}}) {
        SCOPED_TRACE(c.host);
        server.clearRequests();
        Outcome out = get("http://" + std::string(c.host) + ":" + port + "/user.php?action=getself", 0, false);
        if (c.reached) {
            ASSERT_FALSE(out.error) << out.error->message;
            EXPECT_EQ(text(out.body), R"({"nickname":"小明","score":12})");
            ASSERT_EQ(server.requestCount(), 1u);
            EXPECT_EQ(server.requests()[0].header("Host"), std::string(c.host) + ":" + port);
        } else {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(out.error->code, pf::HttpError::Code::CannotConnect);
            EXPECT_EQ(server.requestCount(), 0u);
        }
    }
}

// Redirects are followed here, so that a new host's name is looked up as any other: relative and
// absolute addresses, another host by name, a "see other" after a POST fetched with GET, and an
// endless chain given up.
TEST_F(HttpRequestCentreTest, RedirectsAreFollowedToTheAddressTheyName) {
    ScriptedResolver resolver(ScriptedResolver::Table{{"api.example.test", {"127.0.0.1"}}});
    RedirectServer redirects;
    const std::string named = "http://api.example.test:" + std::to_string(server.port());
    struct Case {
        std::string name;
        std::string url;
        std::string method;
        std::string expectedMethod;
    };
    const std::vector<Case> cases = {
        {"absolute, by number", redirects.to(selfUrl()), "GET", "GET"},
        {"absolute, by name", redirects.to(named + "/user.php?action=getself"), "GET", "GET"},
        {"permanent, kept method", redirects.to(named + "/user.php?action=getself", 308), "GET", "GET"},
        {"see other after a POST", redirects.to(named + "/user.php?action=getself"), "POST", "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        pf::HttpRequest request;
        request.url = c.url;
        request.method = c.method;
        if (c.method == "POST") request.body = pf::Bytes{'a', '=', '1'};
        Outcome out;
        start(request, out);
        ASSERT_TRUE(waitUntil([&] { return out.done; }));
        ASSERT_FALSE(out.error) << out.error->message;
        EXPECT_EQ(out.response->statusCode, 200);
        EXPECT_EQ(text(out.body), R"({"nickname":"小明","score":12})");
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].method, c.expectedMethod);
    }

    // Locations relative to the address asked, and one that leads back to itself for ever.
    for (const char* path : {"/a/relative", "/a/rooted"}) {
        SCOPED_TRACE(path);
        Outcome relative = get(redirects.path(path), 0, false);
        ASSERT_FALSE(relative.error) << relative.error->message;
        EXPECT_EQ(text(relative.body), "here");
    }
    Outcome endless = get(redirects.path("/loop"), 0, false);
    ASSERT_TRUE(endless.error);
    EXPECT_EQ(endless.error->code, pf::HttpError::Code::Unknown);
}

// A host-name lookup cannot be broken off, and a name server that never answers would hold the
// worker (and the program's quitting) for the resolver's whole time-out: a cancel frees the
// worker at once, and the centre goes at once, whether the name is the request's own or a
// redirect's.
TEST_F(HttpRequestCentreTest, ACancelDuringANameLookupFreesTheWorkerAtOnce) {
    // Slack for a loaded machine, far below the request's time-out, which a lookup the cancel
    // did not end would take.
    constexpr double kAtOnce = 5;
    ScriptedResolver resolver(ScriptedResolver::Table{});
    RedirectServer redirects;
    restartKeptAlive(1);
    struct Case {
        const char* name;
        bool redirected;
    };
    // Each run asks for a name of its own: a name already being resolved is not asked again.
    int run = 0;
    for (const Case& c : {Case{"the request's own name", false}, Case{"a redirect's name", true}}) {
        for (const bool byDestructor : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byDestructor ? ", the centre goes" : ", the task is cancelled"));
            const int silentBefore = resolver.unanswered();
            const std::string url =
                "http://silent-" + std::to_string(++run) + ".example.test/user.php?action=getself";
            pf::HttpRequest request;
            request.url = c.redirected ? redirects.to(url) : url;
            request.timeout = 20;
            Outcome out;
            auto task = start(request, out);
            ASSERT_TRUE(waitUntil([&] { return resolver.unanswered() > silentBefore; }));
            stopAndExpectTheWorkerFreeAtOnce(*task, byDestructor, kAtOnce);
            pf::RunLoop::main().runUntilIdle();
            EXPECT_FALSE(out.done);
        }
    }
}

// A read that may answer from the store asks, once it failed, whether the host can be reached at
// all, and that check looks the host's name up too. With a name server that never answers, the
// check ends at its own time-out (and the stored reply answers then); a cancel or the centre's
// going ends it at once, so the worker is free for the next request and quitting never waits.
// The name server never answers, so a check that a cancel did not end would end only at its own
// time-out, which comes no sooner than the read's time-out and the check's after it, counted from
// the sending: the worker free (or the centre gone) before then shows the cancel ended it, and a
// loaded machine has seconds to spare for it, not a fixed fraction of one.
TEST_F(HttpRequestCentreTest, TheReachabilityCheckOfAFailedReadEndsAtItsTimeOutOrAtOnceOnACancel) {
    constexpr double kRequestTimeout = 1.0;
    // The earliest a check that waited on for its name could end, from the read's sending.
    constexpr double kCheckEndsAtItsTimeOut = kRequestTimeout + pf::Reachability::kProbeTimeout;
    SilentListener unanswering;  // a connect to it runs out of time
    ASSERT_TRUE(unanswering.listening());
    ScriptedResolver resolver(ScriptedResolver::Table{});
    restartKeptAlive(1);
    auto sendRead = [&](const std::string& host, Outcome& out) {
        const std::string url =
            "http://" + host + ":" + std::to_string(unanswering.port()) + "/user.php?action=getself";
        centre->store().save(pf::HttpRequestCentre::storeKey(url), 200, pf::Bytes{'o', 'l', 'd'});
        pf::HttpRequest request;
        request.url = url;
        request.cacheOption = pf::CacheOption::StoredWhenUnreachable;
        request.timeout = kRequestTimeout;
        return start(request, out);
    };

    {
        SCOPED_TRACE("silent from the start: the check waits for the read's own lookup");
        Outcome out;
        sendRead("silent.example.test", out);
        ASSERT_TRUE(waitUntil([&] { return out.done; }, kCheckEndsAtItsTimeOut + 5));
        ASSERT_FALSE(out.error) << out.error->message;
        EXPECT_TRUE(out.response->fromStore);
        EXPECT_EQ(resolver.timesAsked("silent.example.test"), 1u);
    }

    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "silent for the check, the centre goes" : "silent for the check, a cancel");
        // The read finds the name and its connect runs out of time; the check asks again, and the
        // name server has fallen silent.
        const std::string host = byDestructor ? "gone.example.test" : "cancelled.example.test";
        Outcome out;
        const auto sent = std::chrono::steady_clock::now();
        auto task = sendRead(host, out);
        ASSERT_TRUE(waitUntil([&] { return resolver.timesAsked(host) == 1; }));
        resolver.answerWaiting(host, {"127.0.0.1"});
        ASSERT_TRUE(waitUntil([&] { return resolver.timesAsked(host) == 2; }, kRequestTimeout + 5));
        stopAndExpectTheWorkerFreeAtOnce(*task, byDestructor, kCheckEndsAtItsTimeOut - secondsSince(sent));
        pf::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(out.done);
    }
}

// A list scrolled past cancels the pictures it asked for while the name server says nothing:
// four every 50 ms of one host, or a new name for each of two every 50 ms (200 names in all).
// Lookups of one name are shared, and the threads of names nobody waits for any more have a
// bound, so the cancelled requests pile no threads up, and the workers stay free for the next
// request.
TEST_F(HttpRequestCentreTest, PicturesCancelledWhileTheNameServerIsSilentPileUpNoThreads) {
    using namespace std::chrono_literals;
    constexpr auto kStorm = 5s;
    constexpr auto kStep = 50ms;
    struct Case {
        const char* name;
        int picturesAStep;
        bool newNameEach;
        int mostThreadsAdded;
    };
    for (const Case& c : {Case{"one host", 4, false, 48}, Case{"a new name for each picture", 2, true, 80}}) {
        SCOPED_TRACE(c.name);
        ScriptedResolver resolver(ScriptedResolver::Table{});
        restartKeptAlive(4);  // as many workers as the image loader's
        // The server starts its own threads as it takes its first connection.
        ASSERT_FALSE(get(selfUrl(), 0, false).error);
        const int threadsBefore = testsupport::threadCount();

        std::vector<std::shared_ptr<pf::HttpTask>> shown;
        int picture = 0;
        const auto stormEnd = std::chrono::steady_clock::now() + kStorm;
        for (auto step = std::chrono::steady_clock::now(); step < stormEnd; step += kStep) {
            // The storm is paced by real time: lookups are real threads with real deadlines.
            waitUntil([&] { return std::chrono::steady_clock::now() >= step; }, 1.0);
            for (const auto& task : shown) task->cancel();
            shown.clear();
            for (int i = 0; i < c.picturesAStep; ++i) {
                const std::string n = std::to_string(picture++);
                pf::HttpRequest request;
                request.url = c.newNameEach ? "http://pictures-" + n + ".example.test/p.png"
                                            : "http://pictures.example.test/p/" + n + ".png";
                shown.push_back(centre->send(std::move(request), {}, {}));
            }
        }
        for (const auto& task : shown) task->cancel();
        EXPECT_LT(testsupport::threadCount() - threadsBefore, c.mostThreadsAdded);

        // The silent names never answer: a request held back behind them would wait for ever,
        // so the wait alone tells (no bound on how long a loaded machine takes).
        Outcome next;
        pf::HttpRequest request;
        request.url = selfUrl();
        start(request, next);
        ASSERT_TRUE(waitUntil([&] { return next.done; }, 30.0));
        EXPECT_FALSE(next.error);
    }
}

// Names that hang, their requests given up, hold back no request to a name that resolves (one in
// the hosts file, say): only the lookups requests still wait for count against their bound.
TEST_F(HttpRequestCentreTest, NamesThatHangHoldBackNoRequestToANameThatResolves) {
    ScriptedResolver resolver(ScriptedResolver::Table{{"localhost", {"127.0.0.1"}}});
    restartKeptAlive(1);
    std::deque<Outcome> givenUp;  // never answered; kept for the callbacks all the same
    int hanging = 0;
    for (const int stuck : {8, 32}) {
        SCOPED_TRACE(std::to_string(stuck) + " names hanging");
        while (hanging < stuck) {
            pf::HttpRequest request;
            request.url = "http://hang-" + std::to_string(++hanging) + ".example.test/p.png";
            auto task = start(request, givenUp.emplace_back());
            ASSERT_TRUE(waitUntil([&] { return resolver.unanswered() == hanging; }));
            task->cancel();
        }
        // The hanging names never answer, so a request held back behind them would never end.
        Outcome out;
        pf::HttpRequest request;
        request.url = "http://localhost:" + std::to_string(server.port()) + "/user.php?action=getself&token=abc";
        start(request, out);
        ASSERT_TRUE(waitUntil([&] { return out.done; }, 30.0));
        EXPECT_FALSE(out.error);
    }
    pf::RunLoop::main().runUntilIdle();
    for (const Outcome& out : givenUp) EXPECT_FALSE(out.done);
}

// A worker whose idle time ran out is off the idle list while it closes its connections; a
// request sent then must still be taken when it comes back, or it would wait for ever.
TEST_F(HttpRequestCentreTest, ARequestSentWhileTheWorkerClosesItsConnectionsIsTaken) {
    restartKeptAlive(1, 1e-6);  // the one worker closes its connections all the time
    for (int i = 0; i < 2000; ++i) {
        Outcome out;
        pf::HttpRequest request;
        request.url = selfUrl();
        start(request, out);
        ASSERT_TRUE(waitUntil([&] { return out.done; }, 30.0)) << "request " << i << " was never sent";
        ASSERT_FALSE(out.error) << out.error->message;
    }
}

// What a request holds (its blocks, its progress block, its body sink) is let go on the main
// thread, even when the main thread has run the reply before the worker is done with it.
TEST_F(HttpRequestCentreTest, WhatARequestHoldsIsLetGoOnTheMainThread) {
    struct ThreadNote {
        explicit ThreadNote(std::atomic<bool>* flag) : offMain(flag) {}
        std::atomic<bool>* offMain;
        ~ThreadNote() {
            if (!pf::RunLoop::isMainThread()) *offMain = true;
        }
    };
    struct KeepingSink : pf::HttpBodySink {
        std::shared_ptr<ThreadNote> note;
        bool begin(const pf::HttpResponse&) override { return true; }
        bool write(const std::uint8_t*, std::size_t) override { return true; }
    };
    server.setReply("/empty.php", "", "");
    for (int i = 0; i < 20; ++i) {
        std::atomic<bool> offMain{false};
        {
            pf::HttpRequest request;
            request.url = server.url("/empty.php");
            auto sink = std::make_shared<KeepingSink>();
            sink->note = std::make_shared<ThreadNote>(&offMain);
            request.bodySink = std::move(sink);
            auto note = [&offMain] { return std::make_shared<ThreadNote>(&offMain); };
            centre->send(
                std::move(request), [n = note()](const pf::HttpResponse&, const pf::Bytes&) {},
                [n = note()](const pf::HttpResponse&, const pf::HttpError&) {},
                [n = note()](std::uint64_t, std::uint64_t) {});
        }
        ASSERT_TRUE(waitUntil([&] { return centre->pendingCount() == 0; }));
        pf::RunLoop::main().runUntilIdle();
        ASSERT_FALSE(offMain) << "request " << i;
    }
}

// Bytes that arrive after a cancel are never handed to the body sink (a download's partial file
// may already be another download's), nor is a reply's head.
TEST_F(HttpRequestCentreTest, NothingReachesTheBodySinkAfterACancel) {
    struct GatedSink : pf::HttpBodySink {
        std::mutex mutex;
        std::condition_variable changed;
        bool began = false;
        bool mayGoOn = false;
        std::atomic<int> writes{0};
        bool begin(const pf::HttpResponse&) override {
            std::unique_lock lock(mutex);
            began = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return mayGoOn; });
            return true;
        }
        bool write(const std::uint8_t*, std::size_t) override {
            ++writes;
            return true;
        }
    };
    auto sink = std::make_shared<GatedSink>();
    pf::HttpRequest request;
    request.url = server.url("/images/sample.png");
    request.bodySink = sink;
    Outcome out;
    auto task = start(request, out);
    {
        // The head and the first bytes of the body have arrived while the worker is in begin.
        std::unique_lock lock(sink->mutex);
        ASSERT_TRUE(sink->changed.wait_for(lock, std::chrono::seconds(10), [&] { return sink->began; }));
    }
    task->cancel();
    {
        std::lock_guard lock(sink->mutex);
        sink->mayGoOn = true;
    }
    sink->changed.notify_all();
    ASSERT_TRUE(waitUntil([&] { return centre->pendingCount() == 0; }));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(sink->writes, 0);
    EXPECT_FALSE(out.done);
}

// A task knows when a worker sent it, on the run loop's clock, and not while it waits for one;
// one cancelled while it waits is never sent and runs neither block.
TEST_F(HttpRequestCentreTest, AWaitingTaskIsSentByAWorkerOrNeverOnceCancelled) {
    centre.reset();
    pf::HttpRequestCentre::Config config;
    config.storeFolder = root + "/store";
    config.workers = 1;
    centre = std::make_unique<pf::HttpRequestCentre>(config);
    server.setFault("/user.php", "getself", Fault::hold(), 1);
    auto request = [&](const char* token) {
        pf::HttpRequest r;
        r.url = server.url(std::string("/user.php?action=getself&token=") + token);
        return r;
    };
    clock->advance(7);
    Outcome first, waiting, next;
    auto held = start(request("first"), first);
    auto cancelled = start(request("waiting"), waiting);
    auto later = start(request("next"), next);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(std::optional<double>(7), held->sentAt());
    EXPECT_FALSE(cancelled->sentAt());
    cancelled->cancel();
    clock->advance(2);
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first.done && next.done && centre->pendingCount() == 0; }));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(waiting.done);
    EXPECT_FALSE(cancelled->sentAt());
    EXPECT_EQ(std::optional<double>(9), later->sentAt());
    std::vector<std::string> tokens;
    for (const auto& r : server.requests()) tokens.push_back(r.queryValue("token"));
    EXPECT_EQ((std::vector<std::string>{"first", "next"}), tokens);
}

TEST_F(HttpRequestCentreTest, AddressesOtherThanHttpFail) {
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not an address", "http://user@evil/x"}) {
        SCOPED_TRACE(url);
        Outcome out = get(url, 0);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->code, pf::HttpError::Code::BadAddress);
    }
}

TEST_F(HttpRequestCentreTest, RangedRequestGetsOnlyTheAskedBytes) {
    std::string file = "0123456789abcdefghijklmnopqrstuvwxyz";
    server.addFile("/images/probe.png", file, "image/png");
    pf::HttpRequest request;
    request.url = server.url("/images/probe.png");
    request.headers = {{"Range", "bytes=16-23"}};
    Outcome out;
    start(request, out);
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.response->statusCode, 206);
    EXPECT_EQ(text(out.body), "ghijklmn");

    server.setHonourRanges(false);
    pf::HttpResult whole = pf::HttpRequestCentre::sendSynchronously(request);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(text(whole.body), file);
}

TEST(HttpUrlTest, ParsesAbsoluteHttpAddresses) {
    auto u = pf::parseHttpUrl("HTTP://Example.COM:8080/a/b.php?x=1#frag");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "http");
    EXPECT_EQ(u->host, "example.com");
    EXPECT_EQ(u->port, 8080);
    EXPECT_EQ(u->target, "/a/b.php?x=1");
    auto s = pf::parseHttpUrl("https://h?q");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->port, 443);
    EXPECT_EQ(s->target, "/?q");
    for (const char* bad : {"", "http://", "http://:80/", "http://h:0/", "http://h:99999/", "http://h:8a/",
                            "mailto:x@y", "http://a b/"}) {
        EXPECT_FALSE(pf::parseHttpUrl(bad)) << bad;
    }
}

// The Host header names an IPv6 address in brackets, and a port only when it is not the
// scheme's own.
TEST(HttpUrlTest, NamesTheHostAsTheHostHeaderDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/", "h"},           {"http://h:8080/", "h:8080"},       {"https://h:443/", "h"},
        {"https://h:80/", "h:80"},    {"http://[::1]/", "[::1]"},         {"http://[::1]:8080/", "[::1]:8080"},
        {"https://[2001:DB8::A]/", "[2001:db8::a]"},
    };
    for (const auto& [url, expected] : cases) {
        auto parsed = pf::parseHttpUrl(url);
        ASSERT_TRUE(parsed) << url;
        EXPECT_EQ(parsed->hostHeader(), expected) << url;
    }
}

TEST_F(HttpRequestCentreTest, FixturesAnswerByPathAndActionAndNameThisServer) {
    Outcome goods = get(server.url("/goods.php?action=getgoodslist&previous=1&next=30"), 0);
    ASSERT_FALSE(goods.error);
    EXPECT_EQ(goods.response->statusCode, 200);
    std::string body = text(goods.body);
    EXPECT_NE(body.find(server.url("/images/goods1.png")), std::string::npos);
    EXPECT_EQ(body.find("{{BASE}}"), std::string::npos);

    Outcome page = get(server.url("/howtoplay.php"), 0);
    ASSERT_FALSE(page.error);
    EXPECT_NE(text(page.body).find("<html>"), std::string::npos);

    // An action is only ever a plain file name, and so is every part of a page's path.
    for (const char* target : {"/user.php?action=../../../etc/passwd", "/user.php?action=nothing",
                               "/images/..%2F..%2Fapi%2Fuser%2Flogin.json", "/nowhere.php?action=login",
                               "/..%2Fapi%2Fuser%2Flogin.json", "/activity/..%2F..%2Fapi%2Fuser%2Flogin", "/nowhere"}) {
        SCOPED_TRACE(target);
        Outcome out = get(server.url(target), 0);
        ASSERT_FALSE(out.error);
        EXPECT_EQ(out.response->statusCode, 404);
    }
}

// Every address in the sample data is this server's and answered by it: the web pages its
// replies name (with its own address filled in) as well as the pictures.
TEST_F(HttpRequestCentreTest, EveryAddressOfTheSampleDataIsServed) {
    namespace fs = std::filesystem;
    const std::string base = server.baseUrl();
    std::vector<std::string> addresses;
    std::function<void(const pf::Value&)> collect = [&](const pf::Value& v) {
        if (v.isString() && (v.textView().find("://") != std::string_view::npos || v.textView().starts_with("{{BASE}}")))
            addresses.push_back(v.text());
        for (const pf::Value& item : v.array()) collect(item);
        for (const auto& [key, item] : v.dict()) collect(item);
    };
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(server.fixturesDir()) / "api")) {
        if (entry.path().extension() != ".json") continue;
        auto bytes = pf::FileUtil::readFile(entry.path().string());
        ASSERT_TRUE(bytes);
        collect(pf::json::parse(std::string(bytes->begin(), bytes->end())));
    }
    ASSERT_GT(addresses.size(), 10u);
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    for (std::string address : addresses) {
        SCOPED_TRACE(address);
        ASSERT_EQ(0u, address.rfind("{{BASE}}/", 0));
        address.replace(0, 8, base);
        Outcome out = get(pf::Url::escapeAddress(address), 0);
        ASSERT_FALSE(out.error);
        EXPECT_EQ(out.response->statusCode, 200);
        if (out.response->header("Content-Type").value_or("").starts_with("text/html")) {
            EXPECT_NE(text(out.body).find("<body>"), std::string::npos);
            EXPECT_EQ(text(out.body).find("{{BASE}}"), std::string::npos);
        }
    }
}

// A detail fixture answers with the record of the list item the request names, whichever way
// the list writes its id; an unknown or missing id gets the server's error reply.
TEST_F(HttpRequestCentreTest, DetailFixturesFollowTheIdInTheRequest) {
    struct Case {
        const char* target;
        const char* path;  // where the record sits in the reply
        const char* id;    // the record's id, "" for the error reply
        const char* field;
        const char* value;
    };
    for (const Case& c : {Case{"/goods.php?action=getgoods&goodsid=12", "", "12", "name", "保温杯 3号"},
                          Case{"/goods.php?action=getgoods&goodsid=3", "", "3", "name", "话费卡"},
                          Case{"/goods.php?action=getgoods&goodsid=999", "", "", "err_des", "商品不存在"},
                          Case{"/goods.php?action=getgoods", "", "", "err_des", "商品不存在"},
                          Case{"/task.php?action=GetTaskDetail&id=4&token=t", "data", "4", "typeid", "1"},
                          Case{"/task.php?action=GetTaskDetail&id=7", "data", "7", "typeid", "2"},
                          Case{"/task.php?action=GetTaskDetail&id=abc", "", "", "err_des", "任务不存在"}}) {
        SCOPED_TRACE(c.target);
        Outcome out = get(server.url(c.target), 0);
        ASSERT_FALSE(out.error);
        const pf::Value reply = pf::json::parse(text(out.body));
        const pf::Value record = *c.path ? reply[c.path] : reply;
        EXPECT_EQ(c.id, record["id"].text());
        EXPECT_EQ(c.value, record[c.field].text());
        for (const auto& [key, value] : record.dict()) EXPECT_NE('_', key.view().front()) << key.view();
    }
}

// The fake server's hold: a release that comes right after the request was recorded (before
// the handler starts waiting) must not be lost. The observer runs in exactly that gap.
TEST_F(HttpRequestCentreTest, HeldRequestReleasedRightAfterRecordingIsAnswered) {
    server.setFault("/user.php", "getself", Fault::hold(), 1);
    server.setRequestObserver([this](const testsupport::RecordedRequest&) { server.releaseHeld(); });
    pf::HttpRequest request;
    request.url = selfUrl();
    request.timeout = 5;  // a lost release shows as a time-out, not as a hung test
    Outcome out;
    start(request, out);
    ASSERT_TRUE(waitUntil([&] { return out.done; }, 10));
    server.setRequestObserver(nullptr);
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(text(out.body), R"({"nickname":"小明","score":12})");
    EXPECT_EQ(server.heldCount(), 0u);
}

// A held request counts as held from the moment it is recorded, and a release given before a
// request arrives does not let that later request through.
TEST_F(HttpRequestCentreTest, HoldCountsFromRecordingAndEarlierReleasesDoNotApply) {
    server.releaseHeld();
    server.setFault("/user.php", "getself", Fault::hold(), 1);
    std::atomic<std::size_t> heldWhenRecorded{99};  // written on the server's thread
    server.setRequestObserver(
        [this, &heldWhenRecorded](const testsupport::RecordedRequest&) { heldWhenRecorded = server.heldCount(); });
    pf::HttpRequest request;
    request.url = selfUrl();
    Outcome out;
    start(request, out);
    ASSERT_TRUE(server.waitForRequestCount(1, 10));
    ASSERT_TRUE(waitUntil([&] { return heldWhenRecorded != 99; }));
    server.setRequestObserver(nullptr);
    EXPECT_EQ(heldWhenRecorded, 1u);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(out.done);
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return out.done; }, 10));
    EXPECT_FALSE(out.error);
}

// Reads share one kept connection per worker and survive the server closing it; requests that
// change something always go on a fresh connection, so they are never sent twice.
TEST_F(HttpRequestCentreTest, OnlyReadsUseKeptConnectionsAndAClosedOneIsRetriedOnce) {
    restartKeptAlive(1);
    auto send = [&](bool idempotent) {
        pf::HttpRequest request;
        request.url = selfUrl();
        request.idempotent = idempotent;
        Outcome out;
        start(request, out);
        EXPECT_TRUE(waitUntil([&] { return out.done; }));
        return out;
    };
    ASSERT_FALSE(send(true).error);
    ASSERT_FALSE(send(true).error);
    ASSERT_FALSE(send(false).error);
    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].remotePort, recorded[1].remotePort);
    EXPECT_NE(recorded[0].remotePort, recorded[2].remotePort);

    // The server drops the kept connection: the next read still gets its reply, once.
    ASSERT_TRUE(server.restart());
    server.clearRequests();
    Outcome read = send(true);
    ASSERT_FALSE(read.error) << read.error->message;
    EXPECT_EQ(server.requestCount(), 1u);
}

// Sequential reads go to the worker that went idle last, so with several workers they still
// share one kept connection instead of opening one per worker.
TEST_F(HttpRequestCentreTest, SequentialReadsKeepToOneConnection) {
    restartKeptAlive(4);
    // Threads of earlier tests may still keep connections of their own.
    const std::size_t keptBefore = pf::detail::keptConnectionCount();
    for (int i = 0; i < 20; ++i) ASSERT_FALSE(get(selfUrl(), 0).error);
    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 20u);
    for (const auto& request : recorded) EXPECT_EQ(request.remotePort, recorded[0].remotePort);
    EXPECT_EQ(pf::detail::keptConnectionCount(), keptBefore + 1);
}

// Requests sent together each get a worker of their own, and none is lost or answered twice
// however sends and finishing workers meet: at once, and chained from completions.
TEST_F(HttpRequestCentreTest, ParallelAndChainedRequestsAreEachAnsweredOnce) {
    server.setFault("/user.php", "getself", Fault::hold(), 4);
    std::vector<Outcome> held(4);
    pf::HttpRequest request;
    request.url = selfUrl();
    for (auto& out : held) start(request, out);
    // All four reach the server while none is answered: four workers are busy at once.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 4; }));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return std::all_of(held.begin(), held.end(), [](auto& o) { return o.done; }); }));

    server.clearRequests();
    constexpr int kBurst = 40;
    constexpr int kChain = 40;
    std::vector<int> answers(kBurst + kChain, 0);
    int chained = 0;
    std::function<void()> next = [&] {
        const int index = kBurst + chained++;
        centre->get(
            selfUrl(), 0,
            [&, index](const pf::HttpResponse&, const pf::Bytes&) {
                ++answers[index];
                if (chained < kChain) next();
            },
            [&, index](const pf::HttpResponse&, const pf::HttpError&) { ++answers[index]; });
    };
    for (int i = 0; i < kBurst; ++i) {
        centre->get(
            selfUrl(), 0, [&, i](const pf::HttpResponse&, const pf::Bytes&) { ++answers[i]; },
            [&, i](const pf::HttpResponse&, const pf::HttpError&) { ++answers[i]; });
        if (i == kBurst / 2) next();
    }
    ASSERT_TRUE(waitUntil([&] { return centre->pendingCount() == 0 && chained == kChain; }));
    pf::RunLoop::main().runUntilIdle();
    for (int i = 0; i < kBurst + kChain; ++i) EXPECT_EQ(answers[i], 1) << i;
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kBurst + kChain));
}

TEST_F(HttpRequestCentreTest, IdleKeptConnectionsAreClosed) {
    restartKeptAlive(1, 0.2);
    const std::size_t keptBefore = pf::detail::keptConnectionCount();
    ASSERT_FALSE(get(selfUrl(), 0).error);
    EXPECT_EQ(pf::detail::keptConnectionCount(), keptBefore + 1);
    // Real time passes here: the connection is a real socket, closed by the idle worker.
    EXPECT_TRUE(waitUntil([&] { return pf::detail::keptConnectionCount() == keptBefore; }, 10));
}

// Picture uploads go out form-encoded and run to tens of kilobytes; they reach the server whole.
TEST_F(HttpRequestCentreTest, LargeFormEncodedBodiesReachTheServerWhole) {
    pf::HttpRequest request;
    request.url = server.url("/task.php?action=UploadTaskPic");
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = pf::Bytes(100000, 0x89);
    request.idempotent = false;
    Outcome out;
    start(request, out);
    ASSERT_TRUE(waitUntil([&] { return out.done; }));
    const auto uploads = server.requests("/task.php", "UploadTaskPic");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].body, std::string(100000, '\x89'));
}
