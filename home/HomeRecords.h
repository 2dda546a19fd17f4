#pragma once
// The records of the home tab, filled by the JSON mapping as the server sends them (no type
// conversion: a number stays a number where a text is declared, so readers convert).
//
//   ADModel        "ad" of the home data: one carousel picture and the page it opens
//   FeastModelNew  "feast": the feature entry whose caption and link the feature cell uses
//   LotteryModel   "lottery": the current daily draw
//   TaskModel      "task": one of the newest tasks
//   LaunchADModel  "screen_ad" of the launch-advertisement request
#include "platform/runtime/Record.h"

namespace home {

class ADModel : public pf::Record {
    PF_OBJECT(ADModel, pf::Record)
};

class FeastModelNew : public pf::Record {
    PF_OBJECT(FeastModelNew, pf::Record)
};

class LotteryModel : public pf::Record {
    PF_OBJECT(LotteryModel, pf::Record)
};

class TaskModel : public pf::Record {
    PF_OBJECT(TaskModel, pf::Record)
};

class LaunchADModel : public pf::Record {
    PF_OBJECT(LaunchADModel, pf::Record)
};

}  // namespace home
