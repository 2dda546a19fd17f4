// The red-envelope game and its play gate end to end: the game presented by the gate from the
// home tab's screen, driven by taps and the manual clock, its play request answered by the fake
// API server, the share confirmed by the messaging-app stand-in and credited by the server.
#include <cmath>

#include "app/AccountForms.h"
#include "home/HomeClasses.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "kit/core/NSString+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/app/LaunchedApp.h"

namespace gametest {
namespace {

using home::PalyGameVC;
using home::PlayGate;

// Fixture for the red-envelope game: a launched app whose home-tab root presents the game through
// a play gate, with the gate's coin check reading the `coins` member so each test can change the
// balance between calls.
class GameTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        // The game classes are registered before the base set-up runs, so they already exist when
        // the launched app starts.
        home::registerGameClasses();
        LaunchedAppTest::SetUp();
        // The front controller of the first tab's navigation stack; the gate presents from it and
        // `gameOnScreen` asks it what is presented.
        presenter = nav(0).viewControllers().front();
        gate = PlayGate::create(presenter);
        // The lambda reads `coins` at call time, not at set-up, so assigning `record(3)`,
        // `nullptr` or `record(4)` later in a test changes what the next coin check sees.
        gate->coinRecord = [this] { return coins; };
    }
    // The game, the gate and the presenter are released before the base tear-down, so the app is
    // torn down with none of them still held by the fixture.
    void TearDown() override {
        game.reset();
        gate.reset();
        presenter.reset();
        LaunchedAppTest::TearDown();
    }

    // Runs the gate as the home tab's game row does and answers the presented game.
    std::shared_ptr<PalyGameVC> start() {
        // Only what the gate presents is returned; a null result means the gate showed an alert
        // instead, which is why callers wrap `start()` in ASSERT_TRUE.
        gate->playGame(false);
        ui().runUntilIdle();
        game = gate->presentedGame();
        return game;
    }
    // Each tap is followed by 0.1 s on the manual clock, so ten taps use one of the round's three
    // seconds.
    void tapEnvelope(int times) {
        for (int i = 0; i < times; ++i) {
            driver().tapView(game->spirt.get());
            advance(0.1);
        }
    }
    // Intro, `taps` taps, the end of the round and the play reply; the panel is shown after.
    void playRound(int taps = 0) {
        // 1.8 s covers the intro, which SceneAndIntroTiming shows ending about 1.65 s after the
        // scene is built.
        advance(1.8);
        ASSERT_TRUE(game->isRoundRunning());
        tapEnvelope(taps);
        // Three more seconds end the round; the play request is only sent then, so
        // `waitForRequests` must come after this advance.
        advance(3.0);
        ASSERT_TRUE(game->gameOver);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
    }
    // 2.5 s covers the envelope opening for 2 s and the panel coming in after it.
    void showResult() { advance(2.5); }
    // The panel's labels are held weakly and locked here, so these helpers are only valid while
    // the game's footer still exists.
    std::string resultTitle() { return game->footerView->titileLable.lock()->text(); }
    std::string resultDetail() { return game->footerView->detailLabel.lock()->text(); }
    bool gameOnScreen() { return presenter->presentedViewController() != nullptr; }
    // A record whose `score` the gate's coin check reads as the coin balance: 3 is refused and 4
    // passes in the gate test.
    std::shared_ptr<app::CreateguestMolde> record(long long score) {
        auto r = pf::make<app::CreateguestMolde>();
        r->set("score", pf::Value(score));
        return r;
    }
    // Returns false when no alert is up, without tapping; otherwise it taps by text and gives the
    // alert 0.5 s to go away.
    bool tapAlertButton(const char* title) {
        if (pf::UIAlertView::visibleAlerts().empty()) return false;
        const bool ok = driver().tapText(title);
        advance(0.5);
        return ok;
    }
    // The newest visible alert's message, or an empty string when none is shown.
    std::string alertMessage() {
        auto alerts = pf::UIAlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message;
    }

