/*
 * Drives the home screen. `viewDidLoad` sends the launch-ad, task-type and home-data requests
 * once, and each appearance signs in again. Every reply callback is wrapped by `guarded`, so a
 * reply that comes after the controller is gone is dropped, and the tasks are kept in `m_loads`
 * and `m_signIn` so `dealloc` can cancel them. `homeDataArrived` stores the four sections and
 * derives the task cards, and the table callbacks read those fields to build four fixed sections.
 * Taps push other screens by class name, and the game row goes through the play gate.
 */
#include "home/MainViewController.h"

#include <algorithm>

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "home/HomeRecords.h"
#include "home/HomeSections.h"
#include "platform/ui/InterfaceFile.h"
#include "home/LaunchADView.h"
#include "home/PlayGate.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/foundation/Url.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"

namespace home {

namespace {

// A call that runs only while the screen lives.
template <class F>
auto guarded(const std::weak_ptr<MainViewController>& weak, F fn) {
    // The closure keeps only the weak pointer and forwards whatever arguments the caller passes
    // after the live controller.
    return [weak, fn = std::move(fn)](auto&&... args) {
        if (auto self = weak.lock()) fn(*self, std::forward<decltype(args)>(args)...);
    };
}

// These values are the table's section indexes; `kSectionCount` is what the table is told.
enum Section : pf::NSInteger { kCarousel = 0, kFeature = 1, kDrawAndGame = 2, kTasks = 3, kSectionCount = 4 };

template <class Cell>
void registerCell(pf::UITableView& table) {
    // The reuse identifier is the class name, so `cellForRowAtIndexPath` must dequeue with the
    // same literal names.
    const std::string name = Cell::staticClass().name();
    table.registerCellFactory(name, [name] {
        auto cell = std::dynamic_pointer_cast<Cell>(pf::loadViewWithOwnOutlets(Cell::staticClass().name()));
        // When the interface file does not load or gives another type, a plain instance stands in,
        // and its outlets stay empty.
        if (!cell) cell = pf::make<Cell>();
        cell->setReuseIdentifier(name);
        return std::static_pointer_cast<pf::UITableViewCell>(cell);
    });
}

// Header widths follow the main screen, not the table.
pf::CGFloat screenWidth() { return pf::UIScreen::mainScreen()->bounds().width(); }

}  // namespace

void MainViewController::declareClass(pf::ClassBuilder<MainViewController>& c) {
    app::declareOutlet(c, "tableView", "UITableView", &MainViewController::tableView);
    c.protocol("MainTableViewCell2Delegate");
    // `fromControl` is true only when a first argument is present and not nil.
    c.method("playGame:", [](MainViewController& vc, pf::Args args) { vc.playGame(!args.empty() && !args[0].isNil()); });
    // The program's headless pictures wait for the home data.
    c.method("isReadyForSnapshot", [](MainViewController& vc) { return pf::Value(vc.homeDataSettled()); });
    c.method("actionItem:", [](MainViewController& vc, pf::Args args) {
        // Without an argument nothing is opened.
        if (!args.empty()) vc.actionItem(args[0].integerValue());
    });
}

// ----- lifecycle -----

void MainViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    showLaunchAD();
    setTitle(kTitle);
    app::styleTitleBar(*this);
    setUpTable();
    // The gate is created after the table is set up and before any reply can come.
    m_gate = PlayGate::create(self<MainViewController>());
    // The gate reads `guestModel` on demand, so it sees the latest sign-in record; it gets null
    // before the first sign-in or once the controller is gone.
    m_gate->coinRecord = [weak = weakSelf<MainViewController>()] {
        auto self = weak.lock();
        return self ? self->guestModel : nullptr;
    };
    loadTaskTypes();
    // These requests are sent once per load of the view, unlike the sign-in.
    loadHomeData();
}

void MainViewController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The sign-in runs on every appearance; `signIn` cancels one still in flight.
    signIn();
}

void MainViewController::dealloc() {
    // Outstanding requests are cancelled; any reply that still came would be dropped by `guarded`
    // anyway.
    for (const auto& task : m_loads)
        if (task) task->cancel();
    if (m_signIn) m_signIn->cancel();
    // The advertisement sits on the window, not in this view, so it is removed here or it would
    // outlive the screen.
    if (auto ad = m_launchAD.lock()) ad->removeFromSuperview();
    pf::UIViewController::dealloc();
}

