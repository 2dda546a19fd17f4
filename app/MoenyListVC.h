#pragma once
// The balance log ("现金记录"): the cash balance, the whole log (asked for in one page on every
// appearance) and a withdraw button that always opens the withdrawal.
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {

class MoenyListVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(MoenyListVC, pf::UIViewController)
public:
    std::weak_ptr<pf::UILabel> moneyLabel;      // outlet
    std::weak_ptr<pf::UIButton> sumbitMoney;    // outlet
    std::weak_ptr<pf::UITableView> tableView;   // outlet
    pf::Value moenyStr;                         // the parameter it was opened with
    pf::Array listData;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void requestList();

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override {
        return static_cast<pf::NSInteger>(listData.size());
    }
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return kRowHeight; }
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;

    static constexpr const char* kTitle = "现金记录";
    static constexpr pf::CGFloat kRowHeight = 40;
};

}  // namespace app
