// The task submission page end to end: the status pages and their list requests, the header's
// tips, the rows by status, picking pictures through the picture-service double, and the submit
// chain as the fake API server sees it (step "0", each upload, step "1", the list again).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "tasks/SubTaskRecords.h"
#include "tasks/SumbitTaskVC.h"
#include "tasks/TaskClasses.h"
#include "tasks/TaskSonListVC.h"
#include "tests/app/LaunchedApp.h"
#include "widgets/JZAlbumViewController.h"

namespace taskstest {
namespace {

using tasks::SumbitTaskVC;
using tasks::TaskSonListVC;
using testsupport::Fault;

// Reads a picture from the fake server's fixture folder under images; when the read yields nothing
// it returns empty bytes, so a missing fixture reaches the picker as an empty picture instead of
// stopping the test here.
pf::Bytes fixtureImage(const char* name) {
    auto bytes = pf::FileUtil::readFile(testsupport::FakeApiServer::defaultFixturesDir() + "/images/" + name);
    return bytes ? *bytes : pf::Bytes();
}

// Each test runs against the launched app and the fake API server: open() pushes the submit screen
// for task 7, and the helpers drive it by view identifiers and visible text on the manual clock.
class SubmissionTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        // Registration comes before the base SetUp launches the app; open() later pushes the
        // screen by its class name.
        tasks::registerTaskClasses();
        LaunchedAppTest::SetUp();
        // The picture-service double replaces the system picker, so an album or camera choice
        // waits until a test answers it with picker->pick.
        picker = std::make_shared<pf::FakeImagePicker>();
        pf::Services::setImagePicker(picker);
        // A stored user with token tok-1; the tests check that the list, submit and upload
        // requests carry it.
        auto user = pf::make<app::CreateguestMolde>();
        user->setToken(pf::Value("tok-1"));
        app::Utility::setSaveUserInfo(user);
    }
    void TearDown() override {
        // The test's own strong reference is dropped before the app is torn down, so the screen
        // does not outlive it.
        submit.reset();
        LaunchedAppTest::TearDown();
    }
    void settle(std::size_t held = 0) {
        // Three rounds, because one reply can start the next request (the submit chain ends with a
        // list reload). Each round waits until at most `held` requests are pending and no posts
        // are queued, drains the UI and moves the clock 0.3 s. A nonzero `held` lets a
        // deliberately held request stay out.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(waitUntil(
                [&] { return centre->pendingCount() <= held && !pf::RunLoop::main().hasPendingPosts(); }));
            ui().runUntilIdle();
            advance(0.3);
        }
    }
    void open() {
        // The record the screen opens with: id 7 becomes the list request's id, and the task
        // picture is served by the fake server.
        auto task = pf::make<tasks::TaskDetailModel>();
        task->set("id", "7");
        task->set("taskurl", server.url("/images/task1.jpg"));
        ASSERT_TRUE(vk::pushVC(*nav(0).topViewController(), "SumbitTaskVC", pf::Value(task)));
        settle();
        // The pushed screen is the last on the first tab's stack; the ASSERT below stops the
        // helper if anything else is there.
        submit = std::dynamic_pointer_cast<SumbitTaskVC>(nav(0).viewControllers().back());
        ASSERT_TRUE(submit);
    }
    TaskSonListVC& page(std::size_t i) {
        // at() throws when the screen has fewer pages than i, and a page of another class throws
        // std::bad_cast.
        return dynamic_cast<TaskSonListVC&>(*submit->childViewControllers().at(i));
    }
    pf::UIButton* button(long row, const char* what) {
        // Row and part make the identifier, e.g. row 2 and "chat" give "subtask.2.chat"; null
        // means the row shows no such button, which RowsByStatus relies on.
        return dynamic_cast<pf::UIButton*>(driver().findById("subtask." + std::to_string(row) + "." + what));
    }
    void tapRow(long row, const char* what) {
        auto* b = button(row, what);
        // Row and part go into the failure message.
        ASSERT_TRUE(b) << row << what;
        driver().tapView(b);
        advance(0.4);  // an action sheet has slid in
    }
    // Picks one picture for a row through the album.
    void pick(long row, const pf::Bytes& picture) {
        tapRow(row, "pick");
        // The album entry of the action sheet; the picker is presented only after the sheet has
        // slid out.
        ASSERT_TRUE(driver().tapText("相册"));
        advance(0.4);
        // Answers the presented picker; runUntilIdle then lets the page take the picture and show
        // its toast.
        ASSERT_TRUE(picker->pick(picture));
        ui().runUntilIdle();
        advance(0.1);
    }
    void confirmSubmit(long row) {
        // The status button of a row with pictures asks for confirmation in exactly one alert;
        // confirming starts the chain, and 0.5 s lets the alert go.
        tapRow(row, "status");
        ASSERT_EQ(1u, pf::UIAlertView::visibleAlerts().size());
        ASSERT_TRUE(driver().tapText("确认"));
        advance(0.5);
    }
    // The task.php actions the server saw, with SubmitTask's status, from `from` on.
    std::vector<std::string> steps(std::size_t from = 0) {
        std::vector<std::string> out;
        auto all = server.requests("/task.php");
        for (std::size_t i = from; i < all.size(); ++i) {
            const auto& r = all[i];
            // A SubmitTask request with status=0 reads "SubmitTask 0" and every other action is
            // its bare name, so a full chain reads {"SubmitTask 0", "UploadTaskPic", "SubmitTask
            // 1", "GetSubTaskList"}.
            out.push_back(r.action() == "SubmitTask" ? "SubmitTask " + r.queryValue("status") : r.action());
        }
        return out;
    }

    std::shared_ptr<pf::FakeImagePicker> picker;
    // Set by open(); reset in TearDown and by the tests that close the screen.
    std::shared_ptr<SumbitTaskVC> submit;
};

