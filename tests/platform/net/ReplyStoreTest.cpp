// The reply store on its own and the centre's rules for what reaches it: digests instead of
// addresses on the disk, the size limit, writes off the caller's thread that later reads see at
// once, emptying, and replies stored only once their receiver keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/ReplyStore.h"
#include "tests/platform/net/NetFixture.h"

namespace {

pf::Bytes bytes(std::string_view text) { return pf::Bytes(text.begin(), text.end()); }
std::string text(const pf::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string fileText(const std::string& path) {
    auto content = pf::FileUtil::readFile(path);
    return content ? text(*content) : std::string();
}

}  // namespace

class ReplyStoreTest : public NetTest {
protected:
    std::string folder() const { return root + "/store"; }
};

TEST_F(ReplyStoreTest, FilesCarryDigestsNeverTheAddress) {
    pf::ReplyStore store(folder());
    const std::string key = "http://127.0.0.1:1/user.php?action=getself&token=SECRET-42";
    ASSERT_TRUE(store.save(key, 200, bytes(R"({"nickname":"n"})")));
    store.flush();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        ++files;
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("SECRET"));
        const std::string content = fileText(entry.path().string());
        const std::string header = content.substr(0, content.find('\n'));
        EXPECT_EQ(std::string::npos, header.find("SECRET")) << header;
        EXPECT_EQ(std::string::npos, header.find("user.php")) << header;
    }
    EXPECT_EQ(1u, files);
    auto loaded = store.load(key);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(200, loaded->statusCode);
    EXPECT_EQ(R"({"nickname":"n"})", text(loaded->body));
    EXPECT_FALSE(store.load(key + "&x=1"));

    // A file of the earlier layout, which named the address in its header, answers nothing.
    const std::string old = *pf::json::write(pf::Value(pf::Dict{{"status", 200}, {"key", key}})) + "\n{}";
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(store.pathFor(key), bytes(old)));
    EXPECT_FALSE(store.load(key));
}

TEST_F(ReplyStoreTest, AReplyAboveTheLimitIsNeverStored) {
    pf::ReplyStore store(folder());
    const std::string key = "http://h/a";
    ASSERT_TRUE(store.save(key, 200, bytes("good")));
    EXPECT_FALSE(store.save(key, 200, pf::Bytes(pf::ReplyStore::kMaxReplyBytes + 1, 'x')));
    EXPECT_TRUE(store.save("http://h/b", 200, pf::Bytes(pf::ReplyStore::kMaxReplyBytes, 'x')));
    store.flush();
    ASSERT_TRUE(store.load(key));
    EXPECT_EQ("good", text(store.load(key)->body));
}

// Writes run on the store's own thread; a read that comes after a write sees it, never an older
// reply, whether or not the file is written yet.
TEST_F(ReplyStoreTest, ALaterReadSeesTheLatestWriteAndEmptyingHidesEverythingAtOnce) {
    pf::ReplyStore store(folder());
    for (int i = 0; i < 200; ++i) {
        const std::string body = "reply " + std::to_string(i);
        store.save("http://h/a", 200, bytes(body));
        auto loaded = store.load("http://h/a");
        ASSERT_TRUE(loaded);
        ASSERT_EQ(body, text(loaded->body));
    }
    store.remove("http://h/a");
    EXPECT_FALSE(store.load("http://h/a"));
    store.save("http://h/b", 200, bytes("b"));
    store.flush();
    ASSERT_TRUE(store.load("http://h/b"));

    const auto epoch = store.epoch();
    store.clear();
    EXPECT_EQ(epoch + 1, store.epoch());
    EXPECT_FALSE(store.load("http://h/b"));
    store.save("http://h/c", 200, bytes("c"));  // after the clear: survives it
    store.flush();
    EXPECT_FALSE(store.load("http://h/b"));
    ASSERT_TRUE(store.load("http://h/c"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder())) ++files;
    EXPECT_EQ(1u, files);
}

