// The "我的" tab end to end: the table after the user record arrives, every row's target, the
// avatar change through the picture-service double and the raw upload the fake server receives,
// and the logout back to a guest.
#include <string>
#include <vector>

#include "app/AccountRecords.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/app/MineFixture.h"
#include "tests/support/EmojiPixels.h"
#include "tests/support/WindowPicture.h"

namespace apptest {
namespace {

class MineTest : public MineAppTest {
protected:
    // Signs in and opens the tab; the first record request has been answered.
    app::MineViewController* openMine() {
        signIn();
        tapTab(3);
        settle();
        return mine();
    }
    app::MineViewController* mine() { return dynamic_cast<app::MineViewController*>(nav(3).viewControllers().front().get()); }
    pf::UITableView* table() { return mine() ? mine()->tableView.lock().get() : nullptr; }
    void select(pf::NSInteger section, pf::NSInteger row) {
        mine()->didSelectRowAtIndexPath(*table(), {section, row});
        advance(0.6);
    }
    void scrollToEnd() {
        table()->scrollToRowAtIndexPath({5, 0}, pf::UITableViewScrollPosition::Bottom, false);
        advance(0.1);
    }
    static pf::Bytes picture(double width, double height) {
        return pf::UIImage::imageWithColor(*pf::UIColor::redColor(), {width, height}, 1)->pngData();
    }
    // Avatar button, "相册", a picture picked, the upload after 0.1 s.
    void changeAvatar(const pf::Bytes& edited) {
        ASSERT_TRUE(driver().tapId("mine.avatar"));
        advance(0.5);
        ASSERT_TRUE(driver().tapText("相册"));
        advance(0.5);
        ASSERT_TRUE(picker->isPresented());
        ASSERT_TRUE(picker->pick(picture(10, 10), edited));
        ui().runUntilIdle();
        advance(0.2);
        settle();
    }
};

TEST_F(MineTest, TheTableAppearsWithTheRecordAndShowsAbsentNumbersAsZero) {
    struct Case {
        const char* reply;
        const char* cash;
        const char* coins;
        const char* stars;
        const char* goods;
        long freeRounds;
    };
    const Case cases[] = {
        {R"({"nickname":"小明","balance":12.5,"score":300,"star":"2","allowcount":4,
             "passbook":{"unuse":2,"used":1,"expired":3}})",
         "12.5元", "300枚", "2枚", "6", 4},
        // Without allowcount today's free rounds stay as they were.
        {R"({"nickname":"小明","passbook":null})", "0元", "0枚", "0枚", "0", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.setReply("/user.php", "getself", c.reply);
        server.setFault("/user.php", "getself", testsupport::Fault::hold(), 1);
        signIn();
        tapTab(3);
        ASSERT_TRUE(server.waitForRequestCount(1, 5));
        if (&c == &cases[0]) {
            EXPECT_TRUE(table()->isHidden());  // hidden until the first answer
        }
        server.releaseHeld();
        settle();
        ASSERT_FALSE(table()->isHidden());
        EXPECT_EQ("我的", mine()->title());
        EXPECT_EQ("user-token", server.requests("/user.php", "getself").back().queryValue("token"));
        EXPECT_TRUE(driver().findByText("小明"));
        EXPECT_TRUE(driver().findByText("13800138000"));
        EXPECT_TRUE(driver().findByText(c.cash));
        EXPECT_TRUE(driver().findByText(c.coins));
        EXPECT_TRUE(driver().findByText(c.stars));
        EXPECT_TRUE(driver().findByText(c.goods));
        EXPECT_EQ(c.freeRounds, app::Utility::hasPlayAllow());
        EXPECT_EQ("user-token", app::Utility::getToken().text());  // a record without a token keeps it
        EXPECT_FALSE(tabs().isTabBarHidden());
        tapTab(0);
        server.clearRequests();
    }
    // Every appearance asks again.
    tapTab(3);
    settle();
    EXPECT_EQ(1u, server.requestCount("/user.php", "getself"));
}

TEST_F(MineTest, AFailedFirstRequestKeepsTheTableHiddenAndAnErrorKeepsTheRecord) {
    server.setFault("/user.php", "getself", testsupport::Fault::drop(), 1);
    openMine();
    EXPECT_EQ("请求异常", toast());
    EXPECT_TRUE(table()->isHidden());
    clearToast();

    auto record = app::Utility::getUserInfo();
    server.setFault("/user.php", "getself", testsupport::Fault::errDes("token失效"), 1);
    tapTab(0);
    tapTab(3);
    settle();
    EXPECT_EQ("token失效", toast());
    EXPECT_FALSE(table()->isHidden());  // answered, so shown
    EXPECT_EQ(record, app::Utility::getUserInfo());
}

TEST_F(MineTest, EveryRowOpensItsScreenWithItsParameter) {
    openMine();
    // A tap on the header outside the avatar opens the nickname editor; the avatar opens nothing.
    ASSERT_TRUE(driver().tapText("小明同学"));
    advance(0.6);
    EXPECT_EQ("WithdrawVC", top()->className());
    back();
    ASSERT_TRUE(driver().tapId("mine.avatar"));
    advance(0.5);
    EXPECT_EQ(1u, nav(3).viewControllers().size());
    struct Case {
        pf::NSInteger section, row;
        const char* screen;  // "" : nothing opens
        pf::Value parameter;
    };
    const Case cases[] = {
        {0, 0, "WithdrawVC", pf::Value("MinVC")},
        {1, 1, "MoenyListVC", pf::Value("0")},
        {1, 4, "PrizeVC", pf::Value()},
        {2, 3, "GuideViewController", pf::Value(1)},
        {2, 4, "GuideViewController", pf::Value(2)},
        {2, 5, "TaskSuperVC", pf::Value()},
        {3, 1, "PerfectInfo", pf::Value()},
        {3, 2, "ChangePassWordVC", pf::Value()},
        {1, 0, "", {}}, {1, 2, "", {}}, {1, 3, "", {}}, {1, 5, "", {}}, {2, 0, "", {}},
        {2, 1, "", {}}, {2, 2, "", {}}, {3, 0, "", {}}, {4, 0, "", {}}, {5, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row);
        select(c.section, c.row);
        if (!*c.screen) {
            EXPECT_EQ(1u, nav(3).viewControllers().size());
            continue;
        }
        ASSERT_EQ(2u, nav(3).viewControllers().size());
        EXPECT_EQ(c.screen, top()->className());
        EXPECT_TRUE(vk::parameters(*top()).equals(c.parameter)) << vk::parameters(*top()).description();
        if (auto* tasks = dynamic_cast<TaskSuperVC*>(top())) {
            EXPECT_TRUE(tasks->isFromMine);
        }
        back();
    }
    // The zero-height rows stay in the table.
    EXPECT_EQ(0, mine()->heightForRowAtIndexPath(*table(), {1, 5}));
    EXPECT_EQ(0, mine()->heightForRowAtIndexPath(*table(), {2, 1}));
    EXPECT_EQ(0, mine()->heightForRowAtIndexPath(*table(), {2, 2}));

    // A guest (signed out meanwhile) is sent to the login screen from "我的商品".
    app::Utility::saveUsername(pf::Value(""));
    select(1, 4);
    EXPECT_EQ("LoginVC", top()->className());
}

TEST_F(MineTest, AnAlbumPictureIsUploadedAsA100PointPngAndTheRecordIsFetchedAgain) {
    openMine();
    server.clearRequests();
    ASSERT_TRUE(driver().tapId("mine.avatar"));
    advance(0.5);
    EXPECT_TRUE(driver().findByText("相册"));
    EXPECT_FALSE(driver().findByText("相机"));  // the double has no camera
    ASSERT_TRUE(driver().tapText("相册"));
    advance(0.5);
    EXPECT_EQ(pf::ImagePickerSource::SavedPhotosAlbum, picker->lastSource);
    EXPECT_TRUE(picker->lastAllowsEditing);
    // The upload is held, so the overlay is checked while it is surely still under way.
    server.setFault("/user.php", "setheadpic", testsupport::Fault::hold(), 1);
    ASSERT_TRUE(picker->pick(picture(10, 10), picture(400, 300)));
    ui().runUntilIdle();
    EXPECT_EQ(0u, server.requestCount("/user.php", "setheadpic"));  // 0.1 s later
    advance(0.15);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }, 5));
    EXPECT_TRUE(pf::ProgressOverlay::overlayForView(mine()->view().get()));
    server.releaseHeld();
    settle();

    auto uploads = server.requests("/user.php", "setheadpic");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("POST", uploads[0].method);
    EXPECT_EQ("sample-token-0001", uploads[0].queryValue("token"));  // the refreshed record's
    EXPECT_EQ("application/x-www-form-urlencoded;", uploads[0].header("Content-Type"));
    EXPECT_EQ(std::to_string(uploads[0].body.size()), uploads[0].header("Content-Length"));
    auto sent = pf::UIImage::imageWithData(pf::Bytes(uploads[0].body.begin(), uploads[0].body.end()));
    ASSERT_TRUE(sent);
    EXPECT_EQ((pf::CGSize{100, 75}), sent->size());
    EXPECT_EQ(1u, server.requestCount("/user.php", "getself"));
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(mine()->view().get()));

    // With a camera the sheet offers it too.
    picker->cameraAvailable = true;
    ASSERT_TRUE(driver().tapId("mine.avatar"));
    advance(0.5);
    EXPECT_TRUE(driver().findByText("相机"));
    ASSERT_TRUE(driver().tapText("相机"));
    advance(0.5);
    EXPECT_EQ(pf::ImagePickerSource::Camera, picker->lastSource);
    EXPECT_TRUE(picker->cancel());
    ui().runUntilIdle();
}

