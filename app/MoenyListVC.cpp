/*
 * Runs the balance-log screen. On load it shows the stored user's balance, styles the withdraw
 * button and connects the table to this controller with MoenyCell rows. On every appearance
 * requestList asks the server for the log, replaces listData with the answer and reloads the
 * table. The row count is read straight from listData, so the list and the reload have to change
 * together.
 */
#include "app/MoenyListVC.h"

#include "app/AccountForms.h"
#include "app/AccountRecords.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/MoenyCell.h"
#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"

namespace app {

void MoenyListVC::declareClass(pf::ClassBuilder<MoenyListVC>& c) {
    declareOutlet(c, "moneyLabel", "UILabel", &MoenyListVC::moneyLabel);
    declareOutlet(c, "sumbitMoney", "UIButton", &MoenyListVC::sumbitMoney);
    declareOutlet(c, "tableView", "UITableView", &MoenyListVC::tableView);
    // Exposes requestList by name through the class's method table, in addition to the direct
    // calls below.
    c.method("requestList", [](MoenyListVC& vc) { vc.requestList(); });
}

void MoenyListVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    moenyStr = vk::parameters(*this);
    auto user = Utility::getUserInfo();
    // With no stored user, the label is built from an empty value instead of being skipped.
    if (auto label = moneyLabel.lock()) label->setText(shownNumber(user ? user->get("balance") : pf::Value()) + "元");
    if (auto button = sumbitMoney.lock()) {
        button->layer()->setCornerRadius(account::kButtonRadius);
        button->setClipsToBounds(true);
        // Always enabled, whatever the screen was opened with.
        button->setEnabled(true);
        // The handler holds only a weak reference, so the button, which the screen's view owns,
        // does not keep the controller alive.
        std::weak_ptr<MoenyListVC> weak = weakSelf<MoenyListVC>();
        button->addHandler(
            [weak](pf::UIControl&) {
                if (auto vc = weak.lock()) vk::pushVC(*vc, "WithdrawVC");
            },
            pf::UIControlEventTouchUpInside);
    }
    if (auto table = tableView.lock()) {
        auto me = self<MoenyListVC>();
        table->setDataSource(me);
        table->setDelegate(me);
        // Registered under the class name, which is the identifier cellForRowAtIndexPath dequeues
        // with.
        table->registerNib(MoenyCell::staticClass().name(), MoenyCell::staticClass().name());
        table->setTableFooterView(pf::make<pf::UIView>());
    }
}

void MoenyListVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    // Repeated on every layout pass, so the first subview follows the bar's current position; a
    // view with no subviews is left alone.
    if (auto* content = viewIfLoaded(); content && !content->subviews().empty())
        forms::placeBelowBar(*this, *content->subviews().front());
}

void MoenyListVC::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The log is reloaded on every appearance, for example on the way back from the withdrawal
    // screen.
    requestList();
}

void MoenyListVC::requestList() {
    ApiCall call;
    // The token fills the %@ placeholder, and the previous/next range asks for the whole log in a
    // single page.
    call.path = formatApiPath("/user.php?action=getbalancelog&token=%@&previous=1&next=10000000", {Utility::getToken()});
    call.overlayView = view();
    call.succeeded = account::guarded(self<MoenyListVC>(), [](MoenyListVC& vc, const ApiReply& reply) {
        // A reply without an array of entries under "log" shows no entries; one that is not an
        // answer at all leaves the log shown as it was.
        auto log = reply.list("log", MoneyListModel::staticClass(), ApiReply::ListShape::Array);
        if (!log) {
            refuseReply();
            return;
        }
        // The whole list is replaced rather than appended to, and the reload follows at once so
        // the row count matches the new entries.
        vc.listData = std::move(*log);
        if (auto table = vc.tableView.lock()) table->reloadData();
    });
    sendApiRequest(std::move(call));
}

pf::UITableViewCellPtr MoenyListVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(MoenyCell::staticClass().name(), path);
    // at() throws for a row past the end; rows stay in range only while the table was last
    // reloaded from this same listData.
    auto entry = listData.at(static_cast<std::size_t>(path.row)).as<MoneyListModel>();
    // An entry that is not a MoneyListModel leaves the dequeued cell as it was.
    if (auto row = std::dynamic_pointer_cast<MoenyCell>(cell); row && entry) row->fill(*entry);
    return cell;
}

}  // namespace app
