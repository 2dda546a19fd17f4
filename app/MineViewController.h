#pragma once
// The "我的" tab: the signed-in user's header (avatar, nickname, mobile number), the balances,
// the goods count and a menu into the account screens. Each appearance of a signed-in user
// refreshes the user record (`getself`); the table stays hidden until the first answer. The
// avatar opens the avatar change; the last cell holds the logout.
#include <memory>

#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {

class MineViewController : public pf::UIViewController,
                           public pf::UITableViewDataSource,
                           public pf::UITableViewDelegate {
    PF_OBJECT(MineViewController, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> tableView;  // outlet

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void requestInfo();

    // Table data source and delegate.
    pf::NSInteger numberOfSectionsInTableView(pf::UITableView&) override { return 6; }
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath path) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) override;

    // The same picture scaling as PersonVC's (the avatar path uses that one).
    static pf::UIImagePtr imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size);

    // The avatar button: the avatar change.
    void pickImage();

    static constexpr const char* kTitle = "我的";
    static constexpr const char* kHeaderIdentifier = "cellID1";

private:
    pf::UITableViewCellPtr headerCell(pf::UITableView& table);
    pf::UITableViewCellPtr menuCell(pf::UITableView& table, pf::NSIndexPath path);
};

}  // namespace app
