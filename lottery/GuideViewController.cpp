/*
 * Runs one list screen for three data sources, chosen by the integer parameter. viewDidLoad stores
 * it as `type`, wires the table and the header buttons, and then startList sets the title and
 * header picture from listKind and sends the matching request. All three requests share
 * requestList, which maps the reply into dataArray through a weak guard on the screen and reloads
 * the table. Type 0 rows show each entry's "name" and the other types its "title". A row tap or a
 * header button pushes the article screen with the entry or a fixed number.
 */
#include "lottery/GuideViewController.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/ui/UIImage+Vk.h"
#include "lottery/Guarded.h"
#include "lottery/LotteryRecords.h"
#include "lottery/LotteryRules.h"
#include "lottery/LotteryStyle.h"

namespace lottery {

namespace {

struct ListKind {
    const char* title;  // null: untitled
    const char* headPicture;  // null: the interface file's
};

// By `type`: title and header picture.
ListKind listKind(std::size_t type) {
    switch (type) {
    case 0: return {"新手指南", nullptr};
    case 1: return {"天天抽奖公告", "PrizeBulletin.png"};
    case 2: return {"我中奖", "PrizeBulletin.png"};
    default: return {nullptr, nullptr};
    }
}

}  // namespace

void GuideViewController::declareClass(pf::ClassBuilder<GuideViewController>& c) {
    app::declareOutlet(c, "table", "UITableView", &GuideViewController::table);
    app::declareOutlet(c, "headImage", "UIImageView", &GuideViewController::headImage);
    c.method("requestguidelist", [](GuideViewController& vc) { vc.requestguidelist(); });
    c.method("requestGetJoinedList", [](GuideViewController& vc) { vc.requestGetJoinedList(); });
    c.method("requestGetPrizeList", [](GuideViewController& vc) { vc.requestGetPrizeList(); });
    // The names carry a sender argument, but the bound lambdas take none and ignore what is
    // passed.
    c.method("howButtonAction:", [](GuideViewController& vc) { vc.howButtonAction(); });
    c.method("explainButtonAction:", [](GuideViewController& vc) { vc.explainButtonAction(); });
    c.method("problemButtonAction:", [](GuideViewController& vc) { vc.problemButtonAction(); });
    c.method("leftBarButtonAction:", [](GuideViewController& vc) { vc.leftBarButtonAction(); });
}

void GuideViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    const long long chosen = vk::parameters(*this).integerValue();
    // A negative parameter becomes the largest size_t, e.g. -1 gives SIZE_MAX, which falls into
    // the default cases of listKind and startList.
    type = chosen < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(chosen);
    style::darkBar(*this);
    style::popItem(*this);
    if (auto list = table.lock()) {
        list->setDataSource(self<GuideViewController>());
        list->setDelegate(self<GuideViewController>());
        list->setTableFooterView(pf::make<pf::UIView>(pf::CGRect()));
    }
    wireButtons();
    startList();
}

void GuideViewController::wireButtons() {
    struct Wire {
        const char* id;
        const char* selector;
    };
    // Each button is looked up by its identifier in the interface file and connected to the
    // selector of the same row.
    for (const Wire& w : {Wire{"guide.how", "howButtonAction:"}, Wire{"guide.explain", "explainButtonAction:"},
                          Wire{"guide.problem", "problemButtonAction:"}})
        app::forms::connectAction(dynamic_cast<pf::UIButton*>(style::viewWithIdentifier(*view(), w.id)), *this,
                                  w.selector);
}

void GuideViewController::startList() {
    const ListKind kind = listKind(type);
    if (kind.title) setTitle(kind.title);
    // The picture changes only for kinds that name one, so type 0 keeps the interface file's
    // header picture.
    if (auto picture = headImage.lock(); picture && kind.headPicture) picture->setImage(vk::image(kind.headPicture));
    switch (type) {
    case 0: requestguidelist(); break;
    case 1: requestGetJoinedList(); break;
    case 2: requestGetPrizeList(); break;
    // Unknown types send no request, so the table stays empty.
    default: break;
    }
}

// The guide list needs no token and reads its entries from "data"; the joined and prize lists read
// from "publish".
void GuideViewController::requestguidelist() { requestList("/guide.php?action=GetguideList", "data", false); }

void GuideViewController::requestGetJoinedList() {
    // The token fills the %@ placeholder.
    requestList(app::formatApiPath("/lottery.php?action=getjoinedlist&token=%@", {app::Utility::getToken()}), "publish",
                true);
}

void GuideViewController::requestGetPrizeList() {
    requestList(app::formatApiPath("/lottery.php?action=getprizelist&token=%@", {app::Utility::getToken()}), "publish",
                true);
}

void GuideViewController::requestList(const std::string& path, const char* key, bool keepWithoutList) {
    app::ApiCall call;
    call.path = path;
    call.overlayView = view();
    call.succeeded = guarded(weakSelf<GuideViewController>(), [key, keepWithoutList](GuideViewController& self,
                                                                                      const app::ApiReply& reply) {
        // The joined-draw and prize lists change only for an array of entries; the guide list
        // takes what the mapping gives (an object is one entry, null or a missing key none).
        const pf::Class& cls = GetguideListModel::staticClass();
        auto entries = keepWithoutList ? reply.records(key, cls)
                                       : reply.list(key, cls, app::ApiReply::ListShape::ArrayOrObject);
        if (!entries) {
            // The list stays as it was, and nothing shown came from the reply: it is not kept.
            app::refuseReply();
            return;
        }
        // A new list replaces the old one entirely rather than being appended.
        self.dataArray.clear();
        for (const pf::Value& entry : *entries) self.dataArray.push(entry);
        if (auto list = self.table.lock()) list->reloadData();
    });
    app::sendApiRequest(std::move(call));
}

void GuideViewController::howButtonAction() { vk::pushVC(*this, "WebNewVC", pf::Value("1")); }
void GuideViewController::explainButtonAction() { vk::pushVC(*this, "WebNewVC", pf::Value("2")); }
void GuideViewController::problemButtonAction() { vk::pushVC(*this, "WebNewVC", pf::Value("3")); }
// The left bar button pops this screen.
void GuideViewController::leftBarButtonAction() { vk::popVC(*this); }

// ----- table -----

pf::NSInteger GuideViewController::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    // The section index is ignored; every section reports the whole list.
    return static_cast<pf::NSInteger>(dataArray.size());
}

pf::CGFloat GuideViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) { return style::kRowHeight; }

pf::UITableViewCellPtr GuideViewController::cellForRowAtIndexPath(pf::UITableView& list, pf::NSIndexPath indexPath) {
    // The identifier-only dequeue can return null; the separator line is added only to new cells,
    // so reused ones never get a second line.
    pf::UITableViewCellPtr cell = list.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, kCellIdentifier);
        // The line width comes from the view's width when the cell is made.
        style::addRowLine(*cell, view()->bounds().width());
    }
    // Entries that are not records leave the label with the text of the reused cell.
    if (auto entry = dataArray.at(static_cast<std::size_t>(indexPath.row)).as<pf::Record>())
        cell->textLabel()->setText(entry->get(type == 0 ? "name" : "title").text());
    cell->setAccessoryType(pf::UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void GuideViewController::didSelectRowAtIndexPath(pf::UITableView& list, pf::NSIndexPath indexPath) {
    // The row is deselected at once, without animation.
    list.deselectRowAtIndexPath(indexPath, false);
    // The whole entry record is handed to the article screen as its parameter.
    vk::pushVC(*this, "WebNewVC", dataArray.at(static_cast<std::size_t>(indexPath.row)));
}

}  // namespace lottery
