// The home tab end to end: the application launched into the harness window with the home tab's
// real screen, its requests answered by the fake API server, taps by identifier and time on the
// manual clock. Screens of other folders that the home opens by class name are small stand-ins
// here; the tests check the class name and the parameter each one receives.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/AccountForms.h"
#include "home/HomeClasses.h"
#include "home/HomeSections.h"
#include "home/LaunchADView.h"
#include "home/MainViewController.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "kit/core/NSString+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/services/DeviceIdentifier.h"
#include "tasks/TaskClasses.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"
#include "platform/render/WindowHost.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/VirtualDisplay.h"

namespace hometest {

// Stand-ins for the screens of the lottery and task folders.
#define HOME_STAND_IN(Name)                              \
    class Name : public pf::UIViewController {           \
        PF_OBJECT(Name, pf::UIViewController)            \
    };                                                   \
    inline void Name::declareClass(pf::ClassBuilder<Name>&) {}
HOME_STAND_IN(EveryDayViewController)
HOME_STAND_IN(LotteryVC)
HOME_STAND_IN(GuideViewController)
HOME_STAND_IN(TaskDetailVC)
#undef HOME_STAND_IN

namespace {

using home::MainViewController;

constexpr const char* kGuestToken = "sample-guest-token";

class HomeTabTest : public apptest::LaunchedAppTest {
protected:
    // The application is launched by each test (`start`), after it has arranged the server.
    void SetUp() override {
        tasks::registerTaskClasses();
        home::registerHomeClasses();
        app::registerAccountScreens();
        apptest::AppTest::SetUp();
        setenv(app::kServiceKeyVariable, "0123456789abcdef01234567", 1);
        setenv(app::kAnalyticsSecretVariable, "abcdefghijklmnopqrstuvwxyz012345", 1);
        setenv(app::kMessagingAppIdVariable, "wx0123456789abcdef", 1);
        for (const pf::Class* cls : {&EveryDayViewController::staticClass(), &LotteryVC::staticClass(),
                                     &GuideViewController::staticClass(), &TaskDetailVC::staticClass()})
            pf::Class::registerClass(*cls);
        // No launch advertisement covers the window, except where a test asks for one.
        server.setReply("/screen_ad.php", "getad", "{}");
    }
    void showLaunchAD(const std::string& picture = "/images/ad.jpg", const std::string& link = "http://127.0.0.1/activity") {
        server.setReply("/screen_ad.php", "getad",
                        R"({"screen_ad":{"img_url":")" + server.url(picture) + R"(","img_link":")" + link + R"("}})");
    }

    // Launches and waits for the four load and sign-in replies (and the pictures).
    void start(bool settleAll = true) {
        launch();
        if (settleAll) settle();
    }
    // Waits until only `held` requests are still out and every picture the replies' rows asked
    // for has come.
    void settle(std::size_t held = 0) {
        ASSERT_TRUE(waitForRequestsAndPictures(held));
        ui().runUntilIdle();
        advance(0.05);
    }
    void waitForCount(const char* path, const char* action, std::size_t count) {
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(path, action) >= count; })) << action;
    }

    MainViewController& home() { return static_cast<MainViewController&>(*nav(0).viewControllers().front()); }
    pf::UITableView& table() { return *home().tableView.lock(); }
    // The row's cell, scrolled into view first.
    pf::UITableViewCellPtr cell(pf::NSInteger section, pf::NSInteger row) {
        table().scrollToRowAtIndexPath(pf::NSIndexPath::indexPathForRow(row, section), pf::UITableViewScrollPosition::Top,
                                       false);
        ui().runUntilIdle();
        advance(0.05);
        return table().cellForRowAtIndexPath(pf::NSIndexPath::indexPathForRow(row, section));
    }
    std::string rowDetail(pf::NSInteger row) {
        auto c = std::dynamic_pointer_cast<home::MainTableViewCell3>(cell(2, row));
        return c ? c->detail.lock()->text() : "<no cell>";
    }
    std::vector<tasks::TaskCollectionViewCell*> cards(pf::NSInteger row) {
        std::vector<tasks::TaskCollectionViewCell*> out;
        auto c = cell(3, row);
        if (!c) return out;
        for (const auto& sub : c->subviews())
            if (auto* card = dynamic_cast<tasks::TaskCollectionViewCell*>(sub.get())) out.push_back(card);
        return out;
    }
    void tapRow(pf::NSInteger section, pf::NSInteger row) {
        auto c = cell(section, row);
        ASSERT_TRUE(c);
        driver().tapView(c.get());
        advance(0.5);
    }
    // The screen on top of the home tab's stack, and what it was given.
    pf::UIViewController* top() { return nav(0).topViewController(); }
    std::string topName() { return top() ? top()->className() : ""; }
    pf::Value topParameter() { return top() ? vk::parameters(*top()) : pf::Value(); }
    void back() {
        nav(0).popViewControllerAnimated(false);
        ui().runUntilIdle();
        advance(0.5);
    }
    std::shared_ptr<home::LaunchADView> launchAD() { return home().launchAD(); }
    bool adInWindow() {
        auto ad = launchAD();
        return ad && ad->window() != nullptr;
    }
    std::string skipTitle() {
        auto ad = launchAD();
        auto button = ad ? ad->skipButton.lock() : nullptr;
        return button ? button->titleForState(pf::UIControlStateNormal) : "";
    }
    std::size_t signIns() {
        return server.requestCount("/user.php", "createguest") + server.requestCount("/user.php", "login");
    }
};

