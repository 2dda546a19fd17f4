// The daily big draw end to end: the screen opened by name, its draw from the fake API server,
// the rows the user sees, the footer page, joining and what a closed screen receives.
#include "app/WebVC.h"
#include "lottery/DataManager.h"
#include "lottery/EveryDayViewController.h"
#include "kit/ui/UIWebView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "tests/lottery/LotteryFixture.h"

namespace lotterytest {
namespace {

using lottery::EveryDayViewController;

// Keeps the screen from the last openDraw in draw. pressFooterPicture, longPressRecognisers and
// waitForFooter all read it, so they only work after openDraw has run in the same test.
class DrawTest : public LotteryTest {
protected:
    // Stores the result before returning it, so a failed open (no top screen, or a screen of
    // another class) also leaves draw null.
    std::shared_ptr<EveryDayViewController> openDraw() {
        draw = open<EveryDayViewController>("EveryDayViewController");
        return draw;
    }
    // The lookup result is cast, so this is null when the id is missing or belongs to something
    // other than a button; tests assert on it before reading its title.
    pf::UIButton* joinButton() { return dynamic_cast<pf::UIButton*>(driver().findById("draw.join")); }
    // Counts only getlottery calls to /lottery.php, so join requests are left out. The count
    // builds up over the whole test unless the server's requests are cleared.
    std::size_t drawRequests() { return server.requestCount("/lottery.php", "getlottery"); }
    // The draw fixture with some fields replaced.
    void replyDraw(const std::string& fields) {
        // The fixed part ends with a comma, so fields must be a non-empty list of members with no
        // leading comma. A key given here that repeats a fixed key comes later in the object.
        // JoiningShowsTheToastAndReloadsTheDraw expects the later member_count, 129, to be the one
        // shown.
        server.setReply("/lottery.php", "getlottery",
                        R"({"lottery_id":"7","title":"每日大奖","member_count":"5","is_joined":"0",)" + fields + "}");
    }
    // A failed ASSERT here only leaves this helper. settle then waits for both the join request
    // and the reload that follows it.
    void tapJoin() {
        ASSERT_TRUE(driver().tapId("draw.join"));
        settle();
    }

    // Long-presses the middle of the footer page's first picture (scrolled into view) and lets
    // the picture arrive and be scanned.
    void pressFooterPicture() {
        auto page = draw->webView;
        ASSERT_TRUE(page);
        pf::UIView* picture = firstPicture(page.get());
        ASSERT_TRUE(picture);
        // The picture's rect is turned into table coordinates because the content offset is in
        // that space.
        auto table = draw->tableView.lock();
        const pf::CGRect inTable = picture->convertRectToView(picture->bounds(), table.get());
        // Scrolls so the picture sits 100 points below the table's top, clamped at zero. A picture
        // at y 60 gives offset 0; one at y 500 gives offset 400.
        table->setContentOffset({0, std::max(0.0, inTable.y() - 100)});
        advance(0.1);
        // Converted again after scrolling, this time to window coordinates, since the press is
        // given in screen points. Before the scroll the frame would be stale.
        const pf::CGRect f = picture->convertRectToView(picture->bounds(), nullptr);
        // The press lands on the centre: a frame at x 20 with width 100 presses at x 70.
        driver().longPress({f.x() + f.width() / 2, f.y() + f.height() / 2});
        // The press starts a download of the picture. Its request must end before the loader's
        // count below can reach zero.
        ASSERT_TRUE(waitForRequests());
        ASSERT_TRUE(waitUntil([] { return pf::viewImageLoader().downloadCount() == 0; }));
        // Leaves time for the downloaded picture to be scanned and the action sheet to appear.
        advance(0.5);
    }
    // Searches depth first in subview order. A subview is tested before its children, and a whole
    // earlier sibling's subtree is searched before the next sibling. Returns null if there is no
    // image view anywhere.
    static pf::UIView* firstPicture(pf::UIView* v) {
        for (const auto& sub : v->subviews()) {
            if (dynamic_cast<pf::UIImageView*>(sub.get())) return sub.get();
            if (pf::UIView* found = firstPicture(sub.get())) return found;
        }
        return nullptr;
    }
    // Only long-press recognisers on the table are counted. A rebuild that added one without
    // removing the old one would give 2 here.
    int longPressRecognisers() {
        int n = 0;
        for (const auto& r : draw->tableView.lock()->gestureRecognizers())
            if (dynamic_cast<pf::UILongPressGestureRecognizer*>(r.get())) ++n;
        return n;
    }
    void waitForFooter() {
        // footerPage is null until the draw reply builds the page, so it is checked before
        // isLoaded is asked.
        ASSERT_TRUE(waitUntil([&] { return draw->footerPage() && draw->footerPage()->isLoaded(); }));
        advance(0.1);
    }

