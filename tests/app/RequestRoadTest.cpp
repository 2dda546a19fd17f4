// The request road through the real request centre and the fake API server: escaping, cache
// options, writing and password-carrying requests, failures and HTTP error statuses.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/app/AppFixture.h"

namespace apptest {
namespace {

// Every helper fills an app::ApiCall whose callbacks write into a shared_ptr record, so the record
// outlives the helper's frame and the callbacks can still reach it when the test reads it.
class RequestRoadTest : public AppTest {
protected:
    // Each flag belongs to one callback. The test waits on `arrived` or `failed`, and then reads
    // `succeeded` to tell a reply the handler took from one that arrived but went no further.
    struct Outcome {
        bool arrived = false;
        bool succeeded = false;
        bool failed = false;
        std::string body;
    };
    // Tests pass `cacheOption` as a bare number: 5 may answer from the reply store, and 0 never
    // does. With `overlay` set, `screen` hosts the progress overlay, so a test can check that it
    // shows and goes.
    std::shared_ptr<Outcome> send(const std::string& path, int cacheOption, bool overlay = false) {
        auto outcome = std::make_shared<Outcome>();
        app::ApiCall call;
        call.path = path;
        call.cacheOption = cacheOption;
        if (overlay) call.overlayView = screen;
        call.arrived = [outcome](const pf::HttpResponse&, const pf::Bytes&) { outcome->arrived = true; };
        call.succeeded = [outcome](const pf::Bytes& b) {
            outcome->succeeded = true;
            // The bytes are copied as text, so the stored-versus-offline checks can compare bodies
            // as plain strings.
            outcome->body.assign(b.begin(), b.end());
        };
        call.failed = [outcome] { outcome->failed = true; };
        app::sendApiRequest(std::move(call));
        return outcome;
    }
    // This does not wait on `succeeded`. A reply that arrives and is turned away, such as one
    // carrying err_des, still settles. A false result means neither flag was set before waitUntil
    // gave up, so callers wrap it in ASSERT_TRUE.
    bool settle(const std::shared_ptr<Outcome>& o) {
        return waitUntil([&] { return o->arrived || o->failed; });
    }
    // Flushing first puts pending store writes on disk before the count. The error_code overloads
    // end the loop on a missing or unreadable directory, which gives 0 rather than an exception.
    std::size_t storedFiles() {
        centre->store().flush();
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(sandboxRoot() + "/RequestStore", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) ++n;
        return n;
    }
    // The view is used only as the overlay host. Its 375x667 frame is never checked.
    std::shared_ptr<pf::UIView> screen = pf::make<pf::UIView>(pf::CGRect{0, 0, 375, 667});

    // Two tests shorten the road's time-out. Restoring the default here keeps later tests from
    // inheriting five seconds.
    void TearDown() override {
        app::setApiRequestTimeout(pf::HttpRequestCentre::kDefaultTimeout);
        AppTest::TearDown();
    }

    // More requests than the centre has workers: the server holds each one until the test lets
    // it answer, and the manual clock stands for the time the server takes.
    static constexpr int kWorkers = 4;  // the fixture's centre has the default four
    // Five seconds is more than one server round of three but less than two rounds (six). A
    // time-out counted from queueing would therefore fail the third group of four, while one
    // counted from sending would not.
    static constexpr double kShortTimeout = 5.0;
    static constexpr double kServerSeconds = 3.0;