    std::shared_ptr<pf::UIViewController> presenter;
    std::shared_ptr<PlayGate> gate;
    std::shared_ptr<PalyGameVC> game;
    std::shared_ptr<app::CreateguestMolde> coins;
};

// Layout and timing on the default 375 x 667 profile, from the built scene through the intro to
// the end of the round.
TEST_F(GameTest, SceneAndIntroTiming) {
    ASSERT_TRUE(start());
    const double W = 375, H = 667;
    // The background is four screens tall and starts three screens above the top, at y = -2001.
    EXPECT_EQ(pf::CGRect(0, -3 * H, W, 4 * H), game->gameBG->frame());
    EXPECT_EQ(W, game->readyImage->frame().x());
    EXPECT_EQ(0, game->goImage->alpha());
    EXPECT_TRUE(game->pourMeter->isHidden());
    EXPECT_TRUE(game->titleOverImage->isHidden());
    EXPECT_EQ(157, game->titleOverImage->frame().height());
    EXPECT_EQ(0, game->footerView->alpha());
    EXPECT_EQ(PalyGameVC::kInstruction, game->instructionLabel->text());
    const pf::CGRect sprite = game->spirt->frame();
    // The envelope sprite is inset 50 points from both sides and from the bottom: x 50, width 275.
    EXPECT_EQ(pf::CGRect(50, H - sprite.height() - 50, W - 100, sprite.height()), sprite);

    advance(0.34);
    EXPECT_EQ(W, game->readyImage->frame().x());  // the intro waits 0.35 s
    advance(0.55);
    // Both intro pictures are centred on a 320-point width: 187.5 - 160 = 27.5.
    EXPECT_EQ(W / 2 - 160, game->readyImage->frame().x());
    EXPECT_EQ(W / 2 - 160, game->goImage->frame().x());
    advance(0.3);
    EXPECT_TRUE(game->readyImage->isHidden());
    EXPECT_EQ(1, game->goImage->alpha());
    EXPECT_FALSE(game->isRoundRunning());
    advance(0.5);
    EXPECT_EQ(-W, game->goImage->frame().x());
    EXPECT_TRUE(game->isRoundRunning());  // about 1.65 s after the scene was built
    EXPECT_FALSE(game->pourMeter->isHidden());
    EXPECT_TRUE(game->pourMeter->isAnimating());
    const double before = game->gameBG->frame().y();
    advance(0.1);
    // After 0.1 s of play the background has moved down about ten steps of 6.9 points, give or
    // take one step.
    EXPECT_NEAR(before + 10 * 6.9, game->gameBG->frame().y(), 6.9 + 1e-6);
    advance(3.0);
    // By the round's end the background is back within one step of the top.
    EXPECT_GE(game->gameBG->frame().y(), 0);
    EXPECT_LT(game->gameBG->frame().y(), 6.9);
    EXPECT_TRUE(game->pourMeter->isHidden());
    EXPECT_FALSE(game->titleOverImage->isHidden());
}

// Nine taps must be reported as type "1" and ten as type "0"; taps made before the round starts or
// after it ends leave `touchNum` unchanged.
TEST_F(GameTest, NineTapsSendType1TenTapsType0AndOnlyTheRoundCounts) {
    struct Case {
        int taps;
        const char* type;
    };
    for (const Case& c : {Case{9, "1"}, Case{10, "0"}}) {
        SCOPED_TRACE(c.taps);
        server.clearRequests();
        ASSERT_TRUE(start());
        advance(1.0);
        // At 1.0 s the intro is still running, so these three taps are not counted.
        tapEnvelope(3);  // during the intro: no recogniser yet
        EXPECT_EQ(0, game->touchNum);
        advance(0.5);
        ASSERT_TRUE(game->isRoundRunning());
        tapEnvelope(c.taps);
        EXPECT_EQ(c.taps, game->touchNum);
        // Nothing is sent while the round runs; the single request comes only after its end.
        EXPECT_EQ(0u, server.requestCount("/user.php", "playgame"));
        advance(3.0);
        ASSERT_TRUE(waitForRequests());
        // `handleTap` is called directly, bypassing the recogniser, to show that the count is
        // closed once the round is over.
        game->handleTap();  // after the three seconds nothing counts
        EXPECT_EQ(c.taps, game->touchNum);
        auto requests = server.requests("/user.php", "playgame");
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(c.type, requests[0].queryValue("type"));
        // Dismissing the game lets the next case's `start` present a new one.
        game->dismissViewControllerAnimated(false);
        ui().runUntilIdle();
    }
}

