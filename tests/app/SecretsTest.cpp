// Where secrets end up: a user signs in with a password, uses the main screens and logs out;
// then every file of the sandbox and everything the program wrote to its log are searched for
// the typed password, its digest, the session tokens the server handed out and the
// application keys. The digest may stand only in the keychain store, the keys only in the
// settings file they came from, the password and the tokens nowhere; every file and folder is
// owner-only. The walk meets a sandbox at rest: the settling before it waits for the writers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "app/ApplicationKeys.h"
#include "app/program/ProgramClasses.h"
#include "home/PlayGate.h"
#include "kit/core/DownloadHelper.h"
#include "kit/core/VkBaseDao.h"
#include "kit/core/VkDBDataSource.h"
#include "kit/core/VkDBHelper.h"
#include "kit/core/VkFileCache.h"
#include "kit/core/VkFileDataSource.h"
#include "kit/core/VkMemoryCache.h"
#include "kit/core/VkObjectCache.h"
#include "kit/core/NSString+Vk.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/net/ImageLoader.h"
#include "platform/runtime/Record.h"
#include "platform/services/PushClient.h"
#include "platform/ui/UIImage.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

constexpr const char* kPassword = "Typed-Pass-7391";
constexpr const char* kUserToken = "user-token-5f1e2d3c4b5a";
constexpr const char* kGuestToken = "guest-token-9a8b7c6d5e4f";
constexpr const char* kServiceKey = "svc-key-0a1b2c3d4e5f6071";
constexpr const char* kAnalyticsSecret = "analytics-secret-8f7e6d5c4b3a";
constexpr const char* kMessagingAppId = "wx-app-id-31415926";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of the sandbox as a walk sees it, with its size for files; an entry the walk listed
// that cannot be looked at is a failure.
std::set<std::string> listing(const std::string& root) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat info {};
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (lstat(entry.path().c_str(), &info) != 0) {
            ADD_FAILURE() << name << " was listed and then was gone";
            continue;
        }
        entries.insert(S_ISDIR(info.st_mode) ? name + "/" : name + " (" + std::to_string(info.st_size) + " bytes)");
    }
    return entries;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Standard error goes to a file while it lives, so the test can read what was logged.
class CapturedLog {
public:
    explicit CapturedLog(std::string path) : m_path(std::move(path)) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(m_path.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~CapturedLog() {
        restore();
        std::remove(m_path.c_str());
    }
    std::string text() {
        restore();
        return readFile(m_path);
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

class SecretsTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        program::registerAllClasses();
        AppTest::SetUp();
        // The keys come from the settings file here, not from the environment.
        const std::filesystem::path keys = app::applicationKeysPath();
        std::filesystem::create_directories(keys.parent_path());
        std::ofstream(keys) << R"({"serviceKey":")" << kServiceKey << R"(","analyticsSecret":")" << kAnalyticsSecret
                            << R"(","messagingAppId":")" << kMessagingAppId << R"("})";
        std::filesystem::permissions(keys, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        server.setReply("/user.php", "login", userReply(kUserToken));
        server.setReply("/user.php", "createguest", userReply(kGuestToken));
        server.setReply("/user.php", "getself", userReply(kUserToken));
        log.emplace(sandboxRoot() + "/../" + std::filesystem::path(sandboxRoot()).filename().string() + ".log");
        launch();
    }
    void TearDown() override {
        log.reset();
        LaunchedAppTest::TearDown();
    }

    static std::string userReply(const char* token) {
        return std::string(R"({"id":7,"token":")") + token +
               R"(","nickname":"测试","score":900,"balance":"12.5","allowcount":2,"passbook":{"expired":0,"unuse":1,"used":0}})";
    }
    void type(const char* id, std::string_view text) {
        auto* field = dynamic_cast<pf::UITextField*>(driver().findById(id));
        ASSERT_TRUE(field) << id;
        driver().tapView(field);
        ASSERT_TRUE(driver().typeText(text));
    }
    void settle() {
        ASSERT_TRUE(waitForRequests());
        advance(1.0);
        ASSERT_TRUE(waitForRequests());
    }

    std::optional<CapturedLog> log;
};