    // A request told apart at the server by its number `n`.
    struct Numbered {
        // The failure and success counters let tests prove each request is reported exactly once,
        // not just at least once.
        int successes = 0;
        int failures = 0;
        bool atServerWhenFailed = false;  // the server had it when the failure was reported
        // The task is kept so a test can cancel a request while it still waits for a worker.
        std::shared_ptr<pf::HttpTask> task;
    };
    // Counts the getself requests the server recorded whose `n` matches. A result of 1 means the
    // request reached the server once and was never retried.
    std::size_t atServer(int n) const {
        const auto all = server.requests("/user.php", "getself");
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [&](const auto& r) { return r.queryValue("n") == std::to_string(n); }));
    }
    // Each request carries its number through formatApiPath's %d and uses option 0, so no stored
    // reply can answer it.
    std::shared_ptr<Numbered> sendNumbered(int n) {
        auto out = std::make_shared<Numbered>();
        app::ApiCall call;
        call.path = app::formatApiPath("/user.php?action=getself&token=t&n=%d", {n});
        call.cacheOption = 0;
        call.succeeded = [out](const pf::Bytes&) { ++out->successes; };
        call.failed = [this, out, n] {
            ++out->failures;
            // This samples the server's record at the moment of failure. It is what lets a test
            // say a time-out only failed a request the server already had.
            out->atServerWhenFailed = atServer(n) == 1;
        };
        out->task = app::sendApiRequest(std::move(call));
        return out;
    }
    // Counts the requests whose chosen counter, picked by member pointer, is positive. For
    // example, after the first release in the worker test, count(sent, &Numbered::successes) is 4.
    static int count(const std::vector<std::shared_ptr<Numbered>>& sent, int Numbered::*field) {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const auto& o) { return *o.*field > 0; }));
    }
};

// The nickname holds &, =, +, a space, non-ASCII text and %. The %@ placeholder escapes all of
// them, and the server's parsed query gives back the original text.
TEST_F(RequestRoadTest, EveryValueArrivesAsTheTextThatWasGiven) {
    const std::string nickname = "a&b=c+d 小明%";
    const std::string path = app::formatApiPath("/user.php?action=modifynickname&nickname=%@&token=%@",
                                                {nickname, std::string("tok")});
    EXPECT_EQ("/user.php?action=modifynickname&nickname=a%26b%3Dc%2Bd%20%E5%B0%8F%E6%98%8E%25&token=tok", path);
    auto outcome = send(path, 5);
    ASSERT_TRUE(settle(outcome));
    auto requests = server.requests("/user.php", "modifynickname");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(nickname, requests[0].queryValue("nickname"));
    EXPECT_EQ("tok", requests[0].queryValue("token"));
    EXPECT_EQ(3u, requests[0].query.size());  // nothing split off the value
    EXPECT_EQ("/user.php?action=modifynickname&nickname=a%26b%3Dc%2Bd%20%E5%B0%8F%E6%98%8E%25&token=tok",
              requests[0].target);
}

// %d and %zd print integers, and %f prints six decimals (1.5 becomes 1.500000). %@ escapes text,
// so "%" becomes %25. A fifth placeholder with only four values becomes the escaped text (null).
// rawQuery is inserted as given, keeping its & and =, while apiQueryComponent escapes just the
// type value. %% gives one literal %.
TEST_F(RequestRoadTest, FormatPlaceholders) {
    EXPECT_EQ("/x?a=7&b=3&c=1.500000&d=%25&e=%28null%29",
              app::formatApiPath("/x?a=%d&b=%zd&c=%f&d=%@&e=%@", {7, 3L, 1.5, "%"}));
    EXPECT_EQ("/goods.php?action=getgoodslist&next=30&previous=2&zone=1&type=%E5%A5%B3",
              app::formatApiPath("/goods.php?action=getgoodslist&next=30&previous=%d&%@",
                                 {2, app::rawQuery("zone=1&type=" + app::apiQueryComponent("女"))}));
    EXPECT_EQ("100%", app::formatApiPath("100%%", {}));
}