TEST_F(HomeTabTest, ColdStartAsGuestShowsTheSampleDataAndStoresTheGuestSession) {
    server.setReply("/user.php", "createguest", R"({"token":"sample-guest-token","allowcount":3,"score":0})");
    server.setFault("/user.php", "createguest", testsupport::Fault::hold(), 1);
    showLaunchAD();
    start(false);
    waitForCount("/user.php", "createguest", 1);
    ASSERT_TRUE(waitUntil([&] { return home().homeDataSettled(); }));
    settle(1);
    EXPECT_TRUE(launchAD());

    // Five requests to the API server: the launch advertisement, the task types and the home data
    // on load (the home data formatted before any session existed), the guest creation on
    // appearance, and the advertisement's picture.
    auto getmaster = server.requests("/master.php", "getmaster");
    ASSERT_EQ(1u, getmaster.size());
    EXPECT_EQ("(null)", getmaster[0].queryValue("token"));
    EXPECT_EQ(1u, server.requestCount("/screen_ad.php", "getad"));
    EXPECT_EQ(1u, server.requestCount("/task.php", "GetTaskTypeList"));
    EXPECT_EQ(0u, server.requestCount("/user.php", "login"));
    auto guest = server.requests("/user.php", "createguest");
    ASSERT_EQ(1u, guest.size());
    EXPECT_EQ(pf::DeviceIdentifier::value(), guest[0].queryValue("devicetoken"));
    EXPECT_EQ("ios", guest[0].queryValue("platform"));
    EXPECT_EQ(1u, server.requestCount("/images/ad.jpg"));

    // Nothing stored today: five free rounds, until the guest record says otherwise.
    EXPECT_EQ("今天还有5次Quillmere的机会", rowDetail(1));
    EXPECT_EQ("已报名1288人", rowDetail(0));
    EXPECT_EQ(3, table().numberOfRowsInSection(3));
    EXPECT_EQ(2u, cards(0).size());
    EXPECT_EQ(2u, cards(1).size());
    ASSERT_EQ(1u, cards(2).size());  // the fifth task alone
    EXPECT_EQ("任务类型：其他任务", cards(2)[0]->taskType.lock()->text());  // type 9 is not in the list
    EXPECT_EQ("任务类型：关注任务", cards(0)[0]->taskType.lock()->text());
    EXPECT_EQ("奖励200金币", cards(1)[0]->taskPrize.lock()->text());  // a number where a text was expected
    auto feature = std::dynamic_pointer_cast<home::MainTableViewCell2>(cell(1, 0));
    ASSERT_TRUE(feature);
    EXPECT_EQ("夏日狂欢：天天抽大奖，红包领不停", feature->title.lock()->text());
    EXPECT_FALSE(app::Utility::getToken());

    server.releaseHeld();
    settle();
    EXPECT_EQ(kGuestToken, app::Utility::getToken().text());
    EXPECT_EQ(3, app::Utility::hasPlayAllow());
    EXPECT_EQ(kGuestToken, home().guestModel->token().text());
    EXPECT_EQ("今天还有3次Quillmere的机会", rowDetail(1));
}

TEST_F(HomeTabTest, ReplyOrderOfHomeDataAndSignInDoesNotMatter) {
    for (const char* heldFirst : {"getmaster", "createguest"}) {
        SCOPED_TRACE(heldFirst);
        TearDown();
        SetUp();
        const bool masterHeld = std::string(heldFirst) == "getmaster";
        server.setFault(masterHeld ? "/master.php" : "/user.php", heldFirst, testsupport::Fault::hold(), 1);
        // The task types arrive after the home data either way.
        server.setFault("/task.php", "GetTaskTypeList", testsupport::Fault::hold(), 1);
        start(false);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
        ASSERT_TRUE(waitUntil([&] {
            return masterHeld ? app::Utility::getToken().isString() : home().homeDataSettled();
        }));
        ui().runUntilIdle();
        // The draw row says nothing until the draw's data exists.
        if (masterHeld) {
            EXPECT_EQ("", rowDetail(0));
        }
        server.releaseHeld();
        settle();
        EXPECT_EQ("已报名1288人", rowDetail(0));
        EXPECT_EQ(kGuestToken, app::Utility::getToken().text());
        // Cards made before the types arrived name their types once they do.
        EXPECT_EQ("任务类型：下载任务", cards(0)[1]->taskType.lock()->text());
    }
}

