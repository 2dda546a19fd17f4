/*
 * Tests system information and sandbox helpers against injected inputs. setDevice installs a
 * device provider with a model, scale and screen size, setInfoDictionary replaces the bundle
 * dictionary, and SandboxTest gives each test a temporary root that it clears along with the
 * provider afterwards. Screen answers are checked as a table, bundle and first-run answers through
 * user defaults, and folder, listing, size and backup-exclusion helpers on real files under the
 * root. The last two tests use the platform's own main screen and run loop instead of an injected
 * device.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kit/core/VkCommon.h"
#include "kit/core/VkSandbox.h"
#include "kit/core/VkSystemInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;
using vk::VkSandbox;
using vk::VkSystemInfo;

namespace {

// The lambda captures copies of the arguments, so the provider keeps describing the same device
// after this returns. Each call replaces the previous provider.
void setDevice(std::string model, double w, double h, double scale = 2) {
    VkSystemInfo::setDeviceProvider([=] {
        vk::VkDeviceDescription d;
        d.model = model;
        d.scale = scale;
        d.currentModeSize = std::make_pair(w, h);
        return d;
    });
}

// The sandbox is created in SetUp and destroyed in TearDown, so each test gets a fresh temporary
// folder. The device provider is cleared first, so an injected device never reaches the next test.
struct SandboxTest : ::testing::Test {
    std::optional<testsupport::TempSandbox> sandbox;
    fs::path root;
    void SetUp() override {
        sandbox.emplace("kit2-sys");
        root = sandbox->path();
    }
    void TearDown() override {
        VkSystemInfo::setDeviceProvider(nullptr);
        sandbox.reset();
    }
};

}  // namespace

// Landscape sizes count like portrait. A phone-only app on a tablet at 768x1024 answers as the
// small phone, but a tablet answers no for the larger phone sizes, and a tablet-only app answers
// no to all.
TEST(VkSystemInfo, ScreenModeTable) {
    struct Case {
        const char* model;
        double w, h;
        bool requiresPhone;
        bool phone35, phone6, phone6P, retina4;
    };
    const Case cases[] = {
        {"iPhone", 320, 480, true, true, false, false, false},
        {"iPhone", 480, 320, true, true, false, false, false},  // landscape
        {"iPhone", 750, 1334, true, false, true, false, false},
        {"iPhone", 1920, 1080, true, false, false, true, false},
        {"iPod touch", 640, 1136, true, false, false, false, true},
        {"iPad", 768, 1024, true, true, false, false, false},   // phone app on a tablet
        {"iPad", 768, 1024, false, false, false, false, false},  // tablet app
        {"iPad", 750, 1334, true, false, false, false, false},  // no phone answers on a tablet
        {"iPad", 1080, 1920, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        setDevice(c.model, c.w, c.h);
        // Whether the app requires the phone OS is what separates the two tablet rows at 768x1024.
        VkSystemInfo::setInfoDictionary(pf::Dict{{"LSRequiresIPhoneOS", pf::Value(c.requiresPhone)}});
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(VkSystemInfo::isPhone35(), c.phone35);
        EXPECT_EQ(VkSystemInfo::isPhone6(), c.phone6);
        EXPECT_EQ(VkSystemInfo::isPhone6P(), c.phone6P);
        EXPECT_EQ(VkSystemInfo::isPhoneRetina4(), c.retina4);
    }
    setDevice("iPhone", 1242, 2208, 3);
    // Scale 3 is not reported as retina here, while the 4.7-inch profile below is.
    EXPECT_FALSE(VkSystemInfo::isRetina());
    EXPECT_TRUE(VkSystemInfo::isDevicePhone());
    EXPECT_FALSE(VkSystemInfo::isDevicePad());
    // A device with no current mode size matches no screen size.
    VkSystemInfo::setDeviceProvider([] {
        vk::VkDeviceDescription d;
        d.currentModeSize.reset();
        return d;
    });
    EXPECT_FALSE(VkSystemInfo::isScreenSize(750, 1334));
    VkSystemInfo::setDeviceProvider(nullptr);
}

TEST(VkSystemInfo, BundleAnswers) {
    VkSystemInfo::setInfoDictionary(pf::Dict{
        {"CFBundleIdentifier", pf::Value("com.example.reward")},
        {"CFBundleVersion", pf::Value("")},
        {"CFBundleShortVersionString", pf::Value("2.3")},
        {"CFBundleURLTypes", pf::Value(pf::Array{
                                 pf::Value(pf::Dict{{"CFBundleURLName", pf::Value("pay")},
                                                    {"CFBundleURLSchemes", pf::Value(pf::Array{pf::Value("")})}}),
                                 pf::Value(pf::Dict{{"CFBundleURLName", pf::Value("wx")},
                                                    {"CFBundleURLSchemes", pf::Value(pf::Array{pf::Value("wx123")})}}),
                             })},
    });
    EXPECT_EQ(VkSystemInfo::appVersion(), "2.3");  // an empty build version falls back
    EXPECT_EQ(VkSystemInfo::appIdentifier(), "com.example.reward");
    // Without a name the answer comes from "wx", since "pay" has only an empty scheme. Asking for
    // "pay" by name gives nothing for the same reason, as does an unknown name.
    EXPECT_EQ(VkSystemInfo::appSchema(), "wx123");
    EXPECT_EQ(VkSystemInfo::appSchema("pay"), std::nullopt);
    EXPECT_EQ(VkSystemInfo::appSchema("none"), std::nullopt);
    EXPECT_FLOAT_EQ(VkSystemInfo::floatVersion(), 0.0f);
    // The dictionary holds no phone requirement, so this answers false.
    EXPECT_FALSE(VkSystemInfo::requiresPhoneOS());
    EXPECT_EQ(VkSystemInfo::deviceUUID(), std::nullopt);
}

TEST(VkSystemInfo, LocalHostAnswersTheInterfaceAddressOrError) {
    // An unknown interface answers the literal text "error", not an empty or missing value.
    EXPECT_EQ(VkSystemInfo::localHost("lo"), "127.0.0.1");
    EXPECT_EQ(VkSystemInfo::localHost("no-such-interface"), "error");
}

TEST_F(SandboxTest, FirstRunRecords) {
    VkSystemInfo::setInfoDictionary(pf::Dict{{"CFBundleVersion", pf::Value("1.4")}});
    // Records are keyed per user by appending "_" and the user name; an empty user adds no suffix.
    EXPECT_EQ(VkSystemInfo::vkVersionKeyWithUser(""), "Vk_version");
    EXPECT_EQ(VkSystemInfo::vkVersionKeyWithUser("ann"), "Vk_version_ann");
    EXPECT_TRUE(VkSystemInfo::isFirstRunWithUser("ann"));
    VkSystemInfo::setNotFirstRunWithUser("ann");
    EXPECT_FALSE(VkSystemInfo::isFirstRunWithUser("ann"));
    // Without a record for no user, every user counts as a first run of this version.
    EXPECT_TRUE(VkSystemInfo::isFirstRunCurrentVersionWithUser("ann"));
    VkSystemInfo::setNotFirstRun();
    EXPECT_FALSE(VkSystemInfo::isFirstRunCurrentVersionWithUser("ann"));
    pf::UserDefaults::resetStandard();  // survives a restart
    EXPECT_FALSE(VkSystemInfo::isFirstRun());
    // A new build version makes every record out of date, so this is a first run of the current
    // version again.
    VkSystemInfo::setInfoDictionary(pf::Dict{{"CFBundleVersion", pf::Value("1.5")}});
    EXPECT_TRUE(VkSystemInfo::isFirstRunCurrentVersionWithUser("ann"));
    VkSystemInfo::setFirstRunWithUser("ann");
    EXPECT_TRUE(VkSystemInfo::isFirstRunWithUser("ann"));
    // Only ann's record was reset, so the record for no user still marks a run.
    EXPECT_FALSE(VkSystemInfo::isFirstRun());
}

TEST_F(SandboxTest, FolderPathsAndCreation) {
    VkSandbox box;  // a fresh instance, so paths follow this test's root
    EXPECT_EQ(box.docPath(), (root / "Documents").string());
    // The sandbox creates these Library folders when the instance is built, as the directory
    // checks below show.
    EXPECT_TRUE(box.libPrefPath().ends_with("/Library/Preference"));
    EXPECT_TRUE(box.libCachePath().ends_with("/Library/Caches"));
    EXPECT_TRUE(box.tmpPath().ends_with("/Library/tmp"));
    EXPECT_TRUE(fs::is_directory(box.libPrefPath()));
    EXPECT_TRUE(fs::is_directory(box.tmpPath()));
    // Stays empty until a folder ending in .app exists under Bundle in the root.
    EXPECT_EQ(box.appPath(), "");
    fs::create_directories(root / "Bundle" / "Reward.app");
    EXPECT_EQ(box.appPath(), (root / "Bundle" / "Reward.app").string());

    const std::string file = (root / "f.txt").string();
    EXPECT_TRUE(box.touchFile(file));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(box.touch(file));  // exists: nothing created
    EXPECT_TRUE(fs::is_regular_file(file));
    // For a missing path, touch creates folders, including any missing parents.
    EXPECT_TRUE(box.touch((root / "a" / "b").string()));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    // Fails when a parent on the path is a regular file.
    EXPECT_FALSE(box.touch((root / "f.txt" / "x").string()));
    VkSandbox::createDirectoryAtPath((root / "c" / "d").string());
    EXPECT_TRUE(fs::is_directory(root / "c" / "d"));
    // A relative path that climbs out of the resource folder gives no answer.
    EXPECT_EQ(box.resPath("../etc/passwd"), std::nullopt);
}

TEST_F(SandboxTest, FilesByExtensionAndTreeSize) {
    auto write = [](const fs::path& p, std::size_t n) { std::ofstream(p) << std::string(n, 'x'); };
    write(root / "a.png", 10);
    write(root / "b.PNG", 20);
    write(root / "c.jpg", 30);
    fs::create_directories(root / "dir.png" / "sub");
    write(root / "dir.png" / "inner.png", 40);
    write(root / "dir.png" / "sub" / "deep.bin", 50);
    fs::create_symlink(root / "c.jpg", root / "link.png");

    // Only a.png and the link are listed. b.PNG differs in case, dir.png is a folder, and
    // inner.png inside it is not listed. The link counts by its own name although its target is a
    // jpg.
    auto files = VkSandbox::allFilesAtPath(root.string(), "png", 7);
    ASSERT_TRUE(files);
    // Sorted so the comparison does not depend on listing order.
    std::sort(files->begin(), files->end());
    EXPECT_EQ(*files, (std::vector<std::string>{(root / "a.png").string(), (root / "link.png").string()}));
    // A missing folder gives no list at all rather than an empty one.
    EXPECT_EQ(VkSandbox::allFilesAtPath((root / "missing").string(), "png"), std::nullopt);

    EXPECT_EQ(VkSandbox::sizeAtPath((root / "c.jpg").string(), false), 30u);
    EXPECT_EQ(VkSandbox::sizeAtPath((root / "missing").string(), false), 0u);
    // The link counts as itself, not as its target.
    const auto linkSize = fs::read_symlink(root / "link.png").string().size();
    // Without following links the files give 10 + 20 + 30 + 40 + 50 = 150, plus the link's own
    // size, taken here as the length of its target path.
    EXPECT_EQ(VkSandbox::sizeAtPath(root.string(), false), 10u + 20 + 30 + 40 + 50 + linkSize);
    // With the second argument true the total is still at least the 150 file bytes.
    EXPECT_GE(VkSandbox::sizeAtPath(root.string(), true), 10u + 20 + 30 + 40 + 50);
}

TEST_F(SandboxTest, BackupExclusionIsReportedTruthfully) {
    const auto file = root / "keep.db";
    std::ofstream(file) << "x";
    const bool ok = VkSandbox::skipFileBackupForItemAtURL(file.string());
    unsigned char value = 0;
    const auto n = ::getxattr(file.c_str(), VkSandbox::kBackupExclusionAttribute, &value, 1);
    // The helper's answer must agree with whether the extended attribute was really written with
    // value 1. On a file system without extended attributes the test passes only if the helper
    // reports false.
    EXPECT_EQ(ok, n == 1 && value == 1);
    EXPECT_FALSE(VkSandbox::skipFileBackupForItemAtURL((root / "missing").string()));
}


TEST(VkSystemInfo, ScreenModeComesFromTheMainScreen) {
    // With no provider the answers come from the main screen's profile.
    VkSystemInfo::setDeviceProvider(nullptr);
    pf::UIScreen::setMainProfile(pf::ScreenProfile::phone55());
    EXPECT_TRUE(VkSystemInfo::isPhone6P());
    EXPECT_FALSE(VkSystemInfo::isRetina());  // scale 3
    pf::UIScreen::setMainProfile(pf::ScreenProfile::phone47());
    EXPECT_TRUE(VkSystemInfo::isPhone6());
    EXPECT_TRUE(VkSystemInfo::isRetina());
}

TEST(VkCommonScreens, TopMostControllerFollowsPresentations) {
    // A manual clock means the presentation completes only when the test advances the main loop;
    // before any key window there is no top controller.
    pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
    EXPECT_EQ(vk::VkCommon::topMostController(), nullptr);
    auto window = pf::make<pf::UIWindow>();
    auto root = pf::make<pf::UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(vk::VkCommon::topMostController(), root);
    auto modal = pf::make<pf::UIViewController>();
    root->presentViewController(modal, false);
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(vk::VkCommon::topMostController(), modal);
}
