// The task centre end to end: the tab's type list as pages, each page's task grid with its
// paging, answered by the fake API server; taps by identifier on the manual clock.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ProgressOverlay.h"
#include "tasks/TaskClasses.h"
#include "tasks/TaskDetailVC.h"
#include "tasks/TaskSuperVC.h"
#include "tasks/TaskViewController.h"
#include "tests/app/LaunchedApp.h"

namespace taskstest {
namespace {

using tasks::TaskSuperVC;
using tasks::TaskViewController;
using testsupport::Fault;

// A reply of `count` tasks with ids from `firstId`.
std::string pageReply(int count, int firstId = 1) {
    // pageReply(2, 5) gives ids "5" and "6"; each id is text, its award_count the same number as a
    // number, with typeid "1", an empty picurl and an empty detail.
    std::string out = R"({"data":[)";
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        if (i) out += ",";
        out += R"({"id":")" + std::to_string(id) + R"(","typeid":"1","award_count":)" + std::to_string(id) +
               R"(,"picurl":"","detail":[]})";
    }
    return out + "]}";
}

// Each test launches the app with a stored user token tok-1; the centre comes from the second tab
// or is pushed on the first.
class TaskCentreTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        tasks::registerTaskClasses();
        LaunchedAppTest::SetUp();
        // The user is built in an immediately called lambda and stored before any request goes
        // out.
        app::Utility::setSaveUserInfo([] {
            auto user = pf::make<app::CreateguestMolde>();
            user->setToken(pf::Value("tok-1"));
            return user;
        }());
    }
    // Lets requests finish and the screens settle; `held` requests may stay out.
    void settle(std::size_t held = 0) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(waitUntil(
                [&] { return centre->pendingCount() <= held && !pf::RunLoop::main().hasPendingPosts(); }));
            ui().runUntilIdle();
            advance(0.3);
        }
    }
    // The tab's task centre, shown.
    TaskSuperVC& tabCentre() {
        // Tab index 1 holds the centre as the root of its stack.
        tapTab(1);
        settle();
        return dynamic_cast<TaskSuperVC&>(*nav(1).viewControllers().front());
    }
    // A task centre pushed on the first tab, as the Mine tab opens it.
    std::shared_ptr<TaskSuperVC> pushedCentre(bool fromMine) {
        auto centre = pf::make<TaskSuperVC>();
        // Set before the push; the pages the centre builds carry the flag, as the Mine-tab test
        // checks.
        centre->isFromMine = fromMine;
        nav(0).pushViewController(centre, false);
        settle();
        return centre;
    }
    static std::vector<std::string> titles(TaskSuperVC& centre) {
        std::vector<std::string> out;
        // One title per child page, in order.
        for (const auto& child : centre.childViewControllers()) out.push_back(child->title());
        return out;
    }
    static TaskViewController& page(TaskSuperVC& centre, std::size_t i) {
        return dynamic_cast<TaskViewController&>(*centre.childViewControllers().at(i));
    }
    static std::vector<std::string> ids(const TaskViewController& page) {
        std::vector<std::string> out;
        // Each record's id as text.
        for (const pf::Value& t : page.taskList) out.push_back(t.object()->valueForKey("id").text());
        return out;
    }
    std::vector<testsupport::RecordedRequest> pageRequests() {
        std::vector<testsupport::RecordedRequest> out;
        // Only the list actions of either kind, in the order the server saw them.
        for (const auto& r : server.requests("/task.php"))
            if (r.action() == "GetTaskList" || r.action() == "GetMyTaskList") out.push_back(r);
        return out;
    }
    void loadMore(TaskViewController& page) {
        // After an empty page the footer is removed, so a load-more needs it back.
        ASSERT_TRUE(page.footer());
        page.footer()->beginRefreshing();
        settle();
    }
    void pullToRefresh(TaskViewController& page, std::size_t held = 0) {
        page.header()->beginRefreshing();
        settle(held);
    }
    // The task the opened detail asked for.
    std::string openedTaskId() {
        // Waits for the detail's request to arrive; an empty string means no detail was asked for.
        EXPECT_TRUE(waitForRequests());
        auto requests = server.requests("/task.php", "GetTaskDetail");
        return requests.empty() ? std::string() : requests.back().queryValue("id");
    }
    std::size_t rows(TaskViewController& page) {
        // Rows, not tasks: two tasks share a row.
        return static_cast<std::size_t>(page.taskTableview.lock()->numberOfRowsInSection(0));
    }
};

