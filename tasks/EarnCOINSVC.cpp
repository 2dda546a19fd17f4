/*
 * Lists activities fetched page by page from the server in a table, with pull-to-refresh and
 * load-more, and opens a row's detail address in "WebVC" when tapped. viewDidLoad wires the table
 * and schedules the first requestList. The header resets page to 1 and bumps m_generation; the
 * footer adds one to page. Each request captures its page and generation, so arrived and
 * pageFailed can ignore replies for a replaced list and roll page back after a failed load-more.
 * arrived adds records to dataArray and keeps the footer only while the reply's count exceeds the
 * rows held.
 */
#include "tasks/EarnCOINSVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/VkJSONParser.h"
#include "platform/ui/CALayer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/InterfaceFile.h"

namespace tasks {

namespace {

// Corner radius given to each row's card background.
constexpr double kCardRadius = 4;

// Writes only if the label still exists; a missing outlet is skipped.
void setText(const std::weak_ptr<pf::UILabel>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
}

}  // namespace

void activityModel::declareClass(pf::ClassBuilder<activityModel>& c) {
    // Declares the keys and types that reply.list maps into activityModel records, which cells
    // read back through get.
    c.field("author", "NSString")
        .field("createtime", "NSString")
        .field("detail_title", "NSString")
        .field("detail_url", "NSString")
        .field("id", "NSNumber")
        .field("img_url", "NSString")
        .field("name", "NSString")
        .field("task_count", "NSNumber")
        .field("task_point", "NSNumber");
}

// ----- EarnCell -----

void EarnCell::declareClass(pf::ClassBuilder<EarnCell>& c) {
    app::declareOutlet(c, "cellBg", "UIView", &EarnCell::cellBg);
    app::declareOutlet(c, "actionImage", "UIImageView", &EarnCell::actionImage);
    app::declareOutlet(c, "timeLable", "UILabel", &EarnCell::timeLable);
    app::declareOutlet(c, "authorLabel", "UILabel", &EarnCell::authorLabel);
    app::declareOutlet(c, "namelable", "UILabel", &EarnCell::namelable);
    app::declareOutlet(c, "task_count", "UILabel", &EarnCell::task_count);
    app::declareOutlet(c, "task_point", "UILabel", &EarnCell::task_point);
}

std::shared_ptr<EarnCell> EarnCell::loadFromXib() {
    // Loaded from the interface file named by the reuse identifier, with its outlets bound by the
    // names declared above.
    auto cell = std::dynamic_pointer_cast<EarnCell>(pf::loadViewWithOwnOutlets(kReuseIdentifier));
    if (!cell) {
        // Without its file the row still works: every part is made plainly.
        cell = pf::make<EarnCell>();
        auto add = [&](auto view) {
            cell->contentView()->addSubview(view);
            return view;
        };
        // Fallback layout: a 300 x 210 card, the picture on its top 120 points, then five 20-point
        // label rows.
        cell->cellBg = add(pf::make<pf::UIView>(pf::CGRect{10, 5, 300, 210}));
        cell->actionImage = add(pf::make<pf::UIImageView>(pf::CGRect{10, 5, 300, 120}));
        cell->namelable = add(pf::make<pf::UILabel>(pf::CGRect{20, 130, 280, 20}));
        cell->authorLabel = add(pf::make<pf::UILabel>(pf::CGRect{20, 150, 280, 20}));
        cell->timeLable = add(pf::make<pf::UILabel>(pf::CGRect{20, 170, 280, 20}));
        cell->task_count = add(pf::make<pf::UILabel>(pf::CGRect{20, 190, 140, 20}));
        cell->task_point = add(pf::make<pf::UILabel>(pf::CGRect{160, 190, 140, 20}));
    }
    // Set in both paths so dequeuing by kReuseIdentifier matches either kind of cell.
    cell->setReuseIdentifier(kReuseIdentifier);
    return cell;
}

// ----- EarnCOINSVC -----

void EarnCOINSVC::declareClass(pf::ClassBuilder<EarnCOINSVC>& c) {
    app::declareOutlet(c, "EarnTable", "UITableView", &EarnCOINSVC::EarnTable);
    c.property("page", "int", [](const EarnCOINSVC& vc) { return pf::Value(vc.page); },
               [](EarnCOINSVC& vc, const pf::Value& v) { vc.page = static_cast<int>(v.intValue()); });
    c.method("requestList", [](EarnCOINSVC& vc) { vc.requestList(); });
    c.method("initMj", [](EarnCOINSVC& vc) { vc.initMj(); });
}

void EarnCOINSVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // initMj needs the table outlet, which is bound by now; it attaches both the header and the
    // footer.
    initMj();
    setTitle(kTitle);
    page = 1;
    dataArray.clear();
    if (auto table = EarnTable.lock()) {
        auto me = self<EarnCOINSVC>();
        table->setDataSource(me);
        table->setDelegate(me);
        table->registerCellFactory(EarnCell::kReuseIdentifier, [] { return EarnCell::loadFromXib(); });
        table->setSeparatorColor(pf::UIColor::clearColor());
        table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    }
    std::weak_ptr<EarnCOINSVC> weak = weakSelf<EarnCOINSVC>();
    // The first load runs after a delay and is held weakly, so a screen already closed loads
    // nothing; dealloc invalidates the timer.
    m_firstLoad = pf::RunLoop::main().performAfter(kFirstLoadDelay, [weak] {
        if (auto self = weak.lock()) self->requestList();
    });
}