// What a list takes from a reply: nothing from a reply that is not a JSON object; from an object,
// what the mapping gives under the key, but never the record it would make of the whole reply.
// The lists that take only an array as a page read an array where the mapping reads one, a text
// holding one included.
TEST_F(RequestRoadTest, AListIsWhatTheMappingGivesUnderItsKey) {
    using Shape = app::ApiReply::ListShape;
    // A nullopt means the call gave no list at all. An empty vector means it gave a list with
    // nothing in it. The cases depend on that difference.
    struct Case {
        const char* reply;
        std::optional<std::vector<std::string>> array;    // titles with ListShape::Array
        std::optional<std::vector<std::string>> any;      // titles with ListShape::ArrayOrObject
        std::optional<std::vector<std::string>> records;  // titles of `records`: only an array
    };
    using Titles = std::vector<std::string>;
    // In the first case the 3 between two objects is dropped, giving a and b. A text holding an
    // array is read like the array itself. Only ArrayOrObject turns a single object, bare or
    // inside a text, into a one-item list. `records` answers only for an array, including an empty
    // one. A top-level title never becomes a record. Replies that are not objects give nullopt
    // everywhere.
    const Case cases[] = {
        {R"({"passbook":[{"title":"a"},3,{"title":"b"}],"count":2})", Titles{"a", "b"}, Titles{"a", "b"},
         Titles{"a", "b"}},
        {R"({"passbook":"[{\"title\":\"t\"},{\"title\":\"u\"}]"})", Titles{"t", "u"}, Titles{"t", "u"},
         Titles{"t", "u"}},
        {R"({"passbook":"[]"})", Titles{}, Titles{}, Titles{}},
        {R"({"passbook":"{\"title\":\"t\"}"})", Titles{}, Titles{"t"}, std::nullopt},
        {R"({"passbook":"not json"})", Titles{}, Titles{}, std::nullopt},
        {R"({"passbook":{"title":"one"}})", Titles{}, Titles{"one"}, std::nullopt},
        {R"({"passbook":[],"count":0})", Titles{}, Titles{}, Titles{}},
        {R"({"passbook":null,"count":0})", Titles{}, Titles{}, std::nullopt},
        {R"({"title":"whole","count":0})", Titles{}, Titles{}, std::nullopt},
        {R"({"passbook":7})", Titles{}, Titles{}, std::nullopt},
        {R"([{"title":"a"}])", std::nullopt, std::nullopt, std::nullopt},
        {R"("text")", std::nullopt, std::nullopt, std::nullopt},
        {"<html>", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    const pf::Class* cls = pf::Class::named("MyPassBookModel");
    ASSERT_TRUE(cls);
    // Each item is read as an object's title, so these checks expect lists that hold objects only.
    // The first case shows that a non-object is left out before this point.
    auto titles = [](const std::optional<pf::Array>& list) -> std::optional<std::vector<std::string>> {
        if (!list) return std::nullopt;
        std::vector<std::string> out;
        for (const pf::Value& item : *list) out.push_back(item.as<pf::Object>()->valueForKey("title").text());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string text = c.reply;
        const pf::Bytes bytes(text.begin(), text.end());
        const pf::Value json = pf::json::parse(bytes);
        // The reply carries both the raw bytes and their parse. Here the parse comes from
        // pf::json::parse, so an empty or HTML body is checked through whatever value that
        // returns.
        const app::ApiReply reply{bytes, json};
        EXPECT_EQ(c.array, titles(reply.list("passbook", *cls, Shape::Array)));
        EXPECT_EQ(c.any, titles(reply.list("passbook", *cls, Shape::ArrayOrObject)));
        EXPECT_EQ(c.records, titles(reply.records("passbook", *cls)));
    }
}

// The first option-5 fetch leaves exactly one stored file. That file, the store directory and
// every entry below it have no group or other permission bits. With the server stopped, the same
// path is answered from the store with the same body and no toast.
TEST_F(RequestRoadTest, OptionFiveAnswersFromTheStoreWhenTheServerIsDown) {
    const std::string path = "/task.php?action=GetTaskTypeList";
    auto first = send(path, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(first->succeeded);
    // The reply store is the owner's alone.
    ASSERT_EQ(1u, storedFiles());
    EXPECT_EQ(std::filesystem::perms::none,
              std::filesystem::status(sandboxRoot() + "/RequestStore").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    for (auto it = std::filesystem::recursive_directory_iterator(sandboxRoot() + "/RequestStore");
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto perms = it->status().permissions();
        EXPECT_EQ(std::filesystem::perms::none, perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all))
            << it->path();
    }
    server.stop();
    auto second = send(path, 5);
    ASSERT_TRUE(settle(second));
    EXPECT_TRUE(second->succeeded);
    EXPECT_EQ(first->body, second->body);
    EXPECT_EQ("", app::ToastView::lastText());

    // Option 0 skips the store, so with the server stopped it fails even though a stored reply
    // exists. The overlay shows as soon as the request is sent.
    auto zero = send(path, 0, true);
    EXPECT_TRUE(pf::ProgressOverlay::overlayForView(screen.get()));
    ASSERT_TRUE(settle(zero));
    EXPECT_TRUE(zero->failed);
    EXPECT_FALSE(zero->succeeded);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
    // Half a second on the manual clock lets the overlay hide. The check passes if there is no
    // overlay, or if there is one and it is not showing.
    advance(0.5);
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(screen.get()) &&
                 pf::ProgressOverlay::overlayForView(screen.get())->isShowing());
}

// Six paths are matched by the loop and three more on their own. Each is a writing request, as is
// checked, while the two getself/getgoods paths are not. Below, a share and a login both succeed
// with option 5, yet nothing is stored.
TEST_F(RequestRoadTest, WritingRequestsAlwaysFetchAndPasswordRepliesNeverReachTheDisk) {
    EXPECT_TRUE(app::isWritingRequest("/user.php?action=doshare&token=x"));
    EXPECT_TRUE(app::isWritingRequest("/goods.php?action=exchange&goodsid=1&token=x"));
    EXPECT_TRUE(app::isWritingRequest("/sms.php?action=auth&mobile=1"));
    for (const char* path : {"/user.php?action=login&mobile=1", "/user.php?action=createguest&devicetoken=d",
                             "/task.php?action=UploadTaskPic&token=x", "/task.php?action=ClaimTask&id=1",
                             "/lottery.php?action=joinlottery&id=1", "/user.php?action=withdraw&money=1"})
        EXPECT_TRUE(app::isWritingRequest(path)) << path;
    EXPECT_FALSE(app::isWritingRequest("/user.php?action=getself&token=x"));
    EXPECT_FALSE(app::isWritingRequest("/goods.php?action=getgoods&goodsid=1"));
    EXPECT_TRUE(app::carriesPassword("/user.php?action=login&mobile=1&pwd=AB&devicetoken=d&platform=ios"));

    const std::string share = "/user.php?action=doshare&token=tok";
    auto first = send(share, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(first->succeeded);
    const std::string login = app::formatApiPath("/user.php?action=login&mobile=%@&pwd=%@&devicetoken=%@&platform=ios",
                                                 {"13800138000", "E10ADC3949BA59ABBE56E057F20F883E", "dev"});
    auto logged = send(login, 5);
    ASSERT_TRUE(settle(logged));
    ASSERT_TRUE(logged->succeeded);
    // Zero files after two successful option-5 requests shows that neither the writing reply nor
    // the reply to the password-carrying login was written.
    EXPECT_EQ(0u, storedFiles());

    server.stop();
    auto again = send(share, 5);
    ASSERT_TRUE(settle(again));
    EXPECT_FALSE(again->succeeded);  // no stored reply stands in for a credit
    EXPECT_TRUE(again->failed);
}

// A 500 HTML body without err_des fails with the generic toast. With err_des, whether under 403 or
// 200, the request neither fails nor succeeds, and the toast shows the err_des text. The escaped
// form arrives unescaped, as the expected toast states.
TEST_F(RequestRoadTest, ErrorStatusWithoutErrDesIsAFailureAndWithErrDesShowsIt) {
    server.setReply("/user.php", "getself", "<html>Internal error</html>", 500, "text/html");
    auto plain = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(plain));
    EXPECT_TRUE(plain->failed);
    EXPECT_FALSE(plain->succeeded);
    EXPECT_EQ("请求异常", app::ToastView::lastText());

    // Clearing the last toast keeps one case's message from passing for the next case's.
    app::ToastView::reset();
    server.setReply("/user.php", "getself", R"({"err_des":"%E8%AF%B7%E5%85%88%E7%99%BB%E5%BD%95"})", 403);
    auto described = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(described));
    EXPECT_FALSE(described->failed);
    EXPECT_FALSE(described->succeeded);
    EXPECT_EQ("请先登录", app::ToastView::lastText());

    app::ToastView::reset();
    server.setReply("/user.php", "getself", R"({"err_des":"余额不足"})", 200);
    auto refused = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(refused));
    EXPECT_FALSE(refused->succeeded);
    EXPECT_EQ("余额不足", app::ToastView::lastText());
}

