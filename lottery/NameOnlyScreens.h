#pragma once
// Two screens no other screen opens; they are reached by name only.
//   PrizeBulletinViewController  "中奖公告": a header picture over five fixed rows that do
//                                nothing when tapped (interface file with the outlet `tableView`)
//   RankViewController           "排行榜": an empty screen
// Both set the dark bar and a white "返回" that pops them.
#include <memory>

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace lottery {

class PrizeBulletinViewController : public pf::UIViewController,
                                    public pf::UITableViewDataSource,
                                    public pf::UITableViewDelegate {
    PF_OBJECT(PrizeBulletinViewController, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> tableView;  // outlet

    void viewDidLoad() override;
    void leftBarButtonAction();

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override { return kRows; }
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForHeaderInSection(pf::UITableView&, pf::NSInteger) override { return kHeaderHeight; }
    std::shared_ptr<pf::UIView> viewForHeaderInSection(pf::UITableView& table, pf::NSInteger) override;

    static constexpr const char* kTitle = "中奖公告";
    static constexpr const char* kRowText = "Quillmereapp10月第二周大奖公告";
    static constexpr const char* kCellIdentifier = "cellID";
    static constexpr int kRows = 5;
    static constexpr double kHeaderHeight = 180;
};

class RankViewController : public pf::UIViewController {
    PF_OBJECT(RankViewController, pf::UIViewController)
public:
    void viewDidLoad() override;
    void leftBarButtonAction();

    static constexpr const char* kTitle = "排行榜";
};

}  // namespace lottery
