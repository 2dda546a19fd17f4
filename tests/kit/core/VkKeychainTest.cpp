/*
 * Tests the keychain wrapper on top of the platform's file keychain, which lives in a temporary
 * folder per case. SetUp sets the bundle identifier and installs a CountingBackend before each
 * case, and TearDown uninstalls it before the folder goes, so the wrapper writes only into the
 * test's file. An item's service is its domain followed by the bundle identifier, with VkKeychain
 * as the default domain. The tests check this by reading the backend directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <map>

#include "kit/core/NSObject+VkKeychain.h"
#include "kit/core/VkSystemInfo.h"
#include "platform/services/Keychain.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;
using vk::VkKeychain;

namespace {

// The platform's file keychain in the test's folder, counting the changes that reach it.
class CountingBackend : public vk::VkPlatformKeychainBackend {
public:
    explicit CountingBackend(std::string path)
        : VkPlatformKeychainBackend(std::make_shared<pf::FileKeychain>(path)), m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }
    // Public counters let a test see whether a write added a new item, updated an existing one, or
    // never reached the file.
    int adds = 0, updates = 0;
    int add(const std::string& s, const std::string& a, const std::string& l, const std::string& v) override {
        ++adds;
        return VkPlatformKeychainBackend::add(s, a, l, v);
    }
    int update(const std::string& s, const std::string& a, const std::string& l, const std::string& v) override {
        ++updates;
        return VkPlatformKeychainBackend::update(s, a, l, v);
    }

private:
    std::string m_path;
};

class Account : public pf::Object {
    PF_OBJECT(Account, pf::Object)
};
void Account::declareClass(pf::ClassBuilder<Account>&) {}

struct KeychainTest : ::testing::Test {
    std::optional<testsupport::TempFolder> folder;
    fs::path root;
    std::shared_ptr<CountingBackend> backend;
    void SetUp() override {
        folder.emplace("kit2-kc");
        root = folder->path();
        // The bundle identifier is the suffix of every service name the store builds.
        vk::VkSystemInfo::setInfoDictionary(pf::Dict{{"CFBundleIdentifier", pf::Value("com.example.app")}});
        backend = std::make_shared<CountingBackend>((root / "kc" / "items.json").string());
        VkKeychain::setBackend(backend);
    }
    void TearDown() override {
        // The backend is uninstalled before the folder is removed, so no store still points at a
        // deleted path.
        VkKeychain::setBackend(nullptr);
        folder.reset();
    }
};

}  // namespace

TEST_F(KeychainTest, RoundTripInTheOwnerOnlyFile) {
    VkKeychain store;
    store.writeValue("s3cret", "password");
    EXPECT_EQ(store.readValueForKey("password").text(), "s3cret");
    EXPECT_EQ(backend->read("VkKeychaincom.example.app", "password"), "s3cret");
    struct stat st {};
    ASSERT_EQ(::stat(backend->path().c_str(), &st), 0);
    // The file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh backend on the same file (a restart) finds the item.
    pf::FileKeychain again(backend->path());
    EXPECT_EQ(again.read("VkKeychaincom.example.app", "password"), "s3cret");

    store.deleteValueForKey("password");
    EXPECT_TRUE(store.readValueForKey("password").isNil());
    store.deleteValueForKey("password");  // missing: silent
    // A nil key reads nil instead of failing.
    EXPECT_TRUE(store.readValueForKey(pf::Value()).isNil());
}

TEST_F(KeychainTest, SameValueChangesNothingAndANewValueUpdates) {
    VkKeychain store;
    store.writeValue("a", "k");
    // Writing the value already stored reaches neither add nor update.
    store.writeValue("a", "k");
    EXPECT_EQ(backend->adds, 1);
    EXPECT_EQ(backend->updates, 0);
    store.writeValue("b", "k");
    EXPECT_EQ(backend->adds, 1);
    EXPECT_EQ(backend->updates, 1);
    EXPECT_EQ(store.readValueForKey("k").text(), "b");
}

TEST_F(KeychainTest, KeyWithSlashNamesItsDomain) {
    VkKeychain store;
    // The part before the slash becomes the domain, so the item is stored under domain a with
    // account b. The domain argument x is not used.
    store.writeValue("v", "a/b", "x");
    EXPECT_EQ(backend->read("acom.example.app", "b"), "v");
    EXPECT_EQ(store.readValueForKey("b", "a").text(), "v");
    EXPECT_TRUE(store.readValueForKey("b", "x").isNil());
}

TEST_F(KeychainTest, NilValuesDefaultsAndTheCacheProtocol) {
    VkKeychain store;
    // A nil value is stored as an empty string rather than left missing.
    store.writeValue(pf::Value(), "empty");
    EXPECT_EQ(store.readValueForKey("empty").text(), "");
    EXPECT_TRUE(store.readValueForKey("empty").isString());
    EXPECT_TRUE(store.hasObjectForKey("empty"));
    // removeAllObjects leaves keychain items in place; only removing by key deletes one.
    store.removeAllObjects();
    EXPECT_TRUE(store.hasObjectForKey("empty"));
    store.removeObjectForKey("empty");
    EXPECT_FALSE(store.hasObjectForKey("empty"));

    store.setDefaultDomain("mine");
    store.setObject("1", "k");
    EXPECT_EQ(backend->read("minecom.example.app", "k"), "1");
    // A nil default domain falls back to VkKeychain.
    store.setDefaultDomain(pf::Value());
    store.setObject("2", "k");
    EXPECT_EQ(backend->read("VkKeychaincom.example.app", "k"), "2");
    EXPECT_EQ(store.objectForKey("k").text(), "2");
}

TEST_F(KeychainTest, ClassAndInstanceFormsShareTheClassDomain) {
    // The class name is the domain, so the class form and the instance form reach the same item.
    vk::keychainWrite(Account::staticClass(), "tok", "token");
    EXPECT_EQ(backend->read("Accountcom.example.app", "token"), "tok");
    auto account = std::make_shared<Account>();
    EXPECT_EQ(vk::keychainRead(*account, "token").text(), "tok");
    vk::keychainDelete(*account, "token");
    EXPECT_TRUE(vk::keychainRead(Account::staticClass(), "token").isNil());
}

TEST_F(KeychainTest, DamagedFileReadsAsEmptyWithoutCrashing) {
    fs::create_directories(root / "kc");
    // Overwrites the file with broken JSON before the store is made.
    std::FILE* f = std::fopen(backend->path().c_str(), "w");
    std::fputs("{not json", f);
    std::fclose(f);
    VkKeychain store;
    EXPECT_TRUE(store.readValueForKey("k").isNil());
    store.writeValue("v", "k");
    EXPECT_EQ(store.readValueForKey("k").text(), "v");
}
