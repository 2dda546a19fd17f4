// The merchant chat end to end: the conversation's rows, their heights, sending (exact text,
// local row, failures marked), the empty-text rule, the keyboard and the pictures.
#include <string>
#include <vector>

#include "kit/core/NSString+Vk.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/UIScreen.h"
#include "tasks/MessageCell.h"
#include "tasks/SendMessageVC.h"
#include "tasks/TaskClasses.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/WindowPicture.h"
#include "widgets/JZAlbumViewController.h"

namespace taskstest {
namespace {

using tasks::MessageCell;
using tasks::MessageFrame;
using tasks::SendMessageVC;
using testsupport::Fault;

// Before each case the task classes are registered ahead of the base SetUp, and a guest user with
// token "tok-1" is saved; `chat` holds the screen the current case opened.
class ChatTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        tasks::registerTaskClasses();
        LaunchedAppTest::SetUp();
        auto user = pf::make<app::CreateguestMolde>();
        // The token that the chat requests are checked to carry as their "token" value.
        user->setToken(pf::Value("tok-1"));
        app::Utility::setSaveUserInfo(user);
    }
    void TearDown() override {
        // Released first, so the fixture's reference does not keep the screen alive through the
        // base tear-down.
        chat.reset();
        LaunchedAppTest::TearDown();
    }
    // Three rounds, each waiting until at most `held` requests are pending and no work is posted,
    // then running the UI loop and advancing 0.3 s; one round can start further work, such as
    // handling a reply that schedules more. `held` lets a case leave that many requests
    // outstanding. The assertion ends only this helper, not the test.
    void settle(std::size_t held = 0) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(waitUntil(
                [&] { return centre->pendingCount() <= held && !pf::RunLoop::main().hasPendingPosts(); }));
            ui().runUntilIdle();
            advance(0.3);
        }
    }
    // The default sub-task has a numeric id 103 and no pictures; its requests are expected to
    // carry "103".
    void open(pf::Value subTask = pf::Value(pf::Dict{{"id", 103}, {"pic", pf::Array{}}})) {
        ASSERT_TRUE(vk::pushVC(*nav(0).topViewController(), "SendMessageVC", subTask));
        settle();
        // The chat is the screen at the back of the navigation stack once the push has settled.
        chat = std::dynamic_pointer_cast<SendMessageVC>(nav(0).viewControllers().back());
        ASSERT_TRUE(chat);
    }
    // Scrolls the row to the top without animation and advances 0.1 s before asking the table for
    // its cell; the answer is null when that cell is not a MessageCell.
    std::shared_ptr<MessageCell> cellAt(std::size_t row) {
        auto table = chat->tableView.lock();
        table->scrollToRowAtIndexPath({0, static_cast<pf::NSInteger>(row)}, pf::UITableViewScrollPosition::Top, false);
        advance(0.1);
        return std::dynamic_pointer_cast<MessageCell>(table->cellForRowAtIndexPath({0, static_cast<pf::NSInteger>(row)}));
    }
    // Taps the field to focus it and waits 0.3 s; with empty text it only focuses, for cases that
    // then press Return or post text through the window.
    void type(std::string_view text) {
        ASSERT_TRUE(driver().tapId("chat.field"));
        advance(0.3);
        if (!text.empty()) {
            ASSERT_TRUE(driver().typeText(text));
        }
    }
    std::shared_ptr<SendMessageVC> chat;
};

