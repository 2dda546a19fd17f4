// The server-fault matrix: every request the screens send meets every fault the fake server can
// make. For each cell it checks what the user sees (the failure toast, the server's text, or
// nothing for a list that stays as it was; the game closes), that no progress overlay is left
// and no refresh control still spins, that the screen is still the one the user was on, that the
// stored session did not change, that what a list showed before stays (its rows, its paging
// control and its page), and that the reply store took nothing the screen cannot use. A valid
// object without the list a screen reads is the server's answer of no rows, not a fault: there
// the list shows what it makes of no rows and the reply is stored like any other (unless it is
// above the store's limit). A new request joins with one row in `kRows`; a pull or a load-more
// of a list is a row of its own.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "app/MessageViewController.h"
#include "app/PrizeVC.h"
#include "app/Utility.h"
#include "app/program/ProgramClasses.h"
#include "home/HomeVC.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "lottery/LotteryVC.h"
#include "mall/MallViewController.h"
#include "platform/net/ReplyStore.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITextField.h"
#include "tasks/EarnCOINSVC.h"
#include "tasks/SumbitTaskVC.h"
#include "tasks/TaskSonListVC.h"
#include "tasks/TaskSuperVC.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

// What the user must see when a reply cannot be used.
enum class Seen {
    FailureToast,  // "请求异常"
    Nothing,       // a list or a silent load: no toast, the screen as it was
    // For a valid JSON object that lacks every key the screen reads: a writing request whose
    // reply only has to pass the reply check takes it as done (the server said nothing against
    // it), so only what must hold after any reply is checked: no overlay, the user record and
    // token kept, the store clean.
    Done,
    // For a valid JSON object that lacks the list a screen reads: the server's answer of an
    // empty list. The screen does with it what it does with no rows (the row's `answered`) and
    // stores it; no failure toast, no overlay, nothing spinning, the screen and the session kept.
    Answered,
};

struct MatrixTest;

struct Row {
    const char* name;
    const char* path;    // "/user.php"
    const char* action;  // "login"
    // Drives the application, from the first tab's root screen with a signed-in user, until the
    // request is sent.
    void (*send)(MatrixTest&);
    Seen onFailure = Seen::FailureToast;     // no connection, time-out, HTTP error page
    Seen onUnreadable = Seen::FailureToast;  // a 2xx reply that is not a usable JSON object
    bool game = false;                       // the game closes on every fault
    // Runs before the fault is installed and the session is noted: opens what must already
    // show (a list to reload) or lets a screen's good replies be stored once.
    void (*prepare)(MatrixTest&) = nullptr;
    // What the screen shows that the fault must leave as it was (noted after `prepare`).
    std::string (*shown)(MatrixTest&) = nullptr;
    bool guest = false;  // the cell starts with a guest session instead of a signed-in user
    // A 2xx JSON object without any key the screen reads; unset: as `onUnreadable`.
    std::optional<Seen> onForeign = std::nullopt;
    // For a list that takes that object as its answer of no rows: what `listed` reads then.
    std::string (*listed)(MatrixTest&) = nullptr;
    const char* answered = nullptr;

    Seen foreign() const { return onForeign.value_or(onUnreadable); }
};

// How a row is named in test listings (instead of its bytes).
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

struct Fault {
    const char* name;
    enum class Kind { Transport, HttpError, Unreadable, Foreign, ServerText } kind;
    void (*install)(testsupport::FakeApiServer&, const Row&);
    // The reply body when the fault is a reply of its own (the store must never take it).
    std::string (*body)() = nullptr;
};

constexpr const char* kServerText = "服务器繁忙";
// The text as the server sends it, percent-escaped.
constexpr const char* kServerTextEscaped = "%E6%9C%8D%E5%8A%A1%E5%99%A8%E7%B9%81%E5%BF%99";

std::string nestedBrackets() { return std::string(100000, '[') + std::string(100000, ']'); }
// Ten megabytes of a reply cut off before its end.
std::string tenMegabytes() { return R"({"data":")" + std::string(10 * 1024 * 1024, 'x'); }
// A valid object that holds none of the keys any screen reads.
std::string foreignObject() { return R"({"unexpected":1})"; }
// Ten megabytes of a valid object that holds none of them either.
std::string tenMegabyteObject() { return R"({"padding":")" + std::string(10 * 1024 * 1024, 'x') + R"("})"; }

const Fault kFaults[] = {
    {"dropped connection", Fault::Kind::Transport,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setFault(r.path, r.action, testsupport::Fault::drop()); }},
    {"held past the time-out", Fault::Kind::Transport,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setFault(r.path, r.action, testsupport::Fault::hold()); }},
    {"HTTP 500 with an HTML page", Fault::Kind::HttpError,
     [](testsupport::FakeApiServer& s, const Row& r) {
         s.setReply(r.path, r.action, "<html><body><h1>500 Internal Server Error</h1></body></html>", 500,
                    "text/html; charset=utf-8");
     }},
    {"empty body with 500", Fault::Kind::HttpError,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, "", 500); }},
    {"garbage bytes", Fault::Kind::Unreadable,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setFault(r.path, r.action, testsupport::Fault::garbage()); }},
    {"empty body with 200", Fault::Kind::Unreadable,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, ""); }},
    {"10 MB body", Fault::Kind::Unreadable,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, tenMegabytes()); }},
    {"deeply nested brackets", Fault::Kind::Unreadable,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, nestedBrackets()); }},
    {"a JSON array", Fault::Kind::Unreadable,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, R"([{"token":"x"}])"); }},
    {"an object of other keys", Fault::Kind::Foreign,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, foreignObject()); }, foreignObject},
    {"a 10 MB object of other keys", Fault::Kind::Foreign,
     [](testsupport::FakeApiServer& s, const Row& r) { s.setReply(r.path, r.action, tenMegabyteObject()); },
     tenMegabyteObject},
    {"err_des", Fault::Kind::ServerText,
     [](testsupport::FakeApiServer& s, const Row& r) {
         s.setFault(r.path, r.action, testsupport::Fault::errDes(kServerTextEscaped));
     }},
};