TEST_F(SubmissionTest, FivePagesTheirRequestsAndTheHeadersTips) {
    // Opening sends exactly one list request, for the first page, and fills the header from the
    // default reply.
    open();
    EXPECT_EQ("任务提交", submit->title());
    std::vector<std::string> titles;
    for (const auto& child : submit->childViewControllers()) titles.push_back(child->title());
    EXPECT_EQ((std::vector<std::string>{"全部", "待提交", "待审核", "未通过", "已完成"}), titles);
    auto lists = server.requests("/task.php", "GetSubTaskList");
    ASSERT_EQ(1u, lists.size());
    // The first page asks for status -1 with paging from 1 to 10000.
    EXPECT_EQ("-1", lists[0].queryValue("status"));
    EXPECT_EQ("7", lists[0].queryValue("id"));
    EXPECT_EQ("tok-1", lists[0].queryValue("token"));
    EXPECT_EQ("1", lists[0].queryValue("previous"));
    EXPECT_EQ("10000", lists[0].queryValue("next"));
    // Both tips come from the default fixture reply for the list.
    EXPECT_EQ("已完成 1 个子任务，共 4 个", submit->tipsOn->text());
    EXPECT_EQ("请在截止日期前上传截图并提交审核", submit->tipsDown->text());
    EXPECT_EQ(SumbitTaskVC::kNote, submit->noteLabel->text());

    // desc2 arrives as the number 2 and is shown as the text "2".
    server.setReply("/task.php", "GetSubTaskList", R"({"desc1":"第二页","desc2":2,"task":[]})");
    ASSERT_TRUE(driver().tapText("未通过"));
    settle();
    lists = server.requests("/task.php", "GetSubTaskList");
    ASSERT_EQ(2u, lists.size());
    // The fourth page asks for status 2 when first shown, and its reply replaces the tips.
    EXPECT_EQ("2", lists[1].queryValue("status"));
    EXPECT_EQ("第二页", submit->tipsOn->text());
    EXPECT_EQ("2", submit->tipsDown->text());

    // The tips follow the notification from any sender.
    auto other = pf::make<tasks::TaskSonModel>();
    other->set("desc1", "别处");
    // No settle follows the post, so the tips change while the post is delivered.
    pf::NotificationCenter::defaultCenter().post(TaskSonListVC::kTipNotification, pf::Value(other));
    EXPECT_EQ("别处", submit->tipsOn->text());
}

