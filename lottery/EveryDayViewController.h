#pragma once
// The daily big draw: a head row (picture, title, participants, condition and the join
// button), a row with the three prize tiers, and under them the draw's description page in a
// web view that is the table's footer. A long press on a picture of that page offers the
// address of a QR code in it. Joining reloads the draw, so the screen always shows the join
// state and the participant count the server reports.
//
// The view comes from the interface file named after the class, with the outlet `tableView`.
// Every completion holds the screen weakly: a reply after it closed changes nothing.
#include <memory>

#include "lottery/LotteryCells.h"
#include "lottery/LotteryRecords.h"
#include "platform/services/UIWebView.h"
#include "tasks/DetailPage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace lottery {

class EveryDayViewController : public pf::UIViewController,
                               public pf::UITableViewDataSource,
                               public pf::UITableViewDelegate,
                               public LotteryTableViewCell1Delegate {
    PF_OBJECT(EveryDayViewController, pf::UIViewController)
public:
    EveryDayViewController();
    ~EveryDayViewController() override;

    std::weak_ptr<pf::UITableView> tableView;   // outlet
    std::shared_ptr<pf::UIWebView> webView;      // the current footer page
    std::shared_ptr<EveryLotteryModel> model;    // the draw shown

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void realoatTable();
    void requestFoor();
    void applyBtnAction(pf::UIButton& button) override;
    void imgBtnAction(pf::UIButton& button) override;
    void longPressed(pf::UIGestureRecognizer& recognizer);

    // ----- table -----
    pf::NSInteger numberOfSectionsInTableView(pf::UITableView&) override { return 2; }
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;

    // The description page under the rows (its web view is `webView`).
    const std::shared_ptr<tasks::DetailPage>& footerPage() const { return m_page; }

    static constexpr const char* kTitle = "天天抽大奖";
    static constexpr double kHeadRowHeight = 330;
    static constexpr double kTiersRowHeight = 150;

private:
    void setUpTable();
    void drawLoaded(std::shared_ptr<EveryLotteryModel> draw);
    void fillHeadRow(LotteryTableViewCell1& cell);
    void fillTiersRow(LotteryTableViewCell2& cell) const;

    // One page object per screen: a join rebuilds the page, and the page adds its long-press
    // recogniser to the table once, so one press never scans the picture twice or stacks sheets.
    std::shared_ptr<tasks::DetailPage> m_page;
};

}  // namespace lottery