// The home stores the task types the server's answer holds under "data", one type for an object
// there and none for null or no list, so cards then name their type "其他任务"; a reply that is
// not a JSON object leaves the list stored before (the task centre's, say).
TEST_F(HomeTabTest, TheStoredTaskTypesAreWhatTheAnswerHolds) {
    struct Case {
        const char* name;
        const char* reply;
        const char* typeName;  // of the first card's task, type "1"
    };
    const Case cases[] = {
        {"a list", R"({"data":[{"id":"1","name":"新名称"}]})", "新名称"},
        {"the JSON text of a list", R"({"data":"[{\"id\":\"1\",\"name\":\"文本\"}]"})", "文本"},
        {"one object", R"({"data":{"id":"1","name":"单个"}})", "单个"},
        {"null", R"({"data":null})", "其他任务"},
        {"an empty list", R"({"data":[]})", "其他任务"},
        {"no list", R"({"count":0})", "其他任务"},
        {"not a JSON object", R"([{"id":"1","name":"数组"}])", "旧名称"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        app::Utility::setSaveTaskTypeList(pf::Value(pf::Array{pf::Value(tasks::TaskTypeModel::withIdName("1", "旧名称"))}));
        server.setReply("/task.php", "GetTaskTypeList", c.reply);
        start();
        ASSERT_FALSE(cards(0).empty());
        EXPECT_EQ(std::string("任务类型：") + c.typeName, cards(0)[0]->taskType.lock()->text());
    }
}

TEST_F(HomeTabTest, SignedInStartSendsTheSavedDigestAndAFailureFallsBackToNothing) {
    app::Utility::saveUsername(pf::Value("13800000000"));
    app::Utility::savePassword(pf::Value("secret"));
    server.setFault("/user.php", "login", testsupport::Fault::errDes("%E5%AF%86%E7%A0%81%E9%94%99%E8%AF%AF"), 1);
    start();
    auto login = server.requests("/user.php", "login");
    ASSERT_EQ(1u, login.size());
    EXPECT_EQ("13800000000", login[0].queryValue("mobile"));
    EXPECT_EQ(vk::MD5("secret"), login[0].queryValue("pwd"));  // hashed once, upper-case
    EXPECT_EQ(pf::DeviceIdentifier::value(), login[0].queryValue("devicetoken"));
    EXPECT_EQ("ios", login[0].queryValue("platform"));
    EXPECT_EQ("密码错误", app::ToastView::visibleText());
    EXPECT_EQ(0u, server.requestCount("/user.php", "createguest"));
    EXPECT_FALSE(app::Utility::getToken());
    EXPECT_FALSE(home().guestModel);
}

TEST_F(HomeTabTest, SignInRepliesWithoutASessionChangeNothing) {
    struct Case {
        const char* name;
        testsupport::Fault fault;
        const char* reply;
        const char* toast;
    };
    const Case cases[] = {
        {"no token", {}, R"({"id":1,"allowcount":0})", "请求异常"},
        {"empty token", {}, R"({"token":"","allowcount":0})", "请求异常"},
        {"not an object", {}, R"(["x"])", "请求异常"},
        {"dropped", testsupport::Fault::drop(), nullptr, "请求异常"},
        {"error text", testsupport::Fault::errDes("账号已冻结"), nullptr, "账号已冻结"},
    };
    start();
    ASSERT_EQ(kGuestToken, app::Utility::getToken().text());
    const auto before = home().guestModel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ToastView::reset();
        if (c.reply) server.setReply("/user.php", "createguest", c.reply);
        if (c.fault.kind != testsupport::Fault::Kind::None) server.setFault("/user.php", "createguest", c.fault, 1);
        tapTab(1);
        tapTab(0);  // one more sign-in
        settle();
        EXPECT_EQ(c.toast, app::ToastView::visibleText());
        EXPECT_EQ(kGuestToken, app::Utility::getToken().text());
        EXPECT_EQ(5, app::Utility::hasPlayAllow());
        EXPECT_EQ(before, home().guestModel);
        server.clearReplies();
        advance(1.5);
    }
}

TEST_F(HomeTabTest, OfflineReturnDoesNotBringBackAStoredGuestSession) {
    start();
    ASSERT_EQ(kGuestToken, app::Utility::getToken().text());
    server.setReply("/user.php", "createguest", R"({"token":"second-token","allowcount":1})");
    tapTab(1);
    tapTab(0);
    settle();
    ASSERT_EQ("second-token", app::Utility::getToken().text());
    // Unreachable: the first guest reply, had it been stored, would come back as a success.
    server.stop();
    pf::Reachability::shared().setForced(false);
    app::ToastView::reset();
    tapTab(1);
    tapTab(0);
    settle();
    EXPECT_EQ("请求异常", app::ToastView::visibleText());
    EXPECT_EQ("second-token", app::Utility::getToken().text());
    EXPECT_EQ(1, app::Utility::hasPlayAllow());
}

TEST_F(HomeTabTest, SignInAtTheLoginScreenThenTheHomeSendsThatLoginAndLogoutBringsTheGuestBack) {
    start();
    tapTab(3);  // the guest gate opens the login screen
    ASSERT_EQ("LoginVC", currentNav().topViewController()->className());
    driver().tapId("login.phone");
    driver().typeText("13900000000");
    driver().tapId("login.password");
    driver().typeText("pa ss");
    ASSERT_TRUE(driver().tapId("login.submit"));
    settle();
    advance(0.5);
    tapTab(0);
    settle();
    auto login = server.requests("/user.php", "login");
    ASSERT_EQ(2u, login.size());  // the login screen's, then the home's
    EXPECT_EQ("13900000000", login[1].queryValue("mobile"));
    EXPECT_EQ(vk::MD5("pa ss"), login[1].queryValue("pwd"));
    EXPECT_EQ(login[0].queryValue("pwd"), login[1].queryValue("pwd"));
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());

    // Logout: the next appearance of the home starts a guest session.
    const std::size_t guests = server.requestCount("/user.php", "createguest");
    tapTab(2);
    app::Utility::clearSession();
    tapTab(0);
    settle();
    EXPECT_EQ(guests + 1, server.requestCount("/user.php", "createguest"));
    EXPECT_EQ(kGuestToken, app::Utility::getToken().text());
}