    std::shared_ptr<EveryDayViewController> draw;
};

TEST_F(DrawTest, ShowsTheDrawTheServerSent) {
    ASSERT_TRUE(openDraw());
    ASSERT_EQ(1u, drawRequests());
    // The token comes from the signed-in user that the fixture's SetUp saves.
    EXPECT_EQ("user-token", server.requests("/lottery.php", "getlottery").front().queryValue("token"));
    EXPECT_EQ(EveryDayViewController::kTitle, draw->title());
    EXPECT_TRUE(tabs().isTabBarHidden());
    // Once the load has ended, no progress overlay is left on the screen's view.
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(draw->view().get()));

    EXPECT_EQ("每日大奖：充电宝", labelText("draw.title"));
    EXPECT_EQ("128", labelText("draw.count"));  // sent as a number
    EXPECT_EQ("消耗10金币参与，每晚20:00开奖", labelText("draw.condition"));
    ASSERT_TRUE(joinButton());
    EXPECT_EQ("我要报名", joinButton()->titleForState(pf::UIControlStateNormal));
    EXPECT_TRUE(joinButton()->isUserInteractionEnabled());
    // Cash, coins sent as numbers, and a tier with neither flag.
    EXPECT_EQ("1名", labelText("draw.oneCount"));
    EXPECT_EQ("50元现金", labelText("draw.onePrize"));
    EXPECT_EQ("3名", labelText("draw.twoCount"));
    EXPECT_EQ("500金币", labelText("draw.twoPrize"));
    EXPECT_EQ("10名", labelText("draw.threeCount"));
    EXPECT_EQ("敬请期待", labelText("draw.threePrize"));

    // The description page must exist even when the fixture sends no detail.
    ASSERT_TRUE(draw->webView);
    EXPECT_EQ(draw->webView, draw->tableView.lock()->tableFooterView());
}

TEST_F(DrawTest, FooterIsTheDescriptionPageAndItsQrCodeOpensOnce) {
    // The three entries differ on purpose: a type as a number, a type as text holding the picture
    // address, and an entry with no type at all.
    const std::string detail = R"("detail":[{"type":0,"content":"扫码看玩法"},{"type":"1","content":")" +
                               server.url("/images/qr-task-link.png") + R"("},{"content":"每晚开奖"}])";
    replyDraw(detail);
    ASSERT_TRUE(openDraw());
    waitForFooter();
    auto table = draw->tableView.lock();
    EXPECT_EQ(draw->webView, table->tableFooterView());
    // The footer view takes the page's measured height, so the table can scroll over the whole
    // page.
    EXPECT_EQ(draw->footerPage()->measuredHeight(), draw->webView->frame().height());
    EXPECT_GT(draw->webView->frame().height(), 100);  // two paragraphs and the picture
    EXPECT_EQ(1, longPressRecognisers());

    // A join rebuilds the page; the table still has one recogniser, so one press shows one sheet.
    tapJoin();
    waitForFooter();
    EXPECT_EQ(1, longPressRecognisers());
    advance(2.0);  // the toast has gone
    pressFooterPicture();
    // Exactly one sheet shows that a single recogniser handled the press after the rebuild.
    EXPECT_EQ(1u, driver().findAllByClass<pf::UIActionSheet>().size());
    ASSERT_TRUE(driver().tapText("识别二维码"));
    advance(0.6);
    auto* web = dynamic_cast<app::WebVC*>(top());
    ASSERT_TRUE(web);
    // The address ends with the draw fixture's lottery_id, 7.
    EXPECT_EQ("http://127.0.0.1:9/task/7", web->loadedAddress());
}

TEST_F(DrawTest, EmptyDetailGivesAnEmptyPage) {
    // Covers both an empty detail array and a reply with no detail key at all.
    for (const char* detail : {R"("detail":[])", R"("x":0)"}) {
        SCOPED_TRACE(detail);
        replyDraw(detail);
        ASSERT_TRUE(openDraw());
        waitForFooter();
        EXPECT_EQ(draw->webView, draw->tableView.lock()->tableFooterView());
        // The search result is turned into text so that a failure prints "has rows" instead of a
        // bare bool.
        EXPECT_EQ("", vk::innerHTML(*draw->webView).find("<br") == std::string::npos ? "" : "has rows");
        // Going back lets the next case open a new screen from the home tab.
        back();
    }
}