// What the session keeps, compared before and after each cell.
struct Session {
    std::string record;
    std::string name;
    std::string digest;
    std::string playCode;
    long freeRounds = 0;
    std::string messageCount;
    std::string gameAd;
    bool operator==(const Session&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Session& s) {
    return out << "{record " << s.record << ", name " << s.name << ", digest " << s.digest << ", play code "
               << s.playCode << ", free rounds " << s.freeRounds << ", message count " << s.messageCount
               << ", game advertisement " << s.gameAd << "}";
}

// A picked picture: one colour, so its upload stays small whatever it is scaled to.
pf::Bytes pickedPicture() { return pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {200, 300}, 1)->pngData(); }

struct MatrixTest : LaunchedAppTest, ::testing::WithParamInterface<Row> {
    void SetUp() override {
        program::registerAllClasses();
        LaunchedAppTest::SetUp();
        picker = std::make_shared<pf::FakeImagePicker>();
        pf::Services::setImagePicker(picker);
        ASSERT_TRUE(waitForRequests());
        advance(kLaunchAdSeconds);
        ASSERT_TRUE(waitForRequests());
    }
    void TearDown() override {
        app::setApiRequestTimeout(pf::HttpRequestCentre::kDefaultTimeout);
        app::setApiUploadTimeout(pf::HttpRequestCentre::kUploadTimeout);
        gate.reset();
        LaunchedAppTest::TearDown();
    }

    // The time-out while a request is held. It passes on the manual clock; real time ends the
    // request only where a row waits for its screen in real time after sending (long enough for
    // the screen's other requests on a loaded machine, short enough for a quick test).
    static constexpr double kShortTimeout = 2.0;
    // The launch advertisement counts down over the window before the home tab can be used.
    static constexpr double kLaunchAdSeconds = 6.0;