TEST_F(HomeTabTest, EveryReturnToTheHomeSignsInOnceMore) {
    start();
    ASSERT_EQ(1u, signIns());
    tapTab(2);
    tapTab(0);
    settle();
    EXPECT_EQ(2u, signIns()) << "tab switch";
    ASSERT_TRUE(driver().tapId("home.feature.guide"));
    advance(0.5);
    ASSERT_EQ("GuideViewController", topName());
    back();
    settle();
    EXPECT_EQ(3u, signIns()) << "pop";
    // The game row runs the play gate, which presents the game; its dismissal is a return too.
    tapRow(2, 1);
    auto game = home().gate()->presentedGame();
    ASSERT_TRUE(game);
    EXPECT_EQ(game, home().presentedViewController());
    game->dismissViewControllerAnimated(false);
    ui().runUntilIdle();
    advance(0.5);
    settle();
    EXPECT_EQ(4u, signIns()) << "game closed";
    // The home data is never asked for again.
    EXPECT_EQ(1u, server.requestCount("/master.php", "getmaster"));
}

TEST_F(HomeTabTest, GameRowWithoutFreeRoundsOrCoinsMeetsTheGateAlerts) {
    server.setReply("/user.php", "createguest", R"({"token":"t","allowcount":0,"score":3})");
    start();
    tapRow(2, 1);
    ASSERT_EQ(1u, pf::UIAlertView::visibleAlerts().size());
    EXPECT_EQ(home::PlayGate::kNoFreeRoundsText, pf::UIAlertView::visibleAlerts().back()->message);
    ASSERT_TRUE(driver().tapText(home::PlayGate::kPayTitle));
    advance(0.5);
    // The coin check reads the home's guest record: 3 coins are not enough.
    ASSERT_FALSE(pf::UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(home::PlayGate::kNoCoinsText, pf::UIAlertView::visibleAlerts().back()->message);
    ASSERT_TRUE(driver().tapText(home::PlayGate::kEarnTitle));
    advance(0.5);
    EXPECT_EQ(2u, tabs().selectedIndex());
    EXPECT_FALSE(home().presentedViewController());
}

TEST_F(HomeTabTest, EachEntryOpensItsScreenWithItsParameter) {
    start();
    struct Case {
        const char* name;
        std::function<void()> tap;
        const char* screen;
        pf::Value parameter;
        int hidesBar;  // -1: not the home's to decide
    };
    const Case cases[] = {
        {"rank", [&] { driver().tapId("home.feature.rank"); }, "EveryDayViewController", pf::Value(), -1},
        {"prize notices", [&] { driver().tapId("home.feature.prize"); }, "LotteryVC", pf::Value(), 1},
        {"feature", [&] { driver().tapId("home.feature.quillmere"); }, "WebVC",
         pf::Value(server.url("/feast?from=%E9%A6%96%E9%A1%B5")), -1},
        {"guide", [&] { driver().tapId("home.feature.guide"); }, "GuideViewController", pf::Value(0), -1},
        {"draw row", [&] { tapRow(2, 0); }, "EveryDayViewController", pf::Value(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each return signs in again; its reply reloads the table, which would cancel a tap
        // landing meanwhile.
        settle();
        table().setContentOffset(pf::CGPoint{0, 0});
        ui().runUntilIdle();
        c.tap();
        advance(0.5);
        ASSERT_EQ(c.screen, topName());
        EXPECT_EQ(c.parameter, topParameter());
        if (c.hidesBar >= 0) {
            EXPECT_EQ(c.hidesBar == 1, top()->hidesBottomBarWhenPushed);
        }
        back();
    }
}

TEST_F(HomeTabTest, TheFourthTaskCardOpensTheFourthTask) {
    start();
    ASSERT_EQ(2u, cards(1).size());
    driver().tapView(cards(1)[1]->touchITiem.lock().get());
    advance(0.5);
    ASSERT_EQ("TaskDetailVC", topName());
    auto task = topParameter().as<tasks::TaskDetailModel>();
    ASSERT_TRUE(task);
    EXPECT_EQ("4", task->get("id").text());
    EXPECT_EQ(pf::Value(1), task->get("typeid"));  // as the server sent it
    EXPECT_EQ(server.url("/images/task2.jpg"), task->get("picurl").text());
    EXPECT_EQ("2016-12-15", task->get("endtime").text());
    EXPECT_EQ("20", task->get("award").text());
    EXPECT_EQ("300", task->get("award_count").text());
}

TEST_F(HomeTabTest, FeatureWithoutEntryOpensTheProductSiteAndNoTasksLeaveOnlyTheHeader) {
    server.setReply("/master.php", "getmaster", R"({"ad":[],"task":[]})");
    start();
    EXPECT_EQ(0, table().numberOfRowsInSection(3));
    EXPECT_EQ(30, table().rectForHeaderInSection(3).height());
    EXPECT_EQ("", rowDetail(0));
    ASSERT_TRUE(driver().tapId("home.feature.quillmere"));
    advance(0.5);
    ASSERT_EQ("WebVC", topName());
    EXPECT_EQ(home::kProductSiteAddress, topParameter().text());
}

TEST_F(HomeTabTest, SectionHeaderLabelsStandWhereTheHomePutsThem) {
    start();
    struct Case {
        pf::NSInteger section;
        const char* text;
        double x;
    };
    for (const Case& c : {Case{2, "天天抽大奖", 30}, Case{3, "最新红包任务", 10}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(cell(c.section, 0));  // the section at the top, its header pinned there
        auto* label = dynamic_cast<pf::UILabel*>(driver().findByText(c.text));
        ASSERT_TRUE(label);
        EXPECT_EQ(c.x, label->frame().x());
        EXPECT_DOUBLE_EQ(15, label->frame().midY()) << "centred in the 30-point header";
        EXPECT_EQ(30, label->superview()->frame().height());
    }
}

TEST_F(HomeTabTest, CarouselTapsOpenTheLinkOfThePictureShown) {
    server.setReply("/master.php", "getmaster", R"({"ad":[
        {"img_url":"/images/banner1.jpg","img_link":"http://127.0.0.1/一"},
        {"img_link":"http://127.0.0.1/no-picture"},
        {"img_url":null,"img_link":"http://127.0.0.1/null-picture"},
        {"img_url":"/images/banner3.jpg","img_link":"http://127.0.0.1/three"}]})");
    start();
    auto carouselCell = std::dynamic_pointer_cast<home::MainTableViewCell1>(cell(0, 0));
    ASSERT_TRUE(carouselCell);
    auto carousel = carouselCell->carousel();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel, home().zw_CFTwo.lock());
    EXPECT_EQ(2, carousel->pageControl()->numberOfPages());

    driver().tapView(carousel.get());
    advance(0.5);
    ASSERT_EQ("WebVC", topName());
    EXPECT_EQ("http://127.0.0.1/%E4%B8%80", topParameter().text());
    back();
    // Back on the home tab, the rows are configured again and the carousel starts at its first
    // picture; it moves on every 2 s (a 0.3 s move): the second picture shown is the list's
    // fourth entry.
    settle();
    advance(2.5);
    driver().tapView(carousel.get());
    advance(0.5);
    ASSERT_EQ("WebVC", topName());
    EXPECT_EQ("http://127.0.0.1/three", topParameter().text());
    back();
    settle();  // the return's sign-in reloads the rows too

    // The row configured again (the sign-in of each return reloads) keeps one carousel.
    table().reloadData();
    ui().runUntilIdle();
    auto reloaded = cell(0, 0);
    ASSERT_TRUE(reloaded);
    std::size_t carousels = 0;
    for (const auto& sub : reloaded->contentView()->subviews())
        carousels += dynamic_cast<vk::ZWCarouselFigure*>(sub.get()) != nullptr;
    EXPECT_EQ(1u, carousels);
}

// Every return to the home configures the carousel's row again and gives its one carousel the
// pictures anew, whichever banner it had reached: a tap then opens the link of the banner shown.
TEST_F(HomeTabTest, AfterAReturnTheCarouselOpensTheLinkOfTheBannerShown) {
    struct Banner {
        const char* picture;
        const char* link;  // as the web page receives it, escaped
    };
    const Banner banners[] = {{"/images/banner1.jpg", "/a1"},
                              {"/images/banner2.jpg", "/%E6%B4%BB%E5%8A%A8/a2"},
                              {"/images/banner3.jpg", "/a3"}};
    start();
    auto carousel = home().zw_CFTwo.lock();
    ASSERT_TRUE(carousel);
    // The banner in the centre slot, known by its picture.
    auto shown = [&]() -> const Banner* {
        for (const Banner& b : banners)
            if (carousel->centerImageView()->image() ==
                pf::asUIImage(pf::viewImageLoader().imageFromMemory(server.url(b.picture))))
                return &b;
        return nullptr;
    };
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(banners[position].picture);
        // A page move to the right, as a swipe ends it (a swipe's touch would open a page).
        for (int i = 0; i < position; ++i) {
            carousel->setContentOffset({2 * carousel->frame().width(), 0});
            carousel->scrollViewDidEndDecelerating(*carousel);
        }
        EXPECT_EQ(&banners[position], shown());
        tapTab(1);
        tapTab(0);
        settle();
        ASSERT_EQ(carousel, home().zw_CFTwo.lock());
        const Banner* before = shown();
        ASSERT_TRUE(before);
        driver().tapView(carousel.get());
        advance(0.5);
        ASSERT_EQ("WebVC", topName());
        EXPECT_EQ(server.url(before->link), topParameter().text());
        back();
        settle();
    }
}

