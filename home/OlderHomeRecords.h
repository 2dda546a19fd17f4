#pragma once
// The older home screen's records and small views: a ranking row's record, an older feast
// record, the savings pot and a ranking row, and the rule that turns a ranking reply into rows.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Record.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace home {

// One ranking row: `count` and `ranking` from the reply, `titleStr` and `titleDetil` made here.
class DayModel : public pf::Record {
    PF_OBJECT(DayModel, pf::Record)
};

// A feast button's caption and link (`feast_button_caption`, `feast_button_link`).
class FeastModel : public pf::Record {
    PF_OBJECT(FeastModel, pf::Record)
};

enum class RankingKind { Game, Share };

// The rows of a ranking reply, one per period the reply holds as an object, in the order day,
// week, month, year. A period that is missing or null adds no row: a row saying 0 would be false.
std::vector<std::shared_ptr<DayModel>> rankingRows(const pf::Value& reply, RankingKind kind);

// The stored message count from a count reply: its total `count` as a whole number (0 for
// anything that is not a number or a text of one, never below 0).
long long messageCountFromReply(const pf::Value& reply);

// The savings pot, from its interface file.
class SaveMoney : public pf::UIView {
    PF_OBJECT(SaveMoney, pf::UIView)
public:
    // The first top-level view of the file (null when the file has none).
    // The backgrounds come rounded (4 points) and clipped.
    static std::shared_ptr<SaveMoney> loadXib();

    std::weak_ptr<pf::UIView> bg1, bg2, bg3;
    std::weak_ptr<pf::UILabel> scoreLabel, Earnlabel, prizeLabel, prizeDetail;
    std::weak_ptr<pf::UIButton> Qrcode, CodeButtton, EarnCOINS, gotoJP;
};

// A ranking row (reuse identifier "RankCell").
class RankCell : public pf::UITableViewCell {
    PF_OBJECT(RankCell, pf::UITableViewCell)
public:
    static std::shared_ptr<RankCell> loadFromXib();
    std::weak_ptr<pf::UIView> bgview;
    std::weak_ptr<pf::UILabel> titileDetial, titleStr;
    static constexpr const char* kReuseIdentifier = "RankCell";
};

// A page shell with a back button; nothing opens it.
class GrabViewController : public pf::UIViewController {
    PF_OBJECT(GrabViewController, pf::UIViewController)
public:
    void viewDidLoad() override;
    void leftBarButtonAction();
};

}  // namespace home
