// A double click whose first click closes a screen, a sheet or an alert, or opens or leaves a
// screen: the second click, while it slides or fades, or after that but still within the
// desktop's double-click interval, touches nothing, so nothing beneath opens, no tab is selected
// and no alert comes back; a click after the interval reaches what is beneath. The whole program
// on the 5.5-inch profile, with the desktop's album: the game's "离开" over the home tab's task
// cards, a picture row of the album (opened from the avatar of "我的") over that tab's header,
// the avatar sheet's "取消" over the tab bar, the logout alert's "取消" over the row that opens
// "完善资料", the claim alert's "取消" over "认领任务", the logout alert's "退出" over the home
// tab's game row (signing out brings the home tab forward), the row of "我的" that opens
// "完善资料" over a field of that form, and "返回" over the "返回" of the screen beneath.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/program/DesktopServices.h"
#include "app/program/ProgramClasses.h"
#include "home/MainViewController.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITextField.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskDetailVC.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// The desktop's album, watched: the test learns when the picked picture has been read (off the
// main thread) and handed in.
class WatchedPicker final : public pf::ImagePicker {
public:
    explicit WatchedPicker(std::shared_ptr<pf::ImagePicker> inner) : m_inner(std::move(inner)) {}
    bool isSourceAvailable(pf::ImagePickerSource source) const override { return m_inner->isSourceAvailable(source); }
    void present(pf::ImagePickerSource source, bool allowsEditing, Completion completion) override {
        handedIn = false;
        m_inner->present(source, allowsEditing, [this, completion](const std::optional<pf::PickedImage>& picked) {
            handedIn = true;
            completion(picked);
        });
    }
    bool handedIn = false;

private:
    std::shared_ptr<pf::ImagePicker> m_inner;
};

