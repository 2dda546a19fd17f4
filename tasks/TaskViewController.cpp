/*
 * Lists one type's tasks as rows of cards laid out by TaskCardGrid. The pull-to-refresh header and
 * the load-more footer both go through requestTaskList, and m_paging applies each reply; its
 * outcome decides whether the footer is removed, put back or left alone. Replies hold the page
 * weakly and carry their request, so a reply older than the latest refresh is dropped.
 */
#include "tasks/TaskViewController.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "platform/ui/UIScreen.h"
#include "tasks/TaskCollectionViewCell.h"

namespace tasks {

void TaskViewController::declareClass(pf::ClassBuilder<TaskViewController>& c) {
    app::declareOutlet(c, "taskTableview", "UITableView", &TaskViewController::taskTableview);
    // Exposes taskList as a Value for key-value access; setting it replaces the list with the
    // value's array.
    c.property("taskList", "NSMutableArray", [](const TaskViewController& vc) { return pf::Value(vc.taskList); },
               [](TaskViewController& vc, const pf::Value& v) { vc.taskList = v.array(); });
}

void TaskViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto list = table();
    if (!list) {
        // No interface file: the list fills the view.
        auto made = pf::make<pf::UITableView>(view()->bounds(), pf::UITableViewStyle::Plain);
        made->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(made);
        taskTableview = made;
        list = made;
    }
    auto me = std::static_pointer_cast<TaskViewController>(self());
    list->setDataSource(me);
    list->setDelegate(me);
    list->setTableFooterView(pf::make<pf::UIView>());  // no separator lines under the last row
    list->setSeparatorColor(pf::UIColor::clearColor());
    list->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    // Plain cells are registered, and TaskCardGrid fills each one with a row of cards.
    list->registerClass<pf::UITableViewCell>(TaskCardGrid::kCellIdentifier);
    setUp();
}

void TaskViewController::setUp() {
    auto list = table();
    // Without a table there is no header, no footer and no first load.
    if (!list) return;
    std::weak_ptr<TaskViewController> weak = weakSelf<TaskViewController>();
    m_header = pf::RefreshHeader::attach(*list, [weak] {
        if (auto self = weak.lock()) self->refreshFirstPage();
    });
    installFooter();
    m_header->beginRefreshing();
}

void TaskViewController::installFooter() {
    auto list = table();
    // A second install does nothing, so page 1 with tasks can call it on every refresh.
    if (!list || m_footer) return;
    std::weak_ptr<TaskViewController> weak = weakSelf<TaskViewController>();
    m_footer = pf::RefreshFooter::attach(*list, [weak] {
        if (auto self = weak.lock()) self->loadNextPage();
    });
}

void TaskViewController::removeFooter() {
    if (!m_footer) return;
    // Detached from the table before it is dropped.
    m_footer->detach();
    m_footer.reset();
}

void TaskViewController::refreshFirstPage() {
    const TaskPaging::Request request = m_paging.refresh();
    // The list is emptied and redrawn at once, before page 1 arrives; apply clears it again when
    // page 1 lands.
    taskList.clear();
    if (auto list = table()) list->reloadData();
    requestTaskList(request);
}

// The page comes from m_paging, which moves only when a page with tasks arrives.
void TaskViewController::loadNextPage() { requestTaskList(m_paging.loadMore()); }

void TaskViewController::requestTaskList(TaskPaging::Request request) {
    // Without a type record an empty type id is sent.
    const pf::Value typeId = typeModel ? typeModel->get("id") : pf::Value("");
    app::ApiCall call;
    // previous carries the page number and next is fixed at 20; isFromMine switches to the user's
    // own tasks.
    call.path = app::formatApiPath("/task.php?action=%@&typeid=%@&next=20&previous=%zd&token=%@",
                                   {isFromMine ? "GetMyTaskList" : "GetTaskList", typeId, request.page,
                                    app::Utility::getToken()});
    call.overlayView = view();
    std::weak_ptr<TaskViewController> weak = weakSelf<TaskViewController>();
    // Both the header and the footer stop on any response and on failure, whichever one started
    // the request.
    call.arrived = [weak](const pf::HttpResponse&, const pf::Bytes&) {
        if (auto self = weak.lock()) self->endRefreshing();
    };
    // The request is captured so that apply can check its generation on arrival.
    call.succeeded = [weak, request](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->pageArrived(request, reply);
    };
    call.failed = [weak] {
        if (auto self = weak.lock()) self->endRefreshing();
    };
    app::sendApiRequest(std::move(call));
}

void TaskViewController::pageArrived(const TaskPaging::Request& request, const app::ApiReply& reply) {
    // Only an array under "data" is a page; the mapping keeps its object elements.
    const auto tasks = reply.records("data", TaskDetailModel::staticClass());
    // A reply without an array under "data" becomes nil, which apply turns into NoEntries.
    switch (m_paging.apply(request, tasks ? pf::Value(*tasks) : pf::Value(), taskList)) {
    case TaskPaging::Outcome::Dropped:
        return;
    case TaskPaging::Outcome::NoEntries:
        app::refuseReply();  // not kept for offline use
        return;
    // An empty page removes the footer; the reload still runs, so an empty page 1 shows an empty
    // list.
    case TaskPaging::Outcome::Ended:
        removeFooter();
        break;
    case TaskPaging::Outcome::Replaced:
        // Page 1 with tasks brings the footer back after an earlier end.
        installFooter();
        break;
    case TaskPaging::Outcome::Appended:
        break;
    }
    if (auto list = table()) list->reloadData();
}

void TaskViewController::endRefreshing() {
    if (m_header) m_header->endRefreshing();
    if (m_footer) m_footer->endRefreshing();
}

void TaskViewController::actionItem(std::size_t index) {
    // An index past the list, such as a tap on a card after the list shrank, does nothing.
    if (index >= taskList.size()) return;
    vk::pushVC(*this, "TaskDetailVC", taskList.at(index));
}

pf::NSInteger TaskViewController::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    // The count is card rows, not tasks.
    return static_cast<pf::NSInteger>(TaskCardGrid::rowCount(taskList.size()));
}

pf::CGFloat TaskViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) {
    return TaskCardGrid::kRowHeight;
}

pf::UITableViewCellPtr TaskViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(TaskCardGrid::kCellIdentifier, indexPath);
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    std::weak_ptr<TaskViewController> weak = weakSelf<TaskViewController>();
    // Each row gets the whole list, its row index and the screen width; the tap callback receives
    // the task's index in taskList.
    TaskCardGrid::fillRow(*cell, taskList, static_cast<std::size_t>(indexPath.row),
                          pf::UIScreen::mainScreen()->bounds().width(), [weak](std::size_t index) {
                              if (auto self = weak.lock()) self->actionItem(index);
                          });
    return cell;
}

}  // namespace tasks
