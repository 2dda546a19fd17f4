#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/FileUtil.h"
#include "platform/services/Services.h"
#include "tests/platform/services/ServicesFixture.h"

namespace {

// Keeps every response and request in the order the app delivers them, so tests can check their
// kind and fields by position.
struct RecordingDelegate : pf::MessagingAppDelegate {
    std::vector<pf::MessagingResponse> responses;
    std::vector<pf::MessagingRequest> requests;
    void onResponse(const pf::MessagingResponse& r) override { responses.push_back(r); }
    void onRequest(const pf::MessagingRequest& r) override { requests.push_back(r); }
};

}  // namespace

TEST_F(ServicesTest, MessagingAppAnswersReachTheDelegateThroughTheOpenURLEntry) {
    auto app = std::make_shared<pf::FakeMessagingApp>();
    RecordingDelegate delegate;
    std::vector<std::string> opened;
    // Routes each URL the app emits straight back into handleOpenURL. `opened` counts every URL,
    // whether or not it was accepted.
    app->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return app->handleOpenURL(url, &delegate);
    });
    // Registration must come first, because handleOpenURL refuses all URLs until the app is
    // registered.
    ASSERT_TRUE(app->registerApp("wx0123456789abcdef", "Quillmere"));

    pf::WebPageMessage message;
    message.title = "抢红包";
    message.webpageUrl = "http://127.0.0.1/share";
    ASSERT_TRUE(app->sendWebPage(message));
    ASSERT_EQ(app->sent.size(), 1u);
    // The message sets no scene, yet the sent record reports Timeline.
    EXPECT_EQ(app->sent[0].scene, pf::MessagingScene::Timeline);

    for (int code : {0, -2, -4}) app->answerShare(code);
    app->answerAuth(0, "c", "s");
    app->sendRequest(pf::ContentRequest{"open-1"});
    app->sendRequest(pf::ShowContentRequest{"open-2", "标题", "内容 & more", "ext", 1234, "msg"});
    app->sendRequest(pf::LaunchRequest{"open-3", "launch-ext"});
    // Three share answers, one auth answer and three requests make seven URLs. Waiting for all
    // seven means every delegate call has happened before the checks run.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 7; }));

    // The auth answer comes last, after the shares, so responses keep the order in which they were
    // answered.
    ASSERT_EQ(delegate.responses.size(), 4u);
    EXPECT_EQ(std::get<pf::ShareResponse>(delegate.responses[0]).errorCode, 0);
    EXPECT_EQ(std::get<pf::ShareResponse>(delegate.responses[1]).errorCode, -2);
    EXPECT_EQ(std::get<pf::ShareResponse>(delegate.responses[2]).errorCode, -4);
    EXPECT_EQ(std::get<pf::AuthResponse>(delegate.responses[3]).code, "c");
    ASSERT_EQ(delegate.requests.size(), 3u);
    EXPECT_EQ(std::get<pf::ContentRequest>(delegate.requests[0]).openID, "open-1");
    // The title, the description with its '&' and the thumb size all come through the URL
    // unchanged.
    auto show = std::get<pf::ShowContentRequest>(delegate.requests[1]);
    EXPECT_EQ(show.title, "标题");
    EXPECT_EQ(show.description, "内容 & more");
    EXPECT_EQ(show.thumbSize, 1234u);
    EXPECT_EQ(std::get<pf::LaunchRequest>(delegate.requests[2]).messageExt, "launch-ext");
}

TEST_F(ServicesTest, MessagingAppRefusesURLsItDoesNotKnow) {
    pf::FakeMessagingApp app;
    RecordingDelegate delegate;
    // Before registerApp, even a well-formed URL for this id is refused and reaches no delegate.
    EXPECT_FALSE(app.handleOpenURL("wx1://share?errCode=0", &delegate));  // not registered yet
    app.registerApp("wx1", "d");
    // Each of these is refused: the wrong scheme shape, another app's id, an unknown action, a
    // missing action, an empty string and text with no scheme.
    for (const char* url : {"http://wx1/share?errCode=0", "wx2://share?errCode=0", "wx1://unknown", "wx1:", "",
                            "garbage"}) {
        EXPECT_FALSE(app.handleOpenURL(url, &delegate)) << url;
    }
    EXPECT_TRUE(delegate.responses.empty());
    // A code that is not a number is never success.
    EXPECT_TRUE(app.handleOpenURL("wx1://share?errCode=zero", &delegate));
    ASSERT_EQ(delegate.responses.size(), 1u);
    EXPECT_NE(std::get<pf::ShareResponse>(delegate.responses[0]).errorCode, 0);
}

TEST_F(ServicesTest, DesktopShareAsksTheUserAndReportsTheChoice) {
    pf::DesktopMessagingApp app;
    app.registerApp("wx1", "d");
    RecordingDelegate delegate;
    app.setURLOpener([&](const std::string& url) { return app.handleOpenURL(url, &delegate); });
    std::function<void(bool)> answer;
    // The presenter keeps the completion instead of calling it, so the test plays the user's
    // choice later.
    app.setPresenter([&](const pf::WebPageMessage&, std::function<void(bool)> done) { answer = done; });
    // sendWebPage succeeds once the choice is presented, before the user has answered.
    ASSERT_TRUE(app.sendWebPage({}));
    ASSERT_TRUE(answer);
    // Declining turns into a URL sent through the opener, which yields a cancelled share response.
    answer(false);
    ASSERT_TRUE(waitUntil([&] { return delegate.responses.size() == 1; }));
    EXPECT_EQ(std::get<pf::ShareResponse>(delegate.responses[0]).errorCode, pf::kMessagingUserCancelled);
}

