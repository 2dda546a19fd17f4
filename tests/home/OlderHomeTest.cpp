// The older home screen end to end: opened by class name over the first tab, its requests
// answered by the fake API server, taps by identifier and time on the manual clock. Screens it
// opens by name (message list, goods detail) are small stand-ins; the tests check what the
// server received and what the user sees.
#include <algorithm>

#include "app/AccountForms.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "home/HomeClasses.h"
#include "home/HomeVC.h"
#include "home/OlderHomeRecords.h"
#include "mall/MallClasses.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "tasks/TaskClasses.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/ScreenFit.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "widgets/QRCodeCaptureSource.h"
#include "widgets/SYQRCodeViewController.h"

namespace olderhometest {

class MessageViewController : public pf::UIViewController {
    PF_OBJECT(MessageViewController, pf::UIViewController)
};
inline void MessageViewController::declareClass(pf::ClassBuilder<MessageViewController>&) {}

namespace {

using home::HomeVC;

constexpr const char* kGuest =
    R"({"token":"older-token","nickname":"小明","score":4,"star":"7","allowcount":2,"headpic":"",)"
    R"("passbook":{"used":2,"unuse":"3","expired":1}})";

class OlderHomeTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        tasks::registerTaskClasses();
        mall::registerMallClasses();
        home::registerHomeClasses();
        apptest::AppTest::SetUp();
        setenv(app::kServiceKeyVariable, "0123456789abcdef01234567", 1);
        setenv(app::kAnalyticsSecretVariable, "abcdefghijklmnopqrstuvwxyz012345", 1);
        setenv(app::kMessagingAppIdVariable, "wx0123456789abcdef", 1);
        pf::Class::registerClass(MessageViewController::staticClass());
        server.setReply("/user.php", "createguest", kGuest);
        server.setReply("/user.php", "getmessagelist", R"({"count":"7","data":[]})");
        // No launch advertisement of the home tab covers the window.
        server.setReply("/screen_ad.php", "getad", "{}");
        launch();
    }
    void open() {
        ASSERT_TRUE(waitForRequests());
        signInsBefore = count("/user.php", "createguest");
        screen = std::dynamic_pointer_cast<HomeVC>(vk::pushVC(*nav(0).topViewController(), "HomeVC", pf::Value()));
        ASSERT_TRUE(screen);
        settle(0.5);
    }
    void settle(double seconds = 0.05) {
        ui().runUntilIdle();
        advance(seconds);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        advance(0.05);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
    }
    void tapMenu(int i) {
        ASSERT_TRUE(driver().tapId("homevc.menu." + std::to_string(i)));
        settle(0.5);
    }
    std::vector<std::string> rankingTitles() {
        std::vector<std::string> out;
        const auto& rows = screen->segmentType == 0 ? screen->userRankingArray : screen->shareRankingArray;
        for (const auto& r : rows) out.push_back(r->get("titleStr").text() + "|" + r->get("titleDetil").text());
        return out;
    }
    std::size_t count(const char* path, const char* action) { return server.requestCount(path, action); }
    std::string lastQuery(const char* path, const char* action, const char* key) {
        auto all = server.requests(path, action);
        return all.empty() ? "<none>" : all.back().queryValue(key);
    }

    std::shared_ptr<HomeVC> screen;
    std::size_t signInsBefore = 0;
};

