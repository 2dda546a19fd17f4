#pragma once
// Stand-ins for the tab screens whose features are not built yet: the home, task-centre, mall
// and Mine tabs. Each is registered under the class name start-up asks for, only while no
// other class has that name, so the real screen's registration replaces it whenever it runs.
#include "platform/ui/UIViewController.h"

namespace app::placeholders {

class PlaceholderVC : public pf::UIViewController {
    PF_OBJECT(PlaceholderVC, pf::UIViewController)
public:
    void viewDidLoad() override;

protected:
    explicit PlaceholderVC(const char* title = "");
};

class MainViewController : public PlaceholderVC {
    PF_OBJECT(MainViewController, PlaceholderVC)
public:
    MainViewController() : PlaceholderVC("首页") {}
};

class TaskSuperVC : public PlaceholderVC {
    PF_OBJECT(TaskSuperVC, PlaceholderVC)
public:
    TaskSuperVC() : PlaceholderVC("任务中心") {}
};

class MallViewController : public PlaceholderVC {
    PF_OBJECT(MallViewController, PlaceholderVC)
public:
    MallViewController() : PlaceholderVC("商城") {}
};

class MineViewController : public PlaceholderVC {
    PF_OBJECT(MineViewController, PlaceholderVC)
public:
    MineViewController() : PlaceholderVC("我的") {}
};

// Registers each placeholder whose name is still free.
void registerPlaceholderScreens();

}  // namespace app::placeholders