// The play code stored from the first reply is sent on the next round as an MD5 of its MD5,
// checked both as a literal and as computed.
TEST_F(GameTest, FirstRoundSendsNoPlayCodeLaterRoundsItsDoubleDigest) {
    auto user = pf::make<app::CreateguestMolde>();
    user->setToken(pf::Value("user-token"));
    app::Utility::setSaveUserInfo(user);
    ASSERT_TRUE(start());
    playRound();
    auto first = server.requests("/user.php", "playgame");
    ASSERT_EQ(1u, first.size());
    EXPECT_FALSE(first[0].hasQuery("playcode"));
    EXPECT_EQ("user-token", first[0].queryValue("token"));
    // Only the token, the type and the play code travel: the paid decision stays here.
    EXPECT_EQ(3u, first[0].query.size());
    // The fake server's default play reply carries this code, and the app stores it.
    EXPECT_EQ("PC-0001", app::Utility::getPlayCode().text());

    showResult();
    // With free rounds left, "game.again" presents a new game straight away, without an alert.
    ASSERT_TRUE(driver().tapId("game.again"));  // free rounds left: straight into a new game
    advance(0.1);
    ASSERT_TRUE(gate->presentedGame());
    ASSERT_NE(game, gate->presentedGame());
    game = gate->presentedGame();
    playRound();
    auto second = server.requests("/user.php", "playgame");
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ("DF406D4EE41BF6CCC3ADD2696A956825", second[1].queryValue("playcode"));
    EXPECT_EQ(vk::MD5(vk::MD5("PC-0001")), second[1].queryValue("playcode"));
}

