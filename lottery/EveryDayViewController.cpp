/*
 * Drives the daily draw screen. viewDidLoad wires the table and requests the draw; a reply that
 * maps to a draw becomes `model`, reloads the two rows and rebuilds the footer page from its
 * detail list. Joining goes through the shared DataManager and, on success, requests the draw
 * again. Every completion is wrapped by guarded with a weak reference to the screen. Rows are
 * filled only once a model exists, and the footer page object is made once and reused on every
 * reload.
 */
#include "lottery/EveryDayViewController.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/Utility.h"
#include "lottery/DataManager.h"
#include "lottery/Guarded.h"
#include "lottery/LotteryRules.h"
#include "lottery/LotteryStyle.h"
#include "platform/net/UIImageView+RemoteImage.h"

namespace lottery {

void EveryDayViewController::declareClass(pf::ClassBuilder<EveryDayViewController>& c) {
    app::declareOutlet(c, "tableView", "UITableView", &EveryDayViewController::tableView);
    c.method("realoatTable", [](EveryDayViewController& vc) { vc.realoatTable(); });
    c.method("requestFoor", [](EveryDayViewController& vc) { vc.requestFoor(); });
    c.method("longPressed:", [](EveryDayViewController& vc, pf::Args args) {
        // A call without arguments, or whose first argument is not a gesture recogniser, does
        // nothing.
        if (auto recognizer = args.empty() ? nullptr : args[0].as<pf::UIGestureRecognizer>())
            vc.longPressed(*recognizer);
    });
}

EveryDayViewController::EveryDayViewController() = default;
EveryDayViewController::~EveryDayViewController() = default;

void EveryDayViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    style::darkBar(*this);
    style::popItem(*this);
    setUpTable();
    realoatTable();
}

void EveryDayViewController::viewWillAppear(bool) {
    // Every appearance hides the tab bar, also on coming back from a screen pushed above; the
    // inherited appearance step does not run for this screen.
    style::darkBar(*this);
    // Without a delegate or its tab controller the tab bar is left as it is.
    if (app::AppDelegate* delegate = app::AppDelegate::shared())
        if (const auto& tabs = delegate->viewController()) tabs->setTabBarHidden(true, false);
}

void EveryDayViewController::setUpTable() {
    auto table = tableView.lock();
    // Without the outlet the table gets no data source or delegate, and the screen shows no rows.
    if (!table) return;
    table->setDataSource(self<EveryDayViewController>());
    table->setDelegate(self<EveryDayViewController>());
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    // Each cell's interface file is registered under its class name, which is the identifier
    // cellForRowAtIndexPath dequeues with.
    for (const pf::Class* cls : {&LotteryTableViewCell1::staticClass(), &LotteryTableViewCell2::staticClass(),
                                 &LotteryTableViewCell3::staticClass(), &LotteryTableViewCell4::staticClass()})
        table->registerNib(cls->name(), cls->name());
}

// ----- the draw -----

void EveryDayViewController::realoatTable() {
    app::ApiCall call;
    call.path = app::formatApiPath("/lottery.php?action=getlottery&token=%@", {app::Utility::getToken()});
    // The progress overlay covers this screen's view while the request runs.
    call.overlayView = view();
    call.succeeded = guarded(weakSelf<EveryDayViewController>(), [](EveryDayViewController& self, const pf::Bytes& reply) {
        auto draw =
            std::dynamic_pointer_cast<EveryLotteryModel>(wholeReplyRecord(reply, EveryLotteryModel::staticClass()));
        if (!draw) app::refuseReply();  // no draw in it: not kept for offline use
        self.drawLoaded(std::move(draw));
    });
    app::sendApiRequest(std::move(call));
}

void EveryDayViewController::drawLoaded(std::shared_ptr<EveryLotteryModel> draw) {
    // A reply that maps to no draw changes nothing.
    if (!draw) return;
    model = std::move(draw);
    if (auto table = tableView.lock()) table->reloadData();
    // The footer page is rebuilt after the rows, on every draw that arrives, including after each
    // join.
    requestFoor();
}

void EveryDayViewController::applyBtnAction(pf::UIButton&) {
    // No guest test and no test of the join state: the button takes no touches once joined.
    const pf::Value lotteryId = model ? model->get("lottery_id") : pf::Value();
    DataManager::shareDataManager()->applyWithToken(
        app::Utility::getToken(), lotteryId,
        guarded(weakSelf<EveryDayViewController>(), [](EveryDayViewController& self) { self.realoatTable(); }));
}