TEST_F(RequestRoadTest, GarbageIsHandedOnAndADroppedConnectionFails) {
    server.setFault("/user.php", "getself", testsupport::Fault::garbage(), 1);
    auto garbage = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(garbage));
    // Not JSON: it passes the reply check and the handler's own rule decides.
    EXPECT_TRUE(garbage->arrived);
    EXPECT_TRUE(garbage->succeeded);
    EXPECT_FALSE(garbage->failed);

    server.setFault("/user.php", "getself", testsupport::Fault::drop(), 1);
    // Option 0 keeps the store out, so the dropped connection alone decides the result. It fails
    // without `arrived`, because no response ever reached the road.
    auto dropped = send("/user.php?action=getself&token=t", 0);
    ASSERT_TRUE(settle(dropped));
    EXPECT_TRUE(dropped->failed);
    EXPECT_FALSE(dropped->arrived);
    EXPECT_FALSE(dropped->succeeded);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
}

// The road's time-out passes on the main run loop's clock too: a held request fails with
// "请求异常" once 30 seconds pass there, without waiting for them in real time, and its reply
// reaches nobody afterwards.
TEST_F(RequestRoadTest, AHeldRequestTimesOutOnTheRunLoopsClock) {
    // The server holds this one request. The wait ensures the clock is advanced only after the
    // server really has it.
    server.setFault("/user.php", "getself", testsupport::Fault::hold(), 1);
    auto held = send("/user.php?action=getself&token=t", 0, true);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The clock is 29.5 seconds in and the request has not failed. Another 0.6 seconds takes it to
    // 30.1, past the 30-second limit, with no real waiting.
    advance(29.5);
    EXPECT_FALSE(held->failed);
    advance(0.6);
    EXPECT_TRUE(held->failed);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(screen.get()) &&
                 pf::ProgressOverlay::overlayForView(screen.get())->isShowing());
    // Releasing the held request after the time-out shows that its late reply never sets
    // `arrived`. The failed request is finished for good.
    server.releaseHeld();
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(held->arrived);
}