TEST_F(MineTest, UploadFailuresShowTheirMessageAndFetchNothing) {
    openMine();
    struct Case {
        const char* name;
        testsupport::Fault fault;
        const char* toast;
    };
    const Case cases[] = {
        {"HTTP error", testsupport::Fault::httpError(500), "请求异常"},
        {"connection dropped", testsupport::Fault::drop(), "请求异常"},
        {"server error text", testsupport::Fault::errDes("图片太大"), "图片太大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setFault("/user.php", "setheadpic", c.fault, 1);
        changeAvatar(picture(400, 300));
        EXPECT_EQ(1u, server.requestCount("/user.php", "setheadpic"));
        EXPECT_EQ(c.toast, toast());
        EXPECT_EQ(0u, server.requestCount("/user.php", "getself"));
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(mine()->view().get()));
        clearToast();
    }
    // A picked file that is no picture is dropped.
    server.clearRequests();
    changeAvatar(pf::Bytes{'n', 'o', 'p', 'e'});
    EXPECT_EQ(0u, server.requestCount("/user.php", "setheadpic"));
}

// Against the sample server (the program scripts/run.sh starts), a nickname changed from "我的"
// shows there after the step back, and so does a new avatar, as against a real server.
TEST_F(MineTest, TheSampleServerKeepsAChangedNicknameAndAvatarForMine) {
    server.setKeepsProfileChanges(true);
    openMine();
    EXPECT_TRUE(driver().findByText("小明同学"));
    select(0, 0);
    ASSERT_EQ("WithdrawVC", top()->className());
    type("withdraw.text", "阿明👍🏽");
    server.clearRequests();
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    settle();
    EXPECT_EQ("修改成功", toast());
    settle();  // back on "我的", which asks for the record again
    ASSERT_EQ(mine(), top());
    EXPECT_EQ(1u, server.requestCount("/user.php", "getself"));
    EXPECT_TRUE(driver().findByText("阿明👍🏽"));
    EXPECT_FALSE(driver().findByText("小明同学"));

    changeAvatar(picture(400, 300));
    EXPECT_EQ(server.url("/images/avatar-upload-1.png"), app::Utility::getUserInfo()->get("headpic").text());
    // The header shows the uploaded picture (100 x 75), not the sample one (200 x 200).
    ASSERT_TRUE(waitUntil([&] {
        auto header = table()->cellForRowAtIndexPath({0, 0});
        auto image = header ? header->imageView()->image() : nullptr;
        return image && image->size() == pf::CGSize{100, 75};
    }));
    EXPECT_TRUE(driver().findByText("阿明👍🏽"));
}

