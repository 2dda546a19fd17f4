/*
 * Drives the mall list: a drop-down filter bar with three sections, and a goods table with a
 * featured header and paged loading. loadingShopping builds the views into the host and has to run
 * before shoppingData. On a first load, shoppingData clears every list, starts a four-step chain
 * of requests (zones, customer types, types, featured goods), and requests the first goods page.
 * In the chain, each successful reply requests the next step. GoodsPaging holds the chosen filter
 * and the page, and each goods reply is checked with isCurrent, so only the latest request changes
 * the table or the footer. Each request is kept in m_tasks under its own id until it arrives or
 * fails, and the destructor cancels any still pending.
 */
#include "mall/ShoppingList.h"

#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/ui/UIControl+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/ProgressOverlay.h"

namespace mall {

namespace {

// The row picture's frame: a thin light-grey border and rounded corners.
constexpr double kRowPictureBorder = 0.5;
constexpr double kRowPictureRadius = 4;

// Indexed by the ChainLink value; the order of the paths matches Zones, CustomerTypes, Types,
// Featured as handled in chainArrived.
const char* chainPath(int link) {
    static const char* const kPaths[] = {
        "/goods.php?action=getzonelist",
        "/goods.php?action=getcustomertypelist",
        "/goods.php?action=gettypelist",
        "/goods.php?action=gettoplist",
    };
    return kPaths[link];
}

// "%d金币": the value's integer value.
std::string coinsOfInteger(const pf::Value& value) { return std::to_string(value.intValue()) + "金币"; }
// "%@金币": the value as it came (a text or a number).
std::string coinsAsGiven(const pf::Value& value) { return value.text() + "金币"; }

// The records the mapping gives under `key` (an object there is one record; a key missing or
// null gives none), or nothing, and the reply refused, when the reply is not a JSON object:
// that is no answer and is not stored for offline use.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> listOf(const app::ApiReply& reply, const char* key) {
    const auto records = reply.list(key, T::staticClass(), app::ApiReply::ListShape::ArrayOrObject);
    if (!records) {
        app::refuseReply();
        return std::nullopt;
    }
    // Turns the mapped records into typed records of T.
    return recordsOf<T>(pf::Value(*records));
}

template <class T>
std::optional<std::string> entryName(const std::vector<std::shared_ptr<T>>& list, pf::NSInteger index) {
    // An index outside the list gives an empty name rather than nothing, so the bar always gets
    // some text.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::string();
    return list[static_cast<std::size_t>(index)]->get("name").text();
}

template <class T>
pf::Value entryId(const std::vector<std::shared_ptr<T>>& list, pf::NSInteger index) {
    // An index outside the list gives a nil value, which chooseAtSection treats as no choice.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return pf::Value();
    return list[static_cast<std::size_t>(index)]->get("id");
}

}  // namespace

void ShoppingList::declareClass(pf::ClassBuilder<ShoppingList>& c) {
    // Reads and writes go through page() and setPage, so the script-side property and the paging
    // stay in step.
    c.property("page", "int", [](const ShoppingList& l) { return pf::Value(l.page()); },
               [](ShoppingList& l, const pf::Value& v) { l.setPage(v.intValue()); });
    // When called with no argument, an empty value is passed as the flag.
    c.method("shoppingData:", [](ShoppingList& l, pf::Args args) { l.shoppingData(args.empty() ? pf::Value() : args[0]); });
    c.method("allButtonHeadEvent", [](ShoppingList& l) { l.allButtonHeadEvent(); });
}

std::shared_ptr<ShoppingList> ShoppingList::create(ShoppingListOptions options) {
    auto list = pf::make<ShoppingList>();
    // The paging is built from the unchosen filter before the options are moved into the list,
    // since the move empties the options argument.
    list->m_paging = GoodsPaging(options.unchosenFilter);
    list->m_options = std::move(options);
    return list;
}

ShoppingList::~ShoppingList() {
    // Cancels every request still waiting for its reply.
    for (auto& [id, task] : m_tasks) task->cancel();
}

void ShoppingList::track(std::uint64_t id, std::shared_ptr<pf::HttpTask> task) {
    // A null task is not stored, so its id is simply never used.
    if (task) m_tasks[id] = std::move(task);
}

// ----- building -----