// The picture button has no action.
void EveryDayViewController::imgBtnAction(pf::UIButton&) {}

// ----- the table -----

pf::NSInteger EveryDayViewController::numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) {
    // Section 0 holds the head row and the tiers row; the second section declared in the header
    // has no rows.
    return section == 0 ? 2 : 0;
}

pf::CGFloat EveryDayViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) {
    // Row 0 is 330 high and any other row 150.
    return indexPath.row == 0 ? kHeadRowHeight : kTiersRowHeight;
}

pf::UITableViewCellPtr EveryDayViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    const pf::Class& cls =
        indexPath.row == 0 ? LotteryTableViewCell1::staticClass() : LotteryTableViewCell2::staticClass();
    pf::UITableViewCellPtr cell = table.dequeueReusableCellWithIdentifier(cls.name(), indexPath);
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    // Until a draw arrives the rows show their interface files and the join button does nothing.
    if (!model) return cell;
    // The dequeued cell's class decides which filler runs; row 0 gets the head cell and row 1 the
    // tiers cell.
    if (auto* head = dynamic_cast<LotteryTableViewCell1*>(cell.get())) fillHeadRow(*head);
    if (auto* tiers = dynamic_cast<LotteryTableViewCell2*>(cell.get())) fillTiersRow(*tiers);
    return cell;
}

void EveryDayViewController::fillHeadRow(LotteryTableViewCell1& cell) {
    if (auto label = cell.titleLabel.lock()) label->setText(model->get("title").text());
    if (auto picture = cell.img.lock()) pf::setImageWithURL(*picture, model->get("pic_url").text());
    if (auto label = cell.applyCount.lock()) label->setText(model->get("member_count").text());
    if (auto label = cell.applyCondition.lock()) label->setText(model->get("joinDescription").text());
    if (auto button = cell.applyButton.lock()) {
        // Unchanged leaves the title and touch handling as the interface file or a reused cell had
        // them. Joined turns touches off, so applyBtnAction cannot fire again for a joined draw.
        switch (joinButtonState(model->get("is_joined"))) {
        case JoinButtonState::Open:
            button->setTitle(kJoinTitle, pf::UIControlStateNormal);
            break;
        case JoinButtonState::Joined:
            button->setTitle(kJoinedTitle, pf::UIControlStateNormal);
            button->setUserInteractionEnabled(false);
            break;
        case JoinButtonState::Unchanged:
            break;
        }
    }
    // The cell's buttons report to this screen through applyBtnAction and imgBtnAction.
    cell.delegate = self<EveryDayViewController>();
}

void EveryDayViewController::fillTiersRow(LotteryTableViewCell2& cell) const {
    // One row per tier and one column per label kind: tier t reads row t-1, e.g. tier 2 uses
    // twoCount for the count and twoPrize for the prize.
    const std::weak_ptr<pf::UILabel> LotteryTableViewCell2::*labels[3][2] = {
        {&LotteryTableViewCell2::oneCount, &LotteryTableViewCell2::onePrize},
        {&LotteryTableViewCell2::twoCount, &LotteryTableViewCell2::twoPrize},
        {&LotteryTableViewCell2::threeCount, &LotteryTableViewCell2::threePrize},
    };
    for (int tier = 1; tier <= 3; ++tier) {
        const TierText text = tierText(*model, tier);
        if (auto label = (cell.*labels[tier - 1][0]).lock()) label->setText(text.count);
        // The prize label is set only when tierText gives a prize; otherwise it keeps its earlier
        // text.
        if (auto label = (cell.*labels[tier - 1][1]).lock(); label && text.prize) label->setText(*text.prize);
    }
}

// ----- the footer page -----

void EveryDayViewController::requestFoor() {
    auto table = tableView.lock();
    // The page needs both the table to sit in and a draw to read `detail` from.
    if (!table || !model) return;
    if (!m_page) m_page = tasks::DetailPage::create();
    m_page->show(*table, model->get("detail"));
    // `webView` is refreshed after each show so that it follows the page's current web view.
    webView = m_page->webView();
}

void EveryDayViewController::longPressed(pf::UIGestureRecognizer& recognizer) {
    // Before the first footer page exists, presses are ignored.
    if (m_page) m_page->longPressed(recognizer);
}

}  // namespace lottery