    // ----- what rows use to reach their request -----
    pf::UIViewController* top() { return currentNav().topViewController(); }
    std::shared_ptr<pf::UIViewController> open(const char* name, const pf::Value& parameter = pf::Value()) {
        auto screen = vk::pushVC(*top(), name, parameter);
        advance(0.6);
        return screen;
    }
    void type(const char* id, std::string_view text) {
        auto* field = dynamic_cast<pf::UITextField*>(driver().findById(id));
        ASSERT_TRUE(field) << id;
        driver().tapView(field);
        while (!field->text().empty()) field->deleteBackward();
        ASSERT_TRUE(driver().typeText(text));
    }
    void tap(const char* id) { ASSERT_TRUE(driver().tapId(id)) << id; }
    pf::UIView* findById(const char* id) { return driver().findById(id); }
    // A record of a class found by name (the screens' models live in modules above app).
    static pf::Value record(const char* className, std::initializer_list<std::pair<const char*, pf::Value>> fields) {
        const pf::Class* cls = pf::Class::named(className);
        auto object = cls ? cls->create() : nullptr;
        if (!object) return pf::Value();
        for (const auto& [key, value] : fields) object->setValueForKey(key, value);
        return pf::Value(object);
    }
    pf::FakeMessagingApp& messagingApp() { return *messaging; }
    // Opens the screen and lets its loads arrive.
    void openLoaded(const char* name) {
        open(name);
        settle();
    }
    // Lets the screen's own loads arrive before the row's tap (a request the server holds is
    // left to the cell, which ends it on the manual clock).
    void settle() {
        ASSERT_TRUE(waitUntil([&] {
            return centre->pendingCount() <= server.heldCount() && !pf::RunLoop::main().hasPendingPosts();
        }));
        advance(0.6);
    }
    void tapText(const char* text) {
        ASSERT_TRUE(driver().tapText(text)) << text;
        advance(0.5);
    }
    void typeText(std::string_view text) { ASSERT_TRUE(driver().typeText(text)); }
    void pressReturn() { ASSERT_TRUE(driver().pressReturn()); }
    void wait(double seconds) { advance(seconds); }
    void showTab(int index) { tapTab(index); }
    // The home tab comes on screen again (a screen pushed over it goes), which signs in again.
    void revisitHome() {
        nav(0).pushViewController(pf::make<pf::UIViewController>(), false);
        advance(0.3);
        nav(0).popViewControllerAnimated(false);
        advance(0.3);
    }
    // Picks a picture through the action sheet's "相册" after `id` was tapped.
    void pickPicture(const char* id) {
        tap(id);
        wait(0.4);  // the sheet has slid in
        tapText("相册");
        ASSERT_TRUE(picker->pick(pickedPicture()));
        ui().runUntilIdle();
        advance(0.3);  // uploads start 0.1 s after the pick
    }
    // The first sub-task of the submission page ("待提交"), its picture picked and the submission
    // confirmed: the step "0" goes out, then the picture.
    void submitFirstSubTask() {
        open("SumbitTaskVC", MatrixTest::record("TaskDetailModel", {{"id", pf::Value("1")}}));
        settle();
        pickPicture("subtask.0.pick");
        tap("subtask.0.status");
        wait(0.3);
        tapText("确认");
    }
    // The next request of the action is held until `releaseHeld`.
    void holdNext(const char* path, const char* action) { server.setFault(path, action, testsupport::Fault::hold(), 1); }
    void waitUntilSent(const char* path, const char* action, std::size_t count) {
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(path, action) >= count; }));
    }
    void releaseHeld() { server.releaseHeld(); }
    // Drags the view down past a pull-to-refresh header's height and lets go.
    void pullDown(const char* id) {
        pf::UIView* view = driver().findById(id);
        ASSERT_TRUE(view) << id;
        const pf::CGRect f = view->convertRectToView(view->bounds(), nullptr);
        driver().drag({f.midX(), f.y() + 20}, {f.midX(), f.y() + 220}, 0.5);
        advance(0.2);
    }
    // Scrolls a list to its end, where its load-more footer starts the next page.
    void loadMore(const char* id) {
        pf::UIView* view = driver().findById(id);
        ASSERT_TRUE(view) << id;
        pf::RefreshFooter* footer = nullptr;
        for (const auto& sub : view->subviews())
            if (auto* f = dynamic_cast<pf::RefreshFooter*>(sub.get())) footer = f;
        ASSERT_TRUE(footer) << id << " offers no more";
        footer->beginRefreshing();
        advance(0.2);
    }
    using LaunchedAppTest::serveLongList;
    // Types the code into the open code entry and confirms it.
    void enterCode(std::string_view code) {
        const auto alerts = pf::UIAlertView::visibleAlerts();
        ASSERT_EQ(1u, alerts.size());
        pf::UITextField* field = alerts.back()->textFieldAtIndex(0);
        ASSERT_TRUE(field);
        driver().tapView(field);
        typeText(code);
        tapText("确定");
    }
    std::size_t sent(const char* path, const char* action) { return server.requestCount(path, action); }

    // The older home screen, opened by name over the home tab.
    home::HomeVC* olderHome() { return dynamic_cast<home::HomeVC*>(top()); }
    void openOlderHome() {
        open("HomeVC");
        settle();
    }
    // Its goods page: the list and its filter lists load a moment after the pages are built.
    void openOlderHomeGoods() {
        openOlderHome();
        tap("homevc.menu.3");
        settle();
        settle();  // each filter list is asked for once the one before it came
    }
    // Its good replies (the sign-in, the message count two seconds after loading, the game
    // advertisement) are stored once, so a cell compares the session with what they leave.
    void warmOlderHome() {
        openOlderHome();
        wait(2.1);
        settle();
        backToStart();
    }
    // A signed-in user: saved credentials, and the record and token of the home tab's silent
    // sign-in, which runs again whenever the home tab shows (after the game, say) and then
    // stores the same record.
    void signIn() {
        app::Utility::saveUsername(pf::Value("13800138000"));
        app::Utility::savePassword(pf::Value("secret1"));
        open("LoginVC");
        backToStart();
        ASSERT_TRUE(app::Utility::getUserInfo());
    }
    void startGame() {
        gate = home::PlayGate::create(nav(0).viewControllers().front());
        gate->playGame(false);
        ui().runUntilIdle();
        ASSERT_TRUE(gate->presentedGame());
        advance(1.8);
        advance(3.0);  // the round ends and the play request goes out
    }

    // ----- the cell's checks -----
    Session session() {
        Session s;
        if (auto record = app::Utility::getUserInfo()) {
            s.record = record->token().description();
            for (const char* key : {"score", "nickname", "balance", "allowcount"})
                s.record += std::string(" ") + key + "=" + record->get(key).description();
        }
        s.name = app::Utility::getUserName().description();
        s.digest = app::Utility::getPassword().description();
        s.playCode = app::Utility::getPlayCode().description();
        s.freeRounds = app::Utility::hasPlayAllow();
        s.messageCount = app::Utility::getMessageNum().description();
        if (auto ad = app::Utility::getGameAd()) s.gameAd = ad->get("ad_url").text() + " " + ad->get("link").text();
        return s;
    }
    std::map<std::string, std::string> storeFiles() {
        centre->store().flush();  // the store writes on its own thread, through temporary files
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(centre->store().folder(), ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    // Any progress overlay in the window, on whichever view of the screen it was shown.
    static bool overlayShowing(pf::UIView& view) {
        if (auto* overlay = dynamic_cast<pf::ProgressOverlay*>(&view); overlay && overlay->isShowing()) return true;
        for (const auto& sub : view.subviews())
            if (overlayShowing(*sub)) return true;
        return false;
    }
    bool overlayShowing() { return overlayShowing(ui().window()); }
    // Any pull-to-refresh header or load-more footer in the window still refreshing.
    static bool refreshing(pf::UIView& view) {
        if (auto* header = dynamic_cast<pf::RefreshHeader*>(&view); header && header->isRefreshing()) return true;
        if (auto* footer = dynamic_cast<pf::RefreshFooter*>(&view); footer && footer->isRefreshing()) return true;
        for (const auto& sub : view.subviews())
            if (refreshing(*sub)) return true;
        return false;
    }
    // Back to the first tab's root with nothing presented and no alert, as the next cell starts.
    void backToStart() {
        for (const auto& alert : pf::UIAlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(-1, false);
        if (auto presenter = nav(0).viewControllers().front(); presenter->presentedViewController())
            presenter->dismissViewControllerAnimated(false, nullptr);
        gate.reset();
        tabs().setSelectedIndex(0);
        currentNav().popToRootViewControllerAnimated(false);
        advance(2.5);  // toasts fade
        // The home tab signs in again each time it shows: that ends before the cell starts.
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        app::ToastView::reset();
    }

    // A guest: no saved credentials, and the guest record of the home tab's guest session.
    void startAsGuest() {
        app::Utility::saveUsername(pf::Value(""));
        app::Utility::savePassword(pf::Value(""));
        open("LoginVC");
        backToStart();
        ASSERT_TRUE(app::Utility::getUserInfo());
        ASSERT_TRUE(app::Utility::Itistourists());
    }

    std::shared_ptr<home::PlayGate> gate;
    std::shared_ptr<pf::FakeImagePicker> picker;
};

// ----- what the lists show -----
// The rows a table shows, and whether it offers more through a load-more footer.
std::string rowsAndFooter(pf::UITableView* table) {
    if (!table) return "no list";
    std::string shown;
    for (pf::NSInteger section = 0; section < table->numberOfSections(); ++section)
        shown += std::to_string(table->numberOfRowsInSection(section)) + " rows;";
    bool footer = false;
    for (const auto& sub : table->subviews()) footer = footer || dynamic_cast<pf::RefreshFooter*>(sub.get());
    return shown + (footer ? " load-more" : " no load-more");
}
std::string onPage(int page) { return ", page " + std::to_string(page); }

// The rows a list shows, found by its identifier, and its load-more footer.
template <const char* Id>
std::string rowsOf(MatrixTest& t) {
    return rowsAndFooter(dynamic_cast<pf::UITableView*>(t.findById(Id)));
}
constexpr char kTaskList[] = "task.list";
constexpr char kGoodsList[] = "mall.goods";
constexpr char kEarnList[] = "earn.table";
constexpr char kPrizeList[] = "prize.table";
constexpr char kNoticeList[] = "notices.table";
constexpr char kGuideList[] = "guide.table";
constexpr char kBalanceLog[] = "money.table";

// A list screen on top, with the page it has: rows, footer, page.
template <class Screen, const char* Id>
std::string pagedList(MatrixTest& t, int (*page)(const Screen&)) {
    auto* screen = dynamic_cast<Screen*>(t.top());
    if (!screen) return "no list screen";
    return rowsOf<Id>(t) + onPage(page(*screen));
}
std::string prizeList(MatrixTest& t) {
    return pagedList<app::PrizeVC, kPrizeList>(t, [](const app::PrizeVC& s) { return s.paging().loadedPage(); });
}
std::string goodsList(MatrixTest& t) {
    return pagedList<mall::MallViewController, kGoodsList>(t, [](const mall::MallViewController& s) { return s.page(); });
}
std::string earnList(MatrixTest& t) {
    return pagedList<tasks::EarnCOINSVC, kEarnList>(t, [](const tasks::EarnCOINSVC& s) { return s.page; });
}
std::string notices(MatrixTest& t) {
    return pagedList<lottery::LotteryVC, kNoticeList>(t, [](const lottery::LotteryVC& s) { return s.page3(); });
}
// The messages offer the next page through their pull-to-refresh header.
std::string messages(MatrixTest& t) {
    auto* screen = dynamic_cast<app::MessageViewController*>(t.top());
    auto table = screen ? screen->tableview.lock() : nullptr;
    if (!table) return "no message list";
    return std::to_string(table->numberOfRowsInSection(0)) + " rows;" +
           (screen->offersMore() ? " header" : " no header") + ", next page " +
           std::to_string(screen->paging().loadedPage() + 1);
}
// The task centre's pages, by title.
std::string taskTypePages(MatrixTest& t) {
    auto* screen = dynamic_cast<tasks::TaskSuperVC*>(t.top());
    if (!screen) return "no task centre";
    std::string titles;
    for (const pf::Value& type : screen->taskTypelist) titles += tasks::TaskSuperVC::pageTitle(type) + ";";
    return titles;
}
// The sub-tasks of the first page ("全部") and the header's tip.
std::string subTasks(MatrixTest& t) {
    auto* screen = dynamic_cast<tasks::SumbitTaskVC*>(t.top());
    if (!screen || screen->childViewControllers().empty()) return "no submission page";
    auto* all = dynamic_cast<tasks::TaskSonListVC*>(screen->childViewControllers().front().get());
    auto table = all ? all->sonList.lock() : nullptr;
    return (table ? std::to_string(table->numberOfRowsInSection(0)) : std::string("no")) + " rows; tip \"" +
           (screen->tipsOn ? screen->tipsOn->text() : std::string()) + "\"";
}
// The types the session store holds, as the task cards name them.
std::string storedTaskTypes(MatrixTest&) {
    const pf::Array types = app::Utility::getTaskTypeList().array();
    std::string names;
    for (const pf::Value& type : types) {
        auto record = type.as<pf::Object>();
        names += (record ? record->valueForKey("name").text() : "(no record)") + ";";
    }
    return std::to_string(types.size()) + " types: " + names;
}

// The rows of a ranking, as the older home screen lists them.
std::string rankingRows(MatrixTest& t, std::vector<std::shared_ptr<home::DayModel>> home::HomeVC::*ranking) {
    home::HomeVC* screen = t.olderHome();
    if (!screen) return "no older home screen";
    std::string rows;
    for (const auto& row : screen->*ranking) rows += row->get("titleStr").text() + "|" + row->get("titleDetil").text() + ";";
    return rows;
}
std::string gameRanking(MatrixTest& t) { return rankingRows(t, &home::HomeVC::userRankingArray); }
std::string shareRanking(MatrixTest& t) { return rankingRows(t, &home::HomeVC::shareRankingArray); }
// The older home screen's goods page: its goods (rows, footer, page) and how many entries each
// filter list and the featured goods hold.
std::string olderHomeGoods(MatrixTest& t) {
    home::HomeVC* screen = t.olderHome();
    mall::ShoppingList* list = screen ? screen->shopping.get() : nullptr;
    if (!list) return "no goods page";
    return rowsAndFooter(list->shoppingtable.get()) + onPage(list->page()) + "; filters " +
           std::to_string(list->zoneList.size()) + "/" + std::to_string(list->customertypeList.size()) + "/" +
           std::to_string(list->typeList.size()) + ", featured " + std::to_string(list->headeList.size());
}

// A writing request that takes a valid object of other keys as done.
Row takesForeignAsDone(Row row) {
    row.onForeign = Seen::Done;
    return row;
}
// A list that takes a valid object without its list as an answer with no rows, and what it
// shows then, as `listed` reads it.
Row takesForeignAsEmpty(Row row, std::string (*listed)(MatrixTest&), const char* answered) {
    row.onForeign = Seen::Answered;
    row.listed = listed;
    row.answered = answered;
    return row;
}

// One row per request the screens send.
const Row kRows[] = {
    {"login", "/user.php", "login",
     [](MatrixTest& t) {
         t.open("LoginVC");
         t.type("login.phone", "13800138000");
         t.type("login.password", "secret1");
         t.tap("login.submit");
     }},
    {"registration", "/user.php", "register",
     [](MatrixTest& t) {
         t.open("RegisteredVC");
         t.type("register.phone", "13800138000");
         t.type("register.code", "6666");
         t.type("register.pass1", "abc123");
         t.type("register.pass2", "abc123");
         t.tap("register.submit");
     }},
    takesForeignAsDone({"password reset", "/user.php", "resetpwd",
     [](MatrixTest& t) {
         t.open("RegisteredVC", pf::Value("1"));
         t.type("register.phone", "13800138000");
         t.type("register.code", "6666");
         t.type("register.pass1", "abc123");
         t.type("register.pass2", "abc123");
         t.tap("register.submit");
     }}),
    takesForeignAsDone({"SMS code", "/sms.php", "auth",
     [](MatrixTest& t) {
         t.open("RegisteredVC");
         t.type("register.phone", "13800138000");
         t.tap("register.getCode");
     }}),
    takesForeignAsDone({"password change", "/user.php", "modifypwd",
     [](MatrixTest& t) {
         t.open("ChangePassWordVC");
         t.type("change.old", "secret1");
         t.type("change.new1", "newpass1");
         t.type("change.new2", "newpass1");
         t.tap("change.submit");
     }}),
    {"share credit", "/user.php", "doshare",
     [](MatrixTest& t) {
         pf::WebPageMessage message;
         message.title = "抢红包";
         message.webpageUrl = "http://example.com/share";
         t.messagingApp().sendWebPage(message);
         ASSERT_TRUE(t.messagingApp().answerShare(0));
     }},
    // Reading requests: a screen that loads shows the failure toast or the server's text and
    // keeps what it had; a reply it cannot read changes nothing and shows nothing. A list takes
    // an object without its list as an answer with no rows.
    takesForeignAsEmpty({"task types", "/task.php", "GetTaskTypeList", [](MatrixTest& t) { t.open("TaskSuperVC"); }, Seen::FailureToast,
     Seen::Nothing}, taskTypePages, "全部;"),
    {"task list", "/task.php", "GetTaskList", [](MatrixTest& t) { t.open("TaskSuperVC"); }, Seen::FailureToast,
     Seen::Nothing},
    {"task detail", "/task.php", "GetTaskDetail",
     [](MatrixTest& t) { t.open("TaskDetailVC", MatrixTest::record("TaskDetailModel", {{"id", pf::Value("1")}})); },
     Seen::FailureToast, Seen::Nothing},
    takesForeignAsEmpty({"sub-tasks", "/task.php", "GetSubTaskList",
     [](MatrixTest& t) { t.open("SumbitTaskVC", MatrixTest::record("TaskDetailModel", {{"id", pf::Value("1")}})); },
     Seen::FailureToast, Seen::Nothing}, subTasks, "0 rows; tip \"\""),
    {"chat", "/task.php", "GetTaskChat",
     [](MatrixTest& t) { t.open("SendMessageVC", pf::Value(pf::Dict{{"id", "103"}, {"pic", pf::Array()}})); },
     Seen::FailureToast, Seen::Nothing},
    {"daily draw", "/lottery.php", "getlottery", [](MatrixTest& t) { t.open("EveryDayViewController"); },
     Seen::FailureToast, Seen::Nothing},
    takesForeignAsEmpty({"prize notices", "/lottery.php", "getpublishlist", [](MatrixTest& t) { t.open("LotteryVC", pf::Value(0)); },
     Seen::FailureToast, Seen::Nothing}, notices, "0 rows; no load-more, page 1"),
    {"notice", "/lottery.php", "getpublish",
     [](MatrixTest& t) { t.open("WebNewVC", MatrixTest::record("AwardModel", {{"publish_id", pf::Value("12")}})); },
     Seen::FailureToast, Seen::Nothing},
    takesForeignAsEmpty({"guides", "/guide.php", "GetguideList", [](MatrixTest& t) { t.open("GuideViewController", pf::Value(0)); },
     Seen::FailureToast, Seen::Nothing}, rowsOf<kGuideList>, "0 rows; no load-more"),
    takesForeignAsEmpty({"goods list", "/goods.php", "getgoodslist", [](MatrixTest& t) { t.open("MallViewController"); },
     Seen::FailureToast, Seen::Nothing}, goodsList, "0 rows; no load-more, page 1"),
    {"goods detail", "/goods.php", "getgoods",
     [](MatrixTest& t) { t.open("ShoppingDetailVC", MatrixTest::record("GoodModel", {{"id", pf::Value("1")}})); },
     Seen::FailureToast, Seen::Nothing},
    {"own record", "/user.php", "getself", [](MatrixTest& t) { t.open("MineViewController"); }, Seen::FailureToast,
     Seen::FailureToast},
    takesForeignAsEmpty({"balance log", "/user.php", "getbalancelog", [](MatrixTest& t) { t.open("MoenyListVC", pf::Value("12.5")); },
     Seen::FailureToast, Seen::Nothing}, rowsOf<kBalanceLog>, "0 rows; no load-more"),
    takesForeignAsEmpty({"prize list", "/goods.php", "getpassbooklist", [](MatrixTest& t) { t.open("PrizeVC"); }, Seen::FailureToast,
     Seen::Nothing}, prizeList, "0 rows; no load-more, page 1"),
    takesForeignAsEmpty({"messages", "/user.php", "getmessagelist", [](MatrixTest& t) { t.open("MessageViewController"); },
     Seen::FailureToast, Seen::Nothing}, messages, "0 rows; no header, next page 1"),
    // Pulls and load-mores: a list keeps the rows, footer and page it shows whatever unreadable
    // reply comes instead of its page.
    // (The task list's pull empties the list before it asks, so only its load-more is here.)
    {"task list load-more", "/task.php", "GetTaskList", [](MatrixTest& t) { t.loadMore(kTaskList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) { t.openLoaded("TaskSuperVC"); },
     rowsOf<kTaskList>},
    takesForeignAsEmpty({"goods list pull", "/goods.php", "getgoodslist", [](MatrixTest& t) { t.pullDown(kGoodsList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) { t.openLoaded("MallViewController"); },
     goodsList}, goodsList, "0 rows; no load-more, page 1"),
    takesForeignAsEmpty({"goods list load-more", "/goods.php", "getgoodslist", [](MatrixTest& t) { t.loadMore(kGoodsList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) { t.openLoaded("MallViewController"); },
     goodsList}, goodsList, "30 rows; no load-more, page 2"),
    takesForeignAsEmpty({"earn-coins list pull", "/ios_score_activity.php", "getactivitylist", [](MatrixTest& t) { t.pullDown(kEarnList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) { t.openLoaded("EarnCOINSVC"); },
     earnList}, earnList, "0 rows; no load-more, page 1"),
    takesForeignAsEmpty({"earn-coins list load-more", "/ios_score_activity.php", "getactivitylist",
     [](MatrixTest& t) { t.loadMore(kEarnList); }, Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) {
         t.serveLongList("/ios_score_activity.php", "getactivitylist", "activity", R"({"id":1,"name":"活动"})");
         t.openLoaded("EarnCOINSVC");
     },
     earnList}, earnList, "2 rows; no load-more, page 2"),
    takesForeignAsEmpty({"prize list pull", "/goods.php", "getpassbooklist", [](MatrixTest& t) { t.pullDown(kPrizeList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) { t.openLoaded("PrizeVC"); },
     prizeList}, prizeList, "0 rows; no load-more, page 1"),
    takesForeignAsEmpty({"prize list load-more", "/goods.php", "getpassbooklist", [](MatrixTest& t) { t.loadMore(kPrizeList); },
     Seen::FailureToast, Seen::Nothing, false,
     [](MatrixTest& t) {
         t.serveLongList("/goods.php", "getpassbooklist", "passbook", R"({"code":"A","goodsid":1,"title":"奖品"})");
         t.openLoaded("PrizeVC");
     },
     prizeList}, prizeList, "2 rows; no load-more, page 2"),
    // Writing requests behind a tap.
    takesForeignAsDone({"task claim", "/task.php", "ClaimTask",
     [](MatrixTest& t) {
         t.open("TaskDetailVC", MatrixTest::record("TaskDetailModel", {{"id", pf::Value("1")}}));
         t.settle();
         t.tap("task.detail.claim");
         t.wait(0.3);
         t.tapText("确认");
     }}),
    takesForeignAsDone({"chat message", "/task.php", "SendChat",
     [](MatrixTest& t) {
         t.open("SendMessageVC", pf::Value(pf::Dict{{"id", "103"}, {"pic", pf::Array()}}));
         t.settle();
         t.tap("chat.field");
         t.typeText("你好");
         t.tap("chat.send");
     }}),
    takesForeignAsDone({"draw entry", "/lottery.php", "joinlottery",
     [](MatrixTest& t) {
         t.open("EveryDayViewController");
         t.settle();
         t.tap("draw.join");
     }}),
    {"goods exchange", "/goods.php", "exchange",
     [](MatrixTest& t) {
         t.open("ShoppingDetailVC", MatrixTest::record("GoodModel", {{"id", pf::Value("1")}}));
         t.settle();
         t.tapText("立即兑换");
         t.tapText("兑换");
     }},
    // An object of other keys is a round without a prize, as an empty object is.
    takesForeignAsDone({"play", "/user.php", "playgame", [](MatrixTest& t) { t.startGame(); }, Seen::FailureToast,
                        Seen::FailureToast, /*game=*/true}),
    // The account forms.
    takesForeignAsDone({"profile", "/user.php", "modifyinfo",
     [](MatrixTest& t) {
         t.open("PerfectInfo");  // filled from the signed-in record
         t.tap("profile.submit");
     }}),
    takesForeignAsDone({"nickname", "/user.php", "modifynickname",
     [](MatrixTest& t) {
         t.open("WithdrawVC", pf::Value("MinVC"));
         t.type("withdraw.text", "新昵称");
         t.tap("withdraw.submit");
     }}),
    takesForeignAsDone({"withdrawal", "/user.php", "withdraw",
     [](MatrixTest& t) {
         t.open("WithdrawVC");
         t.type("withdraw.text", "20");
         t.tap("withdraw.submit");
     }}),
    takesForeignAsDone({"nickname on the personal screen", "/user.php", "modifynickname",
     [](MatrixTest& t) {
         t.open("PersonVC");
         t.type("person.nickname", "新昵称");
         t.pressReturn();
     }}),
    // The raw picture uploads, sent beside the road.
    takesForeignAsDone({"avatar upload", "/user.php", "setheadpic",
     [](MatrixTest& t) {
         t.showTab(3);
         t.settle();
         t.pickPicture("mine.avatar");
     }}),
    takesForeignAsDone({"avatar upload on the personal screen", "/user.php", "setheadpic",
     [](MatrixTest& t) {
         t.open("PersonVC");
         t.pickPicture("person.avatar");
     }}),
    // A submission: the step "0", the picture, the step "1".
    takesForeignAsDone({"submission step 0", "/task.php", "SubmitTask", [](MatrixTest& t) { t.submitFirstSubTask(); }}),
    takesForeignAsDone(
        {"task picture upload", "/task.php", "UploadTaskPic", [](MatrixTest& t) { t.submitFirstSubTask(); }}),
    takesForeignAsDone({"submission step 1", "/task.php", "SubmitTask", [](MatrixTest& t) { t.releaseHeld(); },
                        Seen::FailureToast, Seen::FailureToast, false,
                        // The step "0" passes and the picture waits at the server until the cell
                        // lets it go.
                        [](MatrixTest& t) {
                            const std::size_t uploads = t.sent("/task.php", "UploadTaskPic");
                            t.holdNext("/task.php", "UploadTaskPic");
                            t.submitFirstSubTask();
                            t.waitUntilSent("/task.php", "UploadTaskPic", uploads + 1);
                        }}),
    // The home tab's own loads: the silent sign-in of each appearance, the guest session, and the
    // home data of a home screen that loads.
    {"home sign-in", "/user.php", "login", [](MatrixTest& t) { t.revisitHome(); }},
    {"guest session", "/user.php", "createguest", [](MatrixTest& t) { t.revisitHome(); }, Seen::FailureToast,
     Seen::FailureToast, false, nullptr, nullptr, /*guest=*/true},
    {"home data", "/master.php", "getmaster", [](MatrixTest& t) { t.open("MainViewController"); }, Seen::FailureToast,
     Seen::Nothing},
    // The home screen's silent loads: its copy of the task types and the launch advertisement.
    takesForeignAsEmpty({"home task types", "/task.php", "GetTaskTypeList", [](MatrixTest& t) { t.open("MainViewController"); },
     Seen::Nothing, Seen::Nothing}, storedTaskTypes, "0 types: "),
    {"launch advertisement", "/screen_ad.php", "getad", [](MatrixTest& t) { t.open("MainViewController"); },
     Seen::Nothing, Seen::Nothing},
    // The older home screen, opened by name: its sign-in, lists, silent loads and the redeem.
    {"older home sign-in", "/user.php", "login", [](MatrixTest& t) { t.openOlderHome(); }, Seen::FailureToast,
     Seen::FailureToast, false, [](MatrixTest& t) { t.warmOlderHome(); }},
    takesForeignAsEmpty({"game ranking", "/user.php", "getgameranking", [](MatrixTest& t) { t.pullDown("homevc.ranking"); },
     Seen::FailureToast, Seen::Nothing, false,
     // The ranking shows its rows before the pull that reloads it.
     [](MatrixTest& t) {
         t.warmOlderHome();
         t.openOlderHome();
         t.tap("homevc.menu.1");
         t.settle();  // the ranking is asked for as the pages are built
         t.settle();
     },
     gameRanking}, gameRanking, ""),
    takesForeignAsEmpty({"share ranking", "/user.php", "getshareranking",
     [](MatrixTest& t) {
         t.openOlderHome();
         t.tap("homevc.menu.1");
         t.settle();
         t.tapText("分享达人排行");
     },
     Seen::FailureToast, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }}, shareRanking, ""),
    {"message count", "/user.php", "getmessagelist",
     [](MatrixTest& t) {
         t.openOlderHome();
         t.wait(2.1);  // asked for two seconds after loading
     },
     Seen::Nothing, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
    {"game advertisement", "/ad.php", "getgamead", [](MatrixTest& t) { t.openOlderHome(); }, Seen::Nothing,
     Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
    takesForeignAsEmpty({"older home goods", "/goods.php", "getgoodslist", [](MatrixTest& t) { t.openOlderHomeGoods(); },
     Seen::FailureToast, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
     olderHomeGoods, "0 rows; no load-more, page 1; filters 4/4/4, featured 4"),
    // The goods page's filter lists and featured goods load one after the other, silently; a list
    // answered without entries stays empty and the next one is asked for.
    takesForeignAsEmpty({"older home zones", "/goods.php", "getzonelist", [](MatrixTest& t) { t.openOlderHomeGoods(); }, Seen::Nothing,
     Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
     olderHomeGoods, "30 rows; load-more, page 1; filters 0/4/4, featured 4"),
    takesForeignAsEmpty({"older home customer types", "/goods.php", "getcustomertypelist", [](MatrixTest& t) { t.openOlderHomeGoods(); },
     Seen::Nothing, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
     olderHomeGoods, "30 rows; load-more, page 1; filters 4/0/4, featured 4"),
    takesForeignAsEmpty({"older home goods types", "/goods.php", "gettypelist", [](MatrixTest& t) { t.openOlderHomeGoods(); },
     Seen::Nothing, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
     olderHomeGoods, "30 rows; load-more, page 1; filters 4/4/0, featured 4"),
    takesForeignAsEmpty({"older home featured goods", "/goods.php", "gettoplist", [](MatrixTest& t) { t.openOlderHomeGoods(); },
     Seen::Nothing, Seen::Nothing, false, [](MatrixTest& t) { t.warmOlderHome(); }},
     olderHomeGoods, "30 rows; load-more, page 1; filters 4/4/4, featured 0"),
    takesForeignAsDone({"redeem code", "/task.php", "dotask",
     [](MatrixTest& t) {
         t.openOlderHome();
         t.tap("homevc.menu.0");
         t.settle();
         t.tap("savemoney.code");
         t.wait(0.3);
         t.enterCode("1234");
     },
     Seen::FailureToast, Seen::FailureToast, false, [](MatrixTest& t) { t.warmOlderHome(); }}),
};

TEST_P(MatrixTest, EveryFaultEndsCleanly) {
    const Row& row = GetParam();
    // A signed-in user with a record, a token, saved credentials and coins (or a guest with the
    // guest record and token): what must survive.
    if (row.guest) startAsGuest();
    else signIn();
    ASSERT_FALSE(HasFatalFailure());
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(std::string(row.name) + " / " + fault.name);
        backToStart();
        if (row.prepare) {
            row.prepare(*this);
            ASSERT_FALSE(HasFatalFailure());
            app::ToastView::reset();
        }
        const std::string shownBefore = row.shown ? row.shown(*this) : std::string();
        const Session before = session();
        const auto storeBefore = storeFiles();
        const std::size_t sentBefore = server.requestCount(row.path, row.action);
        fault.install(server, row);
        const bool held = std::string_view(fault.name) == "held past the time-out";
        app::setApiRequestTimeout(held ? kShortTimeout : pf::HttpRequestCentre::kDefaultTimeout);
        app::setApiUploadTimeout(held ? kShortTimeout : pf::HttpRequestCentre::kUploadTimeout);

        row.send(*this);
        pf::UIViewController* screen = top();
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(row.path, row.action) > sentBefore; }))
            << "the request was not sent";
        if (held) {
            // Once the screen's other requests are answered, the time-out passes on the manual
            // clock: the held request ends without waiting for it in real time.
            ASSERT_TRUE(waitUntil([&] {
                return centre->pendingCount() <= server.heldCount() && !pf::RunLoop::main().hasPendingPosts();
            }));
            advance(kShortTimeout + 0.1);
        }
        ASSERT_TRUE(waitForRequests(40));
        ui().runUntilIdle();
        advance(0.6);

        std::string expected;
        switch (fault.kind) {
            case Fault::Kind::ServerText: expected = kServerText; break;
            case Fault::Kind::Transport:
            case Fault::Kind::HttpError:
                expected = row.onFailure == Seen::FailureToast ? app::kRequestFailedText : "";
                break;
            case Fault::Kind::Unreadable:
                expected = row.onUnreadable == Seen::FailureToast ? app::kRequestFailedText : "";
                break;
            case Fault::Kind::Foreign:
                expected = row.foreign() == Seen::FailureToast ? app::kRequestFailedText : "";
                break;
        }
        EXPECT_FALSE(overlayShowing());
        EXPECT_FALSE(refreshing(ui().window())) << "a refresh control still spins";
        // Its own success path took the reply: what the screen shows next is its own affair.
        const bool foreign = fault.kind == Fault::Kind::Foreign;
        const bool done = foreign && row.foreign() == Seen::Done;
        const bool answered = foreign && row.foreign() == Seen::Answered;
        if (done || answered) {
            EXPECT_NE(app::kRequestFailedText, app::ToastView::lastText());
            EXPECT_EQ(before.record, session().record);
        } else {
            EXPECT_EQ(expected, app::ToastView::lastText());
        }
        if (row.game && !done) {
            advance(1.0);
            EXPECT_FALSE(nav(0).viewControllers().front()->presentedViewController()) << "the game stays open";
        } else if (!done) {
            EXPECT_EQ(screen, top()) << "the screen changed";
        }
        if (!done) {
            EXPECT_EQ(before, session());
        }
        if (row.shown && !answered) {
            EXPECT_EQ(shownBefore, row.shown(*this)) << "what the screen showed changed";
        }
        if (answered) {
            ASSERT_TRUE(row.listed && row.answered) << "what the list shows after an answer of no rows";
            EXPECT_EQ(row.answered, row.listed(*this)) << "what the list shows after an answer of no rows";
        }
        // Other requests of the screen may store their good replies; what changed must be one.
        bool storedTheFault = false;
        for (const auto& [path, content] : storeFiles()) {
            const auto earlier = storeBefore.find(path);
            if (earlier != storeBefore.end() && earlier->second == content) continue;
            const std::size_t headerEnd = content.find('\n');
            const std::string body = headerEnd == std::string::npos ? "" : content.substr(headerEnd + 1);
            EXPECT_TRUE(app::isKeepableReply(pf::Bytes(body.begin(), body.end())))
                << "the reply store took a bad reply: " << body.substr(0, 80);
            storedTheFault = storedTheFault || (fault.body && body == fault.body());
        }
        // An answer is stored like any other reply, unless it is above the store's limit.
        const bool storable = answered && fault.body().size() <= pf::ReplyStore::kMaxReplyBytes;
        EXPECT_EQ(storable, storedTheFault)
            << (storable ? "the answer was not stored" : "the reply store took a reply the screen cannot use");

        server.clearFaults();
        server.clearReplies();
        server.releaseHeld();
        // The next cell tells the requests it holds by the server's count.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, MatrixTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
}  // namespace apptest
