#pragma once
// The prize list ("奖品管理"): the items the user won or exchanged, 30 a page, each with its
// exchange code. A pull reloads from the first page, reaching the end asks for the next one;
// the page only advances after a page came, so a failed page is asked for again. A tapped item
// opens the goods detail in its prize mode.
#include <memory>

#include "app/AccountRecords.h"
#include "app/ApiRequest.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {

class PrizeVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(PrizeVC, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> prizeTable;  // outlet
    pf::Array exchageList;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Asks for the first page (`refresh`) or the page after the last one that came.
    void requestList(bool refresh);

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override {
        return static_cast<pf::NSInteger>(exchageList.size());
    }
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return kRowHeight; }
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;

    const ListPaging& paging() const { return m_paging; }
    bool offersMore() const { return static_cast<bool>(m_footer); }

    static constexpr const char* kTitle = "奖品管理";
    static constexpr const char* kEmptyText = "您还没有获得奖品哦！";
    static constexpr int kPageSize = 30;
    static constexpr pf::CGFloat kRowHeight = 121;

private:
    void pageArrived(const ListPaging::Ticket& ticket, const ApiReply& reply);
    void stopRefreshing();

    ListPaging m_paging;
    std::shared_ptr<pf::RefreshHeader> m_header;
    std::shared_ptr<pf::RefreshFooter> m_footer;
};

}  // namespace app
