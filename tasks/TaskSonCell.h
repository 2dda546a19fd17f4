#pragma once
// One sub-task row of the submission page: its number, and the buttons to pick pictures, look
// at the picked ones, chat with the merchant and submit (titled by the status). Built from the
// interface file "TaskSonCell".
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace tasks {

class TaskSonCell : public pf::UITableViewCell {
    PF_OBJECT(TaskSonCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIButton> uplopButton;
    std::weak_ptr<pf::UIButton> lookImageButton;
    std::weak_ptr<pf::UIButton> lookLogButton;
    std::weak_ptr<pf::UIButton> statuButton;
    std::weak_ptr<pf::UILabel> numberLabel;

    void awakeFromNib() override;

    static constexpr double kRowHeight = 60;
};

}  // namespace tasks