// The whole reply is the list's record: an object without tips or sub-tasks empties the rows
// and the tips and is posted like any list; a reply that is not an object changes nothing.
TEST_F(SubmissionTest, APullAnsweredWithoutSubTasks) {
    // rows and tip are what the first page shows after the pull; posted says whether the reply
    // posted one tip notification.
    struct Case {
        const char* reply;
        std::size_t rows;
        const char* tip;
        bool posted;
    };
    // The third reply gives task as an object, not a list: no rows, yet its desc1 becomes the tip.
    // The last two, broken text and a top-level array, leave the four default rows and the tips as
    // they were.
    const Case cases[] = {
        {R"({"count":0})", 0, "", true},
        {R"({"task":null})", 0, "", true},
        {R"({"desc1":"无","task":{"id":"9","status":0}})", 0, "无", true},
        {"garbage{", 4, "已完成 1 个子任务，共 4 个", false},
        {R"([{"id":"9"}])", 4, "已完成 1 个子任务，共 4 个", false},
    };
    int posts = 0;
    // Counts every tip notification; posts is zeroed before each pull, so only the pull's own post
    // is counted.
    auto listener = pf::make<pf::Object>();
    pf::NotificationCenter::defaultCenter().addObserver(listener, TaskSonListVC::kTipNotification, nullptr,
                                                        [&posts](const pf::Notification&) { ++posts; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Default replies again, so each opened screen starts with the four default rows.
        server.clearReplies();
        open();
        TaskSonListVC& all = page(0);
        ASSERT_EQ(4, all.sonList.lock()->numberOfRowsInSection(0));
        server.setReply("/task.php", "GetSubTaskList", c.reply);
        posts = 0;
        // Starts a pull on the first page, which sends the case's reply.
        all.header()->beginRefreshing();
        settle();
        EXPECT_EQ(static_cast<pf::NSInteger>(c.rows), all.sonList.lock()->numberOfRowsInSection(0));
        EXPECT_EQ(c.tip, submit->tipsOn->text());
        EXPECT_EQ(c.posted ? 1 : 0, posts);
        // None of the replies, not even the broken one, shows a toast.
        EXPECT_EQ("", app::ToastView::lastText());
        // Closing the screen and dropping the reference lets the next case open a new one.
        nav(0).popToRootViewControllerAnimated(false);
        submit.reset();
        advance(0.5);
    }
    // The handler holds posts by reference, so the observer is removed before posts goes out of
    // scope.
    pf::NotificationCenter::defaultCenter().removeObserver(listener.get());
}

// On the smallest screen the note sits under the pages, not over them: the list ends where
// the note starts and its last row scrolls into sight above the note.
class SmallSubmissionTest : public SubmissionTest {
protected:
    // The smallest profile, where the pages and the note compete for height.
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone35(); }
};