void MainViewController::setUpTable() {
    auto table = tableView.lock();
    if (!table) return;
    table->setDataSource(self<MainViewController>());
    table->setDelegate(self<MainViewController>());
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    registerCell<MainTableViewCell1>(*table);
    registerCell<MainTableViewCell2>(*table);
    registerCell<MainTableViewCell3>(*table);
    // Task rows are plain cells; `configureTaskRow` fills them with cards on every dequeue.
    table->registerCellFactory(kTaskRowIdentifier, [] {
        auto cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, kTaskRowIdentifier);
        cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
        return cell;
    });
}

// ----- requests -----

void MainViewController::loadTaskTypes() {
    app::ApiCall call;
    call.path = "/task.php?action=GetTaskTypeList";
    call.silentFailure = true;
    call.succeeded = guarded(weakSelf<MainViewController>(), [](MainViewController& self, const app::ApiReply& reply) {
        // With no class of that name the list is nullopt and the reply is refused like one that is
        // not an object.
        const pf::Class* typeClass = pf::Class::named("TaskTypeModel");
        // The server's answer replaces the stored list with what the mapping gives under "data",
        // as the task centre does: null, a missing or an empty list leave no types, so every
        // card names its type "其他任务". A reply that is not a JSON object is no answer: the
        // stored list stays, and the reply is not kept for offline use.
        auto types = typeClass ? reply.list("data", *typeClass, app::ApiReply::ListShape::ArrayOrObject)
                               : std::nullopt;
        if (!types) {
            app::refuseReply();
            return;
        }
        // The list is stored through `Utility`, where task cards look up their type names.
        app::Utility::setSaveTaskTypeList(pf::Value(std::move(*types)));
        // Task cards shown before the types came name their type again.
        if (auto table = self.tableView.lock(); table && self.taskCount() > 0) table->reloadData();
    });
    // Kept so `dealloc` can cancel it.
    m_loads.push_back(app::sendApiRequest(std::move(call)));
}

void MainViewController::loadHomeData() {
    app::ApiCall call;
    // The token is read when the request is built, so a later token change does not reload the
    // home data.
    call.path = app::formatApiPath("/master.php?action=getmaster&token=%@", {app::Utility::getToken()});
    call.overlayView = view();
    const auto weak = weakSelf<MainViewController>();
    // Both `arrived` and `failed` set the flag, so `homeDataSettled` turns true whether or not the
    // reply maps.
    call.arrived = guarded(weak, [](MainViewController& self, const pf::HttpResponse&, const pf::Bytes&) {
        self.m_homeDataSettled = true;
    });
    call.succeeded =
        guarded(weak, [](MainViewController& self, const app::ApiReply& reply) { self.homeDataArrived(reply); });
    call.failed = guarded(weak, [](MainViewController& self) { self.m_homeDataSettled = true; });
    m_loads.push_back(app::sendApiRequest(std::move(call)));
}

void MainViewController::homeDataArrived(const app::ApiReply& reply) {
    // One parser for each top-level key, each mapping its value to its model class.
    auto ad = vk::VkJSONParser::objectWithKey(pf::Value("ad"), &ADModel::staticClass());
    auto feast = vk::VkJSONParser::objectWithKey(pf::Value("feast"), &FeastModelNew::staticClass());
    auto lottery = vk::VkJSONParser::objectWithKey(pf::Value("lottery"), &LotteryModel::staticClass());
    auto task = vk::VkJSONParser::objectWithKey(pf::Value("task"), &TaskModel::staticClass());
    const vk::VkJSONParsers parsers = {ad, feast, lottery, task};
    // A reply that carries none of the sections (unreadable, or an object of other keys) leaves
    // the home as it is and is not kept for offline use.
    const pf::Value& top = reply.json;
    // A key counts as sent when the top-level object holds it at all, even with null.
    auto sent = [&top](const std::shared_ptr<vk::VkJSONParser>& parser) {
        return !top[parser->key().textView()].isNone();
    };
    // For example, an object like {"code":1} holds none of the four keys and is refused, and the
    // shown data stays.
    if (!top.isDict() || std::none_of(parsers.begin(), parsers.end(), sent)) {
        app::refuseReply();
        return;
    }
    vk::parseJSONToObjectWithParsers(top, parsers);
    // The mapping falls back to the whole reply for a key the reply lacks; a section the server
    // did not send stays empty instead (no "已报名0人" draw, no feature link that is none).
    auto section = [&sent](const std::shared_ptr<vk::VkJSONParser>& parser) {
        // For example, a reply holding only "ad" and "task" leaves `feastNewData` and
        // `lotteryData` nil, so those rows show their defaults.
        return sent(parser) ? parser->result() : pf::Value();
    };
    adData = section(ad);
    feastNewData = section(feast);
    lotteryData = section(lottery);
    taskArray = section(task);
    // The cards are rebuilt together with `taskArray` so the row count and the cards agree at the
    // reload.
    m_cards = taskCards(taskArray);
    if (auto table = tableView.lock()) table->reloadData();
}

