/*
 * Runs the prize-notice screen. viewDidLoad attaches the pull-to-refresh header and footer, makes
 * the screen the table's data source and delegate, then sends the first notice request. Each pull,
 * and the first load, goes through m_paging, which decides whether a request is sent. The reply's
 * notices replace or extend noticeArray, changeTable copies them into dataArray and reloads the
 * table, and the footer is removed after the first successful reply. Rows show each notice's title
 * and open it in the screen registered as "WebNewVC".
 */
#include "lottery/LotteryVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/ui/UIImage+Vk.h"
#include "lottery/Guarded.h"
#include "lottery/LotteryCells.h"
#include "lottery/LotteryRecords.h"
#include "lottery/LotteryStyle.h"
#include "platform/ui/UIImageView.h"

namespace lottery {

void LotteryVC::declareClass(pf::ClassBuilder<LotteryVC>& c) {
    app::declareOutlet(c, "tableview", "UITableView", &LotteryVC::tableview);
    // These methods are also registered by name with the runtime, so they can be invoked through
    // it.
    c.method("initMj", [](LotteryVC& vc) { vc.initMj(); });
    c.method("createHead", [](LotteryVC& vc) { vc.createHead(); });
    c.method("requestListNotice", [](LotteryVC& vc) { vc.requestListNotice(); });
    c.method("changeTable", [](LotteryVC& vc) { vc.changeTable(); });
}

void LotteryVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // initMj runs before the table is set up. Both need the tableview outlet, and without it no
    // header, footer or table settings are applied, though createHead still sends the request.
    initMj();
    setTitle(kTitle);
    if (auto table = tableview.lock()) {
        table->setDataSource(self<LotteryVC>());
        table->setDelegate(self<LotteryVC>());
        table->registerNib(lotteryCell::staticClass().name(), lotteryCell::staticClass().name());
        table->setBackgroundColor(pf::UIColor::clearColor());
        table->setSeparatorColor(pf::UIColor::clearColor());
    }
    createHead();
}

void LotteryVC::initMj() {
    auto table = tableview.lock();
    if (!table) return;
    const std::weak_ptr<LotteryVC> weak = weakSelf<LotteryVC>();
    // The pull handlers receive the screen only as a weak reference passed through guarded.
    m_header = pf::RefreshHeader::attach(*table, guarded(weak, [](LotteryVC& self) { self.refreshPulled(); }));
    m_footer = pf::RefreshFooter::attach(*table, guarded(weak, [](LotteryVC& self) { self.loadMorePulled(); }));
}

void LotteryVC::createHead() {
    // start sets page 1 and marks loading, so a pull before this reply arrives sends nothing.
    if (m_paging.start()) requestListNotice();
}

void LotteryVC::refreshPulled() {
    // A pull while a request runs waits for that request's reply.
    if (m_paging.refresh()) requestListNotice();
}

void LotteryVC::loadMorePulled() {
    if (m_paging.loadMore()) requestListNotice();
}

void LotteryVC::requestListNotice() {
    app::ApiCall call;
    // The token is read again each time a request is built.
    call.path = app::formatApiPath("/lottery.php?action=getpublishlist&token=%@", {app::Utility::getToken()});
    call.overlayView = view();
    const std::weak_ptr<LotteryVC> weak = weakSelf<LotteryVC>();
    call.arrived = guarded(weak, [](LotteryVC& self, const pf::HttpResponse&, const pf::Bytes&) { self.endRefreshing(); });
    call.succeeded = guarded(weak, [](LotteryVC& self, const app::ApiReply& reply) { self.noticesArrived(reply); });
    // A failure releases the loading state and stops both pull animations, as a reply does through
    // arrived.
    call.failed = guarded(weak, [](LotteryVC& self) {
        self.m_paging.requestEnded();
        self.endRefreshing();
    });
    app::sendApiRequest(std::move(call));
}

void LotteryVC::endRefreshing() {
    if (m_header) m_header->endRefreshing();
    if (m_footer) m_footer->endRefreshing();
    // An error text or an unreadable reply ends the request too; a passing reply ends it again
    // in replyArrived.
    m_paging.requestEnded();
}

void LotteryVC::noticesArrived(const app::ApiReply& reply) {
    // The mapping's notices: an object under "publish" is one notice, and a reply without any
    // (null, missing) empties the list like an empty one.
    auto notices = reply.list("publish", AwardModel::staticClass(), app::ApiReply::ListShape::ArrayOrObject);
    if (!notices) {
        // Not a JSON object: the notices shown, the page and the footer stay, as after a
        // failure, and the reply is not kept for offline use.
        app::refuseReply();
        return;
    }
    // Page 1 (the first load or a pull on the header) replaces the list; a later page appends. For
    // example, a first reply with 5 notices gives 5 rows; a header pull whose reply has 4 gives 4
    // rows, not 9.
    const bool replace = m_paging.replyArrived();
    if (replace) noticeArray.clear();
    for (const pf::Value& notice : *notices) noticeArray.push(notice);
    changeTable();
    // The list is one page: the footer has nothing more to load.
    if (m_footer) {
        // The footer is taken off the table before the pointer is dropped. m_paging has also
        // cleared its footer, so loadMorePulled sends nothing afterwards.
        m_footer->detach();
        m_footer.reset();
    }
}

void LotteryVC::changeTable() {
    // The table reads only dataArray, which is set from noticeArray here after each reply;
    // reloadData then redraws every row.
    dataArray = noticeArray.shallowCopy();
    if (auto table = tableview.lock()) table->reloadData();
}

// ----- table -----

pf::NSInteger LotteryVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(dataArray.size());
}

pf::CGFloat LotteryVC::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) { return style::kRowHeight; }

pf::UITableViewCellPtr LotteryVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    // Cells are made in code under kCellIdentifier. The row line is added only when a cell is
    // created, so a reused cell never gets a second line.
    pf::UITableViewCellPtr cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, kCellIdentifier);
        style::addRowLine(*cell, view()->bounds().width());
    }
    const pf::Value notice = dataArray.at(static_cast<std::size_t>(indexPath.row));
    // The title is shown through its text, so a title the server sends as a number still displays.
    if (auto record = notice.as<pf::Record>()) cell->textLabel()->setText(record->get("title").text());
    cell->setAccessoryType(pf::UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<pf::UIView> LotteryVC::viewForHeaderInSection(pf::UITableView& table, pf::NSInteger) {
    // A new picture view is built for each header request, as wide as the table and kHeaderHeight
    // (120) high.
    auto picture = pf::make<pf::UIImageView>(pf::CGRect(0, 0, table.bounds().width(), kHeaderHeight));
    picture->setImage(vk::image("PrizeBulletin"));
    return picture;
}

void LotteryVC::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    // The row is deselected without animation, then the screen named "WebNewVC" is pushed with
    // that row's notice.
    table.deselectRowAtIndexPath(indexPath, false);
    vk::pushVC(*this, "WebNewVC", dataArray.at(static_cast<std::size_t>(indexPath.row)));
}

}  // namespace lottery
