#include "app/program/ProgramClasses.h"

#include "app/AppClasses.h"
#if REWARD_APP_WITH_TASKS
#include "tasks/TaskClasses.h"
#endif
#if REWARD_APP_WITH_LOTTERY
#include "lottery/LotteryClasses.h"
#endif
#if REWARD_APP_WITH_MALL
#include "mall/MallClasses.h"
#endif
#if REWARD_APP_WITH_HOME
#include "home/HomeClasses.h"
#endif

namespace program {

void registerAllClasses() {
    app::registerAppClasses();
    // Later modules come after app: a feature's registration replaces the placeholder screens
    // that app registered under free names.
#if REWARD_APP_WITH_TASKS
    tasks::registerTaskClasses();
#endif
#if REWARD_APP_WITH_LOTTERY
    lottery::registerLotteryClasses();
#endif
#if REWARD_APP_WITH_MALL
    mall::registerMallClasses();
#endif
#if REWARD_APP_WITH_HOME
    home::registerHomeClasses();
#endif
}

}  // namespace program
