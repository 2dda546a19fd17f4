#pragma once
// One prize-list row: the item's picture, its exchange code, its date and its title.
#include <memory>

#include "app/AccountRecords.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace app {

class PrizeCell : public pf::UITableViewCell {
    PF_OBJECT(PrizeCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIView> cellBg;
    std::weak_ptr<pf::UIImageView> ImageIcon;
    std::weak_ptr<pf::UILabel> tuihuanma;
    std::weak_ptr<pf::UILabel> youxiaoqi;
    std::weak_ptr<pf::UILabel> jieshao;
    std::weak_ptr<pf::UIImageView> iconSamll;
    void fill(const MyPassBookModel& item);
};

}  // namespace app
