/*
 * Tests the core kit's request helper, download helper, performance markers and identifier helpers
 * against a local fake API server whose address is exported in the API base environment variable.
 * RequestTest gives each case a manual-clock main run loop, a temporary sandbox and a 5000-byte
 * body served at /files/data.bin. waitUntil pumps that loop in real time until a condition holds.
 * Downloads go through start(), which counts callbacks in an Outcome. Cases then check the
 * destination file, the partial file, the Range headers the server recorded and the helper's
 * download list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include "kit/core/DownloadHelper.h"
#include "kit/core/EntityBaseModel.h"
#include "kit/core/NSObject+VkKeychain.h"
#include "kit/core/RequestHelper.h"
#include "kit/core/VkCommon.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/Reachability.h"
#include "platform/services/Keychain.h"
#include "platform/runtime/Record.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/KeptEnvironment.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;

namespace {

// A record with two declared fields, passed as GET parameters so the test can see how a text value
// and a number are put into the query string.
class Query : public pf::Record {
    PF_OBJECT(Query, pf::Record)
};
// "page" is declared as a number, so the server reading back "2" shows the number was written out
// as text.
void Query::declareClass(pf::ClassBuilder<Query>& c) { c.field("action", "NSString").field("page", "NSNumber"); }

// Reads a whole file as bytes. A file that is not there yields an empty string, because nothing
// can be read from the stream.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads it.
void writeAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class RequestTest : public ::testing::Test {
protected:
    // The main loop is installed first, so anything posted during setup lands on this case's
    // clock. Forced reachability is cleared because one case forces the device offline.
    void SetUp() override {
        pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
        sandbox.emplace("kit2-net");
        root = sandbox->path();
        pf::Reachability::shared().setForced(std::nullopt);
        // The server must be started before its base URL is exported; setenv's last argument
        // replaces any value already set.
        ASSERT_TRUE(server.start());
        ::setenv(vk::VkPerformance::kApiBaseVariable, server.baseUrl().c_str(), 1);
        // A repeating a–z pattern, so a partial body compares exactly against content.substr(0, n)
        // and a wrongly spliced file does not match.
        for (int i = 0; i < 5000; ++i) content += static_cast<char>('a' + i % 26);
        server.addFile("/files/data.bin", content, "application/octet-stream");
    }
    // The server is stopped before the sandbox goes, and forced reachability is cleared again so
    // it cannot leak into the next case.
    void TearDown() override {
        server.stop();
        pf::Reachability::shared().setForced(std::nullopt);
        sandbox.reset();
    }
    // Waits in real time, not on the manual clock. Each round runs all idle main-queue work,
    // checks done, then blocks up to 10 ms for a post from another thread. Returns false once the
    // deadline passes; with 10 s that is roughly a thousand rounds at most.
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            pf::RunLoop::main().runUntilIdle();
            if (done()) return true;
            const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pf::RunLoop::main().waitForPost(std::min(left, 0.01));
        }
    }

    testsupport::KeptEnvironment environment;  // the API server's address goes with the case
    std::optional<testsupport::TempSandbox> sandbox;
    fs::path root;
    testsupport::FakeApiServer server;
    std::string content;
};

}  // namespace

// Method codes: 0 and 5 give no operation and 3 gives PUT. Later cases use 1 for GET and 2 for
// POST.
TEST_F(RequestTest, MethodCodesParametersAndTheDefaultHeader) {
    auto helper = vk::RequestHelper::defaultSettings();
    EXPECT_EQ(helper->hostName(), server.baseUrl());
    EXPECT_FALSE(helper->request("/user.php", pf::Value(), 0));
    EXPECT_FALSE(helper->request("/user.php", pf::Value(), 5));
    EXPECT_EQ(helper->request("/user.php", pf::Value(), 3)->httpMethod(), "PUT");

    auto query = std::make_shared<Query>();
    query->set("action", pf::Value("login & more"));
    query->set("page", pf::Value(2));
    bool done = false;
    auto op = helper->get("/user.php", pf::Value(query));
    // Both the success and the failure callback set done, so the wait ends either way. The checks
    // that follow look only at what the server received.
    op->succeed([&](vk::VkHttpOperation&) { done = true; }, [&](vk::VkHttpOperation&, auto) { done = true; });
    helper->submit(op);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto requests = server.requests("/user.php");
    ASSERT_EQ(requests.size(), 1u);
    // The ampersand must reach the server escaped, so the value comes back whole rather than
    // splitting into a second parameter.
    EXPECT_EQ(requests[0].queryValue("action"), "login & more");
    EXPECT_EQ(requests[0].queryValue("page"), "2");
    EXPECT_EQ(requests[0].header("x-client-identifier"), "iOS");
    helper->submit(nullptr);  // ignored
}

// With forceReload off, a successful GET is stored and later answered from the store while
// offline. A POST is never answered that way, and turning forceReload on makes the GET fail
// offline too.
TEST_F(RequestTest, GetHonoursForceReloadWhileOtherMethodsNeverUseTheStore) {
    auto helper = vk::RequestHelper::defaultSettings();
    server.setReply("/master.php", "", "{\"n\":1}");
    auto fetch = [&](const char* method) {
        int outcome = 0;  // 1 ok, 2 error
        auto op = helper->request("/master.php", pf::Value(), std::string(method) == "GET" ? 1 : 2);
        op->succeed([&](vk::VkHttpOperation&) { outcome = 1; }, [&](vk::VkHttpOperation&, auto) { outcome = 2; });
        helper->submit(op);
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a lambda that returns
        // int. outcome stays 0 until a callback runs.
        EXPECT_TRUE(waitUntil([&] { return outcome != 0; }));
        return outcome;
    };
    helper->forceReload = false;
    ASSERT_EQ(fetch("GET"), 1);  // stored
    // Stopping the server and forcing reachability off removes every network path, so only a
    // stored reply can succeed.
    server.stop();
    pf::Reachability::shared().setForced(false);
    EXPECT_EQ(fetch("GET"), 1);  // answered from the store
    EXPECT_EQ(fetch("POST"), 2);
    helper->forceReload = true;
    EXPECT_EQ(fetch("GET"), 2);
}

// Each call returns the same instance, with no host, no custom headers, and both freezable and
// forceReload set.
TEST_F(RequestTest, ImageEngineIsOneSharedPlainEngine) {
    auto engine = vk::RequestHelper::webImageEngine();
    EXPECT_EQ(engine, vk::RequestHelper::webImageEngine());
    EXPECT_TRUE(engine->hostName().empty());
    EXPECT_TRUE(engine->customHeaders().empty());
    EXPECT_TRUE(engine->freezable);
    EXPECT_TRUE(engine->forceReload);
    vk::VkHttpEngine::setDefaultImageEngine(engine);
    EXPECT_EQ(vk::VkHttpEngine::defaultImageEngine(), engine);
    // Clears the default again so later cases do not see this engine.
    vk::VkHttpEngine::setDefaultImageEngine(nullptr);
}

namespace {
// Tallies a download's callbacks; finished once either one has run. error holds the last failure's
// error.
struct Outcome {
    int completions = 0;
    int errors = 0;
    std::shared_ptr<vk::VkError> error;
    bool finished() const { return completions + errors > 0; }
};

// Returns null unchanged when the helper refuses the download. The callbacks capture outcome by
// reference, so the caller's Outcome must outlive any callback.
std::shared_ptr<vk::Downloader> start(vk::DownloadHelper& helper, const std::string& url, const std::string& dest,
                                      bool resume, Outcome& outcome) {
    auto d = helper.download(url, dest, pf::Value(), resume);
    if (!d) return d;
    d->succeed([&](vk::VkHttpOperation&) { ++outcome.completions; },
               [&](vk::VkHttpOperation&, const std::shared_ptr<vk::VkError>& e) {
                   ++outcome.errors;
                   outcome.error = e;
               });
    // Queues the download on the helper that created it. Queuing it on another engine does not
    // enter it in the helper's download list.
    d->submitInQueue(helper);
    return d;
}
}  // namespace

// Runs once with a server that answers Range requests and once with one that sends the whole body.
// Either way the result must equal content: 1200 bytes plus the 3800 that follow, or the full body
// replacing the leftover.
TEST_F(RequestTest, ResumedDownloadAppendsOnlyAfterAMatchingRangeReply) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "out" / "data.bin").string();
    for (bool honour : {true, false}) {
        SCOPED_TRACE(honour ? "ranges honoured" : "ranges ignored");
        server.setHonourRanges(honour);
        server.clearRequests();
        // What an interrupted attempt left behind.
        fs::create_directories(fs::path(vk::DownloadHelper::partialPathFor(dest)).parent_path());
        writeAll(vk::DownloadHelper::partialPathFor(dest), content.substr(0, 1200));
        Outcome outcome;
        ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, true, outcome));
        ASSERT_TRUE(waitUntil([&] { return outcome.finished(); }));
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(readAll(dest), content);
        const auto requests = server.requests("/files/data.bin");
        ASSERT_FALSE(requests.empty());
        // 1200 bytes already present, so the request asks for bytes=1200- in both runs.
        EXPECT_EQ(requests[0].header("Range"), "bytes=1200-");
        EXPECT_FALSE(fs::exists(vk::DownloadHelper::partialPathFor(dest)));
        // A finished download leaves the helper's list.
        EXPECT_TRUE(helper->allDownloads().empty());
    }
}

// A download's writing counts as a disk write from its start: held before it touches the disk,
// it is pending at once, and a wait returns only once the whole body is in its partial file (the
// file is moved into place afterwards, on the main thread).
TEST_F(RequestTest, ADownloadsWritingCountsFromItsStartUntilTheBodyIsWritten) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "out" / "data.bin").string();
    const std::string partial = vk::DownloadHelper::partialPathFor(dest);
    Outcome outcome;
    {
        // Held for this block only, so the pending count is read right after start, before any
        // main-loop work has run.
        testsupport::HeldDiskWriters held;
        ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, false, outcome));
        EXPECT_EQ(pf::DiskWrites::pending(), 1u) << "counted from the start";
        // Waits on the worker's write rather than the main loop, so the destination is not yet in
        // place but the partial file already holds the whole body.
        ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
        EXPECT_EQ(readAll(partial), content);
    }
    // The move into place and the callback happen only when the main loop runs.
    ASSERT_TRUE(waitUntil([&] { return outcome.finished(); }));
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(readAll(dest), content);
    EXPECT_EQ(pf::DiskWrites::pending(), 0u);
}

// A transfer that breaks keeps what arrived; the next call with resumption asks for the rest
// only and appends it.
TEST_F(RequestTest, AnInterruptedDownloadResumesFromWhatArrived) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "out" / "data.bin").string();
    const std::string partial = vk::DownloadHelper::partialPathFor(dest);
    // For one request only, the server sends 1800 bytes and then breaks the connection; the second
    // request is served normally.
    server.setFault("/files/data.bin", "", testsupport::Fault::cut(1800), 1);
    Outcome broken;
    ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, true, broken));
    ASSERT_TRUE(waitUntil([&] { return broken.finished(); }));
    EXPECT_EQ(broken.errors, 1);
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(readAll(partial), content.substr(0, 1800));
    EXPECT_TRUE(helper->allDownloads().empty());

    Outcome resumed;
    ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, true, resumed));
    ASSERT_TRUE(waitUntil([&] { return resumed.finished(); }));
    EXPECT_EQ(resumed.completions, 1);
    EXPECT_EQ(readAll(dest), content);
    EXPECT_FALSE(fs::exists(partial));
    const auto requests = server.requests("/files/data.bin");
    ASSERT_EQ(requests.size(), 2u);
    // The first attempt had nothing on disk, so it sent no Range; the second asks only for what is
    // missing.
    EXPECT_EQ(requests[0].header("Range"), "");
    EXPECT_EQ(requests[1].header("Range"), "bytes=1800-");
}

// Once a download is cancelled its worker writes nothing more to the partial file, so a new
// download to the same destination resumes from exactly what was there and the file never holds
// bytes of both.
TEST_F(RequestTest, ACancelledDownloadLeavesThePartialFileToTheNextOne) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "data.bin").string();
    const std::string partial = vk::DownloadHelper::partialPathFor(dest);
    const std::string url = server.url("/files/data.bin");
    // Returns 0 while the partial file does not exist; the error_code overload avoids an
    // exception.
    auto partialSize = [&] {
        std::error_code ec;
        const auto size = fs::file_size(partial, ec);
        return ec ? 0 : static_cast<std::size_t>(size);
    };
    // 250-byte pieces every 20 ms, so waiting for 1000 bytes catches the transfer after about four
    // pieces, well before its end.
    server.setFault("/files/data.bin", "", testsupport::Fault::paced(250, 0.02), 1);
    Outcome cancelled;
    ASSERT_TRUE(start(*helper, url, dest, false, cancelled));
    ASSERT_TRUE(waitUntil([&] { return partialSize() >= 1000; }));
    helper->cancelDownloadWithString(url);
    // Read at once after cancelling; the next request's Range must equal this size, which holds
    // only if the cancelled worker writes nothing more.
    const std::size_t kept = partialSize();
    EXPECT_TRUE(helper->allDownloads().empty());

    Outcome resumed;
    ASSERT_TRUE(start(*helper, url, dest, true, resumed));
    // Also waits until the request centre has no pending work, so the cancelled transfer has wound
    // down before requests are counted and its callbacks checked.
    ASSERT_TRUE(waitUntil([&] { return resumed.finished() && pf::HttpRequestCentre::shared().pendingCount() == 0; }));
    EXPECT_EQ(resumed.completions, 1);
    EXPECT_EQ(readAll(dest), content);
    const auto requests = server.requests("/files/data.bin");
    ASSERT_EQ(requests.size(), 2u);
    // For example, with 1000 bytes kept the second request must ask for bytes=1000-.
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(kept) + "-");
    // A cancelled download calls neither callback.
    EXPECT_FALSE(cancelled.finished());
}

// A download's time-out is the time without data: a body that comes slowly but steadily arrives
// whole however long it takes, and one that stops fails once nothing came for the time-out,
// keeping what arrived.
TEST_F(RequestTest, ADownloadTimesOutOnlyWhenNoDataArrives) {
    auto helper = vk::DownloadHelper::defaultSettings();
    EXPECT_EQ(vk::DownloadHelper::kDefaultTimeout, helper->timeout());
    // The time-out now applies to gaps between pieces of data: 0.5 s.
    helper->setTimeout(0.5);
    const std::string dest = (root / "slow.bin").string();

    // 10 pieces of 500 bytes, 0.12 s apart: 1.1 s in all, no pause near 0.5 s.
    server.setFault("/files/data.bin", "", testsupport::Fault::paced(500, 0.12), 1);
    Outcome slow;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, false, slow));
    ASSERT_TRUE(waitUntil([&] { return slow.finished(); }));
    // The transfer took longer than the time-out in total yet still completed.
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.5);
    // On failure, the error's description is shown with the expectation.
    EXPECT_EQ(slow.completions, 1) << (slow.error ? slow.error->description() : "");
    EXPECT_EQ(readAll(dest), content);

    // The first piece, then a pause longer than the time-out.
    server.setFault("/files/data.bin", "", testsupport::Fault::paced(1500, 3.0), 1);
    Outcome stalled;
    ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), (root / "stalled.bin").string(), false, stalled));
    ASSERT_TRUE(waitUntil([&] { return stalled.finished(); }, 2.5));
    EXPECT_EQ(stalled.errors, 1);
    ASSERT_TRUE(stalled.error);
    EXPECT_EQ(static_cast<long long>(pf::HttpError::Code::TimedOut), stalled.error->code());
    // The bytes that arrived before the stall stay in the partial file.
    EXPECT_EQ(readAll(vk::DownloadHelper::partialPathFor((root / "stalled.bin").string())), content.substr(0, 1500));
}

// A fresh download, without resumption, discards the leftover partial file and asks for the whole
// body without a Range header.
TEST_F(RequestTest, FreshDownloadDropsThePartialFileAndSendsNoRange) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "data.bin").string();
    writeAll(dest, "old");
    fs::create_directories(fs::path(vk::DownloadHelper::partialPathFor(dest)).parent_path());
    writeAll(vk::DownloadHelper::partialPathFor(dest), "garbage");
    Outcome outcome;
    ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, false, outcome));
    // Read right after start, before the main loop has run any of the download's work.
    EXPECT_EQ(readAll(dest), "old");  // stays until the new file replaces it
    ASSERT_TRUE(waitUntil([&] { return outcome.finished(); }));
    EXPECT_EQ(readAll(dest), content);
    EXPECT_EQ(server.requests("/files/data.bin").at(0).header("Range"), "");
    EXPECT_NE(server.requests("/files/data.bin").at(0).header("User-Agent"), "");
}

// Both an HTTP 404 and a dropped connection are tried. Each must report exactly one error, leave
// the existing file alone and free the destination.
TEST_F(RequestTest, FailedDownloadsReportLeaveTheListAndKeepTheOldFile) {
    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "data.bin").string();
    for (auto fault : {testsupport::Fault::httpError(404), testsupport::Fault::drop()}) {
        writeAll(dest, "old");
        server.setFault("/files/data.bin", "", fault, 1);
        Outcome outcome;
        ASSERT_TRUE(start(*helper, server.url("/files/data.bin"), dest, false, outcome));
        ASSERT_TRUE(waitUntil([&] { return outcome.finished(); }));
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcome.completions, 0);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(readAll(dest), "old");
        EXPECT_TRUE(helper->allDownloads().empty());  // the destination is free again
    }
}

TEST_F(RequestTest, DownloadRefusals) {
    vk::DownloadHelper plain;  // never set up
    // A default-constructed helper refuses to start a download.
    auto plainShared = std::make_shared<vk::DownloadHelper>();
    EXPECT_FALSE(plainShared->download(server.url("/files/data.bin"), (root / "x").string()));

    auto helper = vk::DownloadHelper::defaultSettings();
    const std::string dest = (root / "deep" / "er" / "data.bin").string();
    // The first request is kept open, so its destination stays busy while a second download to it
    // is tried.
    server.setFault("/files/data.bin", "", testsupport::Fault::hold(), 1);
    Outcome outcome;
    auto first = start(*helper, server.url("/files/data.bin"), dest, false, outcome);
    ASSERT_TRUE(first);
    // A running download can be found again by its URL.
    EXPECT_EQ(helper->getADownloadWithString(server.url("/files/data.bin")), first);
    // The same destination is refused whatever the address, and the refusal's log line names
    // the address without its query, which may carry a token.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(helper->download(server.url("/other?token=SECRET-7&x=1"), dest));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find(server.url("/other")), std::string::npos) << logged;
    EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
    // Two destinations with the same file name get different partial files.
    EXPECT_NE(vk::DownloadHelper::partialPathFor(dest), vk::DownloadHelper::partialPathFor((root / "data.bin").string()));
    // Waits until the server has the held request, so the release cannot come before the hold.
    ASSERT_TRUE(server.waitForRequestCount(1, 5));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return outcome.finished(); }));
    EXPECT_EQ(readAll(dest), content);  // the missing folders were made

    // An operation of another engine is not a download.
    auto other = vk::RequestHelper::webImageEngine();
    auto d = helper->download(server.url("/files/data.bin"), (root / "y").string());
    // Queued on another engine, the download is not in this helper's list until it is submitted to
    // the helper itself.
    d->submitInQueue(*other);
    EXPECT_TRUE(helper->allDownloads().empty());
    helper->submit(d);
    EXPECT_EQ(helper->allDownloads().size(), 1u);
    // Cancelling all downloads empties the list.
    helper->cancelAllDownloads();
    EXPECT_TRUE(helper->allDownloads().empty());
}

// A tag pair with a missing tag reads 0. The interval follows the main loop's manual clock, and
// reading the same pair a second time gives 0.
TEST_F(RequestTest, PerformanceMarksAddressesAndTheLoginValue) {
    vk::VkPerformance::markTag("a");
    EXPECT_DOUBLE_EQ(vk::VkPerformance::betweenTag("a", "missing"), 0.0);
    pf::RunLoop::main().advance(2.5);
    vk::VkPerformance::markTag("b");
    EXPECT_NEAR(vk::VkPerformance::betweenTag("a", "b"), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(vk::VkPerformance::betweenTag("a", "b"), 0.0);

    // While the environment variable is set it wins over the saved URL; once it is unset the
    // built-in base is returned.
    vk::VkPerformance::setSaveHttpUrl("http://elsewhere.example");
    EXPECT_EQ(vk::VkPerformance::getHttpUrl(), server.baseUrl());
    ::unsetenv(vk::VkPerformance::kApiBaseVariable);
    EXPECT_EQ(vk::VkPerformance::getHttpUrl(), vk::VkPerformance::kBuiltInApiBase);

    // Keychain entries go to a file in the sandbox. The login value must land there and not in
    // user defaults, and the backend is cleared afterwards.
    vk::VkKeychain::setBackend(
        std::make_shared<vk::VkPlatformKeychainBackend>(std::make_shared<pf::FileKeychain>((root / "kc.json").string())));
    vk::VkPerformance::setloginValue(pf::Value("secret-login"));
    EXPECT_EQ(vk::VkPerformance::getMyLoginValue().text(), "secret-login");
    EXPECT_FALSE(pf::UserDefaults::standard().contains(vk::VkPerformance::kLoginValueKey));
    vk::VkKeychain::setBackend(nullptr);
}

TEST(VkCommonIdentifiers, UUIDShapes) {
    // Uppercase hex with a version-4 digit and a variant digit of 8, 9, A or B.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const auto a = vk::VkCommon::UUID(), b = vk::VkCommon::UUID();
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_NE(a, b);
    const auto bare = vk::VkCommon::UUIDWithoutMinus();
    EXPECT_EQ(bare.size(), 32u);
    EXPECT_EQ(bare.find('-'), std::string::npos);
    const auto token = vk::RequestHelper::generateAccessTokenWithObject(pf::Dict{{"link", pf::Value("L")}});
    // The token starts with the "link" value and a plus sign, followed by 36 more characters, 38
    // in all.
    EXPECT_EQ(token.substr(0, 2), "L+");
    EXPECT_EQ(token.size(), 38u);
}

// The held request's callbacks must never run once the model that owns its helper has been
// destroyed.
TEST_F(RequestTest, EntityModelCancelsItsRequestsWhenItGoes) {
    server.setFault("/master.php", "", testsupport::Fault::hold(), 1);
    int calls = 0;
    {
        auto model = std::make_shared<vk::EntityBaseModel>();
        model->requestHelper = vk::RequestHelper::defaultSettings();
        auto op = model->requestHelper->get("/master.php");
        op->succeed([&](vk::VkHttpOperation&) { ++calls; }, [&](vk::VkHttpOperation&, auto) { ++calls; });
        model->requestHelper->submit(op);
        ASSERT_TRUE(server.waitForRequestCount(1, 5));
        // While the model is alive its operation is not cancelled.
        EXPECT_FALSE(op->isCancelled());
    }
    server.releaseHeld();
    server.setReply("/ping.php", "", "{}");
    bool pinged = false;
    auto helper = vk::RequestHelper::defaultSettings();
    // A later request run to completion gives any reply from the released request time to reach
    // the main loop.
    auto ping = helper->get("/ping.php");
    ping->succeed([&](vk::VkHttpOperation&) { pinged = true; }, [&](vk::VkHttpOperation&, auto) { pinged = true; });
    helper->submit(ping);
    ASSERT_TRUE(waitUntil([&] { return pinged; }));
    // Runs any remaining main-queue work, so a late callback would be counted before the check.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);
}
