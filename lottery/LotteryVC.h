#pragma once
// The prize notices ("中大奖"): a header picture over the list of notices; a row opens the
// notice as an article. The notices come as one page: a pull on the header loads them again,
// and the load-more footer goes after the first list arrived.
//
// The view comes from the interface file "LotteryVC" with the outlet `tableview`.
#include <memory>

#include "lottery/LotteryRules.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {
struct ApiReply;
}

namespace lottery {

class LotteryVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(LotteryVC, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> tableview;  // outlet
    pf::Array noticeArray;  // the notices received (AwardModel)
    pf::Array dataArray;    // the rows shown: a copy made after each reply
    int page3() const { return m_paging.page(); }

    void viewDidLoad() override;

    void initMj();
    void createHead();
    void requestListNotice();
    void changeTable();
    const std::shared_ptr<pf::RefreshHeader>& refreshHeader() const { return m_header; }
    // Null once the first list arrived.
    const std::shared_ptr<pf::RefreshFooter>& refreshFooter() const { return m_footer; }

    // ----- table -----
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override;
    pf::CGFloat heightForHeaderInSection(pf::UITableView&, pf::NSInteger) override { return kHeaderHeight; }
    std::shared_ptr<pf::UIView> viewForHeaderInSection(pf::UITableView& table, pf::NSInteger) override;
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;

    static constexpr const char* kTitle = "中大奖";
    static constexpr const char* kCellIdentifier = "CellStr";
    static constexpr double kHeaderHeight = 120;

private:
    void refreshPulled();
    void loadMorePulled();
    void endRefreshing();
    void noticesArrived(const app::ApiReply& reply);

    NoticePaging m_paging;
    std::shared_ptr<pf::RefreshHeader> m_header;
    std::shared_ptr<pf::RefreshFooter> m_footer;
};

}  // namespace lottery