// Each case pairs a play reply with the title and detail the panel shows; `number` is the part
// expected in bold red, and when it is empty the detail is not checked for attributes.
TEST_F(GameTest, ResultRows) {
    struct Case {
        const char* reply;
        const char* title;
        const char* detail;
        const char* number;  // the text shown red and bold, empty for the plain text
    };
    const Case cases[] = {
        {R"({"point":11})", "人品大爆发", "您捡到的红包里有 11 金币已放入您的钱包", "11"},
        {R"({"point":10})", "幸运女神降临", "您捡到的红包里有 10 金币已放入您的钱包", "10"},
        {R"({"point":"1"})", "幸运女神降临", "您捡到的红包里有 1 金币已放入您的钱包", "1"},
        {R"({"point":0,"pointstar":2})", "恭喜", "您捡到的红包里有 2 枚幸运星已放入您的钱包", "2"},
        {R"({"point":0,"pointstar":0,"balance":5})", "恭喜", "您捡到的红包里有 5 元钱已放入您的钱包", "5"},
        {R"({"balance":0.5})", "很遗憾", "红包被别人抢走了，再接再厉", ""},
        {R"({})", "很遗憾", "红包被别人抢走了，再接再厉", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The reply is set before `start`, so it answers this case's play request.
        server.setReply("/user.php", "playgame", c.reply);
        ASSERT_TRUE(start());
        playRound();
        EXPECT_EQ(c.title, resultTitle());
        EXPECT_EQ(c.detail, resultDetail());
        EXPECT_TRUE(game->footerView->IconImage.lock()->image());
        auto attributed = game->footerView->detailLabel.lock()->attributedText();
        if (*c.number) {
            ASSERT_TRUE(attributed);
            // The attributes are read at the first UTF-16 unit after the fixed prefix, where the
            // number begins; the index is in UTF-16 units because that is what `attributesAt`
            // takes.
            const std::size_t at = pf::utf16Length("您捡到的红包里有 ");
            const pf::TextAttributes number = attributed->attributesAt(at);
            ASSERT_TRUE(number.font);
            EXPECT_TRUE(number.font->isBold());
            EXPECT_EQ(30, number.font->pointSize());
            EXPECT_TRUE(number.foregroundColor);
            const pf::TextAttributes body = attributed->attributesAt(0);
            ASSERT_TRUE(body.font);
            EXPECT_EQ(18, body.font->pointSize());
            EXPECT_FALSE(body.foregroundColor);
        }
        // The envelope opens for 2 s, then the panel comes in under the title.
        EXPECT_FALSE(game->spirt->isHidden());
        EXPECT_EQ(0, game->footerView->alpha());
        showResult();
        EXPECT_TRUE(game->spirt->isHidden());
        EXPECT_EQ(1, game->footerView->alpha());
        // The panel overlaps the 157-point title by 20 points and fills the rest of the 667-point
        // height: y 137, height 510.
        EXPECT_EQ(pf::CGRect(0, 157 - 20, 375, 667 - 157), game->footerView->frame());
        EXPECT_EQ(0, game->titleOverImage->frame().y());
        EXPECT_FALSE(game->gameAdButton);  // no game advertisement is stored
        // "game.leave" slides the game away within 0.5 s.
        ASSERT_TRUE(driver().tapId("game.leave"));
        advance(0.5);  // it slides away
        EXPECT_FALSE(gameOnScreen());
    }
}

// The free-round count, the play code, the token and the user record change only when the reply
// holds them.
TEST_F(GameTest, FreeRoundsPlayCodeAndRecordFollowTheReply) {
    auto user = pf::make<app::CreateguestMolde>();
    user->setToken(pf::Value("user-token"));
    app::Utility::setSaveUserInfo(user);
    ASSERT_TRUE(start());
    playRound();
    // These values come from the fake server's default play reply.
    EXPECT_EQ(2, app::Utility::hasPlayAllow());
    EXPECT_EQ(1290, app::Utility::getUserInfo()->get("score").integerValue());
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());
    showResult();
    ASSERT_TRUE(driver().tapId("game.leave"));
    advance(0.5);

    // A reply without allowcount, playcode or token leaves those as they were.
    app::Utility::setPlayGameOverDay(pf::Value(4));
    server.setReply("/user.php", "playgame", R"({"point":3,"score":7})");
    ASSERT_TRUE(start());
    playRound();
    EXPECT_EQ(4, app::Utility::hasPlayAllow());
    EXPECT_EQ("PC-0001", app::Utility::getPlayCode().text());
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());
    EXPECT_EQ(7, app::Utility::getUserInfo()->get("score").integerValue());
    showResult();
    ASSERT_TRUE(driver().tapId("game.leave"));
    advance(0.5);

    // A bare result carries no record: the stored one stays whole.
    const auto before = app::Utility::getUserInfo();
    server.setReply("/user.php", "playgame", R"({"point":3})");
    ASSERT_TRUE(start());
    playRound();
    EXPECT_EQ(before, app::Utility::getUserInfo());
    EXPECT_EQ(7, app::Utility::getUserInfo()->get("score").integerValue());
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());
}