void ShoppingList::loadingShopping() {
    // Without a live host nothing is built: the bar and the table stay null, and later calls check
    // for them.
    auto host = m_options.host.lock();
    if (!host) return;
    auto me = self<ShoppingList>();

    // These pointers share ownership with the list itself while pointing at its data-source and
    // delegate sides; the table's data source and delegate are given the same way.
    dropDownView = vk::DropDownListView::create(m_options.barFrame, std::shared_ptr<vk::DropDownChooseDataSource>(me, me.get()),
                                                std::shared_ptr<vk::DropDownChooseDelegate>(me, me.get()));
    if (dropDownView) {
        dropDownView->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth);
        dropDownView->setAccessibilityIdentifier("mall.filters");
        dropDownView->setMSuperView(host);
        host->addSubview(dropDownView);
    }

    shoppingtable = pf::make<pf::UITableView>(m_options.tableFrame, pf::UITableViewStyle::Plain);
    shoppingtable->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
    shoppingtable->setAccessibilityIdentifier("mall.goods");
    shoppingtable->setDataSource(std::shared_ptr<pf::UITableViewDataSource>(me, me.get()));
    shoppingtable->setDelegate(std::shared_ptr<pf::UITableViewDelegate>(me, me.get()));
    shoppingtable->setBackgroundColor(pf::UIColor::clearColor());
    // The table builds its rows through this factory, so each dequeued row comes from the
    // interface file, or is built by hand when the file is absent.
    shoppingtable->registerCellFactory(ShoppingCell::kReuseIdentifier, [] { return ShoppingCell::loadFromXib(); });
    auto footer = pf::make<pf::UIView>();
    footer->setBackgroundColor(pf::UIColor::clearColor());
    shoppingtable->setTableFooterView(footer);
    headView = ShoppingHeadView::loadFromXib();
    if (headView) {
        pf::CGRect f = headView->frame();
        // The header takes the table's width and keeps its own height (196 for the hand-built
        // one).
        headView->setFrame({0, 0, m_options.tableFrame.width(), f.height()});
    }
    shoppingtable->setTableHeaderView(headView);
    // Below the bar in the host, so the drop-down list opens over the table.
    if (dropDownView) host->insertSubviewBelow(shoppingtable, dropDownView.get());
    else host->addSubview(shoppingtable);

    std::weak_ptr<ShoppingList> weak = me;
    // Pull to refresh goes back to page 1 and reloads only the goods; the filter lists and the
    // featured boxes stay.
    m_header = pf::RefreshHeader::attach(*shoppingtable, [weak] {
        if (auto self = weak.lock()) {
            self->setPage(1);
            self->shoppingData(pf::Value("0"));
        }
    });
}

void ShoppingList::setOffersMore(bool more) {
    if (!shoppingtable) return;
    // The footer is attached only while more pages exist and is removed when none do. Repeating
    // the same value changes nothing.
    if (more && !m_footer) {
        std::weak_ptr<ShoppingList> weak = self<ShoppingList>();
        m_footer = pf::RefreshFooter::attach(*shoppingtable, [weak] {
            if (auto self = weak.lock()) self->loadNextPage();
        });
    } else if (!more && m_footer) {
        m_footer->detach();
        m_footer.reset();
    }
}

// ----- the first load and its chain -----

void ShoppingList::shoppingData(const pf::Value& flag) {
    // Clearing before the requests lets the chain append into empty lists. Without it, a second
    // first load would show every filter entry twice.
    if (flag.boolValue()) {
        zoneList.clear();
        customertypeList.clear();
        typeList.clear();
        headeList.clear();
        goodList.clear();
        requestChain(ChainLink::Zones);
        // Only the first load shows the overlay over the host.
        requestGoods(m_paging.firstPage(), true);
        return;
    }
    // Page 1 or lower asks again for the first page; otherwise the current page is asked for
    // again.
    if (m_paging.page() <= 1) requestGoods(m_paging.firstPage(), false);
    else requestGoods(m_paging.current(), false);
}

void ShoppingList::requestChain(ChainLink link) {
    app::ApiCall call;
    call.path = chainPath(static_cast<int>(link));
    call.cacheOption = 0;
    call.silentFailure = true;
    std::weak_ptr<ShoppingList> weak = self<ShoppingList>();
    // Ids come from a per-list counter, so each request has its own entry in m_tasks.
    const std::uint64_t id = m_nextTaskId++;
    call.arrived = [weak, id](const pf::HttpResponse&, const pf::Bytes&) {
        if (auto self = weak.lock()) self->untrack(id);
    };
    // A failed link untracks its request, and the chain stops there: no later link is asked for.
    call.failed = [weak, id] {
        if (auto self = weak.lock()) self->untrack(id);
    };
    call.succeeded = [weak, link](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->chainArrived(link, reply);
    };
    track(id, app::sendApiRequest(std::move(call)));
}