struct DoubleClickTest : LaunchedAppTest {
    // The flows of the table below drive the application through these.
    using LaunchedAppTest::nav;
    using LaunchedAppTest::server;
    using LaunchedAppTest::tabs;
    using LaunchedAppTest::waitUntil;
    using LaunchedAppTest::advance;
    using LaunchedAppTest::driver;
    using LaunchedAppTest::window;

    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone55(); }
    void SetUp() override {
        program::registerAllClasses();
        LaunchedAppTest::SetUp();
        const fs::path pictures = fs::path(sandboxRoot()) / "Pictures";
        fs::create_directories(pictures);
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
        const pf::Bytes png = pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {40, 40}, 1)->pngData();
        std::ofstream(pictures / "photo.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        auto desktop = std::make_shared<pf::DesktopImagePicker>();
        pf::Services::setImagePicker(desktop);
        program::installDesktopServices();  // hands the desktop picker its chooser screen
        picker = std::make_shared<WatchedPicker>(desktop);
        pf::Services::setImagePicker(picker);

        ASSERT_TRUE(waitForRequests());
        advance(kLaunchAdSeconds);
        signIn();
        ASSERT_FALSE(app::Utility::Itistourists());
    }
    // A signed-in user: saved credentials, which the home tab signs in with when it shows.
    void signIn() {
        app::Utility::saveUsername(pf::Value("13800138000"));
        app::Utility::savePassword(pf::Value("secret1"));
        tabs().setSelectedIndex(kHomeTab);
        nav(kHomeTab).pushViewController(pf::make<pf::UIViewController>(), false);
        advance(0.3);
        nav(kHomeTab).popViewControllerAnimated(false);
        settle();
    }
    void TearDown() override {
        gate.reset();
        LaunchedAppTest::TearDown();
    }

    // The launch advertisement counts down over the window first.
    static constexpr double kLaunchAdSeconds = 6.0;
    static constexpr std::size_t kHomeTab = 0;
    static constexpr std::size_t kTaskTab = 1;
    static constexpr std::size_t kMineTab = 3;

    // Lets what the screens sent come back, without moving the clock.
    void landReplies() { ASSERT_TRUE(waitForRequestsAndPictures()); }
    void settle() {
        landReplies();
        advance(0.6);
        landReplies();
        ui().runUntilIdle();
    }
    void showTab(std::size_t index) {
        if (tabs().selectedIndex() != index) tapTab(static_cast<int>(index));
        settle();
    }
    pf::CGRect windowRect(const pf::UIView& view) { return view.convertRectToView(view.bounds(), nullptr); }
    // Whether a click opened a screen on the tab's stack; checks that it is `expected` (by its
    // title or its class name), then goes back.
    bool openedOn(std::size_t tab, const std::string& expected) {
        pf::UINavigationController& stack = nav(tab);
        if (stack.viewControllers().size() < 2) return false;
        const pf::UIViewController& top = *stack.topViewController();
        EXPECT_TRUE(top.title() == expected || top.className() == expected) << top.className() << " " << top.title();
        stack.popToRootViewControllerAnimated(false);
        settle();
        return true;
    }

    // ----- the game's "离开" over the home tab's task cards -----
    home::MainViewController& homeScreen() {
        return static_cast<home::MainViewController&>(*nav(kHomeTab).viewControllers().front());
    }
    std::shared_ptr<home::PalyGameVC> playToTheResult() {
        app::Utility::setPlayGameOverDay(pf::Value(3));  // a free round
        gate = home::PlayGate::create(nav(kHomeTab).viewControllers().front());
        gate->playGame(false);
        ui().runUntilIdle();
        auto game = gate->presentedGame();
        if (!game) return nullptr;
        advance(1.8 + home::PalyGameVC::kRoundSeconds);
        landReplies();
        advance(2.5);  // the envelope opens and the result panel comes in
        return game;
    }
    // Where "离开" lies on this screen, from one round played for it.
    pf::CGRect leaveButtonRect() {
        auto game = playToTheResult();
        if (!game) return {};
        const pf::CGRect rect = windowRect(*game->footerView->outPlayButton.lock());
        game->dismissViewControllerAnimated(false);
        settle();
        return rect;
    }
    // Scrolls `table` so that what `find` answers lies under `target`; answers a point on both
    // (none when they do not meet).
    std::optional<pf::CGPoint> putUnder(pf::UITableView& table, const std::function<pf::UIView*()>& find,
                                        const pf::CGRect& target) {
        pf::UIView* view = find();
        if (!view) return std::nullopt;
        const pf::CGFloat by = windowRect(*view).midY() - target.midY();
        table.setContentOffset({table.contentOffset().x, table.contentOffset().y + by}, false);
        advance(0.05);
        view = find();
        if (!view) return std::nullopt;
        const pf::CGRect both = windowRect(*view).intersection(target);
        if (both.isEmpty()) return std::nullopt;
        return pf::CGPoint{both.midX(), both.midY()};
    }
    // Scrolls the home tab so that its first task card lies under `target`.
    std::optional<pf::CGPoint> putCardUnder(const pf::CGRect& target) {
        pf::UITableView& table = *homeScreen().tableView.lock();
        table.scrollToRowAtIndexPath(pf::NSIndexPath::indexPathForRow(0, 3), pf::UITableViewScrollPosition::Top, false);
        advance(0.05);
        return putUnder(table, [&]() -> pf::UIView* {
            auto cell = table.cellForRowAtIndexPath(pf::NSIndexPath::indexPathForRow(0, 3));
            for (const auto& sub : cell ? cell->subviews() : std::vector<std::shared_ptr<pf::UIView>>{})
                if (dynamic_cast<tasks::TaskCollectionViewCell*>(sub.get())) return sub.get();
            return nullptr;
        }, target);
    }

    // ----- alerts -----
    // The logout alert of "我的", from the button at the end of its list.
    bool openLogoutAlert() {
        showTab(kMineTab);
        auto* table = dynamic_cast<pf::UITableView*>(driver().findById("mine.table"));
        if (!table) return false;
        table->scrollToRowAtIndexPath({5, 0}, pf::UITableViewScrollPosition::Bottom, false);
        advance(0.1);
        return driver().tapId("mine.logout") && pf::UIAlertView::visibleAlerts().size() == 1;
    }
    // Where a button of the logout alert lies (the alert stands in the middle of the window).
    pf::CGRect logoutButtonRect(const char* title) {
        if (!openLogoutAlert()) return {};
        pf::UIView* button = driver().findByText(title);
        const pf::CGRect rect = button ? windowRect(*button) : pf::CGRect{};
        pf::UIAlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);
        return rect;
    }
    // Whether an alert is in front; closes it.
    static bool alertCameBack() {
        const auto alerts = pf::UIAlertView::visibleAlerts();
        for (const auto& alert : alerts) alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        return !alerts.empty();
    }

    // ----- screens of "我的" -----
    // "我的" in front, signed in (the logout flow signs out).
    pf::UITableView* showMine() {
        if (app::Utility::Itistourists()) signIn();
        showTab(kMineTab);
        return dynamic_cast<pf::UITableView*>(driver().findById("mine.table"));
    }
    // Where a field of "完善资料" lies: the one nearest the middle of the screen.
    pf::CGRect profileFieldRect() {
        if (!showMine()) return {};
        vk::pushVC(*nav(kMineTab).topViewController(), "PerfectInfo");
        settle();
        pf::CGRect rect;
        const pf::CGFloat middle = window().bounds().midY();
        for (pf::UITextField* field : driver().findAllByClass<pf::UITextField>())
            if (rect.isEmpty() || std::abs(windowRect(*field).midY() - middle) < std::abs(rect.midY() - middle))
                rect = windowRect(*field);
        nav(kMineTab).popToRootViewControllerAnimated(false);
        settle();
        return rect;
    }

    std::shared_ptr<WatchedPicker> picker;
    std::shared_ptr<home::PlayGate> gate;
    std::optional<pf::CGRect> leave;
    std::optional<pf::CGRect> logout;
    std::optional<pf::CGRect> profileField;
};

