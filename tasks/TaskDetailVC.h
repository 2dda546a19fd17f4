#pragma once
// The task detail: one row (TaskCell1) with the task's picture, type, reward, claim counts,
// caption rows and the claim and submit buttons, and under it the task's description page
// (DetailPage) as the table's footer. Opened by name with a task record; the record shows at
// once, the detail reply replaces it (only when its "data" is an object) and builds the page.
// Claiming asks first ("温馨提示") and then sends ClaimTask; submitting opens "SumbitTaskVC" with
// the record. Replies reach the screen weakly: a closed detail receives nothing.
#include <memory>

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "tasks/DetailPage.h"
#include "tasks/TaskRecords.h"

namespace app {
struct ApiReply;
}

namespace tasks {

class TaskDetailVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(TaskDetailVC, pf::UIViewController)
public:
    std::shared_ptr<TaskDetailModel> detailData;
    std::weak_ptr<pf::UITableView> detailTable;  // outlet
    // The description page (its web view is `webView()`).
    const std::shared_ptr<DetailPage>& page() const { return m_page; }

    void viewDidLoad() override;
    void reuestTaskDetail();
    void genderFootView();
    void getTaskAction();
    void sumbitTaskAction();

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override { return 1; }
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override;

    // The record handed in as the parameter: a task record, or a dictionary of its fields.
    static std::shared_ptr<TaskDetailModel> recordFrom(const pf::Value& parameter);

    static constexpr const char* kTitle = "Quillmere";
    static constexpr const char* kClaimTitle = "温馨提示";
    static constexpr const char* kClaimMessage =
        "认领任务需要先扣除与任务奖励等值的金额作为保证金，任务完成后返还，如没及时完成任务，则不返还，是否确定认领？";
    static constexpr const char* kClaimedText = "认领成功";

private:
    void detailArrived(const app::ApiReply& reply);
    void claim();
    std::shared_ptr<DetailPage> m_page;
};

}  // namespace tasks
