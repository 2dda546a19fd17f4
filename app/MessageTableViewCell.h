#pragma once
// One system message: its time, title and text.
#include <memory>

#include "app/AccountRecords.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace app {

class MessageTableViewCell : public pf::UITableViewCell {
    PF_OBJECT(MessageTableViewCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIView> bgView;
    std::weak_ptr<pf::UILabel> time;
    std::weak_ptr<pf::UILabel> titile;
    std::weak_ptr<pf::UILabel> neirong;
    void awakeFromNib() override;
    void fill(const MessageModel& message);
    // The message text as the row shows it: indented by four spaces.
    static std::string bodyText(const MessageModel& message);
};

}  // namespace app