// One flow of the table: what the first click closes, and what the second click would reach.
struct Flow {
    const char* name;
    double slide;  // how long what the first click closes takes to slide or fade away
    // Brings up what is clicked; answers the point clicked (none: a failure reported).
    std::optional<pf::CGPoint> (*open)(DoubleClickTest&);
    // What the first click did, checked once the slide is over.
    void (*checkFirstClick)(DoubleClickTest&);
    // Whether a click reached what lies beneath; then takes that back.
    bool (*reachedBeneath)(DoubleClickTest&);
    // What the first click started off the main thread has landed (nothing: nothing to wait for).
    bool (*landed)(DoubleClickTest&) = nullptr;
};

const Flow kFlows[] = {
    {"the game's leave button over the home tab's task cards", pf::UIViewController::kPresentDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         t.showTab(DoubleClickTest::kHomeTab);
         if (!t.leave) t.leave = t.leaveButtonRect();
         auto point = t.putCardUnder(*t.leave);
         if (!point || !t.playToTheResult()) return std::nullopt;
         return point;
     },
     [](DoubleClickTest& t) { EXPECT_FALSE(t.tabs().presentedViewController()) << "the game closed"; },
     [](DoubleClickTest& t) { return t.openedOn(DoubleClickTest::kHomeTab, "TaskDetailVC"); }},
    {"a picture of the album over the header of the Mine tab", pf::UIViewController::kPresentDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         t.showTab(DoubleClickTest::kMineTab);
         t.server.clearRequests();
         if (!t.driver().tapId("mine.avatar")) return std::nullopt;
         t.advance(0.5);
         if (!t.driver().tapText("相册")) return std::nullopt;
         t.advance(0.5);
         auto* top = t.window().topmostViewController();
         auto chooser = top ? std::dynamic_pointer_cast<program::PictureChooserVC>(top->shared_from_this()) : nullptr;
         if (!chooser || !t.waitUntil([&] { return chooser->isListed(); })) return std::nullopt;
         t.advance(0.1);
         auto row = chooser->tableView()->cellForRowAtIndexPath({0, 0});
         if (!row || row->textLabel()->text() != "photo.png") return std::nullopt;
         return t.driver().centerOf(row.get());
     },
     [](DoubleClickTest& t) {
         EXPECT_FALSE(t.tabs().presentedViewController()) << "the album closed";
         EXPECT_EQ(1u, t.server.requestCount("/user.php", "setheadpic")) << "the picture went up once";
     },
     [](DoubleClickTest& t) { return t.openedOn(DoubleClickTest::kMineTab, "修改昵称"); },
     [](DoubleClickTest& t) { return t.picker->handedIn; }},
    {"the avatar sheet's cancel button over the tab bar", pf::UIActionSheet::kSlideDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         t.showTab(DoubleClickTest::kMineTab);
         if (!t.driver().tapId("mine.avatar")) return std::nullopt;
         t.advance(0.5);
         // Clicked where it covers the mall's tab.
         pf::UIView* cancel = t.driver().findByText("取消");
         pf::UIView* mall = t.driver().findById("tabbar.item." + std::to_string(home::PlayGate::kMallTabIndex));
         if (!cancel || !mall) return std::nullopt;
         const pf::CGRect both = t.windowRect(*cancel).intersection(t.windowRect(*mall));
         if (both.isEmpty()) return std::nullopt;
         return pf::CGPoint{both.midX(), both.midY()};
     },
     [](DoubleClickTest& t) { EXPECT_FALSE(t.driver().findByText("相册")) << "the sheet went"; },
     [](DoubleClickTest& t) {
         const bool selected = t.tabs().selectedIndex() != DoubleClickTest::kMineTab;
         if (selected) {
             EXPECT_EQ(home::PlayGate::kMallTabIndex, t.tabs().selectedIndex());
         }
         return selected;
     }},
    {"the logout alert's cancel button over the row that opens the profile form", pf::UIAlertView::kFadeDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         if (!t.openLogoutAlert()) return std::nullopt;
         pf::UIView* cancel = t.driver().findByText("取消");
         if (!cancel) return std::nullopt;
         auto& table = dynamic_cast<pf::UITableView&>(*t.driver().findById("mine.table"));
         const auto profile = pf::NSIndexPath::indexPathForRow(1, 3);  // "完善个人资料"
         return t.putUnder(table, [&] { return table.cellForRowAtIndexPath(profile).get(); }, t.windowRect(*cancel));
     },
     [](DoubleClickTest&) {
         EXPECT_FALSE(app::Utility::Itistourists()) << "still signed in";
         EXPECT_FALSE(DoubleClickTest::alertCameBack());
     },
     [](DoubleClickTest& t) { return t.openedOn(DoubleClickTest::kMineTab, "完善资料"); }},
    {"the claim alert's cancel button over the claim button", pf::UIAlertView::kFadeDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         t.showTab(DoubleClickTest::kTaskTab);
         t.server.clearRequests();
         auto& tasks = t.nav(DoubleClickTest::kTaskTab);
         if (tasks.viewControllers().size() == 1) {
             const auto cards = t.driver().findAllByClass<tasks::TaskCollectionViewCell>();
             if (cards.empty()) return std::nullopt;
             t.driver().tapView(cards.front());
             t.settle();
         }
         auto detail = std::dynamic_pointer_cast<tasks::TaskDetailVC>(tasks.viewControllers().back());
         auto table = detail ? detail->detailTable.lock() : nullptr;
         if (!table || !t.driver().tapText("认领任务")) return std::nullopt;
         pf::UIView* cancel = t.driver().findByText("取消");
         if (!cancel) return std::nullopt;
         return t.putUnder(*table, [&] { return t.driver().findByText("认领任务"); }, t.windowRect(*cancel));
     },
     [](DoubleClickTest& t) { EXPECT_EQ(0u, t.server.requestCount("/task.php", "ClaimTask")) << "nothing claimed"; },
     [](DoubleClickTest&) { return DoubleClickTest::alertCameBack(); }},
    {"the logout alert's confirming button over the home tab's game row", pf::UIAlertView::kFadeDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         t.signIn();
         if (!t.logout) t.logout = t.logoutButtonRect("退出 ");
         pf::UITableView& table = *t.homeScreen().tableView.lock();
         const auto game = pf::NSIndexPath::indexPathForRow(1, 2);
         table.scrollToRowAtIndexPath(game, pf::UITableViewScrollPosition::Top, false);
         t.advance(0.05);
         const auto point = t.putUnder(table, [&] { return table.cellForRowAtIndexPath(game).get(); }, *t.logout);
         if (!point || !t.openLogoutAlert()) return std::nullopt;
         t.server.clearRequests();
         return point;
     },
     [](DoubleClickTest& t) {
         EXPECT_TRUE(app::Utility::Itistourists()) << "signed out";
         EXPECT_EQ(DoubleClickTest::kHomeTab, t.tabs().selectedIndex());
         EXPECT_FALSE(DoubleClickTest::alertCameBack());
         EXPECT_EQ(1u, t.server.requestCount("/user.php", "createguest")) << "one guest account for one signing out";
     },
     [](DoubleClickTest& t) {
         auto game = t.tabs().presentedViewController();
         if (game) {
             EXPECT_EQ("PalyGameVC", game->className());
             game->dismissViewControllerAnimated(false);
             t.settle();
         }
         return static_cast<bool>(game);
     }},
    {"the row of the Mine tab that opens the profile form over a field of that form",
     pf::UINavigationController::kTransitionDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         if (!t.profileField) t.profileField = t.profileFieldRect();
         pf::UITableView* table = t.showMine();
         if (!table || t.profileField->isEmpty()) return std::nullopt;
         const auto profile = pf::NSIndexPath::indexPathForRow(1, 3);  // "完善个人资料"
         return t.putUnder(*table, [&] { return table->cellForRowAtIndexPath(profile).get(); }, *t.profileField);
     },
     [](DoubleClickTest& t) {
         const auto& stack = t.nav(DoubleClickTest::kMineTab).viewControllers();
         EXPECT_EQ(2u, stack.size());
         EXPECT_EQ("完善资料", stack.back()->title()) << "the form opened once";
     },
     [](DoubleClickTest& t) {
         auto* field = dynamic_cast<pf::UITextField*>(pf::UIResponder::firstResponder().get());
         const auto& stack = t.nav(DoubleClickTest::kMineTab).viewControllers();
         const bool editing = field && stack.size() == 2 && field->isDescendantOfView(stack.back()->view().get());
         if (field) field->resignFirstResponder();
         t.openedOn(DoubleClickTest::kMineTab, "完善资料");
         return editing;
     }},
    {"the back button over the back button of the screen beneath", pf::UINavigationController::kTransitionDuration,
     [](DoubleClickTest& t) -> std::optional<pf::CGPoint> {
         if (!t.showMine()) return std::nullopt;
         for (const char* screen : {"PerfectInfo", "ChangePassWordVC"}) {
             if (!vk::pushVC(*t.nav(DoubleClickTest::kMineTab).topViewController(), screen)) return std::nullopt;
             t.settle();
         }
         pf::UIView* back = t.driver().findByText("返回");
         if (!back) return std::nullopt;
         return t.driver().centerOf(back);
     },
     [](DoubleClickTest& t) {
         EXPECT_NE("ChangePassWordVC", t.nav(DoubleClickTest::kMineTab).topViewController()->className())
             << "went back";
     },
     [](DoubleClickTest& t) {
         auto& stack = t.nav(DoubleClickTest::kMineTab);
         const bool twice = stack.viewControllers().size() == 1;
         stack.popToRootViewControllerAnimated(false);
         t.settle();
         return twice;
     }},
};