TEST_F(ChatTest, SenderLabelsAndHeightsFromTheSameMeasurement) {
    const std::string longText =
        "这是一段很长的商家回复，用来检查换行以后的行高是否和单元格里看到的文字一样高，一共要占好几行才够。";
    // Five rows covering the sender rule: type "1" and the number 1 are the user, while "0", "2"
    // and a missing type are the merchant, as the senders array below expects. Only the first row
    // has a time.
    server.setReply("/task.php", "GetTaskChat",
                    R"({"data":[{"type":"1","content":"一行","time":"2016-06-16 09:00:00"},)"
                    R"({"type":"0","content":"b"},{"type":"2","content":"c"},{"content":"d"},)"
                    R"({"type":1,"content":")" + longText + R"("}]})");
    open();
    auto requests = server.requests("/task.php", "GetTaskChat");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("103", requests[0].queryValue("id"));
    EXPECT_EQ("tok-1", requests[0].queryValue("token"));
    ASSERT_EQ(5u, chat->messages.size());
    const char* senders[] = {"我", "商家", "商家", "商家", "我"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto cell = cellAt(i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(senders[i], cell->userName.lock()->text());
    }
    auto first = cellAt(0);
    EXPECT_EQ("2016-06-16 09:00:00", first->time.lock()->text());
    EXPECT_EQ("一行", first->conext.lock()->text());

    // The measurement the cell is expected to share: the screen width less 20 points, at the
    // 18-point system font.
    const double width = pf::UIScreen::mainScreen()->bounds().width() - 20;
    auto font = pf::UIFont::systemFontOfSize(18);
    const double oneLine = vk::sizeWithFontByWidth("一行", *font, width).height;
    const double manyLines = vk::sizeWithFontByWidth(longText, *font, width).height;
    EXPECT_GE(manyLines, 2.5 * oneLine);  // the long text wraps over three lines or more
    auto table = chat->tableView.lock();
    for (auto [row, text] : {std::pair<std::size_t, double>{0, oneLine}, {4, manyLines}}) {
        SCOPED_TRACE(row);
        // Each row is the text height plus 40 points, both in its frame model and in the table's
        // layout.
        EXPECT_DOUBLE_EQ(text + 40, chat->messages.at(row).as<MessageFrame>()->cellHeight());
        EXPECT_DOUBLE_EQ(text + 40, table->rectForRowAtIndexPath({0, static_cast<pf::NSInteger>(row)}).height());
        // The text label the row shows is exactly the measured text's height.
        EXPECT_DOUBLE_EQ(text, cellAt(row)->conext.lock()->frame().height());
    }
}

TEST_F(ChatTest, SendingPutsTheTextExactlyAndShowsALocalRow) {
    // The local time of the row: 1 March 2016, 15:04:05 on this device's clock.
    pf::DateFormatter parse;
    parse.setDateFormat("yyyy-MM-dd HH:mm:ss");
    auto when = parse.dateFromString("2016-03-01 15:04:05");
    ASSERT_TRUE(when);
    open();
    const std::size_t before = chat->messages.size();
    const double offset = chat->tableView.lock()->contentOffset().y;
    type("你好 a&b+c#d");
    // Sets the clock's wall start so that its current time reads as `when`, and the local row is
    // stamped from that.
    ui().clock().setWallStart(when->secondsSince1970 - ui().clock().now());
    ASSERT_TRUE(driver().tapId("chat.send"));
    // The row is added within 0.1 s, before the reply has been settled.
    advance(0.1);
    ASSERT_EQ(before + 1, chat->messages.size());
    settle();
    auto sends = server.requests("/task.php", "SendChat");
    ASSERT_EQ(1u, sends.size());
    EXPECT_EQ("你好 a&b+c#d", sends[0].queryValue("content"));
    EXPECT_EQ("103", sends[0].queryValue("id"));
    EXPECT_EQ("tok-1", sends[0].queryValue("token"));
    EXPECT_EQ("发送成功", app::ToastView::lastText());
    // The field is emptied after a successful send.
    EXPECT_EQ("", chat->sendConent.lock()->text());
    EXPECT_EQ(offset, chat->tableView.lock()->contentOffset().y);  // the button does not scroll
    auto row = cellAt(before);
    EXPECT_EQ("我", row->userName.lock()->text());
    EXPECT_EQ("2016-03-01 03:04:05", row->time.lock()->text());  // the 12-hour clock, no day period
    EXPECT_EQ("你好 a&b+c#d", row->conext.lock()->text());
    EXPECT_EQ(1u, server.requestCount("/task.php", "GetTaskChat"));  // not loaded again
}

// Typed at the desktop keyboard and sent with Return, through the window: CJK, an emoji and a
// family of emoji joined by zero-width joiners arrive in the request and the row whole.
TEST_F(ChatTest, EmojiTypedAtTheKeyboardAreSentWhole) {
    open();
    type("");
    // The host posts text and keys as the desktop window would, so the joined family emoji arrives
    // as one posted text rather than split into code points by typeText.
    pf::render::WindowHost host(ui().windowPtr());
    for (const char* key : {"好", "😀", "👨‍👩‍👧", "棒"}) host.postText(key);
    host.postReturnKey();
    // Handles the posted events for 0.05 s before settling.
    host.processEventsFor(0.05);
    settle();
    auto sends = server.requests("/task.php", "SendChat");
    ASSERT_EQ(1u, sends.size());
    EXPECT_EQ("好😀👨‍👩‍👧棒", sends[0].queryValue("content"));
    EXPECT_EQ("好😀👨‍👩‍👧棒", cellAt(chat->messages.size() - 1)->conext.lock()->text());
}

TEST_F(ChatTest, AnEmptyTextIsRefusedByTheButtonAndTheReturnKey) {
    open();
    const std::size_t before = chat->messages.size();
    // Tapped while the field is still empty.
    ASSERT_TRUE(driver().tapId("chat.send"));
    advance(0.1);
    EXPECT_EQ("内容不能为空!", app::ToastView::lastText());
    // Cleared, so the next check passes only if Return shows the toast again.
    app::ToastView::reset();
    type("");
    ASSERT_TRUE(driver().pressReturn());
    advance(0.1);
    EXPECT_EQ("内容不能为空!", app::ToastView::lastText());
    // Settled so that any request the refusals had sent would be counted.
    settle();
    EXPECT_EQ(0u, server.requestCount("/task.php", "SendChat"));
    EXPECT_EQ(before, chat->messages.size());
}

TEST_F(ChatTest, TheReturnKeySendsAndScrollsToTheNewRow) {
    std::string many = R"({"data":[)";
    // Thirty merchant rows, enough for the table to scroll; every row but the first is preceded by
    // a comma.
    for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + R"({"type":"2","content":"消息)" + std::to_string(i) + R"("})";
    server.setReply("/task.php", "GetTaskChat", many + "]}");
    open();
    type("收到");
    ASSERT_TRUE(driver().pressReturn());
    // Time for the scroll to the new row before settling.
    advance(0.6);
    settle();
    ASSERT_EQ(31u, chat->messages.size());
    EXPECT_EQ(1u, server.requestCount("/task.php", "SendChat"));
    auto table = chat->tableView.lock();
    const pf::CGRect last = table->rectForRowAtIndexPath({0, 30});
    // The new row, index 30, ends at the bottom of the visible area, within a point.
    EXPECT_NEAR(last.y() + last.height(), table->contentOffset().y + table->bounds().height(), 1.0);
}

TEST_F(ChatTest, ARowWhoseSendDidNotGoIsMarked) {
    struct Case {
        const char* name;
        Fault fault;
        const char* toast;
    };
    // A refusal shows the server's own message; a dropped connection and an HTTP 500 both show the
    // generic one.
    const Case cases[] = {
        {"refused", Fault::errDes("对方已关闭会话"), "对方已关闭会话"},
        {"transport", Fault::drop(), "请求异常"},
        {"error page", Fault::httpError(500), "请求异常"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arms its own fault before sending, so every send meets the fault of its case.
        server.setFault("/task.php", "SendChat", c.fault, 1);
        type(c.name);
        ASSERT_TRUE(driver().tapId("chat.send"));
        settle();
        EXPECT_EQ(c.toast, app::ToastView::lastText());
        auto row = cellAt(chat->messages.size() - 1);
        EXPECT_EQ(c.name, row->conext.lock()->text());
        // The text stays on the row, and its time label carries the not-sent marker.
        EXPECT_NE(std::string::npos, row->time.lock()->text().find(MessageCell::kNotSent));
    }
    // With the faults cleared, a send succeeds and its row has no marker.
    server.clearFaults();
    type("好的");
    ASSERT_TRUE(driver().tapId("chat.send"));
    settle();
    EXPECT_EQ(std::string::npos, cellAt(chat->messages.size() - 1)->time.lock()->text().find(MessageCell::kNotSent));
}

TEST_F(ChatTest, AConversationThatIsNotAListLeavesTheRowsAsTheyWere) {
    // An object, a null and a missing "data": none is a list, so the rows stay empty.
    for (const char* reply : {R"({"data":{"type":"1","content":"x"}})", R"({"data":null})", R"({"content":"x"})"}) {
        SCOPED_TRACE(reply);
        server.setReply("/task.php", "GetTaskChat", reply);
        open();
        EXPECT_EQ(0u, chat->messages.size());
        // Back to the root so the next reply is loaded by a new screen.
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(ChatTest, TheViewFollowsTheKeyboard) {
    open();
    pf::UIView& root = *chat->view();
    const double bottom = root.convertRectToView(root.bounds(), nullptr).y() + root.bounds().height();
    // Posts a will-change-frame notification whose keyboard frame starts at `top` (375 by 216,
    // over 0.25 s) and advances 0.4 s, past the animation.
    auto post = [&](double top) {
        pf::Dict info;
        info.set(pf::UIKeyboardFrameEndUserInfoKey, pf::Value(pf::Array{0, top, 375, 216}));
        info.set(pf::UIKeyboardAnimationDurationUserInfoKey, 0.25);
        info.set(pf::UIKeyboardAnimationCurveUserInfoKey, 7);
        pf::NotificationCenter::defaultCenter().post(pf::UIKeyboardWillChangeFrameNotification, pf::Value(), info);
        advance(0.4);
    };
    // The view's bottom moves to 667 − 216 = 451, the keyboard's top; a frame at 667 then brings
    // the bottom back to where it started.
    post(667 - 216);
    EXPECT_NEAR(667 - 216, root.convertRectToView(root.bounds(), nullptr).y() + root.bounds().height(), 0.5);
    post(667);
    EXPECT_NEAR(bottom, root.convertRectToView(root.bounds(), nullptr).y() + root.bounds().height(), 0.5);
}

// The desktop has no soft keyboard: editing the text moves nothing, and "发送" stays where the
// pointer found it; the history still scrolls with the wheel.
TEST_F(ChatTest, OnTheDesktopEditingMovesNothing) {
    std::string many = R"({"data":[)";
    for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + R"({"type":"2","content":"消息)" + std::to_string(i) + R"("})";
    server.setReply("/task.php", "GetTaskChat", many + "]}");
    open();
    pf::UIView& root = *chat->view();
    // The view's frame and the send button's centre before editing, in window coordinates.
    const pf::CGRect rest = root.convertRectToView(root.bounds(), nullptr);
    const pf::CGPoint send = driver().centerOf(driver().findById("chat.send"));
    type("你好");
    advance(0.5);
    EXPECT_EQ(rest, root.convertRectToView(root.bounds(), nullptr));
    EXPECT_EQ(send, driver().centerOf(driver().findById("chat.send")));
    auto table = chat->tableView.lock();
    const double top = table->contentOffset().y;
    // A 40-point wheel step moves the history by exactly 40 points.
    ASSERT_TRUE(driver().wheel(driver().centerOf(table.get()), {0, 40}));
    EXPECT_EQ(top + 40, table->contentOffset().y);
    ASSERT_TRUE(driver().tapId("chat.send"));
    settle();
    EXPECT_EQ(1u, server.requestCount("/task.php", "SendChat"));
}

TEST_F(ChatTest, ThePicturesOpenInThePager) {
    // With two picture URLs and with none; the pager opens either way, showing zero images in the
    // second run.
    for (bool withPictures : {true, false}) {
        SCOPED_TRACE(withPictures);
        pf::Array pics;
        if (withPictures)
            pics = pf::Array{pf::Value(pf::Dict{{"url", server.url("/images/task1.jpg")}}),
                             pf::Value(pf::Dict{{"url", server.url("/images/task2.jpg")}})};
        // The id is a string here, where `open` defaults to a number.
        open(pf::Value(pf::Dict{{"id", "103"}, {"pic", pics}}));
        ASSERT_TRUE(driver().tapId("chat.pictures"));
        advance(0.6);
        auto pager = std::dynamic_pointer_cast<vk::JZAlbumViewController>(chat->presentedViewController());
        ASSERT_TRUE(pager);
        EXPECT_EQ(withPictures ? 2u : 0u, pager->imgArr().size());
        EXPECT_EQ(0, pager->currentIndex());
        if (withPictures) {
            EXPECT_EQ(server.url("/images/task1.jpg"), pager->imgArr().at(0).text());
        }
        // Dismissed and popped so the next run opens a new chat.
        pager->dismissViewControllerAnimated(false);
        advance(0.5);
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(ChatTest, AClosedChatReceivesNothing) {
    // The conversation request is held, so its reply is still out when the chat closes.
    server.setFault("/task.php", "GetTaskChat", Fault::hold(), 1);
    std::weak_ptr<SendMessageVC> weak;
    pf::Array rows;
    {
        auto opened = vk::pushVC(*nav(0).topViewController(), "SendMessageVC",
                                 pf::Value(pf::Dict{{"id", "103"}}));
        ASSERT_TRUE(opened);
        weak = std::dynamic_pointer_cast<SendMessageVC>(opened);
        ASSERT_TRUE(weak.lock());
        rows = weak.lock()->messages;  // the same list, shared
        // Waits until the server holds the request before closing the chat.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        nav(0).popToRootViewControllerAnimated(false);
        advance(0.5);
    }
    // Expiry shows that the outstanding request keeps no strong reference to the screen.
    EXPECT_TRUE(weak.expired()) << "nothing holds the chat while its reply is out";
    // The reply is let go only after the chat is gone; settling delivers it, and because `rows`
    // shares the screen's list anything added would show there.
    server.releaseHeld();
    settle();
    EXPECT_TRUE(rows.empty()) << "the conversation did not reach the rows";
}

// A message longer than the field, on each screen: while it is typed its end shows, whatever
// came before, so two messages of the same characters in another order ending alike look the
// same at the field's right end. Pictures go to <temp>/chat-snapshots (CHAT_SNAPSHOT_DIR
// overrides).
class ChatOnEveryProfile : public ChatTest, public ::testing::WithParamInterface<apptest::NamedProfile> {
protected:
    // Each instance runs the launched app on its named screen profile.
    pf::ScreenProfile profile() const override { return GetParam().make(); }
    pf::test::WindowPictures pictures{"CHAT_SNAPSHOT_DIR", "chat-snapshots"};
};

TEST_P(ChatOnEveryProfile, ALongMessageShowsItsEndWhileTyped) {
    open();
    const std::string starts[] = {"请问这个任务的截图要包含哪些内容，审核大概需要多久？没有通过的话可以重新提交吗？",
                                  "没有通过的话可以重新提交吗？审核大概需要多久？请问这个任务的截图要包含哪些内容，"};
    const std::string ending = "谢谢您";
    auto* field = dynamic_cast<pf::UITextField*>(driver().findById("chat.field"));
    ASSERT_TRUE(field);
    // The message is more than twice the field's width, so both starts are scrolled out of view by
    // the time the ending is typed.
    ASSERT_GT(pf::measureText(starts[0] + ending, *field->font(), 0).width, 2 * field->bounds().width());
    // The field's frame in window points, which equal pixels in the scale-1 renders compared
    // below.
    const pf::CGRect shown = field->convertRectToView(field->bounds(), nullptr);
    // The compared strip is the field's rightmost `endWidth` points, where the common ending
    // should show.
    const pf::CGFloat endWidth = pf::measureText(ending, *field->font(), 0).width;
    std::shared_ptr<pf::UIImage> typed[2];
    for (int i = 0; i < 2; ++i) {
        type("");
        // Cleared after focusing, so the second message does not follow the first.
        field->setText("");
        ASSERT_TRUE(driver().typeText(starts[i] + ending));
        // Rendered at scale 1 for the pixel comparison; shoot separately writes a scale-2 picture,
        // checked to be twice the profile's size.
        typed[i] = driver().render(nullptr, 1);
        pictures.shoot(driver(), std::string("chat-") + GetParam().name + "-" + std::to_string(i),
                             static_cast<int>(profile().width * 2), static_cast<int>(profile().height * 2));
    }
    int differing = 0;
    // Every pixel of the strip is compared, and each difference counts.
    for (int y = static_cast<int>(shown.minY()); y < static_cast<int>(shown.maxY()); ++y)
        for (int x = static_cast<int>(shown.maxX() - endWidth); x < static_cast<int>(shown.maxX()); ++x)
            differing += typed[0]->pixel(x, y) != typed[1]->pixel(x, y);
    EXPECT_EQ(0, differing) << "the end of what is typed shows";
}

// One instance per profile, each named by its profile.
INSTANTIATE_TEST_SUITE_P(ThreeScreens, ChatOnEveryProfile,
                         ::testing::Values(apptest::NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           apptest::NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           apptest::NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         apptest::profileName);

}  // namespace
}  // namespace taskstest
