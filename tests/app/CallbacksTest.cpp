// The application delegate's callbacks: the messaging app's share answers (credited by the
// server, "SHARE_OK"), its authorisation answers and requests, and push payloads.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

class CallbacksTest : public LaunchedAppTest {
protected:
    // Stores a user record with a token before each case, because the credit request sends that
    // token. The observer counts SHARE_OK notifications.
    void SetUp() override {
        LaunchedAppTest::SetUp();
        auto record = pf::make<app::CreateguestMolde>();
        record->setToken(pf::Value("sample-token-0001"));
        app::Utility::setSaveUserInfo(record);
        observer = pf::make<pf::Object>();
        pf::NotificationCenter::defaultCenter().addObserver(observer, "SHARE_OK", nullptr,
                                                            [this](const pf::Notification&) { ++shareOk; });
    }
    // The user's answer in the messaging app to a shared web page.
    void share(int errorCode) {
        // Sends a page through the fake messaging app and has it answer with the given code.
        // runUntilIdle then runs the delegate's handling of that answer.
        pf::WebPageMessage message;
        message.title = "抢红包";
        message.webpageUrl = "http://example.com/share";
        messaging->sendWebPage(message);
        ASSERT_TRUE(messaging->answerShare(errorCode));
        ui().runUntilIdle();
    }
    // Waits in real time, because the credit request goes over loopback.
    bool waitForToast(const std::string& text) {
        return waitUntil([&] { return app::ToastView::lastText() == text; });
    }
    std::shared_ptr<pf::Object> observer;
    int shareOk = 0;
};

// Holding the first doshare request lets the test see the progress overlay while the credit is in
// flight. After release come the toast, one SHARE_OK, the token in the query and the stored score
// of 1290.
TEST_F(CallbacksTest, AConfirmedShareIsCreditedAndAnnounced) {
    server.setFault("/user.php", "doshare", testsupport::Fault::hold(), 1);
    share(0);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(pf::ProgressOverlay::overlayForView(&ui().window()));  // while the credit is on its way
    server.releaseHeld();
    ASSERT_TRUE(waitForToast("分享成功，10枚金币已存入您的钱包中"));
    EXPECT_EQ(1, shareOk);
    auto requests = server.requests("/user.php", "doshare");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("sample-token-0001", requests[0].queryValue("token"));
    // The credited record replaces the held one.
    EXPECT_EQ(pf::Value(1290), app::Utility::getUserInfo()->get("score"));
    advance(0.5);
    auto overlay = pf::ProgressOverlay::overlayForView(&ui().window());
    EXPECT_FALSE(overlay && overlay->isShowing());

    // A second share: a second request; its toast shows once the first one has faded.
    advance(2.1);
    share(0);
    ASSERT_TRUE(waitUntil([&] { return shareOk == 2; }));
    EXPECT_EQ(2u, server.requestCount("/user.php", "doshare"));
    EXPECT_EQ("分享成功，10枚金币已存入您的钱包中", app::ToastView::visibleText());
}

// A cancel code and an authorisation answer both end in 分享失败. Neither sends doshare nor posts
// SHARE_OK.
TEST_F(CallbacksTest, ACancelledShareOrAnAuthorisationAnswerFailsWithoutARequest) {
    share(pf::kMessagingUserCancelled);
    EXPECT_EQ("分享失败", app::ToastView::lastText());
    // Clearing the toast makes the next check see the toast from the authorisation answer, not the
    // one left by the cancel.
    app::ToastView::reset();
    ASSERT_TRUE(messaging->answerAuth(0, "code", "state"));
    ui().runUntilIdle();
    EXPECT_EQ("分享失败", app::ToastView::lastText());
    EXPECT_EQ(0u, server.requestCount("/user.php", "doshare"));
    EXPECT_EQ(0, shareOk);
}

// None of these replies holds a user record: an object with only result, an empty array, and an
// empty body. Each one shows 请求异常, posts nothing and leaves the stored token unchanged.
TEST_F(CallbacksTest, ACreditWithoutARecordIsAFailure) {
    for (const char* reply : {R"({"result":"ok"})", "[]", ""}) {
        app::ToastView::reset();
        server.setReply("/user.php", "doshare", reply);
        share(0);
        ASSERT_TRUE(waitForToast("请求异常")) << reply;
        EXPECT_EQ(0, shareOk) << reply;
        EXPECT_EQ(pf::Value("sample-token-0001"), app::Utility::getToken()) << reply;  // nothing stored
    }
}