TEST_F(SmallSubmissionTest, TheListEndsAboveTheNote) {
    open();
    // The view's bounds in window coordinates; a null target view means the window.
    auto inWindow = [](const pf::UIView& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const pf::CGRect note = inWindow(*submit->noteLabel);
    EXPECT_LE(note.maxY(), window().bounds().maxY());
    // The page area ends at or above the note's top.
    EXPECT_LE(inWindow(*submit->contentView()).maxY(), note.minY());

    auto list = page(0).sonList.lock();
    ASSERT_TRUE(list);
    ASSERT_EQ(4, list->numberOfRowsInSection(0));
    // Scrolls to the end: a content height of 400 in a list 300 high gives offset 100; content
    // shorter than the list clamps to 0.
    list->setContentOffset({0, std::max<pf::CGFloat>(0, list->contentSize().height - list->bounds().height())});
    ui().runUntilIdle();
    advance(0.1);
    auto last = list->cellForRowAtIndexPath(pf::NSIndexPath::indexPathForRow(3, 0));
    ASSERT_TRUE(last);
    // Half a point of slack for rounding in the conversion.
    EXPECT_LE(inWindow(*last).maxY(), note.minY() + 0.5);
    EXPECT_LE(inWindow(*list).maxY(), note.minY() + 0.5);
}

TEST_F(SubmissionTest, RowsByStatus) {
    // The cases follow the four rows of the default reply, one status each.
    open();
    struct Case {
        long row;
        const char* title;
        bool look;
        bool chat;
    };
    // Only the first and third rows offer the look button; only the third offers chat.
    const Case cases[] = {{0, "待提交", true, false}, {1, "待审核", false, false}, {2, "未通过", true, true},
                          {3, "已完成", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(button(c.row, "status"));
        EXPECT_EQ(c.title, button(c.row, "status")->currentTitle());
        EXPECT_EQ(c.look, button(c.row, "look") != nullptr);
        EXPECT_EQ(c.chat, button(c.row, "chat") != nullptr);
    }
    // Under review and done: the status button does nothing, picking is refused.
    for (long row : {1, 3}) {
        SCOPED_TRACE(row);
        // Reset, so an empty toast below means this tap showed none.
        app::ToastView::reset();
        tapRow(row, "status");
        EXPECT_TRUE(pf::UIAlertView::visibleAlerts().empty());
        EXPECT_EQ("", app::ToastView::lastText());
        tapRow(row, "pick");
        EXPECT_EQ("当前状态下不可提交图片", app::ToastView::lastText());
        // The refused pick opens no action sheet.
        EXPECT_FALSE(driver().findByText("相册"));
    }
}

TEST_F(SubmissionTest, PickingKeepsFivePicturesAndOffersTheCameraOnlyWhereThereIsOne) {
    open();
    // With no camera the sheet offers the album only; cancelling presents no picker.
    tapRow(0, "pick");
    EXPECT_TRUE(driver().findByText("相册"));
    EXPECT_FALSE(driver().findByText("相机"));
    ASSERT_TRUE(driver().tapText("取消"));
    advance(0.4);
    EXPECT_EQ(0, picker->presentCount);

    const pf::Bytes sample = fixtureImage("sample.png");
    for (int i = 1; i <= 5; ++i) {
        // Each accepted picture toasts the running count, from 1 to 5.
        pick(0, sample);
        EXPECT_EQ("您已经选择" + std::to_string(i) + ",最多可选5张", app::ToastView::lastText());
    }
    // The last presentation came from the saved photos album with editing allowed.
    EXPECT_EQ(pf::ImagePickerSource::SavedPhotosAlbum, picker->lastSource);
    EXPECT_TRUE(picker->lastAllowsEditing);
    // A sixth pick is refused, and the count for sub-task 101, row 0's id, stays at 5.
    pick(0, sample);
    EXPECT_EQ("最多可上传5张", app::ToastView::lastText());
    EXPECT_EQ(5u, page(0).uploadImages.count("101"));

    // A picture that cannot be read is dropped without a word.
    app::ToastView::reset();
    // Row 2 is sub-task 103; bytes that do not decode add nothing to it.
    pick(2, apptest::bytesOf("not a picture"));
    EXPECT_EQ(0u, page(0).uploadImages.count("103"));
    EXPECT_EQ("", app::ToastView::lastText());

    // With a camera the sheet offers it, and choosing it presents the picker on the camera source.
    picker->cameraAvailable = true;
    tapRow(2, "pick");
    ASSERT_TRUE(driver().tapText("相机"));
    advance(0.3);
    EXPECT_EQ(pf::ImagePickerSource::Camera, picker->lastSource);
    // The picker answers the camera presentation; row 2 then holds this one picture.
    ASSERT_TRUE(picker->pick(fixtureImage("avatar.png")));
    ui().runUntilIdle();
    EXPECT_EQ(1u, page(0).uploadImages.count("103"));
    // Scaled to 320 wide, the aspect ratio kept.
    EXPECT_EQ(320, page(0).uploadImages.pictures("103").at(0)->size().width);
    EXPECT_EQ(320, page(0).uploadImages.pictures("103").at(0)->size().height);
}

TEST_F(SubmissionTest, LookingAndSubmittingNeedPictures) {
    open();
    // With no pictures, looking and submitting only toast; no alert opens and no SubmitTask goes
    // out.
    tapRow(0, "look");
    EXPECT_EQ("未选择图片", app::ToastView::lastText());
    tapRow(0, "status");
    EXPECT_EQ("请先选择上传的图片", app::ToastView::lastText());
    EXPECT_TRUE(pf::UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(0u, server.requestCount("/task.php", "SubmitTask"));

    pick(0, fixtureImage("sample.png"));
    pick(0, fixtureImage("avatar.png"));
    tapRow(0, "look");
    // The picture pager may be presented by the screen or by the page, so both are asked.
    auto pager = std::dynamic_pointer_cast<vk::JZAlbumViewController>(submit->presentedViewController());
    if (!pager) pager = std::dynamic_pointer_cast<vk::JZAlbumViewController>(page(0).presentedViewController());
    ASSERT_TRUE(pager);
    // It holds both picked pictures and starts at the first.
    EXPECT_EQ(2u, pager->imgArr().size());
    EXPECT_EQ(0, pager->currentIndex());

    // Cancelling the confirmation sends nothing.
    pager->dismissViewControllerAnimated(false);
    advance(0.5);
    tapRow(0, "status");
    // Cancels the confirmation alert.
    ASSERT_TRUE(driver().tapText("取消"));
    advance(0.5);
    EXPECT_EQ(0u, server.requestCount("/task.php", "SubmitTask"));
}

TEST_F(SubmissionTest, TheWholeChainForOneAndForThreePictures) {
    open();
    // Both counts run on one screen; this works because a finished chain clears row 0's pictures,
    // so the second round holds three, not four.
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        for (int i = 0; i < count; ++i) pick(0, fixtureImage("sample.png"));
        // Where this round's requests start in the server's record.
        const std::size_t from = server.requests("/task.php").size();
        // Every upload is held until released, so the toast after each one can be read before the
        // next goes out.
        server.setFault("/task.php", "UploadTaskPic", Fault::hold());
        confirmSubmit(0);
        std::vector<std::string> toasts;
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
            const bool last = i == count - 1;
            // The fault goes before the last upload is released; only the step "1" request and the
            // list reload follow it.
            if (last) server.clearFaults();
            server.releaseHeld();
            if (last) {
                settle();
            } else {
                // The next upload goes out from the same reply handler that shows the count.
                const std::size_t next = static_cast<std::size_t>(i) + 2;
                ASSERT_TRUE(waitUntil([&] {
                    return server.requestCount("/task.php", "UploadTaskPic") == next && server.heldCount() == 1;
                }));
                settle(1);
            }
            // The toast right after each release: the running count, or after the last upload the
            // completion text.
            toasts.push_back(app::ToastView::lastText());
        }
        std::vector<std::string> expected{"SubmitTask 0"};
        for (int i = 0; i < count; ++i) expected.push_back("UploadTaskPic");
        // For three pictures: SubmitTask 0, three uploads, SubmitTask 1, GetSubTaskList.
        expected.insert(expected.end(), {"SubmitTask 1", "GetSubTaskList"});
        EXPECT_EQ(expected, steps(from));
        std::vector<std::string> expectedToasts;
        // Only the uploads before the last toast their count, so a count of 1 gives just the
        // completion text.
        for (int i = 1; i < count; ++i) expectedToasts.push_back("成功上传 " + std::to_string(i) + " 张");
        expectedToasts.push_back("提交审核完毕，请等待结果");
        EXPECT_EQ(expectedToasts, toasts);

        // Only this round's uploads, since the record is cleared at the end of each round.
        for (const auto& upload : server.requests("/task.php", "UploadTaskPic")) {
            EXPECT_EQ("POST", upload.method);
            EXPECT_EQ("tok-1", upload.queryValue("token"));
            EXPECT_EQ("101", upload.queryValue("id"));
            EXPECT_EQ("application/x-www-form-urlencoded;", upload.header("Content-Type"));
            // Content-Length matches the body sent.
            EXPECT_EQ(std::to_string(upload.body.size()), upload.header("Content-Length"));
            // Each body decodes back into a picture.
            auto picture = pf::UIImage::imageWithData(pf::Bytes(upload.body.begin(), upload.body.end()));
            ASSERT_TRUE(picture);
            EXPECT_EQ(0x89, static_cast<unsigned char>(upload.body.at(0)));  // PNG
            EXPECT_EQ(320, picture->pixelWidth());
            EXPECT_EQ(240, picture->pixelHeight());  // 64 x 48 scaled
        }
        // Step "0" and step "1" both name row 0's sub-task.
        for (const auto& step : server.requests("/task.php", "SubmitTask")) EXPECT_EQ("101", step.queryValue("id"));
        // Submitted: the pictures are gone, so a rejected sub-task can get new proof.
        EXPECT_EQ(0u, page(0).uploadImages.count("101"));
        // Clears the record so the next round's checks see only its own requests.
        server.clearRequests();
    }
}

TEST_F(SubmissionTest, AFailedUploadEndsTheChainBeforeStepOne) {
    open();
    struct Case {
        const char* name;
        Fault fault;
        const char* toast;
    };
    // The second upload fails three ways: a server message, toasted as sent, and an error page or
    // a dropped connection, both toasted with the same generic text.
    const Case cases[] = {
        {"refused second upload", Fault::errDes("图片格式不正确"), "图片格式不正确"},
        {"error page", Fault::httpError(500), "请求异常"},
        {"transport", Fault::drop(), "请求异常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) pick(0, fixtureImage("sample.png"));
        server.clearRequests();
        app::ToastView::reset();
        // The count 1 holds only the first upload.
        server.setFault("/task.php", "UploadTaskPic", Fault::hold(), 1);
        confirmSubmit(0);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        // Set while the first upload is held, so this one-shot fault meets the second upload.
        server.setFault("/task.php", "UploadTaskPic", c.fault, 1);
        server.releaseHeld();
        settle();
        // The chain stops after the failed upload: no third upload, no step "1" and no list
        // reload.
        EXPECT_EQ((std::vector<std::string>{"SubmitTask 0", "UploadTaskPic", "UploadTaskPic"}), steps());
        EXPECT_EQ(c.toast, app::ToastView::lastText());
        // The progress overlay is gone after the failure.
        EXPECT_FALSE(driver().findByClass<pf::ProgressOverlay>());
        // The pictures stay for another try.
        EXPECT_EQ(3u, page(0).uploadImages.count("101"));
        // Cleared so each case picks three again.
        page(0).uploadImages.clear("101");
    }
}

TEST_F(SubmissionTest, PicturesStayWithTheirSubTaskWhenAReloadReordersTheRows) {
    // Rows 201, 202 and 203; 202's status is sent as text.
    server.setReply("/task.php", "GetSubTaskList",
                    R"({"task":[{"id":"201","status":0},{"id":"202","status":"2"},{"id":"203","status":0}]})");
    open();
    pick(0, fixtureImage("sample.png"));
    // The reload puts 202 first and 201 second.
    server.setReply("/task.php", "GetSubTaskList", R"({"task":[{"id":"202","status":2},{"id":"201","status":0}]})");
    page(0).header()->beginRefreshing();
    settle();
    ASSERT_EQ(2, page(0).sonList.lock()->numberOfRowsInSection(0));
    // Row 0 is now 202, which has no pictures, so submitting it only toasts.
    tapRow(0, "status");
    EXPECT_EQ("请先选择上传的图片", app::ToastView::lastText());
    server.clearRequests();
    // Row 1 is now 201, whose picture was picked on row 0 before the reload; its upload names 201.
    confirmSubmit(1);
    settle();
    auto uploads = server.requests("/task.php", "UploadTaskPic");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("201", uploads[0].queryValue("id"));
    // A reload that shortens the list leaves nothing to index past its end.
    server.setReply("/task.php", "GetSubTaskList", R"({"task":[]})");
    page(0).header()->beginRefreshing();
    settle();
    // With the list empty these row indexes are all past its end; the test expects the calls to
    // return and the list to stay empty.
    page(0).stautButto(1);
    page(0).upImage(5);
    page(0).lookImages(3);
    EXPECT_EQ(0, page(0).sonList.lock()->numberOfRowsInSection(0));
}

TEST_F(SubmissionTest, APageClosedDuringAnUploadSendsNoMore) {
    open();
    pick(0, fixtureImage("sample.png"));
    pick(0, fixtureImage("sample.png"));
    server.clearRequests();
    // Only the first of the two uploads is held.
    server.setFault("/task.php", "UploadTaskPic", Fault::hold(), 1);
    confirmSubmit(0);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Kept weak, to see that closing lets the screen go.
    std::weak_ptr<SumbitTaskVC> weak = submit;
    submit.reset();
    nav(0).popToRootViewControllerAnimated(false);
    advance(0.5);
    // The held upload is answered after the screen is gone, and no second upload follows.
    server.releaseHeld();
    settle();
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ((std::vector<std::string>{"SubmitTask 0", "UploadTaskPic"}), steps());
}

TEST_F(SubmissionTest, AClosedPageReceivesNothing) {
    // The first list request is held, so the screen closes while it is out.
    server.setFault("/task.php", "GetSubTaskList", Fault::hold(), 1);
    auto task = pf::make<tasks::TaskDetailModel>();
    task->set("id", "7");
    // The list's reply would tell its header through this notification.
    auto listener = pf::make<pf::Object>();
    int tips = 0;
    pf::NotificationCenter::defaultCenter().addObserver(listener, TaskSonListVC::kTipNotification, nullptr,
                                                        [&](const pf::Notification&) { ++tips; });
    std::weak_ptr<pf::UIViewController> weakScreen, weakPage;
    std::shared_ptr<pf::UILabel> tipsOn;  // outlives the screen here
    std::string tipsBefore;
    {
        // Pushed without settle; the wait below holds until the list request reaches the server.
        auto opened = std::dynamic_pointer_cast<SumbitTaskVC>(
            vk::pushVC(*nav(0).topViewController(), "SumbitTaskVC", pf::Value(task)));
        ASSERT_TRUE(opened);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        weakScreen = opened;
        weakPage = opened->childViewControllers().at(0);
        tipsOn = opened->tipsOn;
        ASSERT_TRUE(tipsOn);
        tipsBefore = tipsOn->text();
        // Closed inside the block, so only weak references and the label remain afterwards.
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
    EXPECT_TRUE(weakScreen.expired()) << "nothing holds the screen while its list is out";
    EXPECT_TRUE(weakPage.expired()) << "nothing holds the page while its list is out";
    // The reply comes after the screen and its page are gone: no tip notification, the kept label
    // unchanged, and only the root left.
    server.releaseHeld();
    settle();
    EXPECT_EQ(0, tips);
    EXPECT_EQ(tipsBefore, tipsOn->text());
    EXPECT_EQ(1u, nav(0).viewControllers().size());
}

// On the smallest screen the wheel over a status page's list moves that list only: the status
// strip, its highlight and the pages stay, whichever way the wheel turns; the header it opened
// with is closed.
class SmallScreenSubmissionTest : public SubmissionTest {
protected:
    // The smallest profile again, for the wheel checks.
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone35(); }
};

TEST_F(SmallScreenSubmissionTest, TheWheelMovesOnlyTheListUnderThePointer) {
    open();
    // The first page's list, its header closed at offset 0.
    auto list = page(0).sonList.lock();
    ASSERT_TRUE(list);
    EXPECT_EQ(0, list->contentOffset().y);
    auto* pages = submit->contentScrollView();
    // Where the status strip starts, to compare after each turn.
    const pf::CGPoint stripAt = submit->titleScrollView()->contentOffset();
    const pf::CGPoint overList = driver().centerOf(list.get());
    // Down 30, down 500, up 10, then sideways 80.
    for (pf::CGPoint turn : {pf::CGPoint{0, 30}, pf::CGPoint{0, 500}, pf::CGPoint{0, -10}, pf::CGPoint{80, 0}}) {
        // The trace shows the sum of both axes, e.g. 80 for the sideways turn.
        SCOPED_TRACE(turn.x + turn.y);
        driver().wheel(overList, turn);
        advance(0.3);
        EXPECT_EQ(0, pages->contentOffset().x);
        EXPECT_EQ(stripAt, submit->titleScrollView()->contentOffset());
        EXPECT_EQ(0, submit->selIndex());
        EXPECT_EQ("全部", submit->titleLabels()[0]->text());
        // The first title keeps its white highlight.
        EXPECT_TRUE(submit->titleLabels()[0]->textColor()->isEqualTo(*pf::UIColor::whiteColor()));
    }
    // Down 500 after down 30 reaches the bottom, the upward 10 leaves it 10 short, and the
    // sideways turn changes nothing vertical.
    EXPECT_EQ(list->maximumContentOffset().y - 10, list->contentOffset().y);
}

}  // namespace
}  // namespace taskstest
