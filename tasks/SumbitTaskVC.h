#pragma once
// The submission page of a task: the task's picture as a header with the two tip lines the
// server sends with the sub-task list, five pages of sub-tasks by status under a red title
// strip ("全部", "待提交", "待审核", "未通过", "已完成"), and a note under them. Opened by name
// with the task record; only its `id` and `taskurl` are used.
#include <memory>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tasks/TaskRecords.h"
#include "widgets/WqSegmentController.h"

namespace tasks {

class SumbitTaskVC : public vk::WqSegmentController {
    PF_OBJECT(SumbitTaskVC, vk::WqSegmentController)
public:
    std::shared_ptr<TaskDetailModel> detalData;
    std::shared_ptr<pf::UIImageView> headerImage;
    std::shared_ptr<pf::UILabel> tipsOn;
    std::shared_ptr<pf::UILabel> tipsDown;
    std::shared_ptr<pf::UILabel> noteLabel;

    void viewDidLoad() override;
    void setUpAllViewController();
    // "UPDATA_HEAD_TIP": the tips of the record sent.
    void updateTip(const pf::Value& record);

    static constexpr const char* kTitle = "任务提交";
    static constexpr const char* kNote = "上传任务图片后，点击右侧提交任务按钮才能生效";

    // Where the parts sit: the header picture, its dark strip and tips, the pages below it down
    // to the note, and the note near the bottom (W and H are the screen's width and height; the
    // view starts under the navigation bar, so the note ends 6 points above the view's bottom).
    static constexpr double kHeaderHeight = 200;
    static constexpr double kStripTop = 140;
    static constexpr double kStripHeight = 60;
    static constexpr double kStripAlpha = 0.6;
    static constexpr double kTipsOnTop = 150;
    static constexpr double kTipsDownTop = 175;
    static constexpr double kTipHeight = 20;
    static constexpr double kNoteFromBottom = 100;
    static constexpr double kNoteHeight = 30;

private:
    void buildHeader();
    void buildNote();
};

}  // namespace tasks
