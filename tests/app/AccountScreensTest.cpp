// The login, registration/reset and password-change screens end to end: typed through the
// touch driver, sent through the real request centre to the fake API server, asserted on what
// the user sees, what the server received and what the session store kept.
#include "app/AccountForms.h"
#include "app/ChangePassWordVC.h"
#include "app/LoginVC.h"
#include "app/RegisteredVC.h"
#include "kit/core/NSString+Vk.h"
#include "platform/services/DeviceIdentifier.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/WindowPicture.h"

namespace apptest {
namespace {

class AccountScreensTest : public LaunchedAppTest {
protected:
    // The account screens are registered before the base SetUp launches the app, so that they can
    // be opened by class name.
    void SetUp() override {
        app::registerAccountScreens();
        LaunchedAppTest::SetUp();
    }

    // Opens a screen by class name on the current tab, as the screens open one another.
    template <class T>
    std::shared_ptr<T> open(const char* name, const pf::Value& parameter = pf::Value()) {
        // The screen is pushed on the top screen of the selected tab. The 0.6 seconds let the push
        // animation end, and the cast gives null for a screen of another type.
        auto screen = vk::pushVC(*currentNav().topViewController(), name, parameter);
        advance(0.6);
        return std::dynamic_pointer_cast<T>(screen);
    }
    pf::UITextField* field(const char* id) { return dynamic_cast<pf::UITextField*>(driver().findById(id)); }
    pf::UIButton* button(const char* id) { return dynamic_cast<pf::UIButton*>(driver().findById(id)); }
    // Tapping the field makes it first responder, and deleting back to empty makes the typed text
    // replace what was there. An empty `text` leaves the field empty.
    void type(const char* id, std::string_view text) {
        pf::UITextField* f = field(id);
        ASSERT_TRUE(f) << id;
        driver().tapView(f);
        while (!f->text().empty()) f->deleteBackward();
        ASSERT_TRUE(driver().typeText(text));
    }
    void tap(const char* id) {
        ASSERT_TRUE(driver().tapId(id)) << id;
    }
    // Waits for the replies and lets the screen's animations end.
    void settle() {
        ASSERT_TRUE(waitForRequests());
        advance(0.6);
    }
    // The user name and a record with a token are written straight into the session store, without
    // a login request. This makes the user count as signed in, where the bare launch leaves a
    // guest.
    void signIn() {
        app::Utility::saveUsername(pf::Value("13800138000"));
        auto record = pf::make<app::CreateguestMolde>();
        record->setToken(pf::Value("user-token"));
        app::Utility::setSaveUserInfo(record);
    }
    pf::UIViewController* top() { return currentNav().topViewController(); }
};

TEST_F(AccountScreensTest, LoginEnablesForAnyNonEmptyTextsAndSignsInFromTheGuestGate) {
    tapTab(3);  // a guest tapping "我的" gets the login screen on the home tab
    ASSERT_EQ(0u, tabs().selectedIndex());
    auto* login = dynamic_cast<app::LoginVC*>(top());
    ASSERT_TRUE(login);
    EXPECT_EQ("用户登录", login->title());
    // The login screen is pushed on the home tab over its root.
    EXPECT_EQ(2u, currentNav().viewControllers().size());

    pf::UIButton* submit = button("login.submit");
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    type("login.phone", "1");
    EXPECT_FALSE(submit->isEnabled());
    type("login.password", "x");
    EXPECT_TRUE(submit->isEnabled());  // one character each is enough: the server judges
    type("login.phone", "");
    EXPECT_FALSE(submit->isEnabled());

    type("login.phone", "13800138000");
    type("login.password", "secret1");
    tap("login.submit");
    settle();

    auto requests = server.requests("/user.php", "login");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("13800138000", requests[0].queryValue("mobile"));
    // The password goes out as a 32-character hex digest rather than as typed, and the store keeps
    // that same digest.
    EXPECT_EQ("E5E7446966619E5DF23DF17C0E146570", requests[0].queryValue("pwd"));
    EXPECT_EQ("ios", requests[0].queryValue("platform"));
    EXPECT_EQ(pf::DeviceIdentifier::value(), requests[0].queryValue("devicetoken"));

    ASSERT_TRUE(app::Utility::getUserInfo());
    // The token and the allowed count of 3 come from the fake server's login reply.
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());
    EXPECT_EQ(3, app::Utility::hasPlayAllow());
    EXPECT_EQ("13800138000", app::Utility::getUserName().text());
    EXPECT_EQ("E5E7446966619E5DF23DF17C0E146570", app::Utility::getPassword().text());
    EXPECT_FALSE(app::Utility::Itistourists());
    // Back at the root of the tab the gate opened it on, not on "我的".
    EXPECT_EQ(0u, tabs().selectedIndex());
    EXPECT_EQ(1u, currentNav().viewControllers().size());
    EXPECT_EQ("", app::ToastView::visibleText());
}

TEST_F(AccountScreensTest, LoginFailuresKeepTheFormAndStoreNothing) {
    auto login = open<app::LoginVC>("LoginVC");
    ASSERT_TRUE(login);
    type("login.phone", "13800138000");
    type("login.password", "secret1");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* toast;
    };
    const Case cases[] = {
        {"server error text", [&] { server.setFault("/user.php", "login", testsupport::Fault::errDes("%E5%AF%86%E7%A0%81%E9%94%99%E8%AF%AF"), 1); },
         "密码错误"},
        {"reply without a token", [&] { server.setReply("/user.php", "login", R"({"nickname":"x","allowcount":1})"); },
         "请求异常"},
        {"not a JSON object", [&] { server.setReply("/user.php", "login", "<html>oops</html>"); }, "请求异常"},
        {"an empty reply", [&] { server.setReply("/user.php", "login", ""); }, "请求异常"},
        {"an empty error reply", [&] { server.setReply("/user.php", "login", "", 500); }, "请求异常"},
        {"server stopped", [&] { server.stop(); }, "请求异常"},
    };
    // The form is filled once, and each case taps submit again on the same screen. runUntilIdle,
    // unlike advance, lets the toast be read before it can time out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ToastView::reset();
        c.arrange();
        tap("login.submit");
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        EXPECT_EQ(c.toast, app::ToastView::visibleText());
        EXPECT_FALSE(app::Utility::getUserInfo());
        EXPECT_TRUE(app::Utility::getUserName().isNil());
        EXPECT_TRUE(app::Utility::getPassword().isNil());
        EXPECT_EQ(login.get(), top());
        // After a second the progress overlay has gone and the typed password is still there.
        advance(1.0);
        EXPECT_FALSE(pf::ProgressOverlay::overlayForView(login->view().get()));
        EXPECT_EQ("secret1", field("login.password")->text());
        // A stopped server is restarted and all replies and faults are cleared, so the next case
        // starts from the server's defaults.
        server.clearReplies();
        server.clearFaults();
        if (!server.isRunning()) {
            ASSERT_TRUE(server.restart());
        }
        advance(2.0);
    }
}

