// The task detail end to end: the record shown at once, the detail reply, the claim counts and
// caption rows, copying the link, the claim alert and request, and the way to the submission.
#include <string>
#include <vector>

#include "kit/ui/UIColor+Vk.h"
#include "platform/net/Reachability.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/UIAlertView.h"
#include "tasks/TaskCell1.h"
#include "tasks/TaskClasses.h"
#include "tasks/TaskDetailVC.h"
#include "tests/app/LaunchedApp.h"

namespace taskstest {
namespace {

using tasks::TaskCell1;
using tasks::TaskDetailVC;
using testsupport::Fault;

// Stands in for the submission page where the build has none.
class SumbitTaskVC : public pf::UIViewController {
    PF_OBJECT(SumbitTaskVC, pf::UIViewController)
};
void SumbitTaskVC::declareClass(pf::ClassBuilder<SumbitTaskVC>&) {}

// Builds the record as the list passes it, with counts given sometimes as strings and sometimes as
// numbers. The claim test expects counts that differ from these, so those counts must come from
// the detail reply.
std::shared_ptr<tasks::TaskDetailModel> listed() {
    auto t = pf::make<tasks::TaskDetailModel>();
    t->set("id", "1");
    t->set("typeid", "1");
    t->set("award_count", "8");
    t->set("totalcount", 50);
    t->set("totalclaimcount", "3");
    t->set("singlemax", 1);
    t->set("claimcount", 0);
    t->set("company", "列表里的公司");
    return t;
}

class TaskDetailTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        // The classes are registered before the app launches, so pushing by class name can find
        // them.
        tasks::registerTaskClasses();
        // Registers the placeholder only when no class of that name exists, so a real submission
        // page wins and a repeated SetUp does not register it twice.
        if (!pf::Class::named("SumbitTaskVC")) pf::Class::registerClass(SumbitTaskVC::staticClass());
        LaunchedAppTest::SetUp();
        // Keeps copies inside the process, so link copies never reach the system pasteboard.
        pf::Pasteboard::general().setInProcessOnly(true);
        auto user = pf::make<app::CreateguestMolde>();
        // This token is what every detail and claim request below is expected to carry.
        user->setToken(pf::Value("tok-1"));
        app::Utility::setSaveUserInfo(user);
        // Maps typeid 1 to the name shown in the type caption once the detail reply arrives.
        app::Utility::setSaveTaskTypeList(pf::Value(pf::Array{pf::Value(tasks::TaskTypeModel::withIdName("1", "关注任务"))}));
    }
    void TearDown() override {
        // Releases the screen before the app is torn down, so it is not kept alive beyond the app.
        detail.reset();
        LaunchedAppTest::TearDown();
    }
    // Three rounds of waiting, each letting the UI go idle and moving the clock 0.3 s. Requests
    // deliberately held up to held do not block the wait.
    void settle(std::size_t held = 0) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(waitUntil(
                [&] { return centre->pendingCount() <= held && !pf::RunLoop::main().hasPendingPosts(); }));
            ui().runUntilIdle();
            advance(0.3);
        }
    }
    // Pushes the screen by class name with the record as its parameters. With held set, it first
    // waits until the server holds that many requests, then settles around them.
    void open(const pf::Value& record, std::size_t held = 0) {
        ASSERT_TRUE(vk::pushVC(*nav(0).topViewController(), "TaskDetailVC", record));
        if (held) {
            ASSERT_TRUE(waitUntil([&] { return server.heldCount() >= held; }));
        }
        settle(held);
        // Takes the last controller on the stack, which is the one just pushed.
        detail = std::dynamic_pointer_cast<TaskDetailVC>(nav(0).viewControllers().back());
        ASSERT_TRUE(detail);
    }
    TaskCell1& cell() {
        auto table = detail->detailTable.lock();
        auto c = std::dynamic_pointer_cast<TaskCell1>(table->cellForRowAtIndexPath({0, 0}));
        EXPECT_TRUE(c);
        return *c;
    }
    // Each subview of connetView is one caption row, and the row's first subview is taken as its
    // label.
    std::vector<pf::UILabel*> captionLabels() {
        std::vector<pf::UILabel*> out;
        for (const auto& row : cell().connetView.lock()->subviews())
            out.push_back(dynamic_cast<pf::UILabel*>(row->subviews().at(0).get()));
        return out;
    }
    bool tapAlertButton(const char* title) {
        // Returns false without tapping when no alert is showing. After a tap, 0.5 s lets the
        // alert close.
        if (pf::UIAlertView::visibleAlerts().empty()) return false;
        const bool ok = driver().tapText(title);
        advance(0.5);
        return ok;
    }
    std::shared_ptr<TaskDetailVC> detail;
};

