#pragma once
// One page of the submission page: the user's sub-tasks of the task in one status (all for
// "全部"), each row with buttons to pick screenshots (album, or camera where there is one), look
// at them, chat with the merchant (rejected ones) and submit. After each list reply the page
// posts "UPDATA_HEAD_TIP" with the reply's record, so the page's header shows its tips.
//
// Submitting a sub-task: confirm, the step "0", one upload per picture (each a raw PNG, one
// after another), the step "1", then the list again. Any failure ends the chain before "1".
// Pictures are kept per sub-task (SubTaskStatus.h) and cleared once its step "1" passes.
// Replies reach the page weakly: a page that went away receives nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "tasks/PictureUpload.h"
#include "tasks/SubTaskRecords.h"
#include "tasks/SubTaskStatus.h"

namespace app {
struct ApiReply;
}

namespace tasks {

class TaskSonListVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(TaskSonListVC, pf::UIViewController)
public:
    std::shared_ptr<SonModel> sonData;
    std::shared_ptr<TaskSonModel> getItemData;  // the last list reply
    long mpage = 1;
    long selectRow = -1;
    SubTaskProofs uploadImages;
    std::weak_ptr<pf::UITableView> sonList;  // outlet

    void viewDidLoad() override;
    void request();
    // The row buttons (the row index is the button's tag).
    void upImage(long row);
    void lookImages(long row);
    void stautButto(long row);
    void lookLog(long row);
    // The picker on the album ("相册") or the camera ("相机").
    void pickImage();
    void pickFromCamera();
    // The submission step "0" or "1" for a sub-task.
    void SubmitTask(const std::string& status, const std::string& subTaskId);
    // The upload chain for a sub-task's pictures.
    void sendImageServer(const std::string& subTaskId, std::vector<pf::UIImagePtr> pictures);

    const std::shared_ptr<pf::RefreshHeader>& header() const { return m_header; }
    // The sub-task dictionary of a row (nil outside the list).
    pf::Value subTaskAt(long row) const;

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override;

    static constexpr const char* kTipNotification = "UPDATA_HEAD_TIP";
    static constexpr const char* kRefusedText = "当前状态下不可提交图片";
    static constexpr const char* kFullText = "最多可上传5张";
    static constexpr const char* kNoneText = "未选择图片";
    static constexpr const char* kPickFirstText = "请先选择上传的图片";
    static constexpr const char* kConfirmTitle = "温馨提示";
    static constexpr const char* kConfirmMessage = "是否已经全部上传本次任务的图片，确认提交后将提交给商家审核";
    static constexpr const char* kDoneText = "提交审核完毕，请等待结果";

private:
    struct Submission {
        std::string subTaskId;
        std::vector<pf::UIImagePtr> pictures;
        std::size_t counter = 0;
    };
    void listArrived(const app::ApiReply& reply);
    void present(int source);
    void picked(const std::string& subTaskId, const pf::Bytes& picture);
    void uploadNext();
    void uploadFinished(UploadResult result);
    std::shared_ptr<pf::RefreshHeader> m_header;
    std::string m_pickFor;  // the sub-task the open picker picks for
    std::optional<Submission> m_submission;
    std::shared_ptr<pf::HttpTask> m_upload;
};

}  // namespace tasks