// The carousel's cell is made narrower than the screen and widened afterwards: the three slots
// follow the width the banner ends up with, so the picture shown fills the row and no
// neighbour shows beside it, with the pictures and with only the placeholder.
class HomeCarouselTest : public HomeTabTest, public ::testing::WithParamInterface<apptest::NamedProfile> {
protected:
    pf::ScreenProfile profile() const override { return GetParam().make(); }

    // The banner's slots lie at 0, W and 2W of the screen's width, and the window shows, at
    // both ends of the row and between, the centre picture's own colours.
    void expectSlotsFollowTheWidth() {
        auto carousel = home().zw_CFTwo.lock();
        ASSERT_TRUE(carousel);
        const pf::CGFloat W = window().bounds().width(), H = home::MainTableViewCell1::kHeight;
        EXPECT_EQ(W, carousel->frame().width());
        EXPECT_EQ(pf::CGRect(0, 0, W, H), carousel->leftImageView()->frame());
        EXPECT_EQ(pf::CGRect(W, 0, W, H), carousel->centerImageView()->frame());
        EXPECT_EQ(pf::CGRect(2 * W, 0, W, H), carousel->rightImageView()->frame());
        EXPECT_EQ(W, carousel->contentOffset().x);
        EXPECT_EQ(3 * W, carousel->contentSize().width);

        const testsupport::TempFolder folder("home-carousel");
        const auto path = (folder / "shot.png").string();
        ASSERT_TRUE(driver().snapshot(path, nullptr, 1));
        auto shot = pf::UIImage::imageWithContentsOfFile(path);
        auto shown = carousel->centerImageView()->image();
        ASSERT_TRUE(shot && shown);
        const pf::CGRect row = carousel->convertRectToView(carousel->bounds(), nullptr);
        auto near = [](unsigned a, unsigned b) {
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
            return true;
        };
        // Along a line above the pictures' texts and the page dots.
        const double down = 0.15;
        for (double at : {0.02, 0.5, 0.98}) {
            const unsigned onScreen =
                shot->pixel(static_cast<int>(row.minX() + at * W), static_cast<int>(row.minY() + down * H));
            const unsigned inPicture = shown->pixel(static_cast<int>(at * shown->pixelWidth()),
                                                    static_cast<int>(down * shown->pixelHeight()));
            EXPECT_TRUE(near(onScreen, inPicture))
                << "at " << at << " of the row: " << std::hex << onScreen << " shown, " << inPicture << " in the picture";
        }
    }
};

