#pragma once
// The task centre, the second tab: the task types from the server as pages under a red title
// strip, "全部" first and the internal type "5" left out, each page a TaskViewController. Opened
// from the Mine tab with `isFromMine` set, every page lists the user's own tasks. The type list
// is asked for once, when the view loads; a failed list leaves the screen without pages.
#include <memory>
#include <string>

#include "platform/runtime/Value.h"
#include "widgets/WqSegmentController.h"

namespace pf {
class UINavigationBar;
}

namespace app {
struct ApiReply;
}

namespace tasks {

class TaskSuperVC : public vk::WqSegmentController {
    PF_OBJECT(TaskSuperVC, vk::WqSegmentController)
public:
    bool isFromMine = false;  // set before the view loads
    // The types shown (TaskTypeModel records), the same array the session store holds.
    pf::Array taskTypelist;

    void viewDidLoad() override;
    void requestTaskTypeList();
    void setUpAllViewController();

    // The page list made from a reply's types: "全部" first, the first type "5" removed.
    static void arrangeTypes(pf::Array& types);
    // A page's title: the type's name, "其他任务" for a type without one.
    static std::string pageTitle(const pf::Value& type);

    static constexpr const char* kTitle = "任务中心";
    static constexpr const char* kHiddenTypeId = "5";

private:
    void typesArrived(const app::ApiReply& reply);
};

}  // namespace tasks
