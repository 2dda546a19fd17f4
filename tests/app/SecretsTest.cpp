// Where secrets end up: a user signs in with a password, uses the main screens and logs out;
// then every file of the sandbox and everything the program wrote to its log are searched for
// the typed password, its digest, the session tokens the server handed out and the
// application keys. The digest may stand only in the keychain store, the keys only in the
// settings file they came from, the password and the tokens nowhere; every file and folder is
// owner-only. The walk meets a sandbox at rest: the settling before it waits for the writers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "app/ApplicationKeys.h"
#include "app/program/ProgramClasses.h"
#include "home/PlayGate.h"
#include "kit/core/NSString+Vk.h"
#include "platform/foundation/DiskWrites.h"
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

std::string lines(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += "\n  " + t;
    return out;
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

// The walk above meets the sandbox as the writers leave it, whatever the disk's pace. Here the
// writers are held from before the launch, as a slow disk would hold them, until the picture
// writer and the reply store both have a write of the first screens waiting; then the test
// settles and walks as above. What the walk sees is what stays once every writer is done.
class SlowDiskSecretsTest : public SecretsTest {
protected:
    void SetUp() override {
        held.emplace();
        SecretsTest::SetUp();
    }
    void TearDown() override {
        held.reset();
        SecretsTest::TearDown();
    }
    std::optional<testsupport::HeldDiskWriters> held;
};

TEST_F(SlowDiskSecretsTest, TheWalkSeesTheSandboxAsTheWritersLeaveIt) {
    ASSERT_TRUE(waitUntil([] { return pf::DiskWrites::heldWriters() == 2; }));
    settle();
    const std::set<std::string> seen = listing(sandboxRoot());
    held.reset();
    ASSERT_TRUE(testsupport::waitForDiskWrites());
    const std::set<std::string> left = listing(sandboxRoot());
    std::vector<std::string> late, gone;
    std::set_difference(left.begin(), left.end(), seen.begin(), seen.end(), std::back_inserter(late));
    std::set_difference(seen.begin(), seen.end(), left.begin(), left.end(), std::back_inserter(gone));
    EXPECT_TRUE(late.empty()) << "written after the walk:" << lines(late);
    EXPECT_TRUE(gone.empty()) << "gone after the walk:" << lines(gone);
    const auto under = [&](const std::string& folder) {
        return std::any_of(left.begin(), left.end(),
                           [&](const std::string& e) { return e.starts_with(folder) && e.ends_with(" bytes)"); });
    };
    EXPECT_TRUE(under("Library/Caches/ImageCache/")) << "the screens' pictures are on the disk";
    EXPECT_TRUE(under("RequestStore/")) << "and their stored replies";
}

}  // namespace
}  // namespace apptest