void ShoppingList::chainArrived(ChainLink link, const app::ApiReply& reply) {
    // A reply without its list adds no entry (the whole reply made into one would be a filter
    // without a name), and the chain goes on, as it does after an unreadable reply.
    auto append = [](auto& list, auto entries) {
        // Nothing is added when the reply was refused (no entries).
        if (entries)
            for (auto& entry : *entries) list.push_back(std::move(entry));
    };
    switch (link) {
    case ChainLink::Zones:
        append(zoneList, listOf<ZoneModel>(reply, "data"));
        requestChain(ChainLink::CustomerTypes);
        break;
    case ChainLink::CustomerTypes:
        append(customertypeList, listOf<CustomertypeModel>(reply, "data"));
        requestChain(ChainLink::Types);
        break;
    case ChainLink::Types:
        append(typeList, listOf<TypeModel>(reply, "data"));
        // The bar is reloaded once the third section's entries are in; until then, titleInSection
        // shows the default headings while all three lists are empty.
        if (dropDownView && dropDownView->mTableView()) dropDownView->mTableView()->reloadData();
        requestChain(ChainLink::Featured);
        break;
    case ChainLink::Featured:
        append(headeList, listOf<GoodModel>(reply, "goods"));
        // Only a full set fills the boxes; any other count leaves the header as its file has it.
        if (headeList.size() == ShoppingHeadView::kBoxes) fillFeaturedBoxes();
        break;
    }
}

void ShoppingList::fillFeaturedBoxes() {
    if (!headView) return;
    for (std::size_t k = 0; k < ShoppingHeadView::kBoxes; ++k) {
        // The caller has checked that headeList holds exactly kBoxes records, so every index here
        // is valid.
        const GoodModel& good = *headeList[k];
        if (auto icon = headView->iconImage[k].lock()) pf::setImageWithURL(*icon, good.get("thumbnail").text());
        // The integer price with the coin suffix: for example, 50 gives "50金币".
        if (auto money = headView->moneyLable[k].lock()) money->setText(coinsOfInteger(good.get("price")));
        if (auto intro = headView->introLable[k].lock()) intro->setText(good.get("name").text());
    }
    // The boxes' buttons are wired only after the boxes are filled, so a tap always opens a record
    // that is on screen.
    allButtonHeadEvent();
}

void ShoppingList::allButtonHeadEvent() {
    // Checked again here because this method can also be called by name from outside.
    if (!headView || headeList.size() != ShoppingHeadView::kBoxes) return;
    std::weak_ptr<ShoppingList> weak = self<ShoppingList>();
    for (std::size_t k = 0; k < ShoppingHeadView::kBoxes; ++k) {
        auto button = headView->button[k].lock();
        if (!button) continue;
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak, k](pf::UIControl&) {
            auto self = weak.lock();
            // The size is checked again at tap time, because a later first load may have cleared
            // headeList.
            if (self && k < self->headeList.size() && self->m_options.openDetail) self->m_options.openDetail(self->headeList[k]);
        });
    }
}

// ----- the goods -----

void ShoppingList::requestGoods(const GoodsRequest& request, bool withOverlay) {
    app::ApiCall call;
    call.path = GoodsPaging::path(request);
    call.cacheOption = 5;
    // The overlay is shown only for the first load; paging and refreshes load without it.
    if (withOverlay) call.overlayView = m_options.overlayView;
    // Only the list on screen reports: an overtaken reply is dropped whatever it holds.
    call.silentFailure = true;
    // The reply is not checked by the request layer: goodsArrived applies checkoutDataIsok itself,
    // after the stale-reply check.
    call.checkReply = false;
    std::weak_ptr<ShoppingList> weak = self<ShoppingList>();
    const std::uint64_t id = m_nextTaskId++;
    call.arrived = [weak, request, id](const pf::HttpResponse&, const pf::Bytes&) {
        auto self = weak.lock();
        if (!self) return;
        self->untrack(id);
        // Only the current request stops the pull and footer spinners; an overtaken one leaves
        // them running for the newer request.
        if (self->m_paging.isCurrent(request)) self->endRefreshing();
    };
    call.succeeded = [weak, request](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->goodsArrived(request, reply);
    };
    call.failed = [weak, request, id] {
        if (auto self = weak.lock()) {
            self->untrack(id);
            self->goodsFailed(request);
        }
    };
    track(id, app::sendApiRequest(std::move(call)));
}

void ShoppingList::goodsArrived(const GoodsRequest& request, const app::ApiReply& reply) {
    // A reply to an overtaken request is dropped before anything changes.
    if (!m_paging.isCurrent(request)) return;
    // A reply rejected by checkoutDataIsok marks the request failed without a toast or a reload.
    if (!app::Utility::checkoutDataIsok(reply.json)) {
        m_paging.failed(request);
        return;
    }
    // A reply that is not a JSON object (garbage, an empty body, an array) is no page: the rows
    // shown and the page stay, as after a failure. An object without goods is an empty page.
    auto goods = listOf<GoodModel>(reply, "goods");
    if (!goods) {
        m_paging.failed(request);
        return;
    }
    m_paging.arrived(request);
    // Page 1 replaces the rows; any later page is appended to them.
    if (request.page == 1) goodList.clear();
    for (auto& good : *goods) goodList.push_back(std::move(good));
    if (shoppingtable) shoppingtable->reloadData();
    // The footer stays only while the reply's count says more goods exist than the rows already
    // held.
    setOffersMore(GoodsPaging::hasMore(reply.count(), goodList.size()));
}

