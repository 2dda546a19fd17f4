// What the program registers at start-up: every module's classes, findable by name (screens
// open one another by name, interface files name views, the JSON mapping names records).
#include <gtest/gtest.h>

#include "app/program/ProgramClasses.h"
#include "platform/runtime/Class.h"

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

}  // namespace