// A fault carrying an error description gives a toast of its own. With the server stopped, the
// request fails and 请求异常 shows. Neither case credits anything.
TEST_F(CallbacksTest, AServerErrorOrNoNetworkGivesNoCredit) {
    server.setFault("/user.php", "doshare", testsupport::Fault::errDes("%E5%B7%B2%E5%88%86%E4%BA%AB"), 1);
    share(0);
    ASSERT_TRUE(waitForToast("已分享"));
    EXPECT_EQ(0, shareOk);

    server.stop();
    share(0);
    ASSERT_TRUE(waitForToast("请求异常"));
    EXPECT_EQ(0, shareOk);
}

// Another scheme, an unknown path under the messaging scheme and an unparsable string are all
// refused. A share answer is handled even with code -2.
TEST_F(CallbacksTest, UnknownAddressesAreRefused) {
    EXPECT_FALSE(delegate->handleOpenURL("otherapp://share?errCode=0"));
    EXPECT_FALSE(delegate->handleOpenURL("wx0123456789abcdef://unknown"));
    EXPECT_FALSE(delegate->openURL("not a url", "com.example", pf::Value()));
    EXPECT_TRUE(delegate->handleOpenURL(messaging->shareResponseURL(-2)));
}

// Each of the three request kinds shows one alert with a single OK button. The display request's
// message lists its fields, with the thumb size printed in bytes. The content-request alert
// carries tag 1000.
TEST_F(CallbacksTest, MessagingAppRequestsEachShowAnAlert) {
    ASSERT_TRUE(messaging->sendRequest(pf::ContentRequest{"open-1"}));
    pf::ShowContentRequest show;
    show.openID = "open-2";
    show.title = "标题";
    show.description = "内容";
    show.extInfo = "ext";
    show.thumbSize = 42;
    show.messageExt = "m";
    ASSERT_TRUE(messaging->sendRequest(show));
    ASSERT_TRUE(messaging->sendRequest(pf::LaunchRequest{"open-3", "x"}));
    ui().runUntilIdle();
    auto alerts = pf::UIAlertView::visibleAlerts();
    ASSERT_EQ(3u, alerts.size());
    EXPECT_EQ("微信请求App提供内容", alerts[0]->title);
    EXPECT_EQ("openID: open-1", alerts[0]->message);
    EXPECT_EQ(1000, alerts[0]->tag());
    EXPECT_EQ("微信请求App显示内容", alerts[1]->title);
    EXPECT_EQ("openID: open-2, 标题：标题 \n内容：内容 \n附带信息：ext \n缩略图:42 bytes\n附加消息:m\n", alerts[1]->message);
    EXPECT_EQ("从微信启动", alerts[2]->title);
    EXPECT_EQ("openID: open-3, messageExt:x", alerts[2]->message);
    // Each alert is dismissed so that none stays shown after the case.
    for (auto& alert : alerts) {
        EXPECT_EQ(1, alert->numberOfButtons());
        EXPECT_EQ("OK", alert->buttonTitleAtIndex(0));
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

// A delivered payload is reposted as userInfoNotification, with the delegate as object and the
// payload's description as the userinfo text. It is also handed back to the push client exactly
// once.
TEST_F(CallbacksTest, PushPayloadsAreRepostedAndHandedBack) {
    pf::Value object;
    std::string text;
    auto listener = pf::make<pf::Object>();
    pf::NotificationCenter::defaultCenter().addObserver(listener, "userInfoNotification", nullptr,
                                                        [&](const pf::Notification& n) {
                                                            object = n.object;
                                                            text = n.userInfo["userinfo"].text();
                                                        });
    pf::Dict payload{{"aps", pf::Dict{{"alert", "新任务上线"}}}, {"id", 7}};
    push->deliver(payload);
    ui().runUntilIdle();
    EXPECT_EQ(delegate.get(), object.object().get());
    EXPECT_EQ(pf::Value(payload).description(), text);
    EXPECT_NE(std::string::npos, text.find("新任务上线"));
    ASSERT_EQ(1u, push->handedBack.size());
    EXPECT_EQ(pf::Value(payload), pf::Value(push->handedBack[0]));
}

}  // namespace
}  // namespace apptest