void MainViewController::signIn() {
    // Cancelling the earlier sign-in keeps its late reply from overwriting a newer record.
    if (m_signIn) m_signIn->cancel();
    app::ApiCall call;
    call.path = signInPath();
    call.succeeded = app::expectUserRecord(
        true, guarded(weakSelf<MainViewController>(),
                      [](MainViewController& self, const std::shared_ptr<app::CreateguestMolde>& record) {
                          self.guestModel = record;
                          app::Utility::setSaveUserInfo(record);
                          // The count is stored for `hasPlayAllow`, which the game row reads when
                          // it is built.
                          app::Utility::setPlayGameOverDay(record->get("allowcount"));
                          // The game row shows today's free rounds from the new count.
                          if (auto table = self.tableView.lock())
                              table->reloadRowsAtIndexPaths({pf::NSIndexPath::indexPathForRow(1, kDrawAndGame)});
                      }));
    m_signIn = app::sendApiRequest(std::move(call));
}

// ----- the launch advertisement -----

void MainViewController::showLaunchAD() {
    app::ApiCall call;
    call.path = "/screen_ad.php?action=getad";
    call.silentFailure = true;
    call.succeeded = guarded(weakSelf<MainViewController>(), [](MainViewController& self, const app::ApiReply& reply) {
        auto parser = vk::VkJSONParser::objectWithKey(pf::Value("screen_ad"), &LaunchADModel::staticClass());
        vk::parseJSONToObjectWithParsers(reply.json, {parser});
        auto model = parser->result().as<LaunchADModel>();
        // A reply with no advertisement record in it is not kept for offline use.
        if (!model || !app::hasAnyDeclaredField(*model)) {
            app::refuseReply();
            return;
        }
        const pf::Value picture = model->get("img_url");
        // A record with no picture address is kept, but no advertisement is shown.
        if (!picture.isString() || picture.textView().empty()) return;
        self.presentLaunchAD(picture.text(), model->get("img_link"));
    });
    m_loads.push_back(app::sendApiRequest(std::move(call)));
}

void MainViewController::presentLaunchAD(const std::string& picture, const pf::Value& link) {
    app::AppDelegate* delegate = app::AppDelegate::shared();
    std::shared_ptr<pf::UIWindow> window = delegate ? delegate->window : nullptr;
    // Without a window there is no advertisement.
    if (!window) return;
    // The view takes the whole screen and goes on the window, so it covers the bars of the
    // navigation and the tabs.
    auto ad = LaunchADView::create(pf::UIScreen::mainScreen()->bounds());
    ad->setAccessibilityIdentifier("home.launchAD");
    std::weak_ptr<LaunchADView> weakAd = ad;
    // Both handlers hold the view weakly so the closures stored on it do not keep it alive.
    ad->onFinish = [weakAd] {
        if (auto view = weakAd.lock()) view->dismiss();
    };
    // The link is copied into the closure, so the page opened is the one from this reply.
    ad->onTap = [weakAd, link, weak = weakSelf<MainViewController>()] {
        if (auto view = weakAd.lock()) view->dismiss();
        // The link goes to the web page as it came; the web page opens http and https alone.
        if (auto self = weak.lock()) vk::pushVC(*self, "WebVC", pf::Value(link.text()));
    };
    window->addSubview(ad);
    // Held weakly: the window owns the view, and `launchAD()` turns null once it is removed.
    m_launchAD = ad;
    // The countdown starts only after the view is on the window.
    ad->start(picture, LaunchADView::kDurationSeconds);
}

// ----- the table -----

std::size_t MainViewController::taskCount() const { return taskArray.isArray() ? taskArray.count() : 0; }

pf::NSInteger MainViewController::numberOfSectionsInTableView(pf::UITableView&) { return kSectionCount; }

pf::NSInteger MainViewController::numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) {
    switch (section) {
    case kCarousel:
    case kFeature: return 1;
    case kDrawAndGame: return 2;
    // Rows follow the task count; a `taskArray` that is not an array counts as zero tasks.
    case kTasks: return static_cast<pf::NSInteger>(taskRowCount(taskCount()));
    default: return 0;
    }
}

pf::CGFloat MainViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) {
    switch (indexPath.section) {
    case kCarousel: return Layout::kCarouselRow;
    case kFeature: return Layout::kFeatureRow;
    case kDrawAndGame: return Layout::kDrawRow;
    // The default also covers the tasks section.
    default: return Layout::kTaskRow;
    }
}