// A nickname with emoji: each emoji is drawn in colour where the label measures it to stand, and
// none as a box (a character no font has). The picture is kept in $MINE_SNAPSHOT_DIR when set.
TEST_F(MineTest, TheNicknameShowsItsEmojiInColour) {
    const std::vector<std::string> characters = {"阿明", "👍🏽", "❤️", "😀", "🇨🇳"};
    std::string nickname;
    for (const auto& c : characters) nickname += c;
    server.setReply("/user.php", "getself", R"({"nickname":")" + nickname + R"("})");
    openMine();
    auto* label = dynamic_cast<pf::UILabel*>(driver().findByText(nickname));
    ASSERT_TRUE(label);
    constexpr pf::CGFloat kScale = 2;
    pf::test::WindowPictures{"MINE_SNAPSHOT_DIR", "mine-snapshots"}.shoot(driver(), "mine-emoji-nickname", 750, 1334);
    auto picture = pf::render::renderView(window(), kScale);
    ASSERT_TRUE(picture);
    const auto places = pf::test::characterBoxes(*label, characters);
    EXPECT_EQ(0, pf::test::colouredPixels(*picture, places[0], kScale)) << "the name before them in black";
    for (std::size_t i = 1; i < characters.size(); ++i) {
        SCOPED_TRACE(characters[i]);
        const pf::CGRect place = places[i];
        EXPECT_GT(pf::test::colouredPixels(*picture, place, kScale), place.width() * place.height() * kScale * kScale / 8);
        EXPECT_EQ(0, pf::test::boxSides(*picture, place, kScale));
    }
}