void EarnCOINSVC::dealloc() {
    if (m_firstLoad) m_firstLoad->invalidate();
    // Cancels every request still held, so no reply reaches a screen being torn down.
    for (const auto& task : m_tasks)
        if (task) task->cancel();
    pf::UIViewController::dealloc();
}

void EarnCOINSVC::initMj() {
    auto table = EarnTable.lock();
    if (!table) return;
    std::weak_ptr<EarnCOINSVC> weak = weakSelf<EarnCOINSVC>();
    m_header = pf::RefreshHeader::attach(*table, [weak] {
        if (auto self = weak.lock()) {
            // A pull replaces the list: replies of the list it replaces are dropped.
            ++self->m_generation;
            self->page = 1;
            self->requestList();
        }
    });
    // The footer is offered at the start, and arrived later removes it when no rows remain.
    setOffersMore(true);
}

void EarnCOINSVC::setOffersMore(bool more) {
    auto table = EarnTable.lock();
    if (!table) return;
    // At most one footer is attached; asking twice for the same state does nothing.
    if (more && !m_footer) {
        std::weak_ptr<EarnCOINSVC> weak = weakSelf<EarnCOINSVC>();
        m_footer = pf::RefreshFooter::attach(*table, [weak] {
            if (auto self = weak.lock()) {
                // page is raised before the request; pageFailed lowers it again when that page
                // does not come.
                self->page += 1;
                self->requestList();
            }
        });
    } else if (!more && m_footer) {
        m_footer->detach();
        m_footer.reset();
    }
}

void EarnCOINSVC::endRefreshing() {
    if (m_header) m_header->endRefreshing();
    if (m_footer) m_footer->endRefreshing();
}