TEST_F(SecretsTest, SecretsStayWhereTheyBelongAndEveryFileIsOwnerOnly) {
    settle();
    advance(6.0);  // the launch advertisement counts down over the window
    settle();
    // Sign in through the login screen.
    vk::pushVC(*currentNav().topViewController(), "LoginVC", pf::Value());
    advance(0.6);
    type("login.phone", "13800138000");
    type("login.password", kPassword);
    ASSERT_TRUE(driver().tapId("login.submit"));
    settle();
    ASSERT_EQ(kUserToken, app::Utility::getToken().text());

    // Use the main screens: every tab, and a round of the game.
    for (int tab : {1, 2, 3, 0}) {
        tapTab(tab);
        settle();
    }
    auto gate = home::PlayGate::create(nav(0).viewControllers().front());
    gate->playGame(false);
    advance(5.0);
    settle();
    advance(3.0);
    if (auto presenter = nav(0).viewControllers().front(); presenter->presentedViewController())
        presenter->dismissViewControllerAnimated(false, nullptr);
    gate.reset();
    settle();

    // Log out, and let the home tab start its guest session; from now on the server answers
    // for the guest.
    server.setReply("/user.php", "getself", userReply(kGuestToken));
    app::Utility::clearSession();
    tapTab(0);
    settle();

    const std::string digest = vk::MD5(kPassword);
    const std::filesystem::path keychain = std::filesystem::path(sandboxRoot()) / "keychain.json";
    const std::filesystem::path keys = app::applicationKeysPath();
    struct Secret {
        std::string text;
        std::filesystem::path allowedIn;  // empty: nowhere
    };
    const Secret secrets[] = {
        {kPassword, {}},           {digest, keychain},       {lower(digest), {}},  {kUserToken, {}},
        {kGuestToken, {}},         {kServiceKey, keys},      {kAnalyticsSecret, keys},
        {kMessagingAppId, keys},
    };
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandboxRoot())) {
        struct stat info {};
        ASSERT_EQ(0, lstat(entry.path().c_str(), &info));
        EXPECT_EQ(0u, info.st_mode & 077) << entry.path() << " is open to others";
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string content = readFile(entry.path());
        for (const Secret& s : secrets) {
            const bool found = content.find(s.text) != std::string::npos ||
                               entry.path().filename().string().find(s.text) != std::string::npos;
            if (found) {
                EXPECT_EQ(s.allowedIn, entry.path())
                    << "\"" << s.text << "\" lies in " << entry.path() << ": " << content.substr(0, 300);
            }
        }
    }
    EXPECT_GT(files, 2u);
    const std::string logged = log->text();
    for (const Secret& s : secrets)
        EXPECT_EQ(std::string::npos, logged.find(s.text)) << "\"" << s.text << "\" was logged";
}

// The walk above meets the sandbox at rest because a wait for the disk waits for every writer
// that works off the main thread. Here each writer in turn is held at the gate, as a slow disk
// would hold it, with one write of its own asked for: the write must count from the ask (a
// writer at the gate that does not count would let the wait return before it wrote), the walk
// must not see it while it is held, and must see it as soon as the wait returns. The first row is
// the launch itself: the writers are held from before it until the picture loader and the reply
// store both have a write of the first screens waiting.
class RowRecord : public pf::Record {
    PF_OBJECT(RowRecord, pf::Record)
};
void RowRecord::declareClass(pf::ClassBuilder<RowRecord>& c) { c.field("text", "NSString"); }

class SlowDiskSecretsTest : public SecretsTest {
protected:
    void SetUp() override {
        held.emplace();
        SecretsTest::SetUp();
    }
    void TearDown() override {
        held.reset();
        vk::VkDBHelper::setHelperForClass(RowRecord::staticClass(), nullptr);
        SecretsTest::TearDown();
    }
    // An entry of the walk, relative to the sandbox.
    std::string relative(const std::string& path) const {
        return std::filesystem::relative(path, sandboxRoot()).string();
    }
    // A file of `text` whose modification time is `days` before the clock's now.
    void writeAged(const std::string& path, const std::string& text, double days) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        const auto when = static_cast<time_t>(pf::RunLoop::main().clock().wallTime() - days * 24 * 3600);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    }
    std::optional<testsupport::HeldDiskWriters> held;
};