TEST_F(OlderHomeTest, OpensByNameSignsInShowsTheHeaderAndStoresTheGameAdvertisement) {
    open();
    EXPECT_TRUE(nav(0).isNavigationBarHidden());
    EXPECT_EQ(signInsBefore + 1, count("/user.php", "createguest"));
    EXPECT_EQ("小明", screen->username.lock()->text());
    EXPECT_EQ("金币：4", screen->score.lock()->text());
    EXPECT_EQ("幸运星：7", screen->star.lock()->text());
    EXPECT_NE(std::string::npos, screen->playNum.lock()->text().find("次Quillmere的机会"));
    std::vector<std::string> menu;
    for (const auto& b : screen->menuButtons()) menu.push_back(b->titleForState(pf::UIControlStateNormal));
    EXPECT_EQ((std::vector<std::string>{"存钱罐", "排行榜", "玩法介绍", "兑换商城"}), menu);
    // The menu is made in the menu bar once the user record came: a quarter of the width each,
    // 80 points down, tagged 100 to 103, with a separator after each but the last.
    const double quarter = screen->view()->bounds().width() / 4;
    std::size_t buttons = 0, separators = 0;
    for (const auto& sub : screen->bgView.lock()->subviews()) {
        if (auto b = std::dynamic_pointer_cast<pf::UIButton>(sub); b && b->tag() >= 100 && b->tag() <= 103) {
            const double i = static_cast<double>(b->tag() - 100);
            EXPECT_EQ(pf::CGRect(i * quarter, 80, quarter, 42), b->frame());
            EXPECT_TRUE(b->titleColorForState(pf::UIControlStateNormal)->isEqualTo(*pf::UIColor::whiteColor()));
            ++buttons;
        } else if (sub->frame().width() == 1 && sub->frame().height() == 22) {
            ++separators;
        }
    }
    EXPECT_EQ(4u, buttons);
    EXPECT_EQ(3u, separators);
    // The advertisement request follows the header; the game finds what it stored.
    settle(0.2);
    EXPECT_EQ(1u, count("/ad.php", "getgamead"));
    auto ad = app::Utility::getGameAd();
    ASSERT_TRUE(ad);
    EXPECT_EQ(server.url("/game-ad"), ad->get("link").text());
    // Leaving shows the bar again.
    nav(0).popViewControllerAnimated(false);
    ui().runUntilIdle();
    EXPECT_FALSE(nav(0).isNavigationBarHidden());
}

TEST_F(OlderHomeTest, BadgeShowsTheReplyCountAndItsTapClearsIt) {
    open();
    EXPECT_EQ(0u, count("/user.php", "getmessagelist"));  // two seconds after loading
    settle(2.0);
    ASSERT_EQ(1u, count("/user.php", "getmessagelist"));
    EXPECT_EQ("1", lastQuery("/user.php", "getmessagelist", "next"));
    EXPECT_EQ(7, app::Utility::getMessageNum().integerValue());
    ASSERT_TRUE(screen->tipStr);
    EXPECT_EQ("7", screen->tipStr->text());
    EXPECT_FALSE(screen->tipLable.lock()->isHidden());

    ASSERT_TRUE(driver().tapId("homevc.message"));
    settle(0.5);
    EXPECT_EQ(0, app::Utility::getMessageNum().integerValue());
    EXPECT_TRUE(screen->tipLable.lock()->isHidden());
    EXPECT_EQ("MessageViewController", nav(0).topViewController()->className());
}

TEST_F(OlderHomeTest, FirstMenuTapBuildsThePagesRankingsSkipAMissingPeriodAndShareLoadsOnce) {
    server.setReply("/user.php", "getgameranking",
                    R"({"day":{"count":3,"ranking":"12"},"month":{"count":"20","ranking":105},"year":null})");
    open();
    tapMenu(1);
    EXPECT_FALSE(screen->bgListView.lock()->isHidden());
    EXPECT_EQ(HomeVC::kOpenY, screen->bgViewConstY);
    ASSERT_TRUE(screen->envelopeButton);
    EXPECT_FALSE(screen->envelopeButton->isHidden());
    // It is drawn: its picture, and another one while pressed.
    const auto normal = screen->envelopeButton->imageForState(pf::UIControlStateNormal);
    const auto pressed = screen->envelopeButton->imageForState(pf::UIControlStateHighlighted);
    ASSERT_TRUE(normal && pressed);
    EXPECT_NE(normal, pressed);
    EXPECT_EQ((pf::CGSize{50, 68}), normal->size());
    ASSERT_EQ(1u, count("/user.php", "getgameranking"));
    EXPECT_EQ("older-token", lastQuery("/user.php", "getgameranking", "token"));
    EXPECT_EQ((std::vector<std::string>{"今日排名|您本日参加Quillmere游戏3次", "本月排名|您本月参加Quillmere游戏20次"}),
              rankingTitles());
    // The goods page's first load: empty filters before any choice.
    EXPECT_EQ(1u, count("/goods.php", "getgoodslist"));
    EXPECT_TRUE(server.requests("/goods.php", "getgoodslist").back().hasQuery("zoneid"));
    EXPECT_EQ("", lastQuery("/goods.php", "getgoodslist", "zoneid"));
    EXPECT_EQ("", lastQuery("/goods.php", "getgoodslist", "typeid"));
    EXPECT_EQ("", lastQuery("/goods.php", "getgoodslist", "customertypeid"));
    // How to play: the server's page.
    ASSERT_TRUE(screen->playGZView);
    EXPECT_NE(std::string::npos, screen->playGZView->currentURL().find("/howtoplay.php"));

    screen->segmentViewSelectIndex(1);
    settle();
    screen->segmentViewSelectIndex(0);
    screen->segmentViewSelectIndex(1);
    settle();
    EXPECT_EQ(1u, count("/user.php", "getshareranking"));
    EXPECT_EQ(4u, rankingTitles().size());
    // Later taps only scroll.
    tapMenu(3);
    EXPECT_EQ(1u, count("/user.php", "getgameranking"));
    EXPECT_EQ(3 * screen->view()->bounds().width(), screen->bgScrollView->contentOffset().x);
    // The floating button closes the list area.
    ASSERT_TRUE(driver().tapId("homevc.envelope"));
    settle();
    EXPECT_TRUE(screen->bgListView.lock()->isHidden());
    EXPECT_EQ(HomeVC::kClosedY, screen->bgViewConstY);
}