TEST_F(AccountScreensTest, LinksOpenTheResetAndTheRegistration) {
    auto login = open<app::LoginVC>("LoginVC");
    tap("login.forget");
    advance(0.6);
    auto* reset = dynamic_cast<app::RegisteredVC*>(top());
    ASSERT_TRUE(reset);
    // The forget link opens the registration screen in reset mode, and the register link opens it
    // in registration mode.
    EXPECT_TRUE(reset->isResetMode());
    EXPECT_EQ("忘记密码", reset->title());
    currentNav().popViewControllerAnimated(false);
    advance(0.6);
    tap("login.register");
    advance(0.6);
    auto* registration = dynamic_cast<app::RegisteredVC*>(top());
    ASSERT_TRUE(registration);
    EXPECT_FALSE(registration->isResetMode());
    EXPECT_EQ("注册用户", registration->title());
    // Its own login link pushes a new login screen on top.
    tap("register.login");
    advance(0.6);
    EXPECT_TRUE(dynamic_cast<app::LoginVC*>(top()));
    // The stack is the home root, the login, the registration and the new login.
    EXPECT_EQ(4u, currentNav().viewControllers().size());
}

TEST_F(AccountScreensTest, RegistrationEnablingRules) {
    // The parameter "0" opens the screen in registration mode.
    open<app::RegisteredVC>("RegisteredVC", pf::Value("0"));
    pf::UIButton* code = button("register.getCode");
    pf::UIButton* submit = button("register.submit");
    ASSERT_TRUE(code && submit);
    EXPECT_FALSE(code->isEnabled());
    EXPECT_FALSE(submit->isEnabled());

    struct Case {
        const char* phone;
        bool codeEnabled;
    };
    // The code button needs exactly 11 characters: 10 and 12 leave it disabled.
    for (const Case& c : {Case{"1380013800", false}, Case{"138001380001", false}, Case{"13800138000", true}}) {
        type("register.phone", c.phone);
        EXPECT_EQ(c.codeEnabled, code->isEnabled()) << c.phone;
    }
    // The number field's keyboard is the number pad: letters are not typed, yet 11 characters of
    // any kind that reach it otherwise (set by code, as a paste would) enable the code button.
    type("register.phone", "abc");
    EXPECT_EQ("", field("register.phone")->text());
    field("register.phone")->setText("abcdefghijk");
    // The editing-changed event is sent by hand, so that the enabling rule runs as it would after
    // typing.
    field("register.phone")->sendActionsForControlEvents(pf::UIControlEventEditingChanged);
    EXPECT_TRUE(code->isEnabled());
    type("register.code", "6666");
    type("register.pass1", "abcde");
    type("register.pass2", "abcde");
    EXPECT_FALSE(submit->isEnabled());  // 5 characters
    type("register.pass1", "abcdef");
    type("register.pass2", "abcdeg");
    EXPECT_TRUE(submit->isEnabled());  // equality is tested on the tap
    // Submit needs the 11-character number, a non-empty code and two passwords of at least 6
    // characters each.
    type("register.phone", "1380013800");
    EXPECT_FALSE(submit->isEnabled());
    type("register.phone", "13800138000");
    type("register.code", "");
    EXPECT_FALSE(submit->isEnabled());
    type("register.code", "6666");
    EXPECT_TRUE(submit->isEnabled());

    tap("register.submit");
    ui().runUntilIdle();
    // The mismatch is caught on the device, so no request is sent.
    EXPECT_EQ("两次输入密码不一致！", app::ToastView::visibleText());
    EXPECT_EQ(0u, server.requestCount("/user.php"));
}