TEST_F(DrawTest, JoinButtonFollowsIsJoined) {
    struct Case {
        const char* name;
        const char* before;  // the draw the screen showed first; null: the button as the file made it
        const char* field;
        const char* title;
        bool touchable;
    };
    const Case cases[] = {
        {"absent", nullptr, R"("x":0)", "我要报名", true},
        {"open", nullptr, R"("is_joined":"0")", "我要报名", true},
        {"joined", nullptr, R"("is_joined":"1")", "已报名", false},
        {"joined as a number", nullptr, R"("is_joined":1)", "已报名", false},
        {"another value", nullptr, R"("is_joined":"2")", "我要报名", true},
        // From a joined draw, a reload without "0" or "1" leaves the button as it was.
        {"absent after joined", R"("is_joined":"1")", R"("x":0)", "已报名", false},
        {"another value after joined", R"("is_joined":"1")", R"("is_joined":"2")", "已报名", false},
    };
    // Builds a minimal draw. The title is needed because a reply with none of the record's fields
    // maps to no draw.
    auto reply = [](const char* field) { return std::string(R"({"lottery_id":"7","title":"t",)") + field + "}"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When before is set, the first load shows that state and the case's field comes in on the
        // reload.
        server.setReply("/lottery.php", "getlottery", reply(c.before ? c.before : c.field));
        ASSERT_TRUE(openDraw());
        if (c.before) {
            server.setReply("/lottery.php", "getlottery", reply(c.field));
            // The reload is called directly so that no join request is involved.
            draw->realoatTable();
            settle();
        }
        ASSERT_TRUE(joinButton());
        EXPECT_EQ(c.title, joinButton()->titleForState(pf::UIControlStateNormal));
        EXPECT_EQ(c.touchable, joinButton()->isUserInteractionEnabled());
        back();
    }
}

TEST_F(DrawTest, AbsentConditionIsEmptyAndNoRecordChangesNothing) {
    replyDraw(R"("joinDescription":null)");
    ASSERT_TRUE(openDraw());
    EXPECT_EQ("", labelText("draw.condition"));
    // The 5 comes from replyDraw's fixed member_count.
    EXPECT_EQ("5", labelText("draw.count"));
    auto footer = draw->webView;

    // The join reloads the draw, whose replies map to no draw: the screen stays as it was.
    for (const char* reply : {"[]", "{}", "not json"}) {
        SCOPED_TRACE(reply);
        // Only getlottery is replaced, so the join request still gets its normal reply.
        server.setReply("/lottery.php", "getlottery", reply);
        tapJoin();
        EXPECT_EQ("5", labelText("draw.count"));
        EXPECT_EQ("每日大奖", labelText("draw.title"));
        // The same pointer shows that the footer page was not rebuilt.
        EXPECT_EQ(footer, draw->webView);
    }
}

TEST_F(DrawTest, JoiningShowsTheToastAndReloadsTheDraw) {
    ASSERT_TRUE(openDraw());
    // Set after opening, so the first load shows 5 and only the reload after the join brings 129
    // and the joined state.
    replyDraw(R"("member_count":129,"is_joined":"1")");
    tapJoin();
    const auto joins = server.requests("/lottery.php", "joinlottery");
    ASSERT_EQ(1u, joins.size());
    EXPECT_EQ("user-token", joins.front().queryValue("token"));
    EXPECT_EQ("7", joins.front().queryValue("lottery_id"));
    EXPECT_EQ(lottery::DataManager::kJoinedText, toast());
    // Two requests: the open's load and the reload after the join.
    EXPECT_EQ(2u, drawRequests());
    EXPECT_EQ("129", labelText("draw.count"));
    EXPECT_EQ("已报名", joinButton()->titleForState(pf::UIControlStateNormal));
    EXPECT_FALSE(joinButton()->isUserInteractionEnabled());
    // Joining always asks the server; it is never answered from the reply store.
    EXPECT_FALSE(centre->store().load(pf::HttpRequestCentre::storeKey(server.url(joins.front().target))));
}

