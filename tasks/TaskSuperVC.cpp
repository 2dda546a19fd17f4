#include "tasks/TaskSuperVC.h"

#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "platform/ui/UINavigationController.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskStyle.h"
#include "tasks/TaskViewController.h"

namespace tasks {

void TaskSuperVC::declareClass(pf::ClassBuilder<TaskSuperVC>& c) {
    c.property("isFromMine", "BOOL", [](const TaskSuperVC& vc) { return pf::Value(vc.isFromMine); },
               [](TaskSuperVC& vc, const pf::Value& v) { vc.isFromMine = v.boolValue(); });
}

void TaskSuperVC::viewDidLoad() {
    vk::WqSegmentController::viewDidLoad();
    setTitle(kTitle);
    app::styleTitleBar(*this);
    setTitleScrollViewColor(style::brandRed());
    setNorColor(pf::UIColor::blackColor());
    setSelColor(pf::UIColor::whiteColor());
    requestTaskTypeList();
}

void TaskSuperVC::requestTaskTypeList() {
    app::ApiCall call;
    call.path = "/task.php?action=GetTaskTypeList";
    call.overlayView = view();
    std::weak_ptr<TaskSuperVC> weak = weakSelf<TaskSuperVC>();
    call.succeeded = [weak](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->typesArrived(reply);
    };
    app::sendApiRequest(std::move(call));
}

void TaskSuperVC::typesArrived(const app::ApiReply& reply) {
    // The mapping's types (an object under "data" is one type; null or a missing key none). A
    // reply that is not a JSON object still leaves the "全部" page, but is not kept for offline
    // use.
    auto types = reply.list("data", TaskTypeModel::staticClass(), app::ApiReply::ListShape::ArrayOrObject);
    if (!types) app::refuseReply();
    taskTypelist = types ? std::move(*types) : pf::Array();
    // The store holds this same array, so it sees "全部" and the missing "5" too.
    app::Utility::setSaveTaskTypeList(pf::Value(taskTypelist));
    arrangeTypes(taskTypelist);
    setUpAllViewController();
}

void TaskSuperVC::arrangeTypes(pf::Array& types) {
    types.insert(0, pf::Value(TaskTypeModel::withIdName("", "全部")));
    for (std::size_t i = 0; i < types.size(); ++i) {
        auto type = types.at(i).as<pf::Object>();
        // Ids come as texts or numbers; 5 and "5" are the same type.
        if (type && type->valueForKey("id").text() == kHiddenTypeId) {
            types.removeAt(i);
            break;
        }
    }
}

std::string TaskSuperVC::pageTitle(const pf::Value& type) {
    auto record = type.as<pf::Object>();
    const pf::Value name = record ? record->valueForKey("name") : pf::Value();
    if (name.isString() && !name.textView().empty()) return name.text();
    if (name.isNumber()) return name.text();
    return app::Utility::kOtherTaskName;
}

void TaskSuperVC::setUpAllViewController() {
    for (const pf::Value& type : taskTypelist) {
        auto page = pf::make<TaskViewController>();
        page->typeModel = type.as<TaskTypeModel>();
        page->isFromMine = isFromMine;
        page->setTitle(pageTitle(type));
        addChildViewController(page);
    }
    refreshDisplay();
}

}  // namespace tasks