TEST_P(HomeCarouselTest, TheSlotsFollowTheScreensWidthWithPictures) {
    start();
    ASSERT_TRUE(home().zw_CFTwo.lock());
    ASSERT_EQ(3u, home().zw_CFTwo.lock()->imageArray().size());
    expectSlotsFollowTheWidth();
}

TEST_P(HomeCarouselTest, TheSlotsFollowTheScreensWidthWithThePlaceholderOnly) {
    server.setReply("/master.php", "getmaster", R"({"ad":[]})");
    start();
    expectSlotsFollowTheWidth();
}

INSTANTIATE_TEST_SUITE_P(WideScreens, HomeCarouselTest,
                         ::testing::Values(apptest::NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           apptest::NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         apptest::profileName);

TEST_F(HomeTabTest, LaunchAdvertisementCountsDownAndGoes) {
    showLaunchAD();
    start();
    ASSERT_TRUE(adInWindow());
    EXPECT_EQ(home().view()->window(), launchAD()->superview());
    EXPECT_EQ("5 跳过", skipTitle());
    for (const char* title : {"4 跳过", "3 跳过", "2 跳过", "1 跳过"}) {
        advance(1.0);
        EXPECT_EQ(title, skipTitle());
    }
    advance(1.0);
    ASSERT_TRUE(launchAD());
    EXPECT_TRUE(launchAD()->isFinished());
    EXPECT_TRUE(adInWindow());  // fading out for 0.3 s
    advance(0.35);
    EXPECT_FALSE(adInWindow());
}

TEST_F(HomeTabTest, LaunchAdvertisementSkipTapAndFailedPicture) {
    struct Case {
        const char* name;
        const char* reply;  // the screen_ad reply, or the picture of a shown advertisement
        const char* tapId;  // what the user taps, nullptr for nothing
        bool shown;
        const char* opened;  // the screen opened, "" for none
    };
    const Case cases[] = {
        {"empty picture", R"({"screen_ad":{"img_url":"","img_link":"http://127.0.0.1/x"}})", nullptr, false, ""},
        {"null picture", R"({"screen_ad":{"img_url":null}})", nullptr, false, ""},
        {"no advertisement", R"({})", nullptr, false, ""},
        {"skip", "/images/ad.jpg", "launchad.skip", true, ""},
        {"tap", "/images/ad.jpg", "launchad.image", true, "WebVC"},
        {"missing picture", "/images/none.jpg", nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.shown) showLaunchAD(c.reply, "http://127.0.0.1/活动?a=1&b=2");
        else server.setReply("/screen_ad.php", "getad", c.reply);
        start();
        if (!c.shown) {
            EXPECT_FALSE(launchAD());
            continue;
        }
        ASSERT_TRUE(launchAD());
        if (c.tapId) {
            EXPECT_FALSE(launchAD()->isFinished());
            EXPECT_TRUE(driver().tapId(c.tapId));
        }
        // Skipped, tapped or without a picture: gone after the 0.3 s fade, long before 5 s.
        EXPECT_TRUE(launchAD()->isFinished());
        advance(0.35);
        EXPECT_FALSE(adInWindow());
        EXPECT_EQ(c.opened, topName() == "MainViewController" ? std::string() : topName());
        if (*c.opened) {
            EXPECT_EQ("http://127.0.0.1/活动?a=1&b=2", topParameter().text());  // as it came
        }
    }
}

// On 320 x 480 the launch advertisement shows its own background until its picture has come,
// never a white screen, and then the whole picture, scaled to fit, on that background.
class SmallHomeTabTest : public HomeTabTest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone35(); }
    // The window's colour at a point, from a rendered frame.
    unsigned shown(pf::CGPoint at) {
        const testsupport::TempFolder folder("launch-ad");
        const auto path = (folder / "shot.png").string();
        EXPECT_TRUE(driver().snapshot(path, nullptr, 1));
        auto shot = pf::UIImage::imageWithContentsOfFile(path);
        return shot ? shot->pixel(static_cast<int>(at.x), static_cast<int>(at.y)) & 0xFFFFFF : 0;
    }
};