// Twelve requests on four workers against a server that takes three seconds for each: the last
// four wait six seconds for a worker, yet all reply within a five-second time-out, which counts
// from when each is sent.
TEST_F(RequestRoadTest, WaitingForAWorkerDoesNotCountTowardsTheTimeOut) {
    // All twelve are queued at once, and the server holds each until released. Each round waits
    // for four held requests, moves the clock three seconds, releases them, and waits for the
    // success count to reach 4, then 8, then 12.
    app::setApiRequestTimeout(kShortTimeout);
    server.setFault("/user.php", "getself", testsupport::Fault::hold());
    std::vector<std::shared_ptr<Numbered>> sent;
    for (int n = 0; n < 3 * kWorkers; ++n) sent.push_back(sendNumbered(n));
    // The last group is queued at time 0 but sent at 6. If the time-out counted from queueing it
    // would fire at 5, so these successes show it counts from sending.
    for (int answered = kWorkers; answered <= 3 * kWorkers; answered += kWorkers) {
        SCOPED_TRACE(answered);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == kWorkers; }));
        advance(kServerSeconds);
        server.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return count(sent, &Numbered::successes) == answered; }));
    }
    ASSERT_TRUE(waitForRequests());
    advance(2 * kShortTimeout);  // nothing is left to time out
    for (int n = 0; n < 3 * kWorkers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(1, sent[n]->successes);
        EXPECT_EQ(0, sent[n]->failures);
        // One server record per number means no request was retried by the time-out or anything
        // else.
        EXPECT_EQ(1u, atServer(n));
    }
    EXPECT_EQ("", app::ToastView::lastText());
}

