#pragma once
// The Mine tab's cells, each from the interface file named after its class (outlets are the
// cell's own).
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace app {

// A group heading with an icon.
class MineTableViewCell1 : public pf::UITableViewCell {
    PF_OBJECT(MineTableViewCell1, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> img;
    std::weak_ptr<pf::UILabel> title;
};

// A menu row with a value, an arrow and a separator line.
class MineTableViewCell2 : public pf::UITableViewCell {
    PF_OBJECT(MineTableViewCell2, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> titleLabel;
    std::weak_ptr<pf::UILabel> infoLabel;
    std::weak_ptr<pf::UIImageView> arrowImg;
    std::weak_ptr<pf::UILabel> lineLabel;
    // A reused cell starts from what its interface file shows.
    void prepareForReuse() override;
};

class MineTableViewCell3Delegate {
public:
    virtual ~MineTableViewCell3Delegate() = default;
};

// Recharge and buy buttons; the table shows it at zero height and its actions do nothing.
class MineTableViewCell3 : public pf::UITableViewCell {
    PF_OBJECT(MineTableViewCell3, pf::UITableViewCell)
public:
    std::weak_ptr<MineTableViewCell3Delegate> delegate;
    void rechargeBtnDidClicked() {}
    void buyBtnDidClicked() {}
};

// Emptied and shown at zero height.
class MineTableViewCell4 : public pf::UITableViewCell {
    PF_OBJECT(MineTableViewCell4, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> title;
    std::weak_ptr<pf::UILabel> info;
};

class MineTableViewCell5Delegate {
public:
    virtual ~MineTableViewCell5Delegate() = default;
    virtual void logoutBtnAction(class MineTableViewCell5&) {}
};

// The logout button.
class MineTableViewCell5 : public pf::UITableViewCell {
    PF_OBJECT(MineTableViewCell5, pf::UITableViewCell)
public:
    std::weak_ptr<MineTableViewCell5Delegate> delegate;  // not retained; the Mine tab sets none
    std::weak_ptr<pf::UIButton> logoutButton;
    void awakeFromNib() override;
    // The logout confirmation; "退出 " signs out and selects the home tab.
    void outLoging();
    void logoutBtnDidClicked();
};

}  // namespace app