// A pull of the game ranking answered with an object replaces the rows by the periods it holds
// as objects, none included; a reply that is not an object keeps them.
TEST_F(OlderHomeTest, APulledGameRankingShowsThePeriodsTheAnswerHolds) {
    struct Case {
        const char* reply;
        std::size_t rows;
    };
    const Case cases[] = {
        {R"({"day":null,"week":null,"month":null,"year":null})", 0},
        {R"({"count":0})", 0},
        {R"({"week":{"count":1,"ranking":"2"}})", 1},
        {"garbage{", 4},
        {R"([{"count":1}])", 4},
    };
    open();
    tapMenu(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.clearReplies();
        screen->requestRanking();
        settle();
        ASSERT_EQ(4u, rankingTitles().size());
        server.setReply("/user.php", "getgameranking", c.reply);
        // The user pulls the ranking down.
        const pf::CGRect f = screen->ranktable->convertRectToView(screen->ranktable->bounds(), nullptr);
        driver().drag({f.midX(), f.y() + 20}, {f.midX(), f.y() + 220}, 0.5);
        settle(0.5);
        EXPECT_EQ(c.rows, rankingTitles().size());
        EXPECT_EQ(static_cast<pf::NSInteger>(c.rows), screen->ranktable->numberOfRowsInSection(0));
    }
}

TEST_F(OlderHomeTest, SavingsPotShowsThePassbookAndCodesAreRedeemedExactlyAsGiven) {
    server.setReply("/task.php", "dotask", R"({"token":"older-token","score":9,"star":1,"allowcount":1,"passbook":{"used":0,"unuse":1,"expired":0}})");
    open();
    tapMenu(0);
    settle(0.4);
    home::SaveMoney* pot = screen->pot();
    ASSERT_TRUE(pot);
    EXPECT_EQ("金币     4", pot->scoreLabel.lock()->text());
    EXPECT_EQ("幸运星     7", pot->Earnlabel.lock()->text());
    EXPECT_EQ("奖品中心     6", pot->prizeLabel.lock()->text());
    EXPECT_EQ("已消费  2   未消费  3   已过期  1", pot->prizeDetail.lock()->text());

    // Typed: the whole text is one value, "&action=..." included.
    ASSERT_TRUE(driver().tapId("savemoney.code"));
    settle();
    auto alerts = pf::UIAlertView::visibleAlerts();
    ASSERT_EQ(1u, alerts.size());
    alerts.back()->textFieldAtIndex(0)->setText("12&action=login");
    alerts.back()->dismissWithClickedButtonIndex(1, false);
    settle();
    ASSERT_EQ(1u, count("/task.php", "dotask"));
    EXPECT_EQ("12&action=login", lastQuery("/task.php", "dotask", "code"));
    EXPECT_EQ("dotask", server.requests("/task.php").back().action());
    EXPECT_EQ(HomeVC::kRedeemedText, app::ToastView::lastText());
    EXPECT_EQ("金币     9", screen->pot()->scoreLabel.lock()->text());

    // A success without a user record keeps the session and the pot as they were.
    server.setReply("/task.php", "dotask", R"({"err_des":""})");
    screen->requestDuihuan("77");
    settle();
    EXPECT_EQ("older-token", app::Utility::getToken().text());
    EXPECT_EQ("金币     9", screen->pot()->scoreLabel.lock()->text());

    // A cancelled entry sends nothing.
    ASSERT_TRUE(driver().tapId("savemoney.code"));
    settle();
    pf::UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    settle();
    EXPECT_EQ(2u, count("/task.php", "dotask"));

    // Scanned: redeemed as read, the scan screen closed at once; an empty or cancelled scan
    // sends nothing.
    for (const char* read : {"", "cancel", "AB 12=%"}) {
        SCOPED_TRACE(read);
        ASSERT_TRUE(driver().tapId("savemoney.scan"));
        settle(0.5);
        auto scanner = std::dynamic_pointer_cast<vk::SYQRCodeViewController>(screen->presentedViewController());
        ASSERT_TRUE(scanner);
        if (std::string(read).empty()) scanner->SYQRCodeFailBlock(*scanner);
        else if (std::string(read) == "cancel") scanner->SYQRCodeCancleBlock(*scanner);
        else scanner->SYQRCodeSuncessBlock(*scanner, read);
        settle(0.5);
        EXPECT_FALSE(screen->presentedViewController());
    }
    ASSERT_EQ(3u, count("/task.php", "dotask"));
    EXPECT_EQ("AB 12=%", lastQuery("/task.php", "dotask", "code"));
}

