// Where resources are found: the environment's folder first, then an installed copy beside the
// program's prefix, then the folder the build configured (never a walk up from the program).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/Resources.h"
#include "tests/support/KeptEnvironment.h"
#include "tests/support/TestSandbox.h"

namespace {

TEST(ResourcesTest, EnvironmentThenInstalledCopyThenTheConfiguredFolder) {
    testsupport::KeptEnvironment environment;
    EXPECT_EQ("/opt/x/share/reward-app/resources", pf::installedResourceRoot("/opt/x/bin/reward-app"));
    EXPECT_EQ(std::filesystem::path(APP_SOURCE_DIR) / "resources", std::filesystem::path(pf::configuredResourceRoot()));

    testsupport::TempSandbox folder("resources");
    std::filesystem::create_directories(std::filesystem::path(folder.path()) / "ui");
    {
        std::FILE* f = std::fopen((folder.path() + "/ui/Only.json").c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    setenv("APP_RESOURCES_DIR", folder.path().c_str(), 1);
    pf::setResourceRoot("");  // look again
    EXPECT_EQ(folder.path(), pf::resourceRoot());
    EXPECT_FALSE(pf::resourcePath("ui/Only.json").empty());
    EXPECT_TRUE(pf::resourcePath("ui/LoginVC.json").empty());
    EXPECT_TRUE(pf::resourcePath("../ui/Only.json").empty());

    // Without the variable, a test program (not installed) finds the configured folder.
    unsetenv("APP_RESOURCES_DIR");
    pf::setResourceRoot("");
    EXPECT_EQ(pf::configuredResourceRoot(), pf::resourceRoot());
    EXPECT_FALSE(pf::resourcePath("ui/LoginVC.json").empty());
}

}  // namespace