TEST_F(SmallHomeTabTest, TheLaunchAdvertisementShowsItsBackgroundThenTheWholePicture) {
    showLaunchAD();
    server.setFault("/images/ad.jpg", "", testsupport::Fault::hold(), 1);
    start(false);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    ui().runUntilIdle();
    ASSERT_TRUE(launchAD());
    auto background = launchAD()->backgroundColor();
    ASSERT_TRUE(background);
    EXPECT_EQ(1, background->alpha());
    const unsigned own = (static_cast<unsigned>(std::lround(background->red() * 255)) << 16) |
                         (static_cast<unsigned>(std::lround(background->green() * 255)) << 8) |
                         static_cast<unsigned>(std::lround(background->blue() * 255));
    EXPECT_NE(0xFFFFFFu, own) << "not a white screen";
    const pf::CGRect screen = window().bounds();
    EXPECT_EQ(own, shown({screen.midX(), screen.midY()})) << "the background while the picture loads";

    server.releaseHeld();
    settle();
    ASSERT_TRUE(launchAD()->imageView.lock()->image());
    // The picture (750 x 1334) fits the screen's height: the 25 points at either side are the
    // background, and the picture's own middle is in the middle.
    EXPECT_EQ(own, shown({5, screen.midY()}));
    EXPECT_EQ(own, shown({screen.maxX() - 5, screen.midY()}));
    EXPECT_NE(own, shown({screen.midX(), 20}));
}

