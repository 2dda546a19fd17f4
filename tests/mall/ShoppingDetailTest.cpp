// The goods detail end to end: what it shows from the received and the fetched record, the
// full-screen bars, the exchange as a signed-in user and as a guest, failed exchanges, the
// prize mode, and a closed screen.
#include "app/UIViewController+Vk.h"
#include "app/WebVC.h"
#include "tests/mall/MallTestSupport.h"

namespace malltest {
namespace {

using mall::GoodModel;
using mall::ShoppingDetailVC;

// Pushes ShoppingDetailVC straight from the first tab's bottom screen, not from the mall list, so
// each test chooses the record the screen receives and the fake server's replies.
class DetailTest : public MallTest {
protected:
    void SetUp() override {
        MallTest::SetUp();
        // root is the bottom of nav(0). open() pushes from it and tests pop back to it, so the
        // stack holds root, then the detail, then whatever the detail pushes.
        root = nav(0).viewControllers().front();
    }
    void TearDown() override {
        // Drops the fixture's own strong references to both screens before the launched
        // application is torn down.
        detail.reset();
        root.reset();
        MallTest::TearDown();
    }

    // A record as a list row hands it over.
    static std::shared_ptr<GoodModel> rowRecord(pf::Value id = pf::Value(1)) {
        // Shaped like a list row's record. The id may be a number or a string: one test passes "1"
        // and still expects goodsid "1" in the request. point is a string here.
        auto good = pf::make<GoodModel>();
        good->set("id", id);
        good->set("name", pf::Value("列表里的名字"));
        good->set("title", pf::Value("列表里的标题"));
        good->set("point", pf::Value("300"));
        return good;
    }
    // A record as the prize list builds it: made by class name, fields set by name.
    static std::shared_ptr<GoodModel> prizeRecord() {
        // Builds the record the way the prize list does. If the class is not registered or the
        // cast fails, this returns nullptr, which callers check with ASSERT_TRUE.
        const pf::Class* cls = pf::Class::named("GoodModel");
        auto good = cls ? std::dynamic_pointer_cast<GoodModel>(cls->create()) : nullptr;
        if (!good) return nullptr;
        good->setValueForKey("id", pf::Value(1));
        good->setValueForKey("name", pf::Value("话费卡"));
        good->setValueForKey("title", pf::Value("50元面值"));
        good->setValueForKey("isfromPrize", pf::Value(true));
        return good;
    }
    // Passes the record as the push parameter, then advances 0.6 s for the push. With wait false
    // it skips settle(), so a held request stays in flight for inspection.
    void open(const std::shared_ptr<GoodModel>& record, bool wait = true) {
        detail = std::dynamic_pointer_cast<ShoppingDetailVC>(vk::pushVC(*root, "ShoppingDetailVC", pf::Value(record)));
        ASSERT_TRUE(detail);
        advance(0.6);
        if (wait) settle();
    }
    // The tests treat an empty saved username as a guest. The saved user info carries the token
    // that exchange requests send and the score that a successful reply replaces.
    void signIn(const char* token, long long score) {
        app::Utility::saveUsername(pf::Value("13800138000"));
        auto record = pf::make<app::CreateguestMolde>();
        record->setToken(pf::Value(token));
        record->set("score", pf::Value(score));
        app::Utility::setSaveUserInfo(record);
    }
    // Returns "?" once the weakly held label is gone, so the comparison fails with a readable
    // value.
    std::string shown(const std::weak_ptr<pf::UILabel>& label) { return label.lock() ? label.lock()->text() : "?"; }
    pf::UIButton& payButton() { return *detail->goPay.lock(); }
    void tapPay() {
        driver().tapView(&payButton());
        advance(0.5);
    }
    // Counts exchange requests the server received. Cancel, guest and prize paths must leave it at
    // zero.
    std::size_t exchanges() { return server.requestCount("/goods.php", "exchange"); }

    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<ShoppingDetailVC> detail;
};

TEST_F(DetailTest, ShowsTheReceivedRecordAtOnceThenTheFetchedOne) {
    // Holds only the first getgoods request, so the screen can be read while its fetch is
    // outstanding.
    server.setFault("/goods.php", "getgoods", Fault::hold(), 1);
    open(rowRecord(pf::Value("1")), false);
    // Waiting for one held request shows that the detail asks for the record as soon as it opens.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_EQ("1", server.requests("/goods.php", "getgoods").back().queryValue("goodsid"));
    // Before the reply, the title label shows the row's title and the type label shows the row's
    // name. The quantities line shows zeros because the row record has none, and a progress
    // overlay covers the view.
    EXPECT_EQ("列表里的标题", shown(detail->name));
    EXPECT_EQ("列表里的名字", shown(detail->typeLabel));
    EXPECT_EQ("300金币", shown(detail->money));
    EXPECT_EQ("商品总数:0  已兑换:0  余额:0", shown(detail->tuihuanStautue));
    EXPECT_TRUE(pf::ProgressOverlay::overlayForView(detail->view().get()));

    // Once released, the fetched record replaces every field. For example, a total of 20 with 1
    // exchanged gives a balance of 19, and the overlay is gone.
    server.releaseHeld();
    settle();
    EXPECT_EQ("10000毫安", shown(detail->name));
    EXPECT_EQ("充电宝", shown(detail->typeLabel));
    EXPECT_EQ("200金币", shown(detail->money));
    EXPECT_EQ("商品总数:20  已兑换:1  余额:19", shown(detail->tuihuanStautue));
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(detail->view().get()));
    EXPECT_EQ("立即兑换", payButton().currentTitle());
    EXPECT_TRUE(payButton().isEnabled());
}

TEST_F(DetailTest, TitleLineAndDescriptionFollowTheKindsTheServerSent) {
    struct Case {
        const char* name;
        const char* reply;
        const char* titleLine;
        bool hasContent;
    };
    // The first case's title is the number 2016 and the line shows the description instead. A
    // string title is shown even when a description exists.
    const Case cases[] = {
        {"a title that is a number", R"({"id": 1, "title": 2016, "description": "年终好礼", "content": "详情"})", "年终好礼", true},
        {"no content", R"({"id": 1, "title": "保温杯", "description": "杯子"})", "保温杯", false},
        {"content that is null", R"({"id": 1, "title": "保温杯", "content": null})", "保温杯", false},
        {"a long content", R"({"id": 1, "title": "充电宝", "content": "充电宝详情，充电宝详情，充电宝详情，充电宝详情，充电宝详情，充电宝详情，充电宝详情，充电宝详情。"})", "充电宝", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/goods.php", "getgoods", c.reply);
        open(rowRecord());
        EXPECT_EQ(c.titleLine, shown(detail->name));
        // jianjieHeght is the content label's height, zero when content is missing or null.
        // allConHegtht is that height plus kContentExtra, and the scroll view's content is taller
        // than the view's bounds by exactly that height.
        const double h = detail->jianjieHeght;
        EXPECT_EQ(c.hasContent, h > 0);
        EXPECT_EQ(h + ShoppingDetailVC::kContentExtra, detail->allConHegtht);
        EXPECT_EQ(h, detail->jianjie.lock()->frame().height());
        const pf::CGRect b = detail->view()->bounds();
        EXPECT_EQ((pf::CGSize{b.width(), b.height() + h}), detail->bgSrollview.lock()->contentSize());
        // Pops back to root between cases, so each case opens a fresh detail that fetches its own
        // reply.
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
    }
}

TEST_F(DetailTest, RunsFullScreenAndGivesTheBarsBackWhenItGoes) {
    auto application = pf::UIApplication::sharedApplication();
    open(rowRecord());
    // While shown, the detail hides both the status bar and the navigation bar. Leaving through
    // the control with id "detail.back" gives both back.
    EXPECT_TRUE(application->statusBarHidden);
    EXPECT_TRUE(nav(0).isNavigationBarHidden());
    ASSERT_TRUE(driver().tapId("detail.back"));
    advance(0.6);
    EXPECT_EQ(root.get(), nav(0).topViewController());
    EXPECT_FALSE(application->statusBarHidden);
    EXPECT_FALSE(nav(0).isNavigationBarHidden());
}

TEST_F(DetailTest, ASignedInUserExchangesAndKeepsTheTokenWhenTheReplyHasNone) {
    struct Case {
        const char* name;
        const char* reply;  // nullptr: the fixture (a record with its own token)
        const char* token;
        long long score;
    };
    // The first case uses the server's default exchange reply, which brings its own token and a
    // score of 780. The second case's reply has no token, so the saved T1 stays.
    const Case cases[] = {
        {"a record with a token", nullptr, "sample-token-0001", 780},
        {"a record without a token", R"({"score": 280, "star": 6})", "T1", 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn("T1", 1000);
        if (c.reply) server.setReply("/goods.php", "exchange", c.reply);
        open(rowRecord());
        // Counting getgoods requests before the exchange lets the test show that a successful
        // exchange does not fetch the record again.
        const std::size_t detailRequests = server.requestCount("/goods.php", "getgoods");

        // The first tap only asks for confirmation with kConfirmMessage. Cancelling must send no
        // exchange.
        tapPay();
        EXPECT_EQ(ShoppingDetailVC::kConfirmMessage, alertMessage());
        ASSERT_TRUE(tapAlertButton("取消"));
        settle();
        EXPECT_EQ(0u, exchanges());

        // The confirmed tap sends exactly one exchange, carrying the good's id and the saved token
        // T1.
        tapPay();
        ASSERT_TRUE(tapAlertButton("兑换"));
        settle();
        auto requests = server.requests("/goods.php", "exchange");
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("1", requests[0].queryValue("goodsid"));
        EXPECT_EQ("T1", requests[0].queryValue("token"));
        EXPECT_EQ("兑换成功", toast());
        // The session's score is replaced by the reply's score, while the token changes only when
        // the reply carries one.
        auto record = app::Utility::getUserInfo();
        ASSERT_TRUE(record);
        EXPECT_EQ(c.score, record->get("score").integerValue());
        EXPECT_EQ(c.token, app::Utility::getToken().text());
        // The screen stays, with the quantities it fetched when it opened.
        EXPECT_EQ(detail.get(), nav(0).topViewController());
        EXPECT_EQ("商品总数:20  已兑换:1  余额:19", shown(detail->tuihuanStautue));
        EXPECT_EQ(detailRequests, server.requestCount("/goods.php", "getgoods"));

        // Pops the screen, then clears requests, replies and the toast. This gives the next case
        // fresh counts and the default reply before the clock moves on 2 s.
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
        server.clearRequests();
        server.clearReplies();
        app::ToastView::reset();
        advance(2.0);
    }
}

TEST_F(DetailTest, AGuestIsSentToTheLoginScreenWithoutAnExchange) {
    // An empty username makes the user a guest. The tap then shows kGuestMessage instead of the
    // confirmation, and choosing login pushes LoginVC above the detail: root, detail, login makes
    // three.
    app::Utility::saveUsername(pf::Value(""));
    open(rowRecord());
    tapPay();
    EXPECT_EQ(ShoppingDetailVC::kGuestMessage, alertMessage());
    ASSERT_TRUE(tapAlertButton("登录"));
    EXPECT_EQ("LoginVC", nav(0).topViewController()->className());
    EXPECT_EQ(3u, nav(0).viewControllers().size()) << "on the same stack, above the detail";
    EXPECT_FALSE(pf::UIApplication::sharedApplication()->statusBarHidden) << "the login screen has its bars";
    EXPECT_FALSE(nav(0).isNavigationBarHidden());
    settle();
    EXPECT_EQ(0u, exchanges());
}

TEST_F(DetailTest, AFailedExchangeLeavesTheSessionAsItWas) {
    struct Case {
        const char* name;
        Fault fault;
        const char* reply;  // used when no fault is set
        const char* toast;
    };
    // Every failing reply shows the same generic toast: an HTTP error, an unparsable body, an
    // empty object, a list or a dropped connection. Only errDes puts the server's own message into
    // the toast.
    const Case cases[] = {
        {"502 page", Fault::httpError(502), nullptr, "请求异常"},
        {"garbage", Fault::garbage(), nullptr, "请求异常"},
        {"an empty object", Fault{}, "{}", "请求异常"},
        {"a list", Fault{}, R"([{"score": 1}])", "请求异常"},
        {"the server's refusal", Fault::errDes("金币不足"), nullptr, "金币不足"},
        {"dropped connection", Fault::drop(), nullptr, "请求异常"},
    };
    // Signs in and opens once; every case reuses this detail, so each failure must leave the
    // screen ready for the next tap.
    signIn("T1", 1000);
    const auto before = app::Utility::getUserInfo();
    open(rowRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both faults and replies, because a case sets either a reply or a one-shot fault.
        // A leftover from the previous case would otherwise answer instead.
        server.clearFaults();
        server.clearReplies();
        if (c.reply) server.setReply("/goods.php", "exchange", c.reply);
        else server.setFault("/goods.php", "exchange", c.fault, 1);
        tapPay();
        ASSERT_TRUE(tapAlertButton("兑换"));
        settle();
        EXPECT_EQ(c.toast, toast());
        // The saved user info must still be the same object as before, with score 1000, token T1
        // and no overlay left behind.
        EXPECT_EQ(before, app::Utility::getUserInfo());
        EXPECT_EQ(1000, before->get("score").integerValue());
        EXPECT_EQ("T1", app::Utility::getToken().text());
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(detail->view().get()));
        app::ToastView::reset();
        advance(2.0);
    }
}

TEST_F(DetailTest, PrizeModeClaimsOnTheWebPageOrStaysDisabled) {
    struct Case {
        const char* name;
        const char* reply;
        bool claimable;
    };
    const Case cases[] = {
        {"claimable", R"({"id": 1, "title": "话费卡", "is_goto": 1, "goto_url": "http://127.0.0.1/claim?id=1"})", true},
        {"to be claimed but no page", R"({"id": 1, "title": "话费卡", "is_goto": true})", false},
        {"to be claimed, empty page", R"({"id": 1, "title": "话费卡", "is_goto": "1", "goto_url": ""})", false},
        {"not to be claimed", R"({"id": 1, "title": "话费卡", "is_goto": 0, "goto_url": "http://127.0.0.1/claim"})", false},
        {"no claim fields", R"({"id": 1, "title": "话费卡"})", false},
    };
    // Runs every case signed in and then as a guest. The username emptied before the guest pass
    // stays empty for all of it. Only the case with an is_goto of 1 and a non-empty goto_url
    // enables the button.
    signIn("T1", 1000);
    for (bool guest : {false, true}) {
        if (guest) app::Utility::saveUsername(pf::Value(""));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (guest ? " (guest)" : ""));
            server.setReply("/goods.php", "getgoods", c.reply);
            auto record = prizeRecord();
            ASSERT_TRUE(record);
            open(record);
            EXPECT_TRUE(detail->isfromPrizeOK);
            // A claimable prize shows 领取奖品 in both the normal and the highlighted state.
            EXPECT_EQ(c.claimable, payButton().isEnabled());
            if (c.claimable) {
                EXPECT_EQ("领取奖品", payButton().currentTitle());
                EXPECT_EQ("领取奖品", payButton().titleForState(pf::UIControlStateHighlighted));
            }
            // A prize tap never shows an alert. When claimable, it pushes WebVC with goto_url as
            // its isGotoUrl parameter, and no exchange is ever sent.
            tapPay();
            EXPECT_TRUE(pf::UIAlertView::visibleAlerts().empty());
            auto* web = dynamic_cast<app::WebVC*>(nav(0).topViewController());
            EXPECT_EQ(c.claimable, web != nullptr);
            if (web) {
                EXPECT_EQ("http://127.0.0.1/claim?id=1", vk::parameters(*web)["isGotoUrl"].text());
            }
            settle();
            EXPECT_EQ(0u, exchanges());
            nav(0).popToRootViewControllerAnimated(false);
            ui().runUntilIdle();
        }
    }
}

// The same button, "立即兑换" both times, enabled for an exchange and disabled for a prize that
// cannot be claimed: disabled, it is drawn paler, so it does not look like one to tap.
TEST_F(DetailTest, TheDisabledButtonLooksPaler) {
    signIn("T1", 1000);
    // With is_goto "0", the prize opening gets a disabled button while the row opening stays
    // enabled. Both show 立即兑换, so only the drawing can tell them apart.
    server.setReply("/goods.php", "getgoods", R"({"id": 2, "title": "无线蓝牙耳机", "is_goto": "0"})");
    std::shared_ptr<pf::UIImage> pictures[2];
    pf::CGRect button;
    for (bool prize : {false, true}) {
        open(prize ? prizeRecord() : rowRecord());
        EXPECT_EQ(!prize, payButton().isEnabled());
        EXPECT_EQ("立即兑换", payButton().currentTitle());
        // Takes the frame in window coordinates. The frame from the second opening crops both
        // renders.
        button = payButton().convertRectToView(payButton().bounds(), nullptr);
        // pictures[0] is the enabled render and pictures[1] the disabled one, because the bool
        // prize is used as the index.
        pictures[prize] = driver().render(nullptr, 1);
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
    }
    // More than half the pixels inside the frame must differ. For example, a 100 x 40 frame needs
    // over 2000 differing pixels, more than a title change alone would touch.
    int differing = 0;
    for (int y = static_cast<int>(button.minY()); y < static_cast<int>(button.maxY()); ++y)
        for (int x = static_cast<int>(button.minX()); x < static_cast<int>(button.maxX()); ++x)
            differing += pictures[0]->pixel(x, y) != pictures[1]->pixel(x, y);
    EXPECT_GT(differing, button.width() * button.height() / 2) << "the background differs, not only the title";
    // Beside the title: the disabled background is lighter in every channel.
    const int x = static_cast<int>(button.minX()) + 8, y = static_cast<int>(button.midY());
    for (int shift : {16, 8, 0})
        EXPECT_GT((pictures[1]->pixel(x, y) >> shift) & 0xff, (pictures[0]->pixel(x, y) >> shift) & 0xff) << shift;
}

TEST_F(DetailTest, AClosedDetailReceivesNothingButAnExchangeStillCounts) {
    signIn("T1", 1000);
    open(rowRecord());
    // Holds the exchange so the detail can be closed while its request is in flight.
    server.setFault("/goods.php", "exchange", Fault::hold(), 1);
    tapPay();
    ASSERT_TRUE(tapAlertButton("兑换"));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // The second detail's record fetch is held as well, which makes two held requests.
    server.setFault("/goods.php", "getgoods", Fault::hold(), 1);
    std::weak_ptr<ShoppingDetailVC> weak = detail;
    // After this reset the navigation stack is the last owner the test leaves. Popping to root
    // must let both details expire even though their requests are still pending.
    detail.reset();
    // A second detail whose record request is still on its way goes too.
    open(rowRecord(), false);
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));
    std::weak_ptr<ShoppingDetailVC> second = detail;
    detail.reset();
    nav(0).popToRootViewControllerAnimated(false);
    ui().runUntilIdle();
    advance(0.5);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(pf::UIApplication::sharedApplication()->statusBarHidden);

    // Releasing delivers both replies after the screens are gone. The exchange reply still sets
    // the session score to 780 and shows the success toast.
    server.releaseHeld();
    settle();
    // The coins were spent on the server: the session takes the reply all the same.
    EXPECT_EQ(780, app::Utility::getUserInfo()->get("score").integerValue());
    EXPECT_EQ("兑换成功", toast());
}

}  // namespace
}  // namespace malltest