pf::CGFloat MainViewController::heightForHeaderInSection(pf::UITableView&, pf::NSInteger section) {
    // Only the draw and task sections have headers; zero height matches the null header views of
    // the others.
    return section == kDrawAndGame || section == kTasks ? Layout::kHeaderHeight : 0;
}

std::shared_ptr<pf::UIView> MainViewController::viewForHeaderInSection(pf::UITableView&, pf::NSInteger section) {
    if (section != kDrawAndGame && section != kTasks) return nullptr;
    const bool draw = section == kDrawAndGame;
    const pf::CGFloat width = screenWidth();
    auto header = pf::make<pf::UIView>(pf::CGRect(0, 0, width, Layout::kHeaderHeight));
    header->setBackgroundColor(pf::UIColor::whiteColor());
    // The picture is inset on both sides; on a screen 375 wide it spans 365 from x 5.
    auto picture = pf::make<pf::UIImageView>(pf::CGRect(Layout::kHeaderPictureInset, 0,
                                                        width - 2 * Layout::kHeaderPictureInset, Layout::kHeaderHeight));
    picture->setBackgroundColor(pf::UIColor::whiteColor());
    picture->setImage(vk::image(draw ? kDrawHeaderPicture : kTasksHeaderPicture));
    header->addSubview(picture);
    auto label = pf::make<pf::UILabel>();
    label->setText(draw ? kDrawHeaderText : kTasksHeaderText);
    label->setTextColor(pf::UIColor::whiteColor());
    label->setFont(pf::UIFont::systemFontOfSize(15));
    label->sizeToFit();
    const pf::CGFloat x = draw ? Layout::kDrawHeaderTextX : Layout::kTasksHeaderTextX;
    // The draw label keeps its fitted height and is centred, so a label 18 high sits at y 6; the
    // tasks label fills the 30-high header and starts at y 0.
    const pf::CGFloat height = draw ? label->frame().height() : Layout::kHeaderHeight;
    label->setFrame(pf::CGRect(x, (Layout::kHeaderHeight - height) / 2, label->frame().width(), height));
    header->addSubview(label);
    return header;
}

pf::UITableViewCellPtr MainViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    switch (indexPath.section) {
    case kCarousel: {
        auto cell = table.dequeueReusableCellWithIdentifier("MainTableViewCell1", indexPath);
        cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
        // A dequeued cell of another type is returned unconfigured.
        if (auto carouselCell = std::dynamic_pointer_cast<MainTableViewCell1>(cell)) configureCarousel(*carouselCell);
        return cell;
    }
    case kFeature: {
        auto cell = std::dynamic_pointer_cast<MainTableViewCell2>(
            table.dequeueReusableCellWithIdentifier("MainTableViewCell2", indexPath));
        if (!cell) return pf::make<pf::UITableViewCell>();
        // The delegate is set weakly on every dequeue, so a reused cell always points at this
        // controller.
        cell->delegate = std::static_pointer_cast<MainTableViewCell2Delegate>(self<MainViewController>());
        // A caption is read only when the feature data is a single record; otherwise the label
        // keeps its interface-file text.
        const pf::Value caption = feastNewData.object() ? feastNewData.object()->valueForKey("caption") : pf::Value();
        if (auto label = cell->title.lock(); label && !caption.isNone()) label->setText(caption.text());
        return cell;
    }
    case kDrawAndGame: {
        auto cell = std::dynamic_pointer_cast<MainTableViewCell3>(
            table.dequeueReusableCellWithIdentifier("MainTableViewCell3", indexPath));
        if (!cell) return pf::make<pf::UITableViewCell>();
        // Row 0 is the daily draw, row 1 the game.
        if (indexPath.row == 0) {
            auto draw = lotteryData.object();
            cell->setImg(draw ? draw->valueForKey("pic_resume_url") : pf::Value(),
                         draw ? draw->valueForKey("title") : pf::Value(), drawDetail(lotteryData), false);
        } else {
            // The hidden button makes the cell show the bundled picture, with the app's title and
            // the detail from today's play allowance.
            cell->setImg(pf::Value(), pf::Value(kTitle), gameDetail(app::Utility::hasPlayAllow()), true);
        }
        return cell;
    }
    default: {
        auto cell = table.dequeueReusableCellWithIdentifier(kTaskRowIdentifier, indexPath);
        configureTaskRow(*cell, static_cast<std::size_t>(indexPath.row));
        return cell;
    }
    }
}

