// What the program registers at start-up: every module's classes, findable by name (screens
// open one another by name, interface files name views, the JSON mapping names records).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/program/ProgramClasses.h"
#include "platform/runtime/Class.h"
#include "tests/support/TestSandbox.h"

namespace {

TEST(ProgramClassesTest, EveryModuleItIsBuiltWithIsFindableByName) {
    program::registerAllClasses();
    program::registerAllClasses();  // harmless again
    const char* names[] = {
        "UIView",              // platform UI
        "UIWebView",           // platform services: interface files hold web views
        "VkJSONParser",        // core kit
        "VkAOP",               // core kit, second half
        "VkTabBarController",  // UI kit, second half
        "WqSegmentController", // widgets
        "RFSegmentView",       // widgets, second half
        "AppDelegate", "WebVC", "LoginVC", "MineViewController",
#if REWARD_APP_WITH_TASKS
        "TaskSuperVC",
#endif
#if REWARD_APP_WITH_MALL
        "MallViewController",
#endif
#if REWARD_APP_WITH_HOME
        "MainViewController", "PalyGameVC", "GameOverView",  // the home tab and the game
#endif
    };
    for (const char* name : names) EXPECT_TRUE(pf::Class::named(name)) << name;
}

// A screen profile the run script does not know is named back with the ones it knows, before
// anything is set up or built.
TEST(RunScriptTest, AnUnknownProfileIsNamedWithTheAllowedOnes) {
    const testsupport::TempFolder folder("run-profile");
    const auto out = folder / "said.txt";
    const std::string command =
        "cd '" APP_SOURCE_DIR "' && bash scripts/run.sh --profile 7 >/dev/null 2>'" + out.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status));
    std::ifstream file(out);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, said.find("'7'")) << said;
    EXPECT_NE(std::string::npos, said.find("3.5, 4, 4.7 or 5.5")) << said;
}

}  // namespace
