#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Sandbox.h"
#include "tests/platform/foundation/FoundationFixture.h"
#include "tests/support/KeptEnvironment.h"

namespace fs = std::filesystem;
using FileTest = FoundationTest;

namespace {
unsigned modeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
}  // namespace

TEST_F(FileTest, SandboxRootMovesEveryFolderAndFoldersAreOwnerOnly) {
    const std::pair<std::string, std::string> folders[] = {
        {pf::Sandbox::homePath(), root},
        {pf::Sandbox::documentsPath(), root + "/Documents"},
        {pf::Sandbox::libraryPath(), root + "/Library"},
        {pf::Sandbox::preferencesPath(), root + "/Library/Preferences"},
        {pf::Sandbox::cachesPath(), root + "/Library/Caches"},
        {pf::Sandbox::temporaryPath(), root + "/tmp"},
    };
    for (const auto& [got, want] : folders) {
        SCOPED_TRACE(want);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(fs::is_directory(got));
        if (got != root) {
            EXPECT_EQ(modeOf(got), 0700u);
        }
    }
}

TEST_F(FileTest, WithoutARootTheXdgFoldersAreUsed) {
    testsupport::KeptEnvironment environment;  // the fixture's sandbox then reads it again
    unsetenv("APP_SANDBOX_ROOT");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    pf::Sandbox::reloadEnvironment();
    EXPECT_EQ(pf::Sandbox::homePath(), root + "/data/reward-app");
    EXPECT_EQ(pf::Sandbox::cachesPath(), root + "/cache/reward-app");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
    setenv("HOME", (root + "/home").c_str(), 1);
    pf::Sandbox::reloadEnvironment();
    EXPECT_EQ(pf::Sandbox::cachesLocation(), root + "/home/.cache/reward-app");
    EXPECT_FALSE(fs::exists(root + "/home")) << "naming the folder creates nothing";
    EXPECT_EQ(pf::Sandbox::cachesPath(), root + "/home/.cache/reward-app");
}

// The writers ask for their folders on threads of their own while the main thread may set
// variables (a test's picture folder, the API address). Setting a new variable can move the
// environment's array and free the old one, under a thread reading it: the folders are asked
// for here on another thread while the main thread adds two thousand variables.
TEST_F(FileTest, FoldersAskedForOnAnotherThreadWhileVariablesAreSet) {
    const std::string caches = root + "/Library/Caches";
    std::atomic<bool> stop{false};
    std::atomic<int> strays{0};
    std::thread asker([&] {
        while (!stop)
            if (pf::Sandbox::cachesLocation() != caches) ++strays;
    });
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("FILE_TEST_VARIABLE_" + std::to_string(i));
        setenv(names.back().c_str(), "x", 1);
    }
    stop = true;
    asker.join();
    for (const auto& name : names) unsetenv(name.c_str());
    EXPECT_EQ(0, strays.load());
}

TEST_F(FileTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries) {
    const std::string path = pf::FileUtil::join(root, "a/b/c.txt");
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(path, std::string_view("first version")));
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(path, std::string_view("2nd"), 0644));
    EXPECT_EQ(pf::FileUtil::readText(path).value_or("?"), "2nd");
    EXPECT_EQ(modeOf(path), 0644u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root + "/a/b")) ++entries;
    EXPECT_EQ(entries, 1u);

    EXPECT_FALSE(pf::FileUtil::writeFileAtomically(root, std::string_view("x")));  // a folder is in the way
    EXPECT_FALSE(pf::FileUtil::readFile(root + "/a").has_value());                  // folders are not files
    EXPECT_FALSE(pf::FileUtil::readFile(root + "/none").has_value());
    EXPECT_TRUE(pf::FileUtil::removeFile(path));
    EXPECT_TRUE(pf::FileUtil::removeFile(path));  // already gone counts as gone
    EXPECT_FALSE(pf::FileUtil::exists(path));
}

TEST(FileNameTest, SafeNamesAndJoins) {
    const std::pair<const char*, bool> names[] = {
        {"900150983CD24FB0D6963F7D28E17F72", true}, {"a.png", true}, {"..a", true}, {"", false}, {".", false},
        {"..", false}, {"a/b", false}, {"/etc", false},
    };
    EXPECT_TRUE(pf::FileUtil::isSafeFileName(std::string(255, 'n')));
    EXPECT_FALSE(pf::FileUtil::isSafeFileName(std::string(256, 'n')));  // longer than a file system allows
    for (const auto& [name, safe] : names) EXPECT_EQ(pf::FileUtil::isSafeFileName(name), safe) << name;
    EXPECT_FALSE(pf::FileUtil::isSafeFileName(std::string_view("a\0b", 3)));
    EXPECT_EQ(pf::FileUtil::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(pf::FileUtil::join("/", "b"), "/b");
    EXPECT_EQ(pf::FileUtil::join("a", ""), "a");
}