// Each failure must close the game without a result panel and leave the user record, token, play
// code and free-round count as they were set before the round.
TEST_F(GameTest, ErrorTextsAndFailuresCloseTheGameAndKeepTheSession) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* toast;
        double closesAfter;  // seconds until the game is gone
    };
    const Case cases[] = {
        {"empty err_des", [&] { server.setReply("/user.php", "playgame", R"({"err_des":"","point":11})"); }, "", 0.35},
        {"escaped err_des",
         [&] { server.setReply("/user.php", "playgame", R"({"err_des":"%E4%BB%8A%E5%A4%A9%E5%B7%B2%E7%BB%8F%E7%8E%A9%E8%BF%87"})"); },
         "今天已经玩过", 0.35},
        {"not a JSON object", [&] { server.setFault("/user.php", "playgame", testsupport::Fault::garbage(), 1); }, "请求异常", 0},
        {"a JSON array", [&] { server.setReply("/user.php", "playgame", R"([{"point":11}])"); }, "请求异常", 0},
        {"an empty 200 reply", [&] { server.setReply("/user.php", "playgame", ""); }, "请求异常", 0},
        {"an empty 500 reply", [&] { server.setReply("/user.php", "playgame", "", 500); }, "请求异常", 0},
        {"server stopped", [&] { server.stop(); }, "请求异常", 0},
    };
    // The session is set up again in every iteration so that each case starts from the same stored
    // values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = pf::make<app::CreateguestMolde>();
        user->setToken(pf::Value("user-token"));
        app::Utility::setSaveUserInfo(user);
        app::Utility::savePlayCode(pf::Value("OLD"));
        app::Utility::setPlayGameOverDay(pf::Value(4));
        app::ToastView::reset();
        c.arrange();
        ASSERT_TRUE(start());
        playRound();
        EXPECT_EQ(c.toast, app::ToastView::visibleText());
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(game->view().get()));
        // Error-text cases keep the game on screen for 0.35 s; the game is still up at 0.3 s and
        // gone by 0.9 s.
        if (c.closesAfter > 0) {
            EXPECT_TRUE(gameOnScreen());
            advance(0.3);
            EXPECT_TRUE(gameOnScreen());
            advance(0.6);
        } else {
            advance(0.5);
        }
        EXPECT_FALSE(gameOnScreen());
        EXPECT_EQ(0, game->footerView->alpha());  // never a no-prize panel
        EXPECT_EQ(app::Utility::getUserInfo(), user);
        EXPECT_EQ("user-token", app::Utility::getToken().text());
        EXPECT_EQ("OLD", app::Utility::getPlayCode().text());
        EXPECT_EQ(4, app::Utility::hasPlayAllow());
        // Replies, faults and a stopped server are reset so that the next case meets the default
        // server again.
        server.clearReplies();
        server.clearFaults();
        if (!server.isRunning()) {
            ASSERT_TRUE(server.restart());
        }
        advance(2.0);
    }
}

// A share confirmed as successful must be reported as `doshare`, credited with a toast and then
// disable that game's share button.
TEST_F(GameTest, AConfirmedShareIsCreditedAndDisablesTheShareButton) {
    ASSERT_TRUE(start());
    playRound();
    showResult();
    pf::UIButton* share = game->footerView->shareButton.lock().get();
    ASSERT_TRUE(share->isEnabled());
    ASSERT_TRUE(driver().tapId("game.share"));
    advance(0.5);
    ASSERT_TRUE(game->activityView);
    EXPECT_TRUE(game->activityView->isShowing());
    EXPECT_EQ("分享到", game->activityView->title());
    ASSERT_EQ(1u, game->activityView->buttonArray().size());
    EXPECT_TRUE(driver().findByText("微信朋友圈"));
    // The sheet has exactly one button, the timeline target; tapping its image sends the message.
    driver().tapView(game->activityView->buttonArray()[0]->imageButton());
    advance(0.5);
    EXPECT_FALSE(game->activityView->isShowing());
    // Scene 1 on the game goes with the Timeline scene on the sent message.
    EXPECT_EQ(1, game->_scene);
    ASSERT_EQ(1u, messaging->sent.size());
    const pf::WebPageMessage& message = messaging->sent[0];
    EXPECT_EQ("我刚抢到10枚金币，快来一起抢红包！", message.title);
    EXPECT_EQ(server.url("/share/10086"), message.webpageUrl);
    EXPECT_EQ(PalyGameVC::kShareDescription, message.description);
    EXPECT_EQ("Quillmere", message.mediaTagName);
    EXPECT_EQ(pf::MessagingScene::Timeline, message.scene);
    EXPECT_FALSE(message.thumbData.empty());

    ASSERT_TRUE(messaging->answerShare(pf::kMessagingSuccess));
    // The wait is for the `doshare` request and also for the notification centre to deliver every
    // pending post.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/user.php", "doshare") == 1 && centre->pendingCount() == 0; }));
    ASSERT_TRUE(waitForRequests());
    ui().runUntilIdle();
    EXPECT_EQ("分享成功，10枚金币已存入您的钱包中", app::ToastView::visibleText());
    EXPECT_FALSE(share->isEnabled());

    // A replay presents a new game whose share button takes taps again.
    advance(1.0);
    ASSERT_TRUE(driver().tapId("game.again"));
    advance(0.1);
    auto next = gate->presentedGame();
    ASSERT_TRUE(next);
    ASSERT_NE(game, next);
    game = next;
    playRound();
    showResult();
    EXPECT_TRUE(game->footerView->shareButton.lock()->isEnabled());
}

