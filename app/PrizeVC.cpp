#include "app/PrizeVC.h"

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/PrizeCell.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"

namespace app {

namespace {

// The goods record the detail screen reads, made by its class name (the mall owns it) and
// filled by property name: the item's goods id, texts and picture, and the prize mode. The
// cost in coins and the exchange code are not handed over.
pf::Value goodsRecordForPrize(const MyPassBookModel& item) {
    const pf::Class* cls = pf::Class::named("GoodModel");
    if (!cls) return pf::Value();
    std::shared_ptr<pf::Object> good = cls->create();
    if (!good) return pf::Value();
    good->setValueForKey("id", item.get("goodsid"));
    for (const char* key : {"createtime", "descriptionIphone", "name", "thumbnail", "title"})
        good->setValueForKey(key, item.get(key));
    good->setValueForKey("isfromPrize", pf::Value(true));
    return pf::Value(good);
}

}  // namespace

void PrizeVC::declareClass(pf::ClassBuilder<PrizeVC>& c) {
    declareOutlet(c, "prizeTable", "UITableView", &PrizeVC::prizeTable);
}

void PrizeVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    auto table = prizeTable.lock();
    if (!table) return;
    auto me = self<PrizeVC>();
    table->setDataSource(me);
    table->setDelegate(me);
    table->registerNib(PrizeCell::staticClass().name(), PrizeCell::staticClass().name());
    table->setSeparatorColor(pf::UIColor::clearColor());
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    m_header = pf::RefreshHeader::attach(*table, account::guarded(me, [](PrizeVC& vc) { vc.requestList(true); }));
    m_footer = pf::RefreshFooter::attach(*table, account::guarded(me, [](PrizeVC& vc) { vc.requestList(false); }));
    m_header->beginRefreshing();
}

void PrizeVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (auto table = prizeTable.lock()) forms::placeBelowBar(*this, *table);
}

void PrizeVC::requestList(bool refresh) {
    const ListPaging::Ticket ticket = refresh ? m_paging.first() : m_paging.next();
    ApiCall call;
    call.path = formatApiPath("/goods.php?action=getpassbooklist&token=%@&previous=%d&next=%d",
                              {Utility::getToken(), ticket.page, kPageSize});
    call.overlayView = view();
    auto me = self<PrizeVC>();
    call.arrived = account::guarded(me, [](PrizeVC& vc, const pf::HttpResponse&, const pf::Bytes&) { vc.stopRefreshing(); });
    call.failed = account::guarded(me, [](PrizeVC& vc) { vc.stopRefreshing(); });
    call.succeeded =
        account::guarded(me, [ticket](PrizeVC& vc, const ApiReply& reply) { vc.pageArrived(ticket, reply); });
    sendApiRequest(std::move(call));
}

void PrizeVC::stopRefreshing() {
    if (m_header) m_header->endRefreshing();
    if (m_footer) m_footer->endRefreshing();
}

void PrizeVC::pageArrived(const ListPaging::Ticket& ticket, const ApiReply& reply) {
    if (!m_paging.isCurrent(ticket)) return;  // a newer request replaced this one
    // Only an array of prizes is appended; a reply without one is still the server's answer: an
    // empty first page, and its total decides the footer.
    auto prizes = reply.list("passbook", MyPassBookModel::staticClass(), ApiReply::ListShape::Array);
    if (!prizes) {
        // Not an answer at all: the prizes shown stay, and the page is asked for again.
        refuseReply();
        return;
    }
    m_paging.arrived(ticket);
    if (ticket.page == 1) exchageList.clear();
    for (const pf::Value& item : *prizes) exchageList.push(item);
    if (auto table = prizeTable.lock()) table->reloadData();
    // Everything there is has come: no more pages are offered for the life of the screen.
    if (m_footer && reply.count() <= static_cast<long long>(exchageList.size())) {
        m_footer->detach();
        m_footer.reset();
    }
    if (exchageList.empty()) ToastView::showMessage(kEmptyText);
}

pf::UITableViewCellPtr PrizeVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(PrizeCell::staticClass().name(), path);
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    auto item = exchageList.at(static_cast<std::size_t>(path.row)).as<MyPassBookModel>();
    if (auto row = std::dynamic_pointer_cast<PrizeCell>(cell); row && item) row->fill(*item);
    return cell;
}

void PrizeVC::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) {
    table.deselectRowAtIndexPath(path, true);
    auto item = exchageList.at(static_cast<std::size_t>(path.row)).as<MyPassBookModel>();
    if (!item) return;
    vk::pushVC(*this, "ShoppingDetailVC", goodsRecordForPrize(*item));
}

}  // namespace app
