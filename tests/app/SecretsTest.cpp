// Where secrets end up: a user signs in with a password, uses the main screens and logs out;
// then every file of the sandbox and everything the program wrote to its log are searched for
// the typed password, its digest, the session tokens the server handed out and the
// application keys. The digest may stand only in the keychain store, the keys only in the
// settings file they came from, the password and the tokens nowhere; every file and folder is
// owner-only.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/ApplicationKeys.h"
#include "app/program/ProgramClasses.h"
#include "home/PlayGate.h"
#include "kit/core/NSString+Vk.h"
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

    centre->store().flush();  // the store empties its folder on its own thread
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

}  // namespace
}  // namespace apptest