// Where the messaging app takes no message (not there, or no key to register with), the share
// failed: the user is told so, as for a share cancelled in the messaging app, rather than left
// with a sheet that only closes.
TEST_F(GameTest, AShareTheMessagingAppCannotTakeSaysTheShareFailed) {
    ASSERT_TRUE(start());
    playRound();
    showResult();
    messaging->installed = false;
    ASSERT_TRUE(driver().tapId("game.share"));
    advance(0.5);
    driver().tapView(game->activityView->buttonArray()[0]->imageButton());
    advance(0.5);
    EXPECT_FALSE(game->activityView->isShowing());
    EXPECT_TRUE(messaging->sent.empty());
    EXPECT_EQ("分享失败", app::ToastView::visibleText());
    EXPECT_TRUE(game->footerView->shareButton.lock()->isEnabled());
}

TEST_F(GameTest, NoFreeRoundsAsksToPayAndTheCoinCheckLetsFourPassAndStopsThree) {
    // A free-round count of zero makes the gate ask for payment instead of presenting the game.
    app::Utility::setPlayGameOverDay(pf::Value(0));
    gate->playGame(true);
    ui().runUntilIdle();
    EXPECT_EQ(PlayGate::kNoFreeRoundsText, alertMessage());
    EXPECT_EQ("温馨提示", pf::UIAlertView::visibleAlerts().back()->title);
    ASSERT_TRUE(tapAlertButton("取消"));
    EXPECT_FALSE(gameOnScreen());
    EXPECT_FALSE(gate->isRMBPlayer);

    // 3 coins: the coin alert, whose "赚金币" selects the mall tab.
    coins = record(3);
    gate->playGame(true);
    ui().runUntilIdle();
    ASSERT_TRUE(tapAlertButton("任性"));
    EXPECT_EQ(PlayGate::kNoCoinsText, alertMessage());
    EXPECT_FALSE(gate->isRMBPlayer);
    EXPECT_FALSE(gameOnScreen());
    ASSERT_TRUE(tapAlertButton("赚金币"));
    EXPECT_EQ(2u, tabs().selectedIndex());
    EXPECT_FALSE(gameOnScreen());

    // No record at all counts as no coins.
    coins = nullptr;
    // Even a paid flag set on the gate beforehand does not skip the coin check when the record is
    // missing.
    gate->isRMBPlayer = true;
    gate->playGame(false);
    ui().runUntilIdle();
    EXPECT_EQ(PlayGate::kNoCoinsText, alertMessage());
    ASSERT_TRUE(tapAlertButton("取消"));

    // 4 coins pass, although the alert speaks of 5 per round.
    coins = record(4);
    gate->playGame(true);
    ui().runUntilIdle();
    ASSERT_TRUE(tapAlertButton("任性"));
    EXPECT_TRUE(gameOnScreen());
    ASSERT_TRUE(gate->presentedGame());
    // After a paid start the paid flag is clear on both the gate and the new game.
    EXPECT_FALSE(gate->presentedGame()->isRMBPlayer);
    EXPECT_FALSE(gate->isRMBPlayer);
}