TEST_F(TaskDetailTest, ShowsThePassedRecordThenTheDetailReply) {
    // Holding the detail reply keeps the screen on the passed record long enough to check it.
    server.setFault("/task.php", "GetTaskDetail", Fault::hold(), 1);
    open(pf::Value(listed()), 1);
    EXPECT_EQ("Quillmere", detail->title());
    EXPECT_EQ("奖励8金币", cell().perTitle.lock()->text());
    EXPECT_EQ("任务发布单位:列表里的公司", captionLabels().at(0)->text());
    auto requests = server.requests("/task.php", "GetTaskDetail");
    ASSERT_EQ(1u, requests.size());
    // The id comes from the passed record and the token from the saved user.
    EXPECT_EQ("1", requests[0].queryValue("id"));
    EXPECT_EQ("tok-1", requests[0].queryValue("token"));
    EXPECT_FALSE(detail->page());

    server.releaseHeld();
    settle();
    // The type name comes from the saved type list, looked up by the typeid in the reply.
    EXPECT_EQ("任务类型：关注任务", cell().title.lock()->text());
    EXPECT_EQ("奖励10金币", cell().perTitle.lock()->text());
    ASSERT_TRUE(detail->page());
    // Once the reply arrives, the description page's web view becomes the table footer.
    EXPECT_EQ(detail->page()->webView(), detail->detailTable.lock()->tableFooterView());
}

TEST_F(TaskDetailTest, ClaimCountsAndCaptionRows) {
    open(pf::Value(listed()));
    auto text = cell().speakTitle.lock()->attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ("共100份，已认领38份。每人最多可认领2份，您已认领0份", text->string());
    // The claimed count and the own count are the brand red; the rest is not coloured.
    const auto red = vk::colorFromHexString("#f05e4b");
    std::vector<std::pair<std::size_t, std::size_t>> redRuns;
    for (const auto& run : text->runs())
        if (run.attributes.foregroundColor && run.attributes.foregroundColor->isEqualTo(*red))
            redRuns.emplace_back(run.range.location, run.range.length);
    // Run ranges count UTF-16 units, so offsets are measured the same way. The claimed run covers
    // the two digits 38 and the own run covers the single digit 0.
    const std::size_t claimed = pf::utf16Length("共100份，已认领");
    const std::size_t own = pf::utf16Length("共100份，已认领38份。每人最多可认领2份，您已认领");
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t>>{{claimed, 2}, {own, 1}}), redRuns);

    // The link caption is built from the fake server's address, so it matches whatever port the
    // server took.
    const std::vector<std::string> expected{
        "任务发布单位:上海乐享网络有限公司", "认领着地区限制:不限", "任务截止日期:2016-12-02",
        "任务链接地址:" + server.url("/task.html?id=1&from=app&ref=任务"), "任务详细介绍:"};
    auto labels = captionLabels();
    ASSERT_EQ(expected.size(), labels.size());
    // Rows stack from y 10, each starting where the one above ends, all at x 10 and 355 wide.
    double y = 10;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], labels[i]->text());
        const pf::CGRect row = labels[i]->superview()->frame();
        EXPECT_EQ(y, row.y());
        EXPECT_EQ(10, row.x());
        EXPECT_EQ(355, row.width());
        EXPECT_GT(row.height(), 0);
        y += row.height();
    }
}

TEST_F(TaskDetailTest, TappingTheLinkRowCopiesItOtherRowsDoNothing) {
    open(pf::Value(listed()));
    // Seeding the pasteboard tells an untouched pasteboard apart from an empty copy.
    pf::Pasteboard::general().setString("before");
    driver().tapView(captionLabels().at(0)->superview());
    advance(0.1);
    EXPECT_EQ("before", pf::Pasteboard::general().string().value_or(""));
    ASSERT_TRUE(driver().tapId(TaskCell1::kLinkRowId));
    advance(0.1);
    EXPECT_EQ(server.url("/task.html?id=1&from=app&ref=任务"), pf::Pasteboard::general().string().value_or(""));
    EXPECT_EQ("已帮您复制任务链接地址", app::ToastView::visibleText());
}