TEST_F(SlowDiskSecretsTest, TheWalkSeesTheSandboxAsTheWritersLeaveIt) {
    pf::ImageLoader& pictures = pf::viewImageLoader();
    const std::string fetched = server.url("/images/goods4.png?row=fetched");
    const std::string stored = server.url("/images/goods4.png?row=stored");
    const std::string reply = server.url("/user.php?action=getself&row=stored");
    std::shared_ptr<pf::ImageLoadOperation> pictureLoad;
    std::string agedPicture;
    auto clearedCache = vk::VkFileCache::create("rows-cleared");
    auto cleanedCache = vk::VkFileCache::create("rows-cleaned");
    auto objects = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create("rows-objects"));
    pf::LocalPushClient inbox;
    auto source = vk::VkFileDataSource::fileDataSourceWithDelegate(nullptr, "entry");
    source->fileCache = vk::VkFileCache::create("rows-source");
    auto model = std::make_shared<vk::VkBaseModel>();
    model->fileCache = vk::VkFileCache::create("rows-model");
    const std::string database = sandboxRoot() + "/rows.sqlite";
    auto dbSource = vk::VkDBDataSource::dbDataSourceWithDelegate(nullptr, &RowRecord::staticClass());
    auto downloads = vk::DownloadHelper::defaultSettings();
    const std::string download = sandboxRoot() + "/Documents/rows.bin";
    const std::string downloaded(5000, 'd');
    server.addFile("/files/rows.bin", downloaded, "application/octet-stream");

    struct Writer {
        const char* name;
        std::function<void()> ask;
        // The ask alone makes the write count (false: it comes from work the ask starts).
        bool countedAtOnce;
        std::size_t atGate;
        // Entries of the walk (prefixes) the write makes, and the ones it removes.
        std::function<std::vector<std::string>()> appear, vanish;
    };
    using Paths = std::vector<std::string>;
    const Writer writers[] = {
        {"the first screens (picture loader and reply store)", [] {}, false, 2,
         [] { return Paths{"Library/Caches/ImageCache/", "RequestStore/"}; }, [] { return Paths{}; }},
        {"picture loader, a fetched picture",
         [&] {
             pictureLoad = pictures.load(fetched, 0, {},
                                         [](const pf::ImagePtr&, const std::optional<pf::HttpError>&,
                                            pf::ImageCacheType, const std::string&) {});
         },
         false, 1, [&] { return Paths{relative(pictures.diskPath(fetched))}; }, [] { return Paths{}; }},
        {"picture loader, a stored picture",
         [&] {
             const auto bytes = pf::FileUtil::readFile(server.fixturesDir() + "/images/goods4.png");
             ASSERT_TRUE(bytes);
             pictures.store(stored, pf::UIImage::imageWithData(*bytes), *bytes);
         },
         true, 1, [&] { return Paths{relative(pictures.diskPath(stored))}; }, [] { return Paths{}; }},
        {"picture loader, a clean-up",
         [&] {
             agedPicture = pictures.diskFolder() + "/aged";
             writeAged(agedPicture, "old picture", 30);
             pictures.cleanDisk();
         },
         true, 1, [] { return Paths{}; }, [&] { return Paths{relative(agedPicture)}; }},
        {"reply store",
         [&] {
             centre->get(reply, 0, [](const pf::HttpResponse&, const pf::Bytes&) {},
                         [](const pf::HttpResponse&, const pf::HttpError&) {});
         },
         false, 1, [&] { return Paths{relative(centre->store().pathFor(pf::HttpRequestCentre::storeKey(reply)))}; },
         [] { return Paths{}; }},
        {"reply store, emptied", [&] { centre->store().clear(); }, true, 1, [] { return Paths{}; },
         [&] { return Paths{relative(centre->store().pathFor(pf::HttpRequestCentre::storeKey(reply)))}; }},
        {"kit file cache, a clear",
         [&] {
             writeAged(clearedCache->diskCachePath() + "/entry", "entry", 0);
             clearedCache->clearDisk();
         },
         true, 1, [] { return Paths{}; }, [] { return Paths{"Library/Caches/rows-cleared/entry"}; }},
        {"kit file cache, a clean-up",
         [&] {
             writeAged(cleanedCache->diskCachePath() + "/entry", "entry", 30);
             cleanedCache->cleanDisk();
         },
         true, 1, [] { return Paths{}; }, [] { return Paths{"Library/Caches/rows-cleaned/entry"}; }},
        {"object cache, a background save", [&] { objects->saveObject(pf::Value("object"), pf::Value("k"), true); },
         true, 1, [] { return Paths{"Library/Caches/rows-objects/" + vk::MD5("k")}; }, [] { return Paths{}; }},
        {"push inbox",
         [&] {
             ASSERT_TRUE(inbox.start("key", pf::Dict()));
             inbox.registerForRemoteNotifications();
             writeAged(pf::LocalPushClient::inboxPath() + "/1.json", R"({"alert":"row"})", 0);
             inbox.pollInbox();
         },
         true, 1, [] { return Paths{}; }, [] { return Paths{"Library/Caches/push-inbox/1.json"}; }},
        {"file data source, a read", [&] { source->startGetData(); }, true, 1,
         [] { return Paths{"Library/Caches/rows-source/"}; }, [] { return Paths{}; }},
        {"kit model, a read", [&] { model->loadDataWith(pf::Value(source)); }, true, 1,
         [] { return Paths{"Library/Caches/rows-model/"}; }, [] { return Paths{}; }},
        {"database data source, a read",
         [&] {
             auto helper = std::make_shared<vk::VkDBHelper>(database);
             vk::VkDBHelper::setHelperForClass(RowRecord::staticClass(), helper);
             dbSource->dao = vk::VkBaseDao::daoWithEntityClass(&RowRecord::staticClass());  // opens it here
             helper->close();
             std::filesystem::remove(database);
             dbSource->startGetData();
         },
         true, 1, [] { return Paths{"rows.sqlite"}; }, [] { return Paths{}; }},
        {"download",
         [&] { downloads->submit(downloads->download(server.url("/files/rows.bin"), download)); }, true, 1,
         [&] { return Paths{relative(vk::DownloadHelper::partialPathFor(download)) + " (5000 bytes)"}; },
         [] { return Paths{}; }},
    };

    // Whether the walk holds an entry under `prefix`.
    auto has = [](const std::set<std::string>& walk, const std::string& prefix) {
        auto it = walk.lower_bound(prefix);
        return it != walk.end() && it->starts_with(prefix);
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        if (!held) {
            // The clock stays: nothing but the next row's ask starts a write.
            ASSERT_TRUE(waitForRequestsAndPictures());
            ASSERT_EQ(0u, pf::DiskWrites::pending());
            held.emplace();
        }
        w.ask();
        if (w.countedAtOnce) {
            EXPECT_LT(0u, pf::DiskWrites::pending()) << "not counted from the ask";
        }
        ASSERT_TRUE(waitUntil([&] { return pf::DiskWrites::heldWriters() >= w.atGate; }));
        EXPECT_LE(pf::DiskWrites::heldWriters(), pf::DiskWrites::pending()) << "a writer at the gate does not count";
        const std::set<std::string> atGate = listing(sandboxRoot());
        ASSERT_TRUE(testsupport::waitForDiskWrites());
        const std::set<std::string> seen = listing(sandboxRoot());
        for (const auto& p : w.appear()) {
            EXPECT_FALSE(has(atGate, p)) << p << " was written while held";
            EXPECT_TRUE(has(seen, p)) << p << " is not there when the wait returns";
        }
        for (const auto& p : w.vanish()) {
            EXPECT_TRUE(has(atGate, p)) << p << " was removed while held";
            EXPECT_FALSE(has(seen, p)) << p << " is still there when the wait returns";
        }
        held.reset();
    }
    // The download's outcome comes through the main queue, and its file goes into place there.
    ASSERT_TRUE(waitUntil([&] { return downloads->allDownloads().empty(); }));
    EXPECT_TRUE(std::filesystem::exists(download));
}

}  // namespace
}  // namespace apptest
