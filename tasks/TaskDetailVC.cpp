/*
 * Runs the task detail screen. It shows the record it was opened with at once, then asks the
 * server for the full detail; on a usable reply it replaces the record, reloads the single row and
 * builds the description footer. The table uses the screen as its data source and delegate, making
 * TaskCell1 rows from the interface file. Each row's claim and submit buttons are wired back to
 * getTaskAction and sumbitTaskAction.
 */
#include "tasks/TaskDetailVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/ui/UIControl+Vk.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/InterfaceFile.h"
#include "tasks/TaskCell1.h"
#include "tasks/TaskSuperVC.h"

namespace tasks {

namespace {

constexpr const char* kCellIdentifier = "TaskCell1";

}  // namespace

void TaskDetailVC::declareClass(pf::ClassBuilder<TaskDetailVC>& c) {
    app::declareOutlet(c, "detailTable", "UITableView", &TaskDetailVC::detailTable);
    // The property lets the record be set by name; a value that is not a TaskDetailModel sets it
    // to null.
    c.property("detailData", "TaskDetailModel", [](const TaskDetailVC& vc) { return pf::Value(vc.detailData); },
               [](TaskDetailVC& vc, const pf::Value& v) { vc.detailData = v.as<TaskDetailModel>(); });
}

std::shared_ptr<TaskDetailModel> TaskDetailVC::recordFrom(const pf::Value& parameter) {
    if (auto record = parameter.as<TaskDetailModel>()) return record;
    // A dictionary is turned into a new record from its fields; anything else, including a null
    // parameter, gives null.
    if (parameter.isDict()) return app::Utility::getYourSelfObject<TaskDetailModel>(parameter);
    return nullptr;
}

void TaskDetailVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(pf::UIBarStyle::BlackTranslucent);
        nav->navigationBar()->setTranslucent(false);
    }
    auto table = detailTable.lock();
    // When the interface file provides no table, one is made to fill the view and resize with it,
    // so the rest of the method always has a table.
    if (!table) {
        auto made = pf::make<pf::UITableView>(view()->bounds(), pf::UITableViewStyle::Plain);
        made->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(made);
        detailTable = made;
        table = made;
    }
    auto me = std::static_pointer_cast<TaskDetailVC>(self());
    table->setDataSource(me);
    table->setDelegate(me);
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    table->registerCellFactory(kCellIdentifier, [] {
        // The factory returns null when the interface file does not give a table cell;
        // cellForRowAtIndexPath then substitutes a plain cell.
        auto cell = std::dynamic_pointer_cast<pf::UITableViewCell>(pf::loadViewWithOwnOutlets(kCellIdentifier));
        if (cell) cell->setReuseIdentifier(kCellIdentifier);
        return cell;
    });
    // The record is set before the request because the request path takes its `id`; with no
    // record, the id is sent as an empty value.
    detailData = recordFrom(vk::parameters(*this));
    reuestTaskDetail();
}

void TaskDetailVC::reuestTaskDetail() {
    app::ApiCall call;
    call.path = app::formatApiPath("/task.php?action=GetTaskDetail&id=%@&token=%@",
                                   {detailData ? detailData->get("id") : pf::Value(), app::Utility::getToken()});
    call.overlayView = view();
    std::weak_ptr<TaskDetailVC> weak = weakSelf<TaskDetailVC>();
    call.succeeded = [weak](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->detailArrived(reply);
    };
    app::sendApiRequest(std::move(call));
}

void TaskDetailVC::detailArrived(const app::ApiReply& reply) {
    // Only an object under "data" is the task; anything else keeps the record passed in and is
    // not kept for offline use.
    const pf::Value data = reply.isObject() ? reply.json["data"] : pf::Value();
    auto record = data.isDict() ? app::Utility::getYourSelfObject<TaskDetailModel>(data) : nullptr;
    if (!record) {
        app::refuseReply();
        return;
    }
    detailData = record;
    if (auto table = detailTable.lock()) table->reloadData();
    genderFootView();
}

void TaskDetailVC::genderFootView() {
    auto table = detailTable.lock();
    if (!table || !detailData) return;
    // The page is made once and shown again on later replies, so a repeated reply reuses the same
    // page.
    if (!m_page) m_page = DetailPage::create();
    m_page->show(*table, detailData->get("detail"));
}

pf::CGFloat TaskDetailVC::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) { return TaskCell1::kRowHeight; }

pf::UITableViewCellPtr TaskDetailVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    auto taskCell = std::dynamic_pointer_cast<TaskCell1>(cell);
    // A cell that is not a TaskCell1 is returned unfilled, and a null one is replaced with a plain
    // cell so the table always gets a row.
    if (!taskCell) return cell ? cell : pf::make<pf::UITableViewCell>();
    taskCell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    taskCell->setModel(pf::Value(detailData));
    std::weak_ptr<TaskDetailVC> weak = weakSelf<TaskDetailVC>();
    // The handlers hold the screen weakly, so a tap after the screen is gone does nothing.
    if (auto button = taskCell->getTask.lock())
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->getTaskAction();
        });
    if (auto button = taskCell->sumbitTask.lock())
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->sumbitTaskAction();
        });
    return cell;
}

void TaskDetailVC::getTaskAction() {
    auto alert = pf::make<pf::UIAlertView>(kClaimTitle, kClaimMessage, std::weak_ptr<pf::UIAlertViewDelegate>(), "取消",
                                           std::vector<std::string>{"确认"});
    std::weak_ptr<TaskDetailVC> weak = weakSelf<TaskDetailVC>();
    alert->handler = [weak](pf::UIAlertView&, pf::NSInteger index) {
        // Index 0 is the cancel button; only index 1, the single confirm button, goes on to claim.
        if (index != 1) return;
        if (auto self = weak.lock()) self->claim();
    };
    alert->show();
}

void TaskDetailVC::claim() {
    app::ApiCall call;
    call.path = app::formatApiPath("/task.php?action=ClaimTask&id=%@&token=%@",
                                   {detailData ? detailData->get("id") : pf::Value(), app::Utility::getToken()});
    call.overlayView = view();
    // The toast shows on any successful reply; the reply's bytes are not read.
    call.succeeded = [](const pf::Bytes&) { app::ToastView::showMessage(pf::Value(kClaimedText)); };
    app::sendApiRequest(std::move(call));
}

// The record is passed as it is; SumbitTaskVC reads it back through recordFrom, which accepts a
// record directly.
void TaskDetailVC::sumbitTaskAction() { vk::pushVC(*this, "SumbitTaskVC", pf::Value(detailData)); }

}  // namespace tasks