// Replaying from the result panel goes back through the gate, so its free-round and coin checks
// run again.
TEST_F(GameTest, ReplayThroughTheGate) {
    coins = record(100);
    ASSERT_TRUE(start());
    // A reply with `allowcount` 0 leaves no free rounds for the replay.
    server.setReply("/user.php", "playgame", R"({"point":5,"allowcount":0})");
    playRound();
    showResult();
    EXPECT_EQ(0, app::Utility::hasPlayAllow());

    // No free rounds and not paid: the alert; "取消" keeps the result on screen.
    ASSERT_TRUE(driver().tapId("game.again"));
    advance(0.3);
    EXPECT_EQ(PlayGate::kNoFreeRoundsText, alertMessage());
    ASSERT_TRUE(tapAlertButton("取消"));
    // Cancelling keeps the same game and its result on screen.
    EXPECT_EQ(game, gate->presentedGame());
    EXPECT_TRUE(gameOnScreen());

    // "任性": the game closes and the gate runs paid: the coin check passes with 100 coins.
    ASSERT_TRUE(driver().tapId("game.again"));
    advance(0.3);
    // Paying closes the shown game and presents a new one from the gate.
    ASSERT_TRUE(tapAlertButton("任性"));
    auto paidGame = gate->presentedGame();
    ASSERT_TRUE(paidGame);
    EXPECT_NE(game, paidGame);
    EXPECT_TRUE(gameOnScreen());
    EXPECT_FALSE(gate->isRMBPlayer);

    // A paid replay with too few coins meets the coin alert.
    game = paidGame;
    playRound();
    showResult();
    coins = record(2);
    // Marking the game as paid makes its replay go through the coin check, which 2 coins fail.
    game->isRMBPlayer = true;
    ASSERT_TRUE(driver().tapId("game.again"));
    advance(0.3);
    EXPECT_FALSE(gameOnScreen());
    EXPECT_EQ(PlayGate::kNoCoinsText, alertMessage());
    EXPECT_FALSE(game->isRMBPlayer);
}

// A game that is dismissed and released must not send its play request or react to later timers
// and notifications.
TEST_F(GameTest, AClosedGameReceivesNothing) {
    std::weak_ptr<PalyGameVC> weak = start();
    advance(2.0);
    ASSERT_TRUE(game->isRoundRunning());
    game->dismissViewControllerAnimated(false);
    // Once the fixture's reference is dropped the game expires, so the gate holds nothing strong
    // to it.
    game.reset();
    ui().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    advance(5.0);  // the round's end and its timer find nothing
    EXPECT_EQ(0u, server.requestCount("/user.php", "playgame"));
    // The share notification is posted with no game left to receive it.
    pf::NotificationCenter::defaultCenter().post(PalyGameVC::kShareOkNotification);

    // Closed while the envelope opens: the panel's animation ends with nothing to show.
    weak = start();
    playRound();
    // Here the game is closed after the reply, while the envelope is opening, and the clock is
    // then run past the panel's entry.
    game->dismissViewControllerAnimated(false);
    game.reset();
    ui().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    advance(3.0);
}

// Runs the game on the `phone55` screen profile.
class WideGameTest : public GameTest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone55(); }
};

TEST_F(WideGameTest, WideScreensSlideFasterAndGetATallerTitle) {
    ASSERT_TRUE(start());
    EXPECT_EQ(200, game->titleOverImage->frame().height());
    advance(1.8);
    ASSERT_TRUE(game->isRoundRunning());
    const double before = game->gameBG->frame().y();
    advance(0.1);
    const double moved = game->gameBG->frame().y() - before;
    // On this profile the background moves in whole 12-point steps, at least nine of them in 0.1
    // s.
    EXPECT_NEAR(0, std::fmod(moved, 12.0), 1e-9);
    EXPECT_GE(moved, 9 * 12.0);
    // The panel's constants follow the screen kind.
    EXPECT_EQ(40, game->footerView->buttonY1);
    EXPECT_EQ(20, game->footerView->gongxiY);
}

// Runs the game on the `phone4` screen profile, where the panel's offsets stay at zero and the
// title keeps its 157-point height.
class SmallGameTest : public GameTest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
};

TEST_F(SmallGameTest, A640By1136ScreenKeepsTheFilesConstants) {
    ASSERT_TRUE(start());
    EXPECT_EQ(0, game->footerView->gongxiY);
    EXPECT_EQ(0, game->footerView->buttonY2);
    EXPECT_EQ(157, game->titleOverImage->frame().height());
}

}  // namespace
}  // namespace gametest
