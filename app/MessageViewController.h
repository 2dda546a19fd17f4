#pragma once
// The system messages ("消息"), 20 a page: each pull of the header asks for the next page and
// appends it; the first page scrolls to its end. The page only advances after a page came, and
// the header goes once every message has come.
#include <memory>

#include "app/AccountRecords.h"
#include "app/ApiRequest.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {

class MessageViewController : public pf::UIViewController,
                              public pf::UITableViewDataSource,
                              public pf::UITableViewDelegate {
    PF_OBJECT(MessageViewController, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> tableview;  // outlet
    pf::Array messageArr;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void initTableMJ();
    void requestMessageList();

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override {
        return static_cast<pf::NSInteger>(messageArr.size());
    }
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;

    const ListPaging& paging() const { return m_paging; }
    bool offersMore() const { return m_header && !m_header->isHidden(); }

    static constexpr const char* kTitle = "消息";
    static constexpr int kPageSize = 20;

private:
    void pageArrived(const ListPaging::Ticket& ticket, const ApiReply& reply);

    ListPaging m_paging;
    std::shared_ptr<pf::RefreshHeader> m_header;
};

}  // namespace app
