#include "app/MessageViewController.h"

#include <algorithm>

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/MessageTableViewCell.h"
#include "app/ScreenConventions.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"
#include "platform/ui/UIFont.h"

namespace app {

namespace {
constexpr double kBodyFontSize = 15;
constexpr pf::CGFloat kBodyInset = 20;   // the text is as wide as the view less this
constexpr pf::CGFloat kRowExtra = 100;   // time, title and margins around the text
}  // namespace

void MessageViewController::declareClass(pf::ClassBuilder<MessageViewController>& c) {
    declareOutlet(c, "tableview", "UITableView", &MessageViewController::tableview);
    c.method("requestMessageList", [](MessageViewController& vc) { vc.requestMessageList(); });
    c.method("initTableMJ", [](MessageViewController& vc) { vc.initTableMJ(); });
}

void MessageViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    view()->setBackgroundColor(account::color(account::kPageBackground));
    auto table = tableview.lock();
    if (!table) return;
    auto me = self<MessageViewController>();
    table->setDataSource(me);
    table->setDelegate(me);
    table->registerNib(MessageTableViewCell::staticClass().name(), MessageTableViewCell::staticClass().name());
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    table->setBackgroundColor(pf::UIColor::clearColor());
    initTableMJ();
}

namespace {
pf::CGFloat endOffset(pf::UITableView& table) {
    return std::max<pf::CGFloat>(0, table.contentSize().height - table.bounds().height());
}
}  // namespace

void MessageViewController::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    auto table = tableview.lock();
    if (!table) return;
    // The first page can come while the screen is still being pushed, before the list has its
    // final height: a list shown at its end stays there when its height changes.
    const bool atEnd = table->contentSize().height > table->bounds().height() &&
                       table->contentOffset().y >= endOffset(*table) - 0.5;
    forms::placeBelowBar(*this, *table);
    if (atEnd && table->contentOffset().y != endOffset(*table)) table->setContentOffset({0, endOffset(*table)}, false);
}

void MessageViewController::initTableMJ() {
    auto table = tableview.lock();
    if (!table) return;
    m_header = pf::RefreshHeader::attach(
        *table, account::guarded(self<MessageViewController>(), [](MessageViewController& vc) { vc.requestMessageList(); }));
    m_header->beginRefreshing();
}

void MessageViewController::requestMessageList() {
    const ListPaging::Ticket ticket = m_paging.next();
    ApiCall call;
    call.path = formatApiPath("/user.php?action=getmessagelist&token=%@&previous=%d&next=%d",
                              {Utility::getToken(), ticket.page, kPageSize});
    auto me = self<MessageViewController>();
    auto stop = [](MessageViewController& vc) {
        if (vc.m_header) vc.m_header->endRefreshing();
    };
    call.arrived = account::guarded(me, [stop](MessageViewController& vc, const pf::HttpResponse&, const pf::Bytes&) { stop(vc); });
    call.failed = account::guarded(me, stop);
    call.succeeded = account::guarded(me, [ticket](MessageViewController& vc, const ApiReply& reply) {
        vc.pageArrived(ticket, reply);
    });
    sendApiRequest(std::move(call));
}

void MessageViewController::pageArrived(const ListPaging::Ticket& ticket, const ApiReply& reply) {
    if (!m_paging.isCurrent(ticket)) return;
    if (!reply.isObject()) {
        // Not an answer: the messages shown stay, and the page is asked for again.
        refuseReply();
        return;
    }
    // Only a page that holds an array of messages moves on to the next page, so a page is never
    // skipped; any answer's total still tells whether more pages exist.
    if (auto messages = reply.records("message", MessageModel::staticClass())) {
        m_paging.arrived(ticket);
        for (const pf::Value& message : *messages) messageArr.push(message);
        if (auto table = tableview.lock()) {
            table->reloadData();
            if (ticket.page == 1) {
                // The first page shows its end (the newest messages come last).
                table->layoutIfNeeded();
                table->setContentOffset({0, endOffset(*table)}, false);
            }
        }
    }
    if (m_header && static_cast<long long>(messageArr.size()) >= reply.count()) m_header->setHidden(true);
}

pf::CGFloat MessageViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath path) {
    auto message = messageArr.at(static_cast<std::size_t>(path.row)).as<MessageModel>();
    if (!message) return kRowExtra;
    const double width = view()->bounds().width() - kBodyInset;
    return vk::sizeWithFontByWidth(MessageTableViewCell::bodyText(*message), *pf::UIFont::systemFontOfSize(kBodyFontSize), width)
               .height +
           kRowExtra;
}

pf::UITableViewCellPtr MessageViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(MessageTableViewCell::staticClass().name(), path);
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    auto message = messageArr.at(static_cast<std::size_t>(path.row)).as<MessageModel>();
    if (auto row = std::dynamic_pointer_cast<MessageTableViewCell>(cell); row && message) row->fill(*message);
    return cell;
}

}  // namespace app
