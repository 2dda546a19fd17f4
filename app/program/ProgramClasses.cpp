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
    // The modules above app register the tab screens of their features (home, task centre,
    // mall); a tab whose screen is not built in shows an empty screen.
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