TEST_F(OlderHomeTest, ReturningFromAGoodsDetailKeepsTheListAreaOpenOtherReturnsCloseIt) {
    open();
    tapMenu(3);
    settle(0.2);
    ASSERT_TRUE(screen->shopping);
    ASSERT_FALSE(screen->shopping->goodList.empty());
    auto table = screen->shopping->shoppingtable;
    table->tableDelegate.lock()->didSelectRowAtIndexPath(*table, {0, 0});
    settle(0.5);
    EXPECT_EQ("ShoppingDetailVC", nav(0).topViewController()->className());
    EXPECT_TRUE(screen->isMyGoOut);
    nav(0).popViewControllerAnimated(false);
    settle(0.5);
    EXPECT_FALSE(screen->isMyGoOut);
    EXPECT_FALSE(screen->bgListView.lock()->isHidden());
    EXPECT_FALSE(screen->envelopeButton->isHidden());
    EXPECT_EQ(3 * screen->view()->bounds().width(), screen->bgScrollView->contentOffset().x);

    // The message list is another matter: coming back closes the list area.
    screen->message();
    settle(0.5);
    nav(0).popViewControllerAnimated(false);
    settle(0.5);
    EXPECT_TRUE(screen->bgListView.lock()->isHidden());
    EXPECT_TRUE(screen->envelopeButton->isHidden());
    // Every appearance signed in again and refreshed the header; the menu was made once.
    EXPECT_LT(signInsBefore + 2, count("/user.php", "createguest"));
    const auto& bar = screen->bgView.lock()->subviews();
    EXPECT_EQ(4, std::count_if(bar.begin(), bar.end(), [](const pf::UIViewPtr& v) {
                  return dynamic_cast<pf::UIButton*>(v.get()) && v->tag() >= 100 && v->tag() <= 103;
              }));
}

// On the desktop there is no camera: a still picture handed to the scan screen as a grey frame
// is decoded with zbar and its text redeemed.
TEST_F(OlderHomeTest, StillPictureScannedOnTheDesktopIsRedeemed) {
    auto source = std::make_shared<vk::QRFrameCaptureSource>();
    vk::setQRCaptureSourceFactory([source] { return source; });
    open();
    tapMenu(0);
    settle(0.4);
    ASSERT_TRUE(driver().tapId("savemoney.scan"));
    settle(0.5);
    ASSERT_TRUE(source->isRunning());
    auto qr = pf::UIImage::imageWithContentsOfFile(testsupport::FakeApiServer::defaultFixturesDir() + "/images/qr-howtoplay.png");
    ASSERT_TRUE(qr);
    const pf::CGSize screenSize = pf::UIScreen::mainScreen()->bounds().size;
    const int W = static_cast<int>(screenSize.width), H = static_cast<int>(screenSize.height);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(W * H), 255);
    const int x0 = (W - qr->pixelWidth()) / 2, y0 = static_cast<int>(vk::SYQRCodeViewController::kBoxTop) + 1;
    for (int y = 0; y < qr->pixelHeight() && y0 + y < H; ++y)
        for (int x = 0; x < qr->pixelWidth() && x0 + x < W; ++x) {
            const unsigned p = qr->pixel(x, y);
            frame[static_cast<std::size_t>((y0 + y) * W + x0 + x)] =
                static_cast<std::uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
        }
    source->pushGrayFrame(frame.data(), W, H, W);
    settle(0.5);
    vk::setQRCaptureSourceFactory({});
    ASSERT_EQ(1u, count("/task.php", "dotask"));
    EXPECT_TRUE(lastQuery("/task.php", "dotask", "code").starts_with("http")) << lastQuery("/task.php", "dotask", "code");
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(OlderHomeTest, ClosedAtOnceItSendsNothingMore) {
    auto pushed = vk::pushVC(*nav(0).topViewController(), "HomeVC", pf::Value());
    ASSERT_TRUE(pushed);
    ui().runUntilIdle();
    nav(0).popToRootViewControllerAnimated(false);
    pushed.reset();
    ui().runUntilIdle();
    ASSERT_TRUE(waitForRequests());
    server.clearRequests();
    advance(3.0);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(0u, count("/user.php", "getmessagelist"));
    EXPECT_EQ(0u, count("/ad.php", "getgamead"));
}