TEST_F(AccountScreensTest, CodeCountdownRunsSixtySecondsOnTheManualClock) {
    auto screen = open<app::RegisteredVC>("RegisteredVC");
    type("register.phone", "13800138000");
    pf::UIButton* code = button("register.getCode");
    ASSERT_TRUE(code);
    const std::string idleTitle = code->titleForState(pf::UIControlStateNormal);
    tap("register.getCode");
    // The button stops taking touches as soon as it is tapped, before any reply arrives.
    EXPECT_FALSE(code->isUserInteractionEnabled());
    ASSERT_TRUE(waitForRequests());
    auto sms = server.requests("/sms.php", "auth");
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ("13800138000", sms[0].queryValue("mobile"));

    advance(0.01);  // the first tick runs at once
    // The countdown starts from 60, so the first tick already shows 59. The title spans several
    // lines.
    EXPECT_EQ("没有收到验证码\n59秒后重新获取", code->titleForState(pf::UIControlStateNormal));
    EXPECT_TRUE(screen->sendingCode);
    EXPECT_EQ(10, code->titleLabel()->numberOfLines());
    advance(1.0);
    EXPECT_EQ("没有收到验证码\n58秒后重新获取", code->titleForState(pf::UIControlStateNormal));
    // Editing the number during the countdown disables the button.
    type("register.phone", "13800138001");
    EXPECT_FALSE(code->isEnabled());
    // 57 more seconds take the count from 58 down to 1, and touches stay off throughout.
    advance(57.0);
    EXPECT_EQ("没有收到验证码\n1秒后重新获取", code->titleForState(pf::UIControlStateNormal));
    EXPECT_FALSE(code->isUserInteractionEnabled());
    // The last second restores the button. The countdown is reset to 60, ready for the next
    // request.
    advance(1.0);
    EXPECT_EQ("重新获取", code->titleForState(pf::UIControlStateNormal));
    EXPECT_TRUE(code->isUserInteractionEnabled());
    EXPECT_FALSE(screen->sendingCode);
    EXPECT_EQ(60, screen->countdown);
    EXPECT_FALSE(code->isEnabled());  // until the number is edited again
    type("register.phone", "13800138000");
    EXPECT_TRUE(code->isEnabled());
    // Once a countdown has run, the idle title stays 重新获取 instead of the original one.
    EXPECT_NE(idleTitle, code->titleForState(pf::UIControlStateNormal));
}