TEST_F(TaskDetailTest, ClaimAsksFirstThenSendsClaimTask) {
    open(pf::Value(listed()));
    ASSERT_TRUE(driver().tapId("task.detail.claim"));
    advance(0.3);
    auto alerts = pf::UIAlertView::visibleAlerts();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("温馨提示", alerts[0]->title);
    EXPECT_EQ(TaskDetailVC::kClaimMessage, alerts[0]->message);
    // Cancelling must send no ClaimTask request at all.
    ASSERT_TRUE(tapAlertButton("取消"));
    settle();
    EXPECT_EQ(0u, server.requestCount("/task.php", "ClaimTask"));

    ASSERT_TRUE(driver().tapId("task.detail.claim"));
    advance(0.3);
    ASSERT_TRUE(tapAlertButton("确认"));
    settle();
    auto claims = server.requests("/task.php", "ClaimTask");
    ASSERT_EQ(1u, claims.size());
    EXPECT_EQ("1", claims[0].queryValue("id"));
    EXPECT_EQ("tok-1", claims[0].queryValue("token"));
    EXPECT_EQ("认领成功", app::ToastView::lastText());
    // The counts are not reloaded after a claim.
    EXPECT_EQ(1u, server.requestCount("/task.php", "GetTaskDetail"));

    // A second claim is sent again (never answered from the store), and a refusal is shown.
    app::ToastView::reset();
    // The fault applies to the next ClaimTask only, and its error text is what the toast must
    // show.
    server.setFault("/task.php", "ClaimTask", Fault::errDes("余额不足，无法认领"), 1);
    ASSERT_TRUE(driver().tapId("task.detail.claim"));
    advance(0.3);
    ASSERT_TRUE(tapAlertButton("确认"));
    settle();
    EXPECT_EQ(2u, server.requestCount("/task.php", "ClaimTask"));
    EXPECT_EQ("余额不足，无法认领", app::ToastView::lastText());

    // Even with the network reported unreachable, a claim goes to the server.
    pf::Reachability::shared().setForced(false);
    ASSERT_TRUE(driver().tapId("task.detail.claim"));
    advance(0.3);
    ASSERT_TRUE(tapAlertButton("确认"));
    settle();
    EXPECT_EQ(3u, server.requestCount("/task.php", "ClaimTask"));
    // Clears the forced state so that later tests see the real reachability again.
    pf::Reachability::shared().setForced(std::nullopt);
}

TEST_F(TaskDetailTest, SubmitOpensTheSubmissionPageWithTheRecord) {
    open(pf::Value(listed()));
    ASSERT_TRUE(driver().tapId("task.detail.submit"));
    // 0.6 s lets the push animation finish before the top controller is read.
    advance(0.6);
    auto* top = nav(0).topViewController();
    ASSERT_TRUE(top);
    EXPECT_NE(detail.get(), top);
    // The submission page receives the screen's own detailData as its parameters.
    EXPECT_EQ(detail->detailData, vk::parameters(*top).as<tasks::TaskDetailModel>());
}

// A double click on 返回 of the submission page, its clicks 150 ms apart: the second lands while
// the detail slides back in and goes nowhere, so the detail stays.
TEST_F(TaskDetailTest, ADoubleClickOnBackFromTheSubmissionLandsOnTheDetail) {
    open(pf::Value(listed()));
    ASSERT_TRUE(driver().tapId("task.detail.submit"));
    advance(0.6);
    settle();
    // Root, detail and submission: three controllers before going back.
    ASSERT_EQ(3u, nav(0).viewControllers().size());
    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.1);
    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.6);
    settle();
    EXPECT_EQ(detail.get(), nav(0).topViewController());
}

TEST_F(TaskDetailTest, ADetailThatIsNotAnObjectKeepsThePassedRecord) {
    // Three replies whose data is not an object: an array, null, and the fields at top level with
    // no data key. Each keeps award 8 and adds no page.
    for (const char* reply : {R"({"data":[{"id":"1"}]})", R"({"data":null})", R"({"id":"1","award_count":"99"})"}) {
        SCOPED_TRACE(reply);
        server.setReply("/task.php", "GetTaskDetail", reply);
        open(pf::Value(listed()));
        EXPECT_EQ("奖励8金币", cell().perTitle.lock()->text());
        EXPECT_FALSE(detail->page());
        // Returns to the root so that the next reply opens a fresh screen.
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(TaskDetailTest, AClosedDetailReceivesNothing) {
    server.setFault("/task.php", "GetTaskDetail", Fault::hold(), 1);
    open(pf::Value(listed()), 1);
    // Its table outlives it here, showing the record passed in, without a description page.
    auto table = detail->detailTable.lock();
    auto row = std::dynamic_pointer_cast<TaskCell1>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ("奖励8金币", row->perTitle.lock()->text());
    std::weak_ptr<TaskDetailVC> weak = detail;
    detail.reset();
    nav(0).popToRootViewControllerAnimated(false);
    advance(0.5);
    // The screen must be freed while its request is still held, so nothing in flight holds it.
    EXPECT_TRUE(weak.expired()) << "nothing holds the screen while its reply is out";
    server.releaseHeld();
    settle();
    EXPECT_EQ("奖励8金币", row->perTitle.lock()->text());
    // The late reply changes neither the cell nor the footer.
    EXPECT_FALSE(table->tableFooterView());
}

}  // namespace
}  // namespace taskstest