class OlderHomeFitTest : public OlderHomeTest, public ::testing::WithParamInterface<apptest::NamedProfile> {
protected:
    pf::ScreenProfile profile() const override { return GetParam().make(); }
    pf::CGRect onScreen(const pf::UIView& v) { return v.convertRectToView(v.bounds(), nullptr); }
    static std::string nameOf(const pf::UIView& v) {
        if (auto* label = dynamic_cast<const pf::UILabel*>(&v)) return "\"" + label->text() + "\"";
        if (auto* button = dynamic_cast<const pf::UIButton*>(&v)) return "\"" + button->currentTitle() + "\"";
        return v.className();
    }
};

// The header panel slides up when the list area opens and its menu buttons stay in sight: what
// it shows above them lies whole on screen while the list area is closed and wholly above the
// screen's edge while it is open, never half of it. Closed, every text fits its label or button
// and no two of them lie on one another.
TEST_P(OlderHomeFitTest, TheHeaderShowsWholeOrLeavesTheScreenWhole) {
    open();
    settle(2.0);  // the message count came: the badge shows
    auto bar = screen->bgView.lock();
    ASSERT_TRUE(bar);
    ASSERT_FALSE(screen->menuButtons().empty());
    const pf::CGFloat menuTop = screen->menuButtons().front()->frame().y();
    std::vector<pf::UIView*> header;  // what lies above the menu buttons
    for (const auto& sub : bar->subviews())
        if (sub->frame().y() < menuTop) header.push_back(sub.get());
    ASSERT_EQ(8u, header.size());
    ASSERT_FALSE(screen->tipLable.lock()->isHidden());

    for (const auto& view : pf::test::viewsCutOff(*screen->view(), window())) ADD_FAILURE() << "cut off: " << view;
    for (std::size_t i = 0; i < header.size(); ++i) {
        pf::UIView* v = header[i];
        const pf::UILabel* text = dynamic_cast<pf::UILabel*>(v);
        if (auto* button = dynamic_cast<pf::UIButton*>(v)) text = button->titleLabel();
        if (text) {
            EXPECT_LE(text->sizeThatFits({0, 0}).width, v->bounds().width() + 0.5) << nameOf(*v) << " is cut";
        }
        for (std::size_t j = 0; j < i; ++j)
            if (onScreen(*v).intersects(onScreen(*header[j]))) ADD_FAILURE() << nameOf(*v) << " lies on " << nameOf(*header[j]);
    }

    tapMenu(1);
    for (pf::UIView* v : header) EXPECT_LE(onScreen(*v).maxY(), 0) << nameOf(*v) << " still shows";
    for (const auto& button : screen->menuButtons()) EXPECT_GE(onScreen(*button).minY(), 0);
    const pf::CGRect list = onScreen(*screen->bgListView.lock());
    EXPECT_EQ(onScreen(*bar).maxY(), list.minY()) << "the list area starts where the panel ends";
    EXPECT_EQ(window().bounds().maxY(), list.maxY());
}

INSTANTIATE_TEST_SUITE_P(Profiles, OlderHomeFitTest,
                         ::testing::Values(apptest::NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           apptest::NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           apptest::NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         apptest::profileName);

}  // namespace
}  // namespace olderhometest
