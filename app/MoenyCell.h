#pragma once
// One balance-log row: the entry's type, its amount in yuan and its time.
#include <memory>

#include "app/AccountRecords.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace app {

class MoenyCell : public pf::UITableViewCell {
    PF_OBJECT(MoenyCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> name;
    std::weak_ptr<pf::UILabel> moneyStr;
    std::weak_ptr<pf::UILabel> timeLabel;
    void fill(const MoneyListModel& entry);
};

}  // namespace app