// A time-out only ever fails a request the server has. Of eight requests on four workers
// against a server that never answers, the first four time out five seconds after they were
// sent; the other four are sent then and time out five seconds later. A ninth, cancelled while
// it waits, never reaches the server and reports nothing. Each request is reported once.
TEST_F(RequestRoadTest, ATimeOutFailsOnlySentRequestsAndACancelledWaitingOneIsNeverSent) {
    // Nine requests are queued: eight that will be sent and a ninth, cancelled below while still
    // waiting behind them.
    app::setApiRequestTimeout(kShortTimeout);
    server.setFault("/user.php", "getself", testsupport::Fault::hold());
    std::vector<std::shared_ptr<Numbered>> sent;
    for (int n = 0; n < 2 * kWorkers; ++n) sent.push_back(sendNumbered(n));
    const int waitingNumber = 2 * kWorkers;
    auto cancelled = sendNumbered(waitingNumber);
    cancelled->task->cancel();

    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == kWorkers; }));
    advance(kShortTimeout + 0.5);
    // After 5.5 seconds only the four sent requests have failed. The four still waiting for a
    // worker have not started their clocks.
    EXPECT_EQ(kWorkers, count(sent, &Numbered::failures)) << "the waiting ones failed too";
    // Reaching eight held shows two things: the server still holds the first four after the client
    // gave up on them, and the next four were sent as their workers freed.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2 * kWorkers; }));
    advance(kShortTimeout + 0.5);
    EXPECT_EQ(2 * kWorkers, count(sent, &Numbered::failures));

    server.releaseHeld();
    ASSERT_TRUE(waitForRequests());
    for (int n = 0; n < 2 * kWorkers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(1, sent[n]->failures);
        EXPECT_EQ(0, sent[n]->successes);
        // True for all eight: each failure was reported only once the server had that request.
        EXPECT_TRUE(sent[n]->atServerWhenFailed);
        EXPECT_EQ(1u, atServer(n));
    }
    EXPECT_EQ(0, cancelled->failures + cancelled->successes);
    // The cancelled request never reached the server. Neither of its callbacks ran.
    EXPECT_EQ(0u, atServer(waitingNumber));
}

// An empty body is judged by status alone. 200 and 204 succeed with an empty body and no toast;
// 404 and 500 fail with the generic toast. After half a second the overlay is gone in every case.
TEST_F(RequestRoadTest, AnEmptyBodyIsAReplyLikeAnyOther) {
    struct Case {
        int status;
        bool succeeded;
        bool failed;
        const char* toast;
    };
    const Case cases[] = {{200, true, false, ""}, {204, true, false, ""}, {500, false, true, "请求异常"}, {404, false, true, "请求异常"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        app::ToastView::reset();
        server.setReply("/user.php", "getself", "", c.status);
        auto outcome = send("/user.php?action=getself&token=t", 5, true);
        ASSERT_TRUE(settle(outcome));
        EXPECT_TRUE(outcome->arrived);
        EXPECT_EQ(c.succeeded, outcome->succeeded);
        EXPECT_EQ(c.failed, outcome->failed);
        EXPECT_EQ("", outcome->body);
        EXPECT_EQ(c.toast, app::ToastView::lastText());
        advance(0.5);
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(screen.get()) &&
                     pf::ProgressOverlay::overlayForView(screen.get())->isShowing());
    }
    // Login and the own record expect a record: an empty reply shows "请求异常" and stores none.
    app::ToastView::reset();
    int handled = 0;
    // The user-record handler is called directly with no bytes. It neither reaches its callback
    // nor stays silent, so the generic toast is checked.
    auto handler = app::expectUserRecord(true, [&](const std::shared_ptr<app::CreateguestMolde>&) { ++handled; });
    handler(pf::Bytes());
    EXPECT_EQ(0, handled);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
}