TEST_F(AccountScreensTest, AFailedCodeRequestGivesTheButtonBackAndStartsNoCountdown) {
    open<app::RegisteredVC>("RegisteredVC");
    type("register.phone", "13800138000");
    pf::UIButton* code = button("register.getCode");
    ASSERT_TRUE(code);
    const std::string idleTitle = code->titleForState(pf::UIControlStateNormal);

    // Only this one request gets the error. The button takes touches again and keeps its idle
    // title, because no countdown started.
    server.setFault("/sms.php", "auth", testsupport::Fault::errDes("发送太频繁"), 1);
    tap("register.getCode");
    ASSERT_TRUE(waitForRequests());
    advance(0.1);
    EXPECT_EQ("发送太频繁", app::ToastView::visibleText());
    EXPECT_TRUE(code->isUserInteractionEnabled());
    EXPECT_EQ(idleTitle, code->titleForState(pf::UIControlStateNormal));

    // With the server stopped, the failed connection gives the general error toast.
    advance(2.0);
    server.stop();
    tap("register.getCode");
    ASSERT_TRUE(waitForRequests());
    advance(0.1);
    EXPECT_EQ("请求异常", app::ToastView::visibleText());
    EXPECT_TRUE(code->isUserInteractionEnabled());
    // Five seconds on, the title is still idle, which shows that no countdown is ticking.
    advance(5.0);
    EXPECT_EQ(idleTitle, code->titleForState(pf::UIControlStateNormal));
}

TEST_F(AccountScreensTest, ACountdownNeverReachesAClosedScreen) {
    std::weak_ptr<app::RegisteredVC> weak = open<app::RegisteredVC>("RegisteredVC");
    type("register.phone", "13800138000");
    tap("register.getCode");
    ASSERT_TRUE(waitForRequests());
    advance(3.0);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->sendingCode);
    // The pop releases the screen while ticks are still due, so the countdown cannot be keeping it
    // alive.
    currentNav().popViewControllerAnimated(true);
    advance(1.0);
    EXPECT_TRUE(weak.expired());
    advance(60.0);  // the remaining ticks find nothing
    EXPECT_EQ(1u, currentNav().viewControllers().size());
}

