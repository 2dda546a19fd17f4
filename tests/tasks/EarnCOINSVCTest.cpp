// The earn-coins activity list end to end: opened by class name over the first tab, its pages
// answered by the fake API server, rows tapped by identifier and time on the manual clock.
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "platform/ui/ProgressOverlay.h"
#include "tasks/EarnCOINSVC.h"
#include "tasks/TaskClasses.h"
#include "tests/app/LaunchedApp.h"

namespace taskstest {
namespace {

using tasks::EarnCOINSVC;

std::string activity(int id, const std::string& url) {
    return R"({"author":"主办方","createtime":"2016-06-01","detail_url":")" + url + R"(","id":)" + std::to_string(id) +
           R"(,"name":"活动)" + std::to_string(id) + R"(","task_count":3,"task_point":"150"})";
}

class EarnCOINSVCTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        tasks::registerTaskClasses();
        apptest::LaunchedAppTest::SetUp();
    }
    // Opens the list by name and lets its delayed first request run.
    void open() {
        screen = std::dynamic_pointer_cast<EarnCOINSVC>(vk::pushVC(*nav(0).topViewController(), "EarnCOINSVC", pf::Value()));
        ASSERT_TRUE(screen);
        ui().runUntilIdle();
        advance(0.5);
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        advance(0.05);
    }
    std::size_t asked() { return server.requestCount("/ios_score_activity.php", "getactivitylist"); }
    // Requests for the page.
    std::size_t asked(int page) {
        std::size_t n = 0;
        for (const auto& r : server.requests("/ios_score_activity.php", "getactivitylist"))
            if (r.queryValue("previous") == std::to_string(page)) ++n;
        return n;
    }
    std::shared_ptr<tasks::EarnCell> row(pf::NSInteger i) {
        auto table = screen->EarnTable.lock();
        table->scrollToRowAtIndexPath(pf::NSIndexPath::indexPathForRow(i, 0), pf::UITableViewScrollPosition::Top, false);
        ui().runUntilIdle();
        advance(0.05);
        return std::dynamic_pointer_cast<tasks::EarnCell>(table->cellForRowAtIndexPath(pf::NSIndexPath::indexPathForRow(i, 0)));
    }

    std::shared_ptr<EarnCOINSVC> screen;
};

TEST_F(EarnCOINSVCTest, FirstPageAfterADelayShowsRowsAndEndsPaging) {
    screen = std::dynamic_pointer_cast<EarnCOINSVC>(vk::pushVC(*nav(0).topViewController(), "EarnCOINSVC", pf::Value()));
    ASSERT_TRUE(screen);
    ui().runUntilIdle();
    EXPECT_EQ(0u, asked());  // not before a tenth of a second
    advance(0.15);
    settle();
    ASSERT_EQ(1u, asked());
    const auto request = server.requests("/ios_score_activity.php", "getactivitylist").front();
    EXPECT_EQ("1", request.queryValue("previous"));
    EXPECT_EQ("20", request.queryValue("next"));
    EXPECT_FALSE(request.hasQuery("token"));
    EXPECT_EQ("赚金币", screen->title());

    ASSERT_EQ(2u, screen->dataArray.size());
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ("夏日活动", first->namelable.lock()->text());
    EXPECT_EQ("主办：赚金币官方", first->authorLabel.lock()->text());
    EXPECT_EQ("有效时间：2016-06-01", first->timeLable.lock()->text());
    EXPECT_EQ("任务数量：3", first->task_count.lock()->text());
    EXPECT_EQ("任务奖励：150", first->task_point.lock()->text());
    auto second = row(1);  // numbers sent as texts read the same
    EXPECT_EQ("任务数量：5", second->task_count.lock()->text());
    // "count" 2 with two rows held: no load-more.
    EXPECT_FALSE(screen->offersMore());
}

TEST_F(EarnCOINSVCTest, RowOpensTheDetailAddressEscapedOnce) {
    struct Case {
        const char* name;
        std::string url, expected;
    };
    const Case cases[] = {
        {"spaces and Chinese", "http://127.0.0.1:9/a/夏日 活动.html?x=1&y=\\\"q\\\"",
         "http://127.0.0.1:9/a/%E5%A4%8F%E6%97%A5%20%E6%B4%BB%E5%8A%A8.html?x=1&y=%22q%22"},
        {"already escaped", "http://127.0.0.1:9/a/school%20days.html", "http://127.0.0.1:9/a/school%20days.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/ios_score_activity.php", "getactivitylist", R"({"count":1,"activity":[)" + activity(1, c.url) + "]}");
        open();
        auto cell = row(0);
        ASSERT_TRUE(cell);
        driver().tapView(cell.get());
        advance(0.5);
        pf::UIViewController* top = nav(0).topViewController();
        ASSERT_TRUE(top);
        EXPECT_EQ("WebVC", top->className());
        EXPECT_EQ(c.expected, vk::parameters(*top).text());
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
        advance(0.5);
    }
}