// Offline, option 5 answers with the last reply a screen accepted, never with a later one that
// it could not use.
TEST_F(RequestRoadTest, OnlyAcceptedRepliesReplaceTheStoredOne) {
    // A good reply is stored first. Six later replies, none of them accepted, follow. Offline,
    // option 5 must still answer with the good one.
    const std::string path = "/user.php?action=getself&token=t";
    const std::string good = R"({"nickname":"小明","score":12})";
    server.setReply("/user.php", "getself", good);
    auto first = send(path, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(first->succeeded);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool refuse = false;  // the handler calls refuseReply()
    };
    // This is ten mebibytes of 'x' inside a nickname: well-formed JSON whose size alone sets it
    // apart from the good reply.
    const std::string junk(10 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"garbage", [&] { server.setFault("/user.php", "getself", testsupport::Fault::garbage(), 1); }},
        {"empty body", [&] { server.setReply("/user.php", "getself", ""); }},
        {"JSON array", [&] { server.setReply("/user.php", "getself", R"([{"nickname":"数组"}])"); }},
        {"err_des", [&] { server.setReply("/user.php", "getself", R"({"err_des":"请先登录","nickname":"错"})"); }},
        {"10 MB junk", [&] { server.setReply("/user.php", "getself", R"({"nickname":")" + junk + R"("})"); }},
        {"refused by its handler", [&] { server.setReply("/user.php", "getself", R"({"nickname":"拒绝"})"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto outcome = std::make_shared<Outcome>();
        app::ApiCall call;
        call.path = path;
        call.arrived = [outcome](const pf::HttpResponse&, const pf::Bytes&) { outcome->arrived = true; };
        // `refuse` is captured by value per case. Only the last case calls refuseReply, and it
        // does so from inside the success handler while the reply is being handled.
        call.succeeded = [outcome, refuse = c.refuse](const pf::Bytes&) {
            outcome->succeeded = true;
            if (refuse) app::refuseReply();
        };
        app::sendApiRequest(std::move(call));
        ASSERT_TRUE(settle(outcome));
        // Faults are cleared after each case, so the garbage fault cannot carry into the cases
        // after it.
        server.clearFaults();
    }
    server.stop();
    app::ToastView::reset();
    auto offline = send(path, 5);
    ASSERT_TRUE(settle(offline));
    EXPECT_TRUE(offline->succeeded);
    EXPECT_EQ(good, offline->body);
    EXPECT_EQ("", app::ToastView::lastText());
}

// The token appears in both the path and the reply. No stored file name, and no first line of any
// stored file, may contain the token or the action name. After clearSession, the offline request
// fails and the store is empty.
TEST_F(RequestRoadTest, TheStoreNeverHoldsTheAddressAndLogoutEmptiesIt) {
    const std::string path = "/user.php?action=getself&token=SECRET-TOKEN-42";
    server.setReply("/user.php", "getself", R"({"nickname":"小明","token":"SECRET-TOKEN-42"})");
    auto first = send(path, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_EQ(1u, storedFiles());
    for (const auto& entry : std::filesystem::directory_iterator(sandboxRoot() + "/RequestStore")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(std::string::npos, name.find("SECRET")) << name;
        auto bytes = pf::FileUtil::readFile(entry.path().string());
        ASSERT_TRUE(bytes);
        const std::string content(bytes->begin(), bytes->end());
        // The header is the text up to the first newline. If there is none, find gives npos and
        // substr keeps the whole content, so the checks then cover everything.
        const std::string header = content.substr(0, content.find('\n'));
        EXPECT_EQ(std::string::npos, header.find("SECRET")) << header;
        EXPECT_EQ(std::string::npos, header.find("getself")) << header;
    }

    app::Utility::clearSession();
    server.stop();
    auto offline = send(path, 5);
    ASSERT_TRUE(settle(offline));
    EXPECT_TRUE(offline->failed);  // nothing of the old session answers
    EXPECT_FALSE(offline->succeeded);
    EXPECT_EQ(0u, storedFiles());
}

// A reply that was on its way when the session ended is not stored afterwards.
TEST_F(RequestRoadTest, AReplyInFlightAtLogoutIsNotStored) {
    // The server holds the reply until after clearSession. The handler still gets its success, but
    // storedFiles finds nothing, so a reply that finishes after the session has ended is not
    // written.
    server.setFault("/user.php", "getself", testsupport::Fault::hold(), 1);
    auto outcome = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(server.waitForRequestCount(1, 10));
    app::Utility::clearSession();
    server.releaseHeld();
    ASSERT_TRUE(settle(outcome));
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_EQ(0u, storedFiles());
}

// A reply that is a JSON object but carries no user record is refused with the generic toast. A
// reply with id and token reaches the callback exactly once.
TEST_F(RequestRoadTest, UserRecordHandlerRefusesAReplyWithoutARecord) {
    int handled = 0;
    auto handler = app::expectUserRecord(true, [&](const std::shared_ptr<app::CreateguestMolde>&) { ++handled; });
    handler(bytesOf(R"({"result":"ok"})"));
    EXPECT_EQ(0, handled);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
    handler(bytesOf(R"({"id":1,"token":"t"})"));
    EXPECT_EQ(1, handled);
}

}  // namespace
}  // namespace apptest