TEST_F(ServicesTest, PushClientsNeedAKeyAndDeliverPayloadsOnTheMainThread) {
    pf::LocalPushClient local;
    // An empty key fails to start and leaves the client not started.
    EXPECT_FALSE(local.start("", pf::Dict()));
    EXPECT_FALSE(local.isStarted());
    ASSERT_TRUE(local.start("0123456789abcdef01234567", pf::Dict()));
    local.registerForRemoteNotifications();
    EXPECT_TRUE(local.isRegistered());

    std::vector<pf::Dict> received;
    bool onMain = true;
    local.setPayloadHandler([&](const pf::Dict& payload) {
        onMain = onMain && pf::RunLoop::isMainThread();
        received.push_back(payload);
    });
    // The desktop's local command drops a file into the inbox.
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(pf::LocalPushClient::inboxPath() + "/0001.json",
                                                  std::string(R"({"aps":{"alert":"新任务上线"}})")));
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(pf::LocalPushClient::inboxPath() + "/0002.json",
                                                  std::string("not json")));
    // Advancing the clock by zero and then the main loop by two seconds reaches the inbox check.
    clock->advance(0);
    pf::RunLoop::main().advance(2.0);  // the inbox is looked at every two seconds
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_TRUE(onMain);
    // Only the valid file is delivered; the broken one produces no payload.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].get("aps")["alert"].text(), "新任务上线");
    // The unparsable file is deleted from the inbox instead of being retried on every check.
    EXPECT_FALSE(pf::FileUtil::exists(pf::LocalPushClient::inboxPath() + "/0002.json"));

    pf::FakePushClient fake;
    EXPECT_FALSE(fake.start("", pf::Dict()));
    EXPECT_TRUE(fake.start("key", pf::Dict{{"k", 1}}));
    fake.registerForRemoteNotifications();
    EXPECT_TRUE(fake.isRegistered());
}

TEST_F(ServicesTest, AnalyticsStartsOnlyWithKeyAndSecret) {
    pf::LocalAnalyticsClient client;
    EXPECT_FALSE(client.start({"", "secret", false}));
    EXPECT_FALSE(client.start({"key", "", false}));
    // Events sent before a successful start are dropped, not queued.
    client.event("ignored");
    EXPECT_EQ(client.count("ignored"), 0u);
    EXPECT_TRUE(client.start({"0123456789abcdef01234567", "abcdefghijklmnopqrstuvwxyz012345", true}));
    client.event("share");
    EXPECT_EQ(client.count("share"), 1u);
}

TEST_F(ServicesTest, ImagePickersReportTheCameraHonestlyAndHandBackPictures) {
    pf::DesktopImagePicker desktop;
    // The desktop picker has no camera, and presenting one completes with no image, as a cancel.
    EXPECT_FALSE(desktop.isSourceAvailable(pf::ImagePickerSource::Camera));
    bool cancelled = false;
    desktop.present(pf::ImagePickerSource::Camera, true,
                    [&](const std::optional<pf::PickedImage>& p) { cancelled = !p.has_value(); });
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));

    // The desktop album reads the chosen file and refuses one that is not a picture.
    std::string fixture = std::string(APP_SOURCE_DIR) + "/tests/support/fixtures/images/sample.png";
    std::string chosen = fixture;
    desktop.setChooser([&](std::function<void(const std::optional<std::string>&)> done) { done(chosen); });
    std::optional<pf::PickedImage> picked;
    bool done = false;
    desktop.present(pf::ImagePickerSource::SavedPhotosAlbum, true, [&](const std::optional<pf::PickedImage>& p) {
        picked = p;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(picked);
    // With editing allowed, the desktop picker returns the edited picture identical to the
    // original.
    EXPECT_EQ(picked->edited, picked->original);
    // A file that is not a picture (this source file) makes the picker complete with no image.
    chosen = std::string(APP_SOURCE_DIR) + "/tests/platform/services/OutsideServicesTest.cpp";
    done = false;
    desktop.present(pf::ImagePickerSource::SavedPhotosAlbum, true, [&](const std::optional<pf::PickedImage>& p) {
        picked = p;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(picked);

    pf::FakeImagePicker fake;
    bool got = false;
    fake.present(pf::ImagePickerSource::SavedPhotosAlbum, true, [&](const std::optional<pf::PickedImage>& p) {
        got = p && p->original == pf::Bytes{1, 2, 3};
    });
    // The fake stays presented until the test calls pick.
    EXPECT_TRUE(fake.isPresented());
    EXPECT_TRUE(fake.pick({1, 2, 3}));
    ASSERT_TRUE(waitUntil([&] { return got; }));
    // The fake records the allowsEditing flag from its last present call.
    EXPECT_TRUE(fake.lastAllowsEditing);
}

TEST_F(ServicesTest, RegistryHandsOutInstalledDoubles) {
    auto push = std::make_shared<pf::FakePushClient>();
    pf::Services::setPush(push);
    // The registry hands out the installed object itself.
    EXPECT_EQ(&pf::Services::push(), push.get());
    pf::Services::reset();
    // After reset, the registry goes back to a LocalPushClient.
    EXPECT_NE(dynamic_cast<pf::LocalPushClient*>(&pf::Services::push()), nullptr);
    // The final reset keeps the fake from leaking into later tests.
    pf::Services::reset();
}