TEST_F(EarnCOINSVCTest, LoadMoreAppendsAndAFailedPageIsAskedAgain) {
    server.setReply("/ios_score_activity.php", "getactivitylist",
                    R"({"count":3,"activity":[)" + activity(1, "http://127.0.0.1:9/1") + "," + activity(2, "http://127.0.0.1:9/2") + "]}");
    open();
    ASSERT_TRUE(screen->offersMore());
    // The load-more footer, as the user reaches it.
    auto loadMore = [&] {
        // Held, since the last page's reply takes the footer away.
        std::shared_ptr<pf::RefreshFooter> footer;
        for (const auto& sub : screen->EarnTable.lock()->subviews())
            if (auto f = std::dynamic_pointer_cast<pf::RefreshFooter>(sub)) footer = f;
        ASSERT_TRUE(footer);
        footer->beginRefreshing();
        ui().runUntilIdle();
        settle();
        EXPECT_FALSE(footer->isRefreshing());
    };
    auto lastPageAsked = [&] {
        return server.requests("/ios_score_activity.php", "getactivitylist").back().queryValue("previous");
    };
    // The next page fails: the page goes back so the next load-more asks for page 2 again.
    server.setFault("/ios_score_activity.php", "getactivitylist", testsupport::Fault::drop(), 1);
    loadMore();
    EXPECT_EQ("2", lastPageAsked());
    EXPECT_EQ(1, screen->page);
    EXPECT_EQ(2u, screen->dataArray.size());
    EXPECT_EQ(app::kRequestFailedText, app::ToastView::lastText());
    // An error text instead of the page: the same.
    server.setFault("/ios_score_activity.php", "getactivitylist", testsupport::Fault::errDes("稍后再试"), 1);
    loadMore();
    EXPECT_EQ("2", lastPageAsked());
    EXPECT_EQ(1, screen->page);
    EXPECT_EQ(2u, screen->dataArray.size());
    EXPECT_EQ("稍后再试", app::ToastView::lastText());

    server.setReply("/ios_score_activity.php", "getactivitylist", R"({"count":3,"activity":[)" + activity(3, "http://127.0.0.1:9/3") + "]}");
    loadMore();
    EXPECT_EQ("2", lastPageAsked());
    ASSERT_EQ(3u, screen->dataArray.size());
    EXPECT_EQ("活动3", screen->dataArray[2]->get("name").text());
    EXPECT_FALSE(screen->offersMore());
}

// A reply that is not a JSON object is no answer: a pull keeps the rows, a load-more keeps the
// page, and the refresh controls end. (A JSON object is an answer even without activities, an
// empty page: the list replies test covers those.)
TEST_F(EarnCOINSVCTest, RepliesThatAreNoJsonObjectKeepTheRowsAndThePage) {
    // Five rows: more than the screen holds, so the load-more footer stays out of sight.
    std::string firstPage = R"({"count":30,"activity":[)";
    for (int id = 1; id <= 5; ++id) firstPage += (id > 1 ? "," : "") + activity(id, "http://127.0.0.1:9/a");
    server.setReply("/ios_score_activity.php", "getactivitylist", firstPage + "]}");
    open();
    auto table = screen->EarnTable.lock();
    ASSERT_TRUE(table);
    std::size_t firstPages = asked(1);
    for (const char* reply :
         {"", "garbage{", R"([{"id":9}])", R"("activity")"}) {
        SCOPED_TRACE(reply);
        server.setReply("/ios_score_activity.php", "getactivitylist", reply);
        const pf::CGRect f = table->convertRectToView(table->bounds(), nullptr);
        driver().drag({f.midX(), f.midY() - 100}, {f.midX(), f.midY() + 100}, 0.5);
        advance(0.2);
        settle();
        EXPECT_EQ(firstPages + 1, asked(1)) << "the pull asks for page 1";
        firstPages = asked(1);
        EXPECT_EQ(5u, screen->dataArray.size());
        EXPECT_EQ(5, table->numberOfRowsInSection(0));
        EXPECT_TRUE(screen->offersMore());

        screen->page += 1;
        screen->requestList();
        settle();
        EXPECT_EQ(1, screen->page) << "the page that did not come is asked for again";
        EXPECT_EQ(5u, screen->dataArray.size());
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(screen->view().get()) &&
                     pf::ProgressOverlay::overlayForView(screen->view().get())->isShowing());
        advance(1.0);  // the header goes back
    }
}

TEST_F(EarnCOINSVCTest, ClosedBeforeTheFirstRequestSendsNothing) {
    auto pushed = vk::pushVC(*nav(0).topViewController(), "EarnCOINSVC", pf::Value());
    ASSERT_TRUE(pushed);
    ui().runUntilIdle();
    nav(0).popToRootViewControllerAnimated(false);
    pushed.reset();
    ui().runUntilIdle();
    advance(1.0);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(0u, asked());
}

}  // namespace
}  // namespace taskstest