// The second click from 60 ms after the first (press to press, each pressed for 50 ms) to just
// before the end of the desktop's double-click interval touches nothing, whether the slide still
// runs or has ended; a click once both the interval and the slide are over reaches what is
// beneath.
TEST_F(DoubleClickTest, TheSecondClickOfADoubleClickReachesNothingBeneath) {
    const double interval = pf::UIWindow::desktopDoubleClick().interval;
    ASSERT_GT(interval, 0.07);
    for (const Flow& flow : kFlows) {
        struct Case {
            double gap;
            bool reaches;
        };
        std::vector<Case> cases;
        for (double gap : {0.06, 0.12, 0.2, 0.3, 0.33, 0.36})
            if (gap < interval - 0.01) cases.push_back({gap, false});
        cases.push_back({interval - 0.01, false});
        const double afterTheSlide = 0.05 + flow.slide + 2 * pf::test::TouchDriver::kFrame;
        cases.push_back({std::max(interval + 0.05, afterTheSlide), true});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flow.name) + ", clicks " + std::to_string(c.gap) + " s apart");
            const auto point = flow.open(*this);
            ASSERT_TRUE(point) << "the flow could not be brought up";
            // What the first click starts lands before the second comes (the clock stands
            // still meanwhile), so the second meets the screens as they will stay.
            auto land = [&] {
                if (flow.landed) {
                    ASSERT_TRUE(waitUntil([&] { return flow.landed(*this); }));
                }
                landReplies();
            };
            driver().tap(*point);
            land();
            advance(c.gap - 0.05);
            land();
            driver().tap(*point);
            advance(1.0);
            settle();
            flow.checkFirstClick(*this);
            EXPECT_EQ(c.reaches, flow.reachedBeneath(*this));
        }
    }
}

}  // namespace
}  // namespace apptest