TEST_F(TaskCentreTest, TabShowsAllFirstThenTheServersTypesWithoutTheInternalOne) {
    // "全部" leads, then the four types of the default reply.
    TaskSuperVC& centre = tabCentre();
    EXPECT_EQ("任务中心", centre.title());
    EXPECT_EQ((std::vector<std::string>{"全部", "关注任务", "下载任务", "注册任务", "分享任务"}), titles(centre));
    ASSERT_EQ(5u, centre.titleLabels().size());
    EXPECT_EQ("全部", centre.titleLabels()[0]->text());
    // The store holds the same list, "全部" included; card type names come from it.
    EXPECT_EQ(5u, app::Utility::getTaskTypeList().count());
    EXPECT_EQ("分享任务", app::Utility::getTaskTypeListIemName(pf::Value("4")));
    EXPECT_EQ("其他任务", app::Utility::getTaskTypeListIemName(pf::Value("5")));
    auto requests = server.requests("/task.php", "GetTaskTypeList");
    ASSERT_EQ(1u, requests.size());
    // The type list is asked for without a token.
    EXPECT_FALSE(requests[0].hasQuery("token"));
}

TEST_F(TaskCentreTest, TypeListCases) {
    struct Case {
        const char* name;
        const char* reply;
        std::vector<std::string> titles;
    };
    // Only the first entry with id 5, text or number, is dropped; a later "5" stays. A missing,
    // null or empty name takes the fallback. An object for data counts as one type; null or
    // missing data leaves only "全部".
    const Case cases[] = {
        {"no types", R"({"data":[]})", {"全部"}},
        {"only the first 5 goes", R"({"data":[{"id":"5","name":"A"},{"id":"1","name":"B"},{"id":"5","name":"C"}]})",
         {"全部", "B", "C"}},
        {"5 as a number", R"({"data":[{"id":5,"name":"A"},{"id":"2","name":"B"}]})", {"全部", "B"}},
        {"no name", R"({"data":[{"id":"1"},{"id":"2","name":null},{"id":"3","name":""}]})",
         {"全部", "其他任务", "其他任务", "其他任务"}},
        {"an object for the list is one type", R"({"data":{"id":"1","name":"A"}})", {"全部", "A"}},
        {"null for the list", R"({"data":null})", {"全部"}},
        {"no data", R"({"types":[]})", {"全部"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/task.php", "GetTaskTypeList", c.reply);
        // Pushed on the first tab and popped after each case, so each case sends a fresh type
        // request.
        auto centre = pushedCentre(false);
        EXPECT_EQ(c.titles, titles(*centre));
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(TaskCentreTest, AFailedTypeListIsToastedAndLeavesNoPages) {
    struct Case {
        const char* name;
        Fault fault;
        const char* toast;
    };
    // A transport failure and an error page both show the generic text; a server message is shown
    // as sent.
    const Case cases[] = {
        {"transport", Fault::drop(), "请求异常"},
        {"error page", Fault::httpError(500), "请求异常"},
        {"server error", Fault::errDes("类型暂不可用"), "类型暂不可用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ToastView::reset();
        server.setFault("/task.php", "GetTaskTypeList", c.fault);
        auto centre = pushedCentre(false);
        EXPECT_EQ(c.toast, app::ToastView::lastText());
        // No pages, no titles and no list requests follow a failed type list.
        EXPECT_TRUE(centre->childViewControllers().empty());
        EXPECT_TRUE(centre->titleLabels().empty());
        EXPECT_EQ(0u, pageRequests().size());
        // The fault is removed before the next case sets its own.
        server.clearFaults();
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(TaskCentreTest, APageAsksForItsFirstPageWhenItFirstShows) {
    TaskSuperVC& centre = tabCentre();
    auto requests = pageRequests();
    ASSERT_EQ(1u, requests.size());  // only the page on screen
    EXPECT_EQ("GetTaskList", requests[0].action());
    // "全部" sends typeid present but empty, and pages from 1 with 20 tasks a page.
    EXPECT_TRUE(requests[0].hasQuery("typeid"));
    EXPECT_EQ("", requests[0].queryValue("typeid"));
    EXPECT_EQ("1", requests[0].queryValue("previous"));
    EXPECT_EQ("20", requests[0].queryValue("next"));
    EXPECT_EQ("tok-1", requests[0].queryValue("token"));
    // The default reply fills the first page with 20 tasks.
    EXPECT_EQ(20u, page(centre, 0).taskList.size());

    ASSERT_TRUE(driver().tapText("下载任务"));
    settle();
    requests = pageRequests();
    ASSERT_EQ(2u, requests.size());
    // The type's page asks with its own id when first shown.
    EXPECT_EQ("2", requests[1].queryValue("typeid"));
    ASSERT_TRUE(driver().tapText("全部"));
    settle();
    EXPECT_EQ(2u, pageRequests().size());  // loaded once
}

TEST_F(TaskCentreTest, FromTheMineTabEveryPageListsTheUsersOwnTasks) {
    auto centre = pushedCentre(true);
    ASSERT_TRUE(driver().tapText("关注任务"));
    settle();
    auto requests = pageRequests();
    ASSERT_EQ(2u, requests.size());
    // Opened from Mine, every page asks for the user's own tasks; typeid stays empty for "全部" and
    // is the type's id otherwise.
    for (const auto& r : requests) EXPECT_EQ("GetMyTaskList", r.action());
    EXPECT_EQ("", requests[0].queryValue("typeid"));
    EXPECT_EQ("1", requests[1].queryValue("typeid"));
    EXPECT_TRUE(page(*centre, 1).isFromMine);
}

TEST_F(TaskCentreTest, GridOfTwoCardsARowOpensTheTappedTask) {
    server.setReply("/task.php", "GetTaskList", pageReply(3));
    TaskSuperVC& centre = tabCentre();
    TaskViewController& all = page(centre, 0);
    // Three tasks need two rows; the last row has one card, so there is no card 3.
    EXPECT_EQ(2u, rows(all));
    ASSERT_TRUE(driver().findById("task.card.2"));
    EXPECT_FALSE(driver().findById("task.card.3"));
    // Card 1 holds the second task, id "2", since the ids start at 1.
    ASSERT_TRUE(driver().tapId("task.card.1"));
    advance(0.6);
    auto* detail = dynamic_cast<tasks::TaskDetailVC*>(nav(1).topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ("2", openedTaskId());
}

TEST_F(TaskCentreTest, TwentyTasksTheRightCardOfTheFourthRowIsTaskSeven) {
    // Ids start at 0, so each card's index is its task's id; the fourth row's right card is index
    // 7.
    server.setReply("/task.php", "GetTaskList", pageReply(20, 0));
    TaskSuperVC& centre = tabCentre();
    TaskViewController& all = page(centre, 0);
    EXPECT_EQ(10u, rows(all));
    auto table = all.taskTableview.lock();
    // Scrolls the fourth row to the top so its cards can be tapped.
    table->scrollToRowAtIndexPath({0, 3}, pf::UITableViewScrollPosition::Top, false);
    advance(0.2);
    ASSERT_TRUE(driver().tapId("task.card.7"));
    advance(0.6);
    auto* detail = dynamic_cast<tasks::TaskDetailVC*>(nav(1).topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ("7", openedTaskId());
}

TEST_F(TaskCentreTest, LoadMoreAppendsAndAnEmptyPageEndsPagingUntilARefreshBringsTasks) {
    server.setReply("/task.php", "GetTaskList", pageReply(20, 1));
    TaskSuperVC& centre = tabCentre();
    TaskViewController& all = page(centre, 0);
    // The next page: 5 more tasks from id 21.
    server.setReply("/task.php", "GetTaskList", pageReply(5, 21));
    loadMore(all);
    EXPECT_EQ("2", pageRequests().back().queryValue("previous"));
    EXPECT_EQ(25u, all.taskList.size());
    // 25 tasks take 13 rows, the last with one card.
    EXPECT_EQ(13u, rows(all));
    EXPECT_EQ(2, all.mpage());
    EXPECT_FALSE(all.footer()->isRefreshing());

    // An empty page keeps the list and removes the footer; it was asked for page 3.
    server.setReply("/task.php", "GetTaskList", R"({"data":[]})");
    loadMore(all);
    EXPECT_EQ("3", pageRequests().back().queryValue("previous"));
    EXPECT_EQ(25u, all.taskList.size());
    EXPECT_FALSE(all.footer());

    server.setReply("/task.php", "GetTaskList", pageReply(2, 100));
    // A refresh asks for page 1 again and replaces the list; the footer returns.
    pullToRefresh(all);
    EXPECT_EQ("1", pageRequests().back().queryValue("previous"));
    EXPECT_EQ((std::vector<std::string>{"100", "101"}), ids(all));
    ASSERT_TRUE(all.footer());  // back, so later tasks can be reached
    EXPECT_FALSE(all.header()->isRefreshing());
    server.setReply("/task.php", "GetTaskList", pageReply(1, 200));
    loadMore(all);
    EXPECT_EQ("2", pageRequests().back().queryValue("previous"));
    // The next load-more asks for page 2 and appends one task, 2 + 1 = 3.
    EXPECT_EQ(3u, all.taskList.size());
}

// A page after its first load, on the tab (above the tab bar) and opened from the Mine tab (no
// tab bar): its header is closed and as wide as the page, the page ends where the screen's
// visible part ends, and the wheel brings the last row and then the footer into view, which
// loads the next page.
TEST_F(TaskCentreTest, APageFitsItsScreenWithItsHeaderClosedAndTheWheelLoadsMore) {
    for (bool fromMine : {true, false}) {  // pushed on the home tab shown at launch, then the tab
        SCOPED_TRACE(fromMine ? "from Mine" : "on the tab");
        server.setReply("/task.php", fromMine ? "GetMyTaskList" : "GetTaskList", pageReply(20, 1));
        // Kept alive by this reference while pushed; the tab's centre is owned by its stack.
        std::shared_ptr<TaskSuperVC> pushed = fromMine ? pushedCentre(true) : nullptr;
        TaskSuperVC& centre = fromMine ? *pushed : tabCentre();
        TaskViewController& all = page(centre, 0);
        auto table = all.taskTableview.lock();
        auto checkClosed = [&] {
            // Closed: the header sits a full height above the content, as wide as the screen, with
            // no inset and no offset.
            EXPECT_EQ((pf::CGRect{0, -pf::RefreshHeader::kHeight, 375, pf::RefreshHeader::kHeight}), all.header()->frame());
            EXPECT_EQ(0, table->contentInset().top);
            EXPECT_EQ(0, table->contentOffset().y);
        };
        checkClosed();
        // Pushed from Mine the page reaches the screen's bottom at 667; on the tab it stops at the
        // tab bar's top.
        const double visibleBottom = fromMine ? 667 : tabs().tabBar()->frame().y();
        EXPECT_EQ(visibleBottom, table->convertRectToView(table->bounds(), nullptr).maxY());
        EXPECT_EQ(375, all.footer()->frame().width());
        EXPECT_EQ("点击或上拉加载更多", all.footer()->text());
        if (!fromMine) {  // leaving and coming back
            tapTab(0);
            tapTab(1);
            checkClosed();
        }

        server.setReply("/task.php", fromMine ? "GetMyTaskList" : "GetTaskList", pageReply(5, 21));
        // A wheel turn far past the end scrolls to the footer, which loads page 2.
        ASSERT_TRUE(driver().wheel(driver().centerOf(table.get()), {0, 5000}));
        settle();
        EXPECT_EQ("2", pageRequests().back().queryValue("previous"));
        EXPECT_EQ(25u, all.taskList.size());
        // Only the pushed centre is popped; the tab's stays.
        if (pushed) nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(TaskCentreTest, AFailedPageIsAskedForAgainAndNonListReplyChangesNothing) {
    server.setReply("/task.php", "GetTaskList", pageReply(20, 1));
    TaskSuperVC& centre = tabCentre();
    TaskViewController& all = page(centre, 0);
    struct Case {
        const char* name;
        Fault fault;
        const char* reply;
    };
    // Three failures and three replies whose data is not a list.
    const Case cases[] = {
        {"transport", Fault::drop(), nullptr},
        {"error page", Fault::httpError(502), nullptr},
        {"server error", Fault::errDes("稍后再试"), nullptr},
        {"data is an object", Fault(), R"({"data":{"id":"9"}})"},
        {"data missing", Fault(), R"({"list":[]})"},
        {"data null", Fault(), R"({"data":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with a reply sets it; the others set a one-shot fault, so the next case's request
        // goes through.
        if (c.reply) server.setReply("/task.php", "GetTaskList", c.reply);
        else server.setFault("/task.php", "GetTaskList", c.fault, 1);
        loadMore(all);
        // Every case asks again for page 2, keeps the 20 tasks and the counter at 1, and leaves
        // the footer back and idle.
        EXPECT_EQ("2", pageRequests().back().queryValue("previous"));
        EXPECT_EQ(20u, all.taskList.size());
        EXPECT_EQ(1, all.mpage());
        ASSERT_TRUE(all.footer());
        EXPECT_FALSE(all.footer()->isRefreshing());
    }
    server.setReply("/task.php", "GetTaskList", pageReply(3, 21));
    loadMore(all);
    EXPECT_EQ("2", pageRequests().back().queryValue("previous"));
    // The last load-more succeeds: 20 + 3 = 23.
    EXPECT_EQ(23u, all.taskList.size());
}

TEST_F(TaskCentreTest, ALoadMoreThatArrivesAfterARefreshIsDropped) {
    server.setReply("/task.php", "GetTaskList", pageReply(20, 1));
    TaskSuperVC& centre = tabCentre();
    TaskViewController& all = page(centre, 0);
    // The load-more request is held.
    server.setFault("/task.php", "GetTaskList", Fault::hold(), 1);
    all.footer()->beginRefreshing();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.setReply("/task.php", "GetTaskList", pageReply(3, 50));
    // settle(1) lets the refresh finish while the load-more stays out; the refresh replaces the
    // list with ids 50 to 52.
    pullToRefresh(all, 1);
    EXPECT_EQ((std::vector<std::string>{"50", "51", "52"}), ids(all));
    // The late reply would add 20 tasks from id 300; it is released after the refresh.
    server.setReply("/task.php", "GetTaskList", pageReply(20, 300));
    server.releaseHeld();
    settle();
    // The late page is not added and the counter stays at 1.
    EXPECT_EQ((std::vector<std::string>{"50", "51", "52"}), ids(all));
    EXPECT_EQ(1, all.mpage());
    EXPECT_FALSE(all.footer()->isRefreshing());
}

TEST_F(TaskCentreTest, AClosedCentreReceivesNothing) {
    // The type list request is held, so the centre closes while it is out.
    server.setFault("/task.php", "GetTaskTypeList", Fault::hold(), 1);
    const pf::Value storedTypes = app::Utility::getTaskTypeList();
    std::weak_ptr<TaskSuperVC> weakCentre;
    std::shared_ptr<pf::UIView> centreView;  // outlives the centre here
    // What the centre put in its view: the road's progress overlay comes and goes on its own.
    auto ownViews = [](const pf::UIView& v) {
        return std::count_if(v.subviews().begin(), v.subviews().end(),
                             [](const auto& sub) { return !dynamic_cast<pf::ProgressOverlay*>(sub.get()); });
    };
    std::ptrdiff_t centreViews = 0;
    {
        auto centre = pf::make<TaskSuperVC>();
        weakCentre = centre;
        nav(0).pushViewController(centre, false);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        centreView = centre->view();
        // The centre's own subviews before the reply, to compare after it.
        centreViews = ownViews(*centreView);
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
    EXPECT_TRUE(weakCentre.expired()) << "nothing holds the centre while its types are out";
    server.releaseHeld();
    settle();
    // No pages were built and the session's type list is the one it held before.
    EXPECT_EQ(centreViews, ownViews(*centreView));
    EXPECT_EQ(storedTypes, app::Utility::getTaskTypeList());

    // Now a page whose list request is still out when it goes.
    server.setFault("/task.php", "GetTaskList", Fault::hold(), 1);
    std::weak_ptr<TaskViewController> weakPage;
    pf::Array pageTasks;
    {
        auto centre = pf::make<TaskSuperVC>();
        nav(0).pushViewController(centre, false);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        // settle(1) lets the type reply build the pages while the first page's list stays out.
        settle(1);
        auto first = std::dynamic_pointer_cast<TaskViewController>(centre->childViewControllers().at(0));
        ASSERT_TRUE(first);
        weakPage = first;
        pageTasks = first->taskList;  // the same list, shared
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
    EXPECT_TRUE(weakPage.expired()) << "nothing holds the page while its list is out";
    server.releaseHeld();
    settle();
    EXPECT_TRUE(pageTasks.empty()) << "the page's list stays as it was";
    EXPECT_EQ(1u, nav(0).viewControllers().size());
}

// "我参与的任务" as the Mine tab opens it, pushed with its slide: the tab bar is hidden, so the
// screen, its page area and the page's list reach the screen's bottom, on each screen, also
// after a task's detail was opened from it and closed again.
class CentreFromMineOnEveryProfile : public TaskCentreTest, public ::testing::WithParamInterface<apptest::NamedProfile> {
protected:
    pf::ScreenProfile profile() const override { return GetParam().make(); }
};

TEST_P(CentreFromMineOnEveryProfile, ThePageAreaReachesTheScreensBottom) {
    // A saved username before the Mine tab is shown.
    app::Utility::saveUsername(pf::Value("13800138000"));
    server.setReply("/task.php", "GetMyTaskList", pageReply(20, 1));
    tapTab(3);
    settle();
    auto* mine = dynamic_cast<pf::UITableView*>(driver().findById("mine.table"));
    ASSERT_TRUE(mine);
    // Brings the entry into view before tapping it by text.
    mine->scrollToRowAtIndexPath({2, 5}, pf::UITableViewScrollPosition::Middle, false);
    advance(0.1);
    ASSERT_TRUE(driver().tapText("我参与的任务"));
    // The task types come while the screen still slides in, as from a near server.
    advance(0.1);
    ASSERT_TRUE(waitForRequests());
    auto* centre = dynamic_cast<TaskSuperVC*>(nav(3).topViewController());
    ASSERT_TRUE(centre);
    ASSERT_TRUE(centre->isFromMine);
    // The profile's full height, with the tab bar hidden.
    const double bottom = profile().height;
    auto bottomOf = [](pf::UIView& v) { return v.convertRectToView(v.bounds(), nullptr).maxY(); };
    // Checked before the slide ends: the screen already reaches the bottom.
    EXPECT_EQ(bottom, bottomOf(*centre->view())) << "while it slides in";
    advance(0.6);
    settle();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(tabs().isTabBarHidden());
        EXPECT_EQ(bottom, bottomOf(*centre->view()));
        EXPECT_EQ(bottom, bottomOf(*centre->contentScrollView()));
        auto table = page(*centre, 0).taskTableview.lock();
        ASSERT_TRUE(table);
        EXPECT_EQ(bottom, bottomOf(*table));
    };
    check("opened");
    // Opens the first task's detail; tapping 返回 then returns to the centre.
    ASSERT_TRUE(driver().tapId("task.card.0"));
    advance(0.6);
    settle();
    ASSERT_EQ("TaskDetailVC", nav(3).topViewController()->className());
    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.6);
    settle();
    ASSERT_EQ(centre, nav(3).topViewController());
    check("back from a task");
}

// Runs the test once on each of the three screen profiles, named by profileName.
INSTANTIATE_TEST_SUITE_P(ThreeScreens, CentreFromMineOnEveryProfile,
                         ::testing::Values(apptest::NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           apptest::NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           apptest::NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         apptest::profileName);

}  // namespace
}  // namespace taskstest