TEST_F(MineTest, LogoutThroughTheAlertReturnsToHomeAndTheGateAsksToSignIn) {
    openMine();
    scrollToEnd();
    ASSERT_TRUE(driver().tapId("mine.logout"));
    advance(0.5);
    ASSERT_EQ(1u, pf::UIAlertView::visibleAlerts().size());
    EXPECT_EQ("温馨提示", pf::UIAlertView::visibleAlerts()[0]->title);
    EXPECT_EQ("确定要退出当前账号吗？", pf::UIAlertView::visibleAlerts()[0]->message);
    ASSERT_TRUE(tapAlertButton("取消"));
    EXPECT_FALSE(app::Utility::Itistourists());
    EXPECT_EQ(3u, tabs().selectedIndex());

    ASSERT_TRUE(driver().tapId("mine.logout"));
    advance(0.5);
    ASSERT_TRUE(tapAlertButton("退出 "));
    EXPECT_EQ(0u, tabs().selectedIndex());
    EXPECT_TRUE(app::Utility::Itistourists());
    EXPECT_TRUE(app::Utility::getPassword().isNil());
    EXPECT_FALSE(app::Utility::getUserInfo());
    tapTab(3);
    EXPECT_EQ(0u, tabs().selectedIndex());
    EXPECT_EQ("LoginVC", currentNav().topViewController()->className());
}

TEST_F(MineTest, AMineScreenThatClosedReceivesNothing) {
    signIn();
    server.setFault("/user.php", "getself", testsupport::Fault::hold(), 1);
    std::weak_ptr<pf::UIViewController> weak = open("MineViewController");
    ASSERT_TRUE(server.waitForRequestCount(1, 5));
    back();
    ui().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    server.releaseHeld();
    settle();
    // The record still arrived and is kept; nothing else happened.
    EXPECT_EQ("小明同学", app::Utility::getUserInfo()->get("nickname").text());
}

}  // namespace
}  // namespace apptest