void MainViewController::configureCarousel(MainTableViewCell1& cell) {
    // The entries are shared with the tap closure, so an index resolves against the pictures shown
    // even after `adData` changes.
    auto entries = std::make_shared<CarouselEntries>(adData);
    cell.showCarousel(entries->pictures(), kCarouselSeconds,
                      guarded(weakSelf<MainViewController>(), [entries](MainViewController& self, std::int64_t index) {
                          if (auto link = entries->linkAt(index)) vk::pushVC(self, "WebVC", pf::Value(*link));
                      }));
    // The handle points at the carousel of the cell configured last.
    zw_CFTwo = cell.carousel();
}

void MainViewController::configureTaskRow(pf::UITableViewCell& cell, std::size_t row) {
    tasks::TaskCardGrid::fillRow(cell, m_cards, row, screenWidth(),
                                 guarded(weakSelf<MainViewController>(), [](MainViewController& self, std::size_t index) {
                                     // Card indexes equal indexes in `taskArray`, because
                                     // `taskCards` maps the tasks one to one in order.
                                     self.actionItem(static_cast<std::int64_t>(index));
                                 }));
}

pf::Array MainViewController::taskCards(const pf::Value& tasks) {
    pf::Array cards;
    for (const pf::Value& entry : tasks.array()) {
        auto task = entry.object();
        auto card = pf::make<tasks::TaskDetailModel>();
        // An entry that is not a record still gets an empty card, so the indexes stay aligned.
        if (task) {
            card->set("picurl", task->valueForKey("pic"));
            card->set("typeid", task->valueForKey("typeid"));
            card->set("award_count", task->valueForKey("award_count"));
        }
        cards.push(pf::Value(std::static_pointer_cast<pf::Object>(card)));
    }
    return cards;
}

// ----- taps -----

void MainViewController::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    // Only the draw and game rows respond; the other sections act through their own buttons,
    // carousel and cards.
    if (indexPath.section != kDrawAndGame) return;
    if (indexPath.row == 0) {
        auto draw = vk::makeControllerNamed("EveryDayViewController", pf::Value());
        pf::UINavigationController* nav = navigationController();
        // With no controller of that name or no navigation controller, nothing opens.
        if (!draw || !nav) return;
        draw->hidesBottomBarWhenPushed = true;
        nav->pushViewController(draw, true);
    } else {
        // A row tap is not from a control, so the gate is told false.
        playGame(false);
    }
}

void MainViewController::playGame(bool fromControl) {
    if (m_gate) m_gate->playGame(fromControl);
}

void MainViewController::actionItem(std::int64_t index) {
    // Negative indexes are ignored; an entry that is not a record returns before anything is
    // pushed.
    if (index < 0) return;
    auto task = taskArray.at(static_cast<std::size_t>(index)).object();
    if (!task) return;
    auto detail = pf::make<tasks::TaskDetailModel>();
    // The detail takes its id from "taskid" and its picture from "pic"; the other keys keep their
    // names.
    detail->set("id", task->valueForKey("taskid"));
    for (const char* key : {"typeid", "endtime", "award", "award_count"}) detail->set(key, task->valueForKey(key));
    detail->set("picurl", task->valueForKey("pic"));
    vk::pushVC(*this, "TaskDetailVC", pf::Value(std::static_pointer_cast<pf::Object>(detail)));
}

void MainViewController::rankButtonAction(pf::UIButton*) { vk::pushVC(*this, "EveryDayViewController"); }

void MainViewController::prizeInfoButtonAction(pf::UIButton*) {
    auto notices = vk::makeControllerNamed("LotteryVC", pf::Value());
    pf::UINavigationController* nav = navigationController();
    if (!notices || !nav) return;
    notices->hidesBottomBarWhenPushed = true;
    nav->pushViewController(notices, true);
}

void MainViewController::quillmereButtonAction(pf::UIButton*) {
    const pf::Value link = feastNewData.object() ? feastNewData.object()->valueForKey("link") : pf::Value();
    // With a feature record, its link is used even when empty; without one, the product site
    // opens.
    openWebPage(feastNewData.object() ? link.text() : std::string(kProductSiteAddress));
}

void MainViewController::guideButtonAction(pf::UIButton*) { vk::pushVC(*this, "GuideViewController", pf::Value(0)); }

void MainViewController::openWebPage(const std::string& address) {
    // The address is escaped here, while the launch advertisement's link goes to the web page as
    // it came.
    vk::pushVC(*this, "WebVC", pf::Value(pf::Url::escapeAddress(address)));
}

}  // namespace home