TEST_F(DrawTest, AFailedJoinDoesNotReload) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* toast;
    };
    const Case cases[] = {
        {"error text", [&] { server.setFault("/lottery.php", "joinlottery", testsupport::Fault::errDes("%E5%B7%B2%E6%88%AA%E6%AD%A2")); },
         "已截止"},
        {"server stopped", [&] { server.stop(); }, "请求异常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case stopped the server, so it is restarted before faults and requests are
        // cleared.
        ASSERT_TRUE(server.isRunning() || server.restart());
        server.clearFaults();
        server.clearRequests();
        ASSERT_TRUE(openDraw());
        auto footer = draw->webView;
        // Clears any earlier toast so that one cannot satisfy the check below.
        app::ToastView::reset();
        c.arrange();
        tapJoin();
        EXPECT_EQ(c.toast, toast());
        // Only the open's load counts, which shows a failed join brings no reload.
        EXPECT_EQ(1u, drawRequests());
        EXPECT_EQ(footer, draw->webView);
        back();
    }
}

TEST_F(DrawTest, AClosedScreenReceivesNothing) {
    // The draw reply arrives after the screen has gone.
    server.setFault("/lottery.php", "getlottery", testsupport::Fault::hold(), 1);
    std::weak_ptr<EveryDayViewController> weak;
    {
        auto* home = top();
        // Pushed directly rather than through open, because settle would wait on the held request.
        auto screen = std::dynamic_pointer_cast<EveryDayViewController>(vk::pushVC(*home, "EveryDayViewController"));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        advance(0.5);
        weak = screen;
    }
    back();
    EXPECT_TRUE(weak.expired());
    server.releaseHeld();
    EXPECT_TRUE(waitForRequests());
    ui().runUntilIdle();
    // An empty toast shows the late reply reached no screen and showed no error.
    EXPECT_EQ("", toast());

    // The join's reply arrives after the screen has gone: its toast shows, nothing reloads.
    ASSERT_TRUE(openDraw());
    server.clearRequests();
    server.setFault("/lottery.php", "joinlottery", testsupport::Fault::hold(), 1);
    // Tapped directly because tapJoin's settle would wait on the held join.
    ASSERT_TRUE(driver().tapId("draw.join"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    weak = draw;
    // The fixture's own pointer must go too, or the screen would outlive back().
    draw.reset();
    back();
    EXPECT_TRUE(weak.expired());
    server.releaseHeld();
    EXPECT_TRUE(waitForRequests());
    ui().runUntilIdle();
    // The join's toast does not depend on the screen, so it still shows.
    EXPECT_EQ(lottery::DataManager::kJoinedText, toast());
    // Requests were cleared after the open, so zero means no reload followed the late join.
    EXPECT_EQ(0u, drawRequests());
}

TEST_F(DrawTest, TheNameOnlyTestRequestFailsAtOnceWithoutItsServer) {
    auto manager = lottery::DataManager::shareDataManager();
    // Each call returns the same shared manager.
    EXPECT_EQ(manager, lottery::DataManager::shareDataManager());
    unsetenv(lottery::DataManager::kTestServerVariable);
    bool failed = false;
    manager->lotteryBlock([](const std::shared_ptr<lottery::EveryLotteryModel>&) { FAIL(); },
                          [&](const pf::HttpError&) { failed = true; });
    // Checked without waiting: with no test server set, the failure callback runs before
    // lotteryBlock returns.
    EXPECT_TRUE(failed);
    // No request reaches the fake server at all.
    EXPECT_EQ(0u, server.requestCount());

    // With the setting, a POST to the test server; "description" fills the condition.
    server.setReply("/lottery.php", "getlottery", R"({"title":"测","description":"条件","unknown":1})");
    // The last argument overwrites any value already set.
    setenv(lottery::DataManager::kTestServerVariable, server.baseUrl().c_str(), 1);
    std::shared_ptr<lottery::EveryLotteryModel> got;
    manager->lotteryBlock([&](const std::shared_ptr<lottery::EveryLotteryModel>& m) { got = m; },
                          [](const pf::HttpError&) { FAIL(); });
    EXPECT_TRUE(waitUntil([&] { return got != nullptr; }));
    ASSERT_TRUE(got);
    // The reply's description key is stored as joinDescription; the unknown key is ignored.
    EXPECT_EQ("条件", got->get("joinDescription").text());
    EXPECT_EQ("测", got->get("title").text());
    EXPECT_EQ("POST", server.requests("/lottery.php", "getlottery").front().method);
}

}  // namespace
}  // namespace lotterytest
