#pragma once
// The one row of the task detail: the task's picture, type, reward, the claim counts (claimed
// and own counts in red), five caption rows (publisher, region limit, deadline, the task link,
// which a tap copies, and the heading of the description) and the claim and submit buttons.
// Built from the interface file "TaskCell1".
#include <memory>
#include <string>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace tasks {

class TaskCell1 : public pf::UITableViewCell {
    PF_OBJECT(TaskCell1, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> iconImage;
    std::weak_ptr<pf::UILabel> title;
    std::weak_ptr<pf::UILabel> perTitle;
    std::weak_ptr<pf::UILabel> speakTitle;
    std::weak_ptr<pf::UIView> connetView;
    std::weak_ptr<pf::UIButton> getTask;
    std::weak_ptr<pf::UIButton> sumbitTask;

    void awakeFromNib() override;
    // Fills the cell from a task record; null does nothing.
    void setModel(const pf::Value& task);
    // A caption row "caption:value" in light grey 15-point text, as wide as the screen less
    // 20, as high as its text, at (10, 10).
    std::shared_ptr<pf::UIView> genderCell(const std::string& caption, const std::string& value);
    // "共N份，已认领C份。每人最多可认领M份，您已认领O份" with C and O in the brand red.
    static pf::NSAttributedStringPtr claimCountText(const pf::Value& task);

    static constexpr double kRowHeight = 440;
    static constexpr const char* kLinkCaption = "任务链接地址";
    static constexpr const char* kCopiedText = "已帮您复制任务链接地址";
    static constexpr const char* kLinkRowId = "task.detail.link";
};

// The screen with no use: its outlets only.
class TaskView : public pf::UIView {
    PF_OBJECT(TaskView, pf::UIView)
public:
    std::weak_ptr<pf::UIImageView> img;
    std::weak_ptr<pf::UILabel> taskLabel;
    std::weak_ptr<pf::UILabel> taskTypeLabel;
    std::weak_ptr<pf::UILabel> prizeLabel;
    std::weak_ptr<pf::UIView> bottomView;
    std::weak_ptr<pf::UIButton> TouchButton;
};

}  // namespace tasks