void ShoppingList::goodsFailed(const GoodsRequest& request) {
    if (!m_paging.isCurrent(request)) return;
    app::ToastView::showMessage(pf::Value(app::kRequestFailedText));
    endRefreshing();
    // The overlay is hidden explicitly here, as it may have been shown for a first load.
    if (auto view = m_options.overlayView.lock()) pf::ProgressOverlay::hideAllForView(view.get(), true);
    m_paging.failed(request);
}

void ShoppingList::endRefreshing() {
    if (m_footer) m_footer->endRefreshing();
    if (m_header) m_header->endRefreshing();
}

void ShoppingList::loadNextPage() {
    // nextPage gives nothing while a first page is still on its way.
    if (auto request = m_paging.nextPage()) {
        requestGoods(*request, false);
        return;
    }
    // A first page is on its way: it decides whether more follow.
    if (m_footer) m_footer->endRefreshing();
}

// ----- the filter bar -----

pf::NSInteger ShoppingList::numberOfRowsInSection(pf::NSInteger section) {
    switch (section) {
    // Sections 0 to 2 are zones, customer types and types; any other section has no rows.
    case 0: return static_cast<pf::NSInteger>(zoneList.size());
    case 1: return static_cast<pf::NSInteger>(customertypeList.size());
    case 2: return static_cast<pf::NSInteger>(typeList.size());
    default: return 0;
    }
}

std::optional<std::string> ShoppingList::titleInSection(pf::NSInteger section, pf::NSInteger index) {
    // While all three lists are empty, each section shows its default heading whatever the index;
    // every section past 1 gets the type heading.
    if (zoneList.empty() && customertypeList.empty() && typeList.empty()) {
        if (section == 0) return std::string(kZoneTitle);
        if (section == 1) return std::string(kCustomerTypeTitle);
        return std::string(kTypeTitle);
    }
    switch (section) {
    case 0: return entryName(zoneList, index);
    case 1: return entryName(customertypeList, index);
    case 2: return entryName(typeList, index);
    default: return std::string();
    }
}

void ShoppingList::chooseAtSection(pf::NSInteger section, pf::NSInteger index) {
    pf::Value id;
    GoodsFilter filter = GoodsFilter::Zone;
    switch (section) {
    case 0: id = entryId(zoneList, index); filter = GoodsFilter::Zone; break;
    case 1: id = entryId(customertypeList, index); filter = GoodsFilter::CustomerType; break;
    case 2: id = entryId(typeList, index); filter = GoodsFilter::Type; break;
    default: break;
    }
    // An unknown section or an index outside the list leaves the filter unchanged, but the goods
    // are still reloaded from page 1.
    if (!id.isNil()) m_paging.choose(filter, id);
    setPage(1);
    // "0" reloads only the goods, so the filter lists and the featured boxes are kept.
    shoppingData(pf::Value("0"));
}

// ----- the goods table -----

pf::NSInteger ShoppingList::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(goodList.size());
}

pf::UITableViewCellPtr ShoppingList::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ShoppingCell>(
        table.dequeueReusableCellWithIdentifier(ShoppingCell::kReuseIdentifier, indexPath));
    // A dequeued row of another class is replaced by an empty plain cell.
    if (!cell) return pf::make<pf::UITableViewCell>();
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the list is returned as dequeued, without being filled.
    if (row >= goodList.size()) return cell;
    const GoodModel& good = *goodList[row];
    if (auto icon = cell->iconImage.lock()) {
        pf::setImageWithURL(*icon, good.get("pic").text());
        // The border and rounding are set again each time a row is configured, so a reused row
        // always has them.
        icon->layer()->setBorderColor(pf::UIColor::lightGrayColor());
        icon->layer()->setBorderWidth(kRowPictureBorder);
        icon->layer()->setCornerRadius(kRowPictureRadius);
        icon->setClipsToBounds(true);
    }
    if (auto label = cell->title.lock()) label->setText(good.get("name").text());
    if (auto label = cell->conText.lock()) label->setText(good.get("title").text());
    // The row shows the point value as it came, whereas the featured boxes use the integer price.
    if (auto label = cell->needMoney.lock()) label->setText(coinsAsGiven(good.get("point")));
    return cell;
}

void ShoppingList::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // A row outside the list, or a list with no openDetail set, opens nothing.
    if (row < goodList.size() && m_options.openDetail) m_options.openDetail(goodList[row]);
}

}  // namespace mall