TEST_F(HomeTabTest, AClosedHomeReceivesNothing) {
    // A home screen of its own whose load replies are held until it has gone.
    start();
    server.setFault("", "", testsupport::Fault::hold());
    auto cls = pf::Class::named("MainViewController");
    ASSERT_TRUE(cls);
    std::weak_ptr<MainViewController> weak;
    {
        auto own = std::dynamic_pointer_cast<MainViewController>(cls->create());
        ASSERT_TRUE(own);
        weak = own;
        own->view();
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 3; }));
    }
    EXPECT_TRUE(weak.expired());
    app::ToastView::reset();
    server.clearFaults();
    server.setReply("/screen_ad.php", "getad", R"({"screen_ad":{"img_url":")" + server.url("/images/ad.jpg") + R"("}})");
    server.releaseHeld();
    settle();
    advance(6.0);
    EXPECT_EQ("", app::ToastView::visibleText());
    EXPECT_FALSE(launchAD());
    EXPECT_EQ(nullptr, driver().findById("home.launchAD"));
}

// The real desktop window under a virtual X server: synthetic mouse clicks from the home tab into
// a task's detail and back.
TEST_F(HomeTabTest, DesktopWindowClicksIntoATaskAndBack) {
    if (!pf::test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string already = pf::render::WindowHost::platformName();
    if (!already.empty() && already != "xcb")
        GTEST_SKIP() << "this process already draws with \"" << already << "\"; run the case on its own (ctest does)";
    const pf::test::VirtualDisplay* xvfb = pf::test::processDisplay();
    if (!xvfb) GTEST_SKIP() << "no virtual display could be started";
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    start();
    pf::render::WindowHost host(ui().windowPtr());
    host.show();
    for (int i = 0; i < 100 && (!host.isExposed() || host.paintCount() == 0); ++i) host.processEventsFor(0.05);
    ASSERT_TRUE(host.isExposed()) << "the window never appeared on " << xvfb->display();
    auto centre = [&](const pf::UIView& view) {
        const pf::CGRect r = view.convertRectToView(view.bounds(), nullptr);
        return pf::CGPoint{r.x() + r.width() / 2, r.y() + r.height() / 2};
    };

    // The wheel brings the first task cards into view; a click on the second card opens its task.
    pf::UIView* card = nullptr;
    for (int i = 0; i < 40; ++i) {
        auto row = table().cellForRowAtIndexPath(pf::NSIndexPath::indexPathForRow(0, 3));
        card = row ? driver().findById("task.card.1") : nullptr;
        if (card && driver().isOnScreen(card) &&
            card->convertRectToView(card->bounds(), nullptr).maxY() < table().convertRectToView(table().bounds(), nullptr).maxY())
            break;
        host.postWheel(pf::CGPoint{187, 400}, -120);
        host.processEventsFor(0.02);
        advance(0.05);
    }
    ASSERT_TRUE(card);
    host.postMouseClick(centre(*card));
    for (int i = 0; i < 50 && topName() != "TaskDetailVC"; ++i) host.processEventsFor(0.02);
    advance(0.5);
    ASSERT_EQ("TaskDetailVC", topName());
    EXPECT_EQ("2", topParameter().as<tasks::TaskDetailModel>()->get("id").text());

    // The navigation bar's back button, clicked, returns to the home tab.
    pf::UIView* backButton = driver().findByText("返回");
    ASSERT_TRUE(backButton);
    host.postMouseClick(centre(*backButton));
    for (int i = 0; i < 50 && topName() != "MainViewController"; ++i) {
        host.processEventsFor(0.02);
        advance(0.05);
    }
    advance(0.5);
    EXPECT_EQ("MainViewController", topName());
    EXPECT_EQ(1u, nav(0).viewControllers().size());
}

}  // namespace
}  // namespace hometest