void EarnCOINSVC::requestList() {
    // Captured because page can change before the reply comes.
    const int asked = page;
    const std::uint64_t generation = m_generation;
    app::ApiCall call;
    call.path = app::formatApiPath("/ios_score_activity.php?action=getactivitylist&previous=%d&next=20", {asked});
    call.cacheOption = 5;
    call.overlayView = view();
    call.checkReply = false;  // `arrived` runs it, so an error text puts the page back too
    std::weak_ptr<EarnCOINSVC> weak = weakSelf<EarnCOINSVC>();
    call.arrived = [weak](const pf::HttpResponse&, const pf::Bytes&) {
        if (auto self = weak.lock()) {
            // Both refresh controls stop and the overlay hides for any reply, whatever its
            // content.
            self->endRefreshing();
            pf::ProgressOverlay::hideAllForView(self->view().get(), true);
        }
    };
    call.succeeded = [weak, asked, generation](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->arrived(asked, generation, reply);
    };
    call.failed = [weak, asked, generation] {
        auto self = weak.lock();
        if (!self) return;
        self->endRefreshing();
        self->pageFailed(asked, generation);
    };
    // Kept so dealloc can cancel it.
    m_tasks.push_back(app::sendApiRequest(std::move(call)));
}

void EarnCOINSVC::pageFailed(int asked, std::uint64_t generation) {
    // A load-more that failed is asked for again by the next load-more.
    if (generation == m_generation && asked > 1 && page == asked) page = asked - 1;
}

void EarnCOINSVC::arrived(int asked, std::uint64_t generation, const app::ApiReply& reply) {
    // The reply check shows an error text; the page it answered did not come, so a load-more
    // asks for it again, as after a failure.
    if (!app::Utility::checkoutDataIsok(reply.json)) {
        pageFailed(asked, generation);
        return;
    }
    // Replies for a list that a pull has replaced are ignored.
    if (generation != m_generation) return;
    // The mapping's records: an object under "activity" is one activity, and a reply without
    // any (null, missing) is an empty page.
    const auto activities =
        reply.list("activity", activityModel::staticClass(), app::ApiReply::ListShape::ArrayOrObject);
    if (!activities) {
        // Not a JSON object (garbage, an empty body, an array): the rows shown and the page stay,
        // as after a failure, and the reply is not kept for offline use.
        app::refuseReply();
        pageFailed(asked, generation);
        return;
    }
    // The first page replaces the rows; later pages append to them.
    if (asked == 1) dataArray.clear();
    for (const pf::Value& item : *activities)
        if (auto record = item.as<activityModel>()) dataArray.push_back(std::move(record));
    if (auto table = EarnTable.lock()) table->reloadData();
    // With a count of 45 and 40 rows held, the footer stays; once 45 rows are held, it is removed.
    setOffersMore(reply.count() > static_cast<long long>(dataArray.size()));
}

pf::NSInteger EarnCOINSVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(dataArray.size());
}

pf::UITableViewCellPtr EarnCOINSVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<EarnCell>(table.dequeueReusableCellWithIdentifier(EarnCell::kReuseIdentifier, indexPath));
    // A plain cell stands in when the dequeued cell is not an EarnCell.
    if (!cell) return pf::make<pf::UITableViewCell>();
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    cell->setBackgroundColor(pf::UIColor::clearColor());
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // A row beyond the data shows an empty styled cell.
    if (row >= dataArray.size()) return cell;
    const activityModel& activity = *dataArray[row];
    if (auto bg = cell->cellBg.lock()) {
        bg->layer()->setCornerRadius(kCardRadius);
        bg->setClipsToBounds(true);
    }
    setText(cell->authorLabel, "主办：" + activity.get("author").text());
    if (auto image = cell->actionImage.lock()) pf::setImageWithURL(*image, activity.get("img_url").text());
    setText(cell->task_count, "任务数量：" + activity.get("task_count").text());
    setText(cell->task_point, "任务奖励：" + activity.get("task_point").text());
    setText(cell->namelable, activity.get("name").text());
    setText(cell->timeLable, "有效时间：" + activity.get("createtime").text());
    return cell;
}

void EarnCOINSVC::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // A row beyond the data does nothing after the deselect.
    if (row >= dataArray.size()) return;
    // Escaped as an address: what may not stand in one is escaped, valid escapes are kept.
    vk::pushVC(*this, "WebVC", pf::Value(pf::Url::escapeAddress(dataArray[row]->get("detail_url").text())));
}

}  // namespace tasks
