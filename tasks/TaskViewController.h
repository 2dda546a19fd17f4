#pragma once
// One page of the task centre: the tasks of one type (all types for "全部"), or the user's own
// tasks when opened from the Mine tab, as a grid of task cards two a row, with a
// pull-to-refresh header and a load-more footer (paging rules in TaskPaging.h). The page loads
// page 1 when its view loads, that is when the task centre first shows it. A tap on a card
// opens "TaskDetailVC" with the task.
//
// The view comes from the interface file "TaskViewController" with the outlet `taskTableview`.
// Replies reach the page weakly: a page that went away receives nothing.
#include <cstddef>
#include <memory>

#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "tasks/TaskPaging.h"
#include "tasks/TaskRecords.h"

namespace app {
struct ApiReply;
}

namespace tasks {

class TaskViewController : public pf::UIViewController,
                           public pf::UITableViewDataSource,
                           public pf::UITableViewDelegate {
    PF_OBJECT(TaskViewController, pf::UIViewController)
public:
    std::shared_ptr<TaskTypeModel> typeModel;
    bool isFromMine = false;
    // The tasks shown, in order (TaskDetailModel records).
    pf::Array taskList;
    // The last page loaded.
    long mpage() const { return m_paging.page(); }

    std::weak_ptr<pf::UITableView> taskTableview;  // outlet

    void viewDidLoad() override;
    // Installs the header and the footer and starts the first load.
    void setUp();
    // Asks for the page of the request.
    void requestTaskList(TaskPaging::Request request);
    // Opens the detail of the task at the index of `taskList`.
    void actionItem(std::size_t index);

    // A page reply for the request: applied by the paging rules, the grid redrawn.
    void pageArrived(const TaskPaging::Request& request, const app::ApiReply& reply);

    // The header's and the footer's actions.
    void refreshFirstPage();
    void loadNextPage();

    const std::shared_ptr<pf::RefreshHeader>& header() const { return m_header; }
    // The load-more footer while it is installed.
    const std::shared_ptr<pf::RefreshFooter>& footer() const { return m_footer; }

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override;

    static constexpr const char* kAllTypesName = "全部";

private:
    void endRefreshing();
    void installFooter();
    void removeFooter();
    std::shared_ptr<pf::UITableView> table() const { return taskTableview.lock(); }

    TaskPaging m_paging;
    std::shared_ptr<pf::RefreshHeader> m_header;
    std::shared_ptr<pf::RefreshFooter> m_footer;
};

}  // namespace tasks