TEST_F(AccountScreensTest, RegistrationStoresTheNewAccountAndReturnsToTheRoot) {
    open<app::LoginVC>("LoginVC");
    tap("login.register");
    advance(0.6);
    ASSERT_TRUE(dynamic_cast<app::RegisteredVC*>(top()));
    type("register.phone", "13800138000");
    type("register.code", "6666");
    type("register.pass1", "abc123");
    type("register.pass2", "abc123");
    tap("register.submit");
    settle();
    auto requests = server.requests("/user.php", "register");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("13800138000", requests[0].queryValue("mobile"));
    // The digest of "abc123" is the same as in the reset test below, and the store keeps it as
    // sent.
    EXPECT_EQ("E9127669AE41DA83E319FFEE3B3DE314", requests[0].queryValue("pwd"));
    EXPECT_EQ("6666", requests[0].queryValue("auth"));
    EXPECT_EQ(pf::DeviceIdentifier::value(), requests[0].queryValue("devicetoken"));
    EXPECT_EQ("sample-token-0001", app::Utility::getToken().text());
    EXPECT_EQ(3, app::Utility::hasPlayAllow());
    EXPECT_EQ("13800138000", app::Utility::getUserName().text());
    EXPECT_EQ("E9127669AE41DA83E319FFEE3B3DE314", app::Utility::getPassword().text());
    // After registering, the tab goes back to its root.
    EXPECT_EQ(1u, currentNav().viewControllers().size());
}

TEST_F(AccountScreensTest, ResetSavesTheCredentialsButLeavesTheRecordInMemory) {
    auto guest = pf::make<app::CreateguestMolde>();
    guest->setToken(pf::Value("guest-token"));
    // The session holds a guest record before the reset.
    app::Utility::setSaveUserInfo(guest);
    open<app::RegisteredVC>("RegisteredVC", pf::Value("1"));
    type("register.phone", "13800138000");
    type("register.code", "1234");
    type("register.pass1", "abc123");
    type("register.pass2", "abc123");
    tap("register.submit");
    ASSERT_TRUE(waitForRequests());
    ui().runUntilIdle();
    EXPECT_EQ("成功", app::ToastView::visibleText());
    auto requests = server.requests("/user.php", "resetpwd");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("E9127669AE41DA83E319FFEE3B3DE314", requests[0].queryValue("pwd"));
    EXPECT_EQ("1234", requests[0].queryValue("auth"));
    // The reset stores the user name and the password digest, but the token in memory stays the
    // guest's.
    EXPECT_EQ("guest-token", app::Utility::getToken().text());
    EXPECT_EQ("13800138000", app::Utility::getUserName().text());
    EXPECT_EQ("E9127669AE41DA83E319FFEE3B3DE314", app::Utility::getPassword().text());
    // After the toast, the screen goes back to the root.
    advance(0.6);
    EXPECT_EQ(1u, currentNav().viewControllers().size());
}

TEST_F(AccountScreensTest, PasswordChangeIsRefusedToAGuest) {
    open<app::ChangePassWordVC>("ChangePassWordVC");
    pf::UIButton* submit = button("change.submit");
    ASSERT_TRUE(submit);
    type("change.old", "oldpass");
    type("change.new1", "newpass1");
    type("change.new2", "newpass2");
    // Here submit needs both new passwords to be equal. The registration form, by contrast,
    // compares its two passwords only on the tap.
    EXPECT_FALSE(submit->isEnabled());
    type("change.new2", "newpa");
    EXPECT_FALSE(submit->isEnabled());
    type("change.new2", "newpass1");
    EXPECT_TRUE(submit->isEnabled());
    tap("change.submit");
    ui().runUntilIdle();
    // Without signIn the session is a guest's, so the change is refused on the device and no
    // request is sent.
    EXPECT_EQ("游客身份，无需修改密码", app::ToastView::visibleText());
    EXPECT_EQ(0u, server.requestCount("/user.php", "modifypwd"));
}

TEST_F(AccountScreensTest, PasswordChangeSendsTheNewDigestAndGoesBack) {
    signIn();
    open<app::ChangePassWordVC>("ChangePassWordVC");
    ASSERT_EQ(2u, currentNav().viewControllers().size());
    // The old password is not checked on the device: any text enables submit.
    type("change.old", "whatever");
    type("change.new1", "newpass1");
    type("change.new2", "newpass1");
    tap("change.submit");
    ASSERT_TRUE(waitForRequests());
    ui().runUntilIdle();
    EXPECT_EQ("修改成功", app::ToastView::visibleText());
    auto requests = server.requests("/user.php", "modifypwd");
    ASSERT_EQ(1u, requests.size());
    // The digest of the new password is sent with the session's token, is stored in place of the
    // old one, and then the screen goes back.
    EXPECT_EQ("FC2AE5509E4266833EC59094021FA42C", requests[0].queryValue("pwd"));
    EXPECT_EQ("user-token", requests[0].queryValue("token"));
    EXPECT_EQ("FC2AE5509E4266833EC59094021FA42C", app::Utility::getPassword().text());
    advance(0.6);
    EXPECT_EQ(1u, currentNav().viewControllers().size());
}