// A wait for the disk never waits out the store's gathering, however the two begin: with the
// batch's turn just queued (gathering already or not yet), before its turn was started (a staged
// reply), or while its turn is queued behind another (a clear held at the gate). The store here
// gathers for a minute: a wait that waited it out would miss its bound.
TEST_F(ReplyStoreTest, AWaitForTheDiskNeverWaitsOutTheGathering) {
    struct Case {
        const char* batch;
        std::function<void(pf::ReplyStore&)> ask;
    };
    const Case cases[] = {
        {"queued", [](pf::ReplyStore& s) { s.save("http://h/a", 200, bytes("a")); }},
        {"staged", [](pf::ReplyStore& s) { s.stage("http://h/a", 200, bytes("a"), s.epoch()); }},
        {"queued behind a clear",
         [this](pf::ReplyStore& s) {
             s.clear();
             ASSERT_TRUE(waitUntil([] { return pf::DiskWrites::heldWriters() == 1; }));
             s.save("http://h/a", 200, bytes("a"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        pf::ReplyStore store(folder(), 60.0);
        testsupport::HeldDiskWriters held;
        c.ask(store);
        EXPECT_TRUE(pf::DiskWrites::waitUntilIdle(10));
        EXPECT_TRUE(fileText(store.pathFor("http://h/a")).ends_with("\na"));
        store.clear();
    }
}

// A store named by a relative folder (the shared centre's is) keeps its files in the caches
// folder of the sandbox in use, so one made in an earlier sandbox never writes into that one
// again; and a reply counts as a disk write from its save until its file is written.
TEST_F(ReplyStoreTest, ARelativeFolderFollowsTheSandboxAndEveryWriteCountsUntilWritten) {
    pf::ReplyStore store("RequestStore");
    EXPECT_EQ(store.folder(), root + "/Library/Caches/RequestStore");
    testsupport::TempSandbox later("pf-net-later");
    testsupport::HeldDiskWriters held;
    ASSERT_TRUE(store.save("http://h/a", 200, bytes("a")));
    EXPECT_EQ(pf::DiskWrites::pending(), 1u);
    ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
    EXPECT_EQ(store.folder(), later.path() + "/Library/Caches/RequestStore");
    EXPECT_TRUE(fileText(store.pathFor("http://h/a")).ends_with("\na")) << store.pathFor("http://h/a");
    EXPECT_FALSE(std::filesystem::exists(root + "/Library/Caches/RequestStore"));
}

// A reply stored again right after emptying, while the store's thread still has the earlier
// write of the same address before it, outlives the emptying.
TEST_F(ReplyStoreTest, AReplyStoredJustAfterEmptyingSurvivesIt) {
    pf::ReplyStore store(folder());
    for (int i = 0; i < 50; ++i) {
        const std::string after = "after " + std::to_string(i);
        store.save("http://h/a", 200, bytes("before"));
        store.clear();
        store.save("http://h/a", 200, bytes(after));
        store.flush();
        auto loaded = store.load("http://h/a");
        ASSERT_TRUE(loaded) << i;
        ASSERT_EQ(after, text(loaded->body));
    }
}

class KeptRepliesTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        pf::HttpRequestCentre::Config config;
        config.storeFolder = root + "/store";
        centre = std::make_unique<pf::HttpRequestCentre>(config);
        url = server.url("/user.php?action=getself&token=t");
        server.setReply("/user.php", "getself", R"({"nickname":"n"})");
    }
    void TearDown() override {
        centre.reset();
        NetTest::TearDown();
    }
    struct Reply {
        pf::HttpResponse response;
        pf::Bytes body;
        bool failed = false;
    };
    Reply fetch(bool storeWhenKept, int option = 5) {
        pf::HttpRequest request;
        request.url = url;
        request.cacheOption = pf::cacheOptionFromInt(option);
        request.storeWhenKept = storeWhenKept;
        std::optional<Reply> out;
        centre->send(
            request, [&](const pf::HttpResponse& r, const pf::Bytes& b) { out = Reply{r, b, false}; },
            [&](const pf::HttpResponse& r, const pf::HttpError&) { out = Reply{r, {}, true}; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(Reply{});
    }
    std::string key() const { return pf::HttpRequestCentre::storeKey(url); }

    std::unique_ptr<pf::HttpRequestCentre> centre;
    std::string url;
};

TEST_F(KeptRepliesTest, AReplyIsStoredOnlyWhenItsReceiverKeepsIt) {
    Reply first = fetch(true);
    ASSERT_FALSE(first.failed);
    EXPECT_TRUE(first.response.keepable);
    EXPECT_FALSE(centre->store().load(key()));  // not kept yet
    EXPECT_TRUE(centre->keepReply(first.response, first.body));
    ASSERT_TRUE(centre->store().load(key()));

    // What may not be kept: an error status, a reply from the store, one fetched before the
    // store was emptied, one of a request stored at once.
    server.setReply("/user.php", "getself", "oops", 500);
    Reply error = fetch(true);
    EXPECT_FALSE(error.response.keepable);
    EXPECT_FALSE(centre->keepReply(error.response, error.body));
    server.stop();
    Reply stored = fetch(true);
    ASSERT_TRUE(stored.response.fromStore);
    EXPECT_FALSE(centre->keepReply(stored.response, stored.body));
    ASSERT_TRUE(server.restart());
    server.setReply("/user.php", "getself", R"({"nickname":"new"})");
    Reply beforeClear = fetch(true);
    centre->store().clear();
    EXPECT_FALSE(centre->keepReply(beforeClear.response, beforeClear.body));
    EXPECT_FALSE(centre->store().load(key()));
    Reply plain = fetch(false);
    EXPECT_FALSE(plain.response.keepable);
    EXPECT_FALSE(centre->keepReply(plain.response, plain.body));
    ASSERT_TRUE(centre->store().load(key()));  // stored as it arrived
    EXPECT_EQ(R"({"nickname":"new"})", text(centre->store().load(key())->body));
}

namespace {

// Collects what a streamed reply delivers, as a download's partial file would.
class CollectingSink : public pf::HttpBodySink {
public:
    bool begin(const pf::HttpResponse& head) override {
        status = head.statusCode;
        ++begins;
        return status == 200;
    }
    bool write(const std::uint8_t* data, std::size_t size) override {
        received.append(reinterpret_cast<const char*>(data), size);
        return received.size() < refuseAfter;
    }
    int status = 0;
    int begins = 0;
    std::string received;
    std::size_t refuseAfter = SIZE_MAX;
};

}  // namespace

TEST_F(KeptRepliesTest, AStreamedBodyGoesToItsSinkAsItArrivesAndABreakKeepsWhatCame) {
    std::string file;
    for (int i = 0; i < 300000; ++i) file += static_cast<char>('a' + i % 26);
    server.addFile("/files/big.bin", file, "application/octet-stream");
    auto run = [&](const std::shared_ptr<CollectingSink>& sink) {
        pf::HttpRequest request;
        request.url = server.url("/files/big.bin");
        request.bodySink = sink;
        std::optional<Reply> out;
        centre->send(
            request, [&](const pf::HttpResponse& r, const pf::Bytes& b) { out = Reply{r, b, false}; },
            [&](const pf::HttpResponse& r, const pf::HttpError&) { out = Reply{r, {}, true}; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(Reply{});
    };

    auto whole = std::make_shared<CollectingSink>();
    Reply done = run(whole);
    ASSERT_FALSE(done.failed);
    EXPECT_EQ(200, done.response.statusCode);
    EXPECT_TRUE(done.body.empty());  // the centre held none of it
    EXPECT_EQ(file, whole->received);
    EXPECT_FALSE(centre->store().load(pf::HttpRequestCentre::storeKey(server.url("/files/big.bin"))));

    server.setFault("/files/big.bin", "", testsupport::Fault::cut(100000), 1);
    auto cut = std::make_shared<CollectingSink>();
    Reply broken = run(cut);
    EXPECT_TRUE(broken.failed);
    EXPECT_EQ(file.substr(0, 100000), cut->received);

    auto refusing = std::make_shared<CollectingSink>();
    refusing->refuseAfter = 1;
    EXPECT_TRUE(run(refusing).failed);  // a sink that cannot keep the body ends the exchange

    server.setFault("/files/big.bin", "", testsupport::Fault::httpError(404), 1);
    auto unwanted = std::make_shared<CollectingSink>();
    Reply missing = run(unwanted);
    ASSERT_FALSE(missing.failed);
    EXPECT_EQ(404, missing.response.statusCode);
    EXPECT_EQ(1, unwanted->begins);
    EXPECT_EQ("", unwanted->received);
}