// The reset form on each screen: on the 3.5-inch one, editing the second password moves the
// form up 100 points, which hides the number field under the bar and leaves a sliver of the code
// field; a click on that sliver brings the whole code field into sight below the bar. Pictures
// of both moments go to <temp>/account-snapshots (ACCOUNT_SNAPSHOT_DIR overrides).
class ResetFormOnEveryProfile : public AccountScreensTest, public ::testing::WithParamInterface<NamedProfile> {
protected:
    // Each instance runs on the screen profile it is given.
    pf::ScreenProfile profile() const override { return GetParam().make(); }
    // Pictures are taken at twice the profile's size in points.
    void shoot(const std::string& moment) {
        const pf::ScreenProfile p = profile();
        pictures.shoot(driver(), std::string("reset-") + GetParam().name + "-" + moment, static_cast<int>(p.width * 2),
                       static_cast<int>(p.height * 2));
    }
    // Where `view` shows inside the form, in window coordinates (empty when it does not).
    pf::CGRect shownPart(const pf::UIView& view, const pf::UIScrollView& form) {
        // Both rectangles are converted to window coordinates, so that their intersection is the
        // part of `view` that shows within the form.
        return view.convertRectToView(view.bounds(), nullptr).intersection(form.convertRectToView(form.bounds(), nullptr));
    }
    pf::test::WindowPictures pictures{"ACCOUNT_SNAPSHOT_DIR", "account-snapshots"};
};

TEST_P(ResetFormOnEveryProfile, AClickedFieldOfTheMovedFormComesIntoSight) {
    auto reset = open<app::RegisteredVC>("RegisteredVC", pf::Value("1"));
    ASSERT_TRUE(reset);
    auto form = reset->bgScroll.lock();
    ASSERT_TRUE(form);
    // 320 by 480 is the 3.5-inch profile, the only one on which the form moves.
    const bool small = profile().width == 320 && profile().height == 480;
    type("register.pass2", "abc123");
    advance(0.6);
    EXPECT_EQ(small ? 100 : 0, form->contentOffset().y);
    shoot("password");

    pf::UITextField* code = field("register.code");
    const pf::CGRect sliver = shownPart(*code, *form);
    ASSERT_FALSE(sliver.isEmpty());
    if (small) {
        EXPECT_LT(sliver.height(), code->bounds().height() / 2) << "the code field mostly hidden";
    }
    // The tap lands in the middle of the visible sliver, so it reaches the code field even though
    // most of the field is hidden.
    driver().tap({sliver.midX(), sliver.midY()});
    advance(0.6);
    shoot("code");
    EXPECT_TRUE(code->isFirstResponder());
    // The field ends up fully visible, with its top below the status bar and the navigation bar.
    EXPECT_EQ(code->convertRectToView(code->bounds(), nullptr), shownPart(*code, *form)) << "the whole field shows";
    EXPECT_GE(shownPart(*code, *form).minY(), profile().statusBarHeight + pf::UINavigationBar::kHeight)
        << "below the bar";
    ASSERT_TRUE(driver().typeText("1234"));
    EXPECT_EQ("1234", code->text());
}

// Each of the three profiles runs under its own name, as given by profileName.
INSTANTIATE_TEST_SUITE_P(ThreeScreens, ResetFormOnEveryProfile,
                         ::testing::Values(NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         profileName);

}  // namespace
}  // namespace apptest
