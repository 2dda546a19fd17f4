// The profile form and the one-field screen (nickname, withdrawal) end to end: pre-filled from
// the session's record, typed through the touch driver, checked before anything is sent, and
// received by the fake API server exactly as typed.
#include "app/AccountForms.h"
#include "app/PerfectInfo.h"
#include "app/PersonVC.h"
#include "platform/ui/UIApplication.h"
#include "app/ScreenConventions.h"
#include "app/WithdrawVC.h"
#include "platform/net/Reachability.h"
#include "platform/render/WindowHost.h"
#include "tests/app/MineFixture.h"

namespace apptest {
namespace {

// Fixture for the profile form and the one-field screen. Each helper opens a screen by its
// registered name and casts it to its concrete class, so a test can read the screen's state. If a
// different class opens, the cast gives null, which the tests catch with ASSERT_TRUE.
class ProfileScreensTest : public MineAppTest {
protected:
    // A signed-in user whose record holds the given profile fields.
    void signInWith(const pf::Dict& fields) {
        // The fields are written onto the record that signIn returns, after sign-in, so a form
        // opened afterwards reads them as the stored profile. Given keys overwrite what is there;
        // other keys stay as signIn left them.
        auto record = signIn();
        for (const auto& [key, value] : fields) record->set(key, value);
    }
    // Every field the form checks, all filled in. Tests remove or replace a single key to build
    // one case. A gender of 1 is the value that preselects the male button.
    static pf::Dict fullProfile() {
        return pf::Dict{{"name", pf::Value("王小明")}, {"gender", pf::Value(1)},       {"age", pf::Value(26)},
                        {"city", pf::Value("杭州")},   {"addr", pf::Value("文三路1号")}, {"profession", pf::Value("设计师")},
                        {"alipayid", pf::Value("xm@example.com")}};
    }
    // The navigation stack keeps the screen alive, not this raw pointer. The closed-screen tests
    // show a screen expires once it is popped, so the pointer is not used after back().
    app::PerfectInfo* openProfile() { return dynamic_cast<app::PerfectInfo*>(open("PerfectInfo").get()); }
    // The parameter picks the mode: "MinVC" gives the nickname screen and an empty Value gives the
    // withdrawal screen, as isNicknameMode shows in the tests below.
    app::WithdrawVC* openOneField(const pf::Value& parameter) {
        return dynamic_cast<app::WithdrawVC*>(open("WithdrawVC", parameter).get());
    }
};

TEST_F(ProfileScreensTest, TheFormStartsFromTheRecordAndPreselectsOnlyAChosenGender) {
    // Holds the stored gender, the expected checked state of the male (tag 1) and female (tag 0)
    // buttons, and the expected xingbie. An xingbie of -1 means no gender is chosen.
    struct Case {
        pf::Value gender;
        bool male, female;
        long xingbie;
    };
    // Only exactly 1 or 0 preselects a button. A missing value, null and the out-of-range 2 all
    // leave both buttons off and xingbie at -1.
    const Case cases[] = {
        {pf::Value(1), true, false, 1},
        {pf::Value(0), false, true, 0},
        {pf::Value(), false, false, -1},   // never chosen: nothing is submitted unknowingly
        {pf::Value::null(), false, false, -1},
        {pf::Value(2), false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender.description());
        pf::Dict fields = fullProfile();
        fields.set("gender", c.gender);
        // The name is dropped so the tag-10 field can be checked as empty while the other fields
        // show their record values.
        fields.remove("name");
        // Each case signs in again, so the form reads only this case's fields.
        signInWith(fields);
        app::PerfectInfo* form = openProfile();
        ASSERT_TRUE(form);
        EXPECT_EQ("完善资料", form->title());
        // In the form's field tags, 10 to 15 are name, age, city, address, profession and Alipay
        // account. The submit test below proves this mapping through the keys each typed value
        // arrives under.
        EXPECT_EQ(c.male, form->genderButton(1)->isChecked());
        EXPECT_EQ(c.female, form->genderButton(0)->isChecked());
        EXPECT_EQ(c.xingbie, form->form().xingbie);
        EXPECT_EQ("", form->fieldWithTag(10)->text());  // no name in the record
        EXPECT_EQ("26", form->fieldWithTag(11)->text());
        EXPECT_EQ("xm@example.com", form->fieldWithTag(15)->text());
        // Pops the form, so the next case opens a new one that reads the new record.
        back();
    }
}

TEST_F(ProfileScreensTest, ValuesAreCheckedInOrderAndOnlyTheFirstMissingOneIsReported) {
    struct Case {
        const char* missing;  // record field left out
        const char* toast;
    };
    // The cases are listed in check order. Each leaves out exactly one key and keeps all the
    // others filled, so the toast must name that key and no earlier one.
    const Case cases[] = {
        {"name", "请填写您的姓名"},     {"gender", "请选择性别"},       {"age", "请填写您的年龄"},
        {"city", "请填写您的城市"},     {"addr", "请填写您的地址"},     {"profession", "请填写您的职业"},
        {"alipayid", "请填写您的支付宝账号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        pf::Dict fields = fullProfile();
        fields.remove(c.missing);
        signInWith(fields);
        ASSERT_TRUE(openProfile());
        // The tap is checked on the device. advance(0.1) gives the toast time to appear before it
        // is read.
        ASSERT_TRUE(driver().tapId("profile.submit"));
        advance(0.1);
        EXPECT_EQ(c.toast, toast());
        back();
        // Clears the toast, so the next case cannot pass by reading this one.
        clearToast();
    }
    // With everything empty only the name is reported.
    signInWith({});
    ASSERT_TRUE(openProfile());
    ASSERT_TRUE(driver().tapId("profile.submit"));
    advance(0.1);
    EXPECT_EQ("请填写您的姓名", toast());
    // The count covers all eight refused submits in this test, so zero means validation stopped
    // every one of them before sending.
    EXPECT_EQ(0u, server.requestCount("/user.php", "modifyinfo"));
}

TEST_F(ProfileScreensTest, EditingAFieldScrollsTheFormToItsOffset) {
    signInWith(fullProfile());
    app::PerfectInfo* form = openProfile();
    ASSERT_TRUE(form);
    auto scroll = form->bgSrollView.lock();
    // Fields 10 and 11 sit at offset 0, and fields 12 to 15 are 40 apart: 100, 140, 180, 220. The
    // ids are shuffled so no case can pass on the offset the previous case left behind, and the
    // returns to 10 and 11 show the form scrolls back up to 0.
    const std::pair<const char*, double> cases[] = {
        {"profile.14", 180}, {"profile.10", 0}, {"profile.12", 100}, {"profile.15", 220}, {"profile.11", 0}, {"profile.13", 140},
    };
    for (const auto& [id, offset] : cases) {
        SCOPED_TRACE(id);
        // Calls the delegate method directly, as starting an edit would. The view found by id is
        // cast and dereferenced, so every id here must name a text field.
        form->textFieldShouldBeginEditing(*dynamic_cast<pf::UITextField*>(driver().findById(id)));
        // Half a second lets the scroll animation end before the offset is read.
        advance(0.5);
        EXPECT_EQ(offset, scroll->contentOffset().y);
    }
}

TEST_F(ProfileScreensTest, AFullSubmitArrivesAsTypedAndGoesBack) {
    // The record holds female (0), so tapping male has to move xingbie from 0 to 1.
    signInWith({{"gender", pf::Value(0)}});
    app::PerfectInfo* form = openProfile();
    ASSERT_TRUE(form);
    ASSERT_TRUE(driver().tapId("profile.male"));
    EXPECT_EQ(1, form->form().xingbie);
    type("profile.10", "王 小明");
    type("profile.11", "26");
    type("profile.12", "杭州");
    // The address contains "&alipayid=evil". The request must still carry the typed alipayid and
    // the whole address as one value.
    type("profile.13", "文三路1号&alipayid=evil");
    type("profile.14", "  ");  // spaces pass and are sent as typed
    // The "+" must arrive as "+", not as a space.
    type("profile.15", "a+b@example.com");
    // Keeps the held record, so the test can later check that the same record is still held.
    auto before = app::Utility::getUserInfo();
    ASSERT_TRUE(driver().tapId("profile.submit"));
    settle();

    // Requests are filtered by path and by the modifyinfo action.
    auto sent = server.requests("/user.php", "modifyinfo");
    ASSERT_EQ(1u, sent.size());
    const std::pair<const char*, const char*> expected[] = {
        {"token", "user-token"}, {"alipayid", "a+b@example.com"}, {"gender", "1"},     {"age", "26"},
        {"city", "杭州"},        {"address", "文三路1号&alipayid=evil"}, {"profession", "  "}, {"name", "王 小明"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(value, sent[0].queryValue(key)) << key;
    // The nine keys are the eight checked above plus one not checked here.
    EXPECT_EQ(9u, sent[0].query.size());  // nothing added by the address
    // A successful reply pops the form.
    EXPECT_NE("PerfectInfo", top()->className());
    EXPECT_EQ(before, app::Utility::getUserInfo());  // the held record is left as it was
    // signInWith set only gender, so a nil alipayid shows the typed profile was not written into
    // the held record.
    EXPECT_TRUE(app::Utility::getUserInfo()->get("alipayid").isNil());
}

TEST_F(ProfileScreensTest, AnErrorReplyKeepsTheFormAsTyped) {
    signInWith(fullProfile());
    ASSERT_TRUE(openProfile());
    // The fault applies to one request. Its error description becomes the toast, and the form
    // stays open with what was typed.
    server.setFault("/user.php", "modifyinfo", testsupport::Fault::errDes("账号已存在"), 1);
    ASSERT_TRUE(driver().tapId("profile.submit"));
    settle();
    EXPECT_EQ("账号已存在", toast());
    EXPECT_EQ("PerfectInfo", top()->className());
}

TEST_F(ProfileScreensTest, NicknameEmptyIsRefusedAndASetOneIsStoredKeepingTheToken) {
    signIn("old-token");
    // "MinVC" selects nickname mode.
    app::WithdrawVC* screen = openOneField(pf::Value("MinVC"));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isNicknameMode());
    EXPECT_EQ("修改昵称", screen->title());
    EXPECT_TRUE(driver().findByText("请输入新的昵称"));
    EXPECT_TRUE(driver().findByText("确认"));
    // An empty field is refused on the device, so no modifynickname request is sent.
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    advance(0.1);
    EXPECT_EQ("昵称不能为空", toast());
    EXPECT_EQ(0u, server.requestCount("/user.php", "modifynickname"));

    // The canned reply repeats the typed nickname, spaces and "&x=1" included, and has no token
    // key.
    server.setReply("/user.php", "modifynickname", R"({"nickname":"新 昵称&x=1","score":9})");
    type("withdraw.text", "新 昵称&x=1");
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    settle();
    auto sent = server.requests("/user.php", "modifynickname");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("新 昵称&x=1", sent[0].queryValue("nickname"));
    EXPECT_EQ("old-token", sent[0].queryValue("token"));
    EXPECT_EQ("修改成功", toast());
    EXPECT_EQ("新 昵称&x=1", app::Utility::getUserInfo()->get("nickname").text());
    EXPECT_EQ("old-token", app::Utility::getToken().text());  // the reply had no token
    // A successful nickname change pops the screen.
    EXPECT_NE("WithdrawVC", top()->className());
}

// Typed at the desktop keyboard, key by key through the window: an emoji, one with a skin tone
// and CJK arrive in the field and in the request whole.
TEST_F(ProfileScreensTest, ANicknameTypedWithEmojiAtTheKeyboardIsSentWhole) {
    signIn();
    ASSERT_TRUE(openOneField(pf::Value("MinVC")));
    // Empties the field, so the field then holds only what the window delivers.
    type("withdraw.text", "");
    pf::render::WindowHost host(ui().windowPtr());
    // Each entry is one text event. "👍🏽" is a base emoji plus a skin-tone modifier, two code
    // points that must stay together in the field and in the request.
    for (const char* key : {"A", "😀", "B", "👍🏽", "好"}) host.postText(key);
    // Runs the window's events for 0.05 s, so all five posts are delivered before the field is
    // read.
    host.processEventsFor(0.05);
    EXPECT_EQ("A😀B👍🏽好", dynamic_cast<pf::UITextField*>(driver().findById("withdraw.text"))->text());
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    settle();
    auto sent = server.requests("/user.php", "modifynickname");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("A😀B👍🏽好", sent[0].queryValue("nickname"));
}

TEST_F(ProfileScreensTest, OnlyAWellFormedAmountOfAtLeastTenIsSentInItsNormalForm) {
    auto record = signIn();
    // The balance is shown as the maximum. The sent cases below still go out above it (12.50 and a
    // 310-digit amount against 35.50), so the screen does not compare with it.
    record->set("balance", pf::Value("35.50"));
    // An empty Value selects withdrawal mode.
    app::WithdrawVC* screen = openOneField(pf::Value());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isNicknameMode());
    EXPECT_EQ("提现", screen->title());
    EXPECT_TRUE(driver().findByText("可最大提现额度35.50"));
    // The decimal pad types only digits and a point, so texts it cannot type arrive as pasted
    // text would: set on the field.
    auto* amount = dynamic_cast<pf::UITextField*>(driver().findById("withdraw.text"));
    ASSERT_TRUE(amount);
    // A text whose leading number is below 10 is told the minimum, letters and the empty text
    // (read as 0) included; one of at least 10 that is not a well-formed amount is told so.
    const std::pair<const char*, const char*> refused[] = {
        {"9.99", "体现金额不能小于10元"},  {"0", "体现金额不能小于10元"},   {" 09.5 ", "体现金额不能小于10元"},
        {"abc", "体现金额不能小于10元"},   {"", "体现金额不能小于10元"},    {"-20", "体现金额不能小于10元"},
        {".5", "体现金额不能小于10元"},    {"１０", "体现金额不能小于10元"}, {"9.999", "体现金额不能小于10元"},
        {"10.123", "请输入正确的金额"},    {"10abc", "请输入正确的金额"},    {"1e3", "请输入正确的金额"},
        {"1e309", "请输入正确的金额"}};
    // The minimum is checked before the format: "9.999" has three decimals but gets the minimum
    // message, while "10.123" gets the format message. " 09.5 " leads with 9.5, ".5" with 0.5, and
    // "abc", "" and the full-width "１０" are read as 0.
    for (const auto& [typed, message] : refused) {
        SCOPED_TRACE(typed);
        // Sets the text directly, bypassing the decimal pad.
        amount->setText(typed);
        ASSERT_TRUE(driver().tapId("withdraw.submit"));
        advance(0.1);
        EXPECT_EQ(message, toast());
        clearToast();
    }
    // None of the thirteen refused texts reached the server.
    EXPECT_EQ(0u, server.requestCount("/user.php", "withdraw"));

    // However many digits it has, a well-formed amount goes to the server, which holds the balance.
    const std::string digits310 = "1" + std::string(309, '0');
    const std::pair<std::string, std::string> sent[] = {
        {"10", "10"}, {"12.50", "12.50"}, {" 010. ", "10"}, {"00" + digits310, digits310}};
    for (const auto& [typed, change] : sent) {
        SCOPED_TRACE(typed);
        server.clearRequests();
        // The screen is opened again for each case, because a success pops it.
        screen = openOneField(pf::Value());
        type("withdraw.text", typed);
        ASSERT_TRUE(driver().tapId("withdraw.submit"));
        settle();
        auto requests = server.requests("/user.php", "withdraw");
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(change, requests[0].queryValue("change"));
        EXPECT_EQ("user-token", requests[0].queryValue("token"));
        EXPECT_EQ(app::WithdrawVC::kWithdrawSent, toast());
        // The previous screen pointer is compared only for identity, never dereferenced.
        EXPECT_NE(screen, top());
        clearToast();
    }
}

TEST_F(ProfileScreensTest, AWithdrawalIsNeverAnsweredFromStoredReplies) {
    signIn();
    app::WithdrawVC* screen = openOneField(pf::Value());
    type("withdraw.text", "20");
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    settle();
    ASSERT_EQ(app::WithdrawVC::kWithdrawSent, toast());
    clearToast();

    // Offline, the same request fails instead of repeating the earlier success.
    server.stop();
    // Forcing reachability to false makes the app see itself as offline.
    pf::Reachability::shared().setForced(false);
    screen = openOneField(pf::Value());
    type("withdraw.text", "20");
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    settle();
    // The offline request fails with the request-error toast, and the screen stays.
    EXPECT_EQ("请求异常", toast());
    EXPECT_EQ(screen, top());
    // nullopt removes the forced state, so later tests see normal reachability.
    pf::Reachability::shared().setForced(std::nullopt);
}

// 现金记录 → 提现 with the reply held: the reply steps back once, to the balance log, whether it
// lands while the screen is still shown or while the back slide the user started runs; a reply
// to a screen that is leaving takes nothing else with it.
TEST_F(ProfileScreensTest, AWithdrawalReplyStepsBackToTheBalanceLogEvenDuringABackSlide) {
    struct Case {
        const char* name;
        bool tapBack;  // 返回 tapped before the reply, which lands 0.1 s into the 0.35 s slide
    };
    // The same flow runs twice: once with the reply landing on the shown screen, and once with it
    // landing 0.1 s into the back slide.
    const Case cases[] = {{"reply on the shown screen", false}, {"reply during the back slide", true}};
    signIn()->set("balance", pf::Value("35.50"));
    // The log is pushed at rootDepth+1 and the withdrawal screen at rootDepth+2.
    const std::size_t rootDepth = currentNav().viewControllers().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the balance log with the balance. Tapping its withdraw button pushes the
        // withdrawal screen.
        ASSERT_TRUE(open("MoenyListVC", pf::Value("35.50")));
        settle();
        ASSERT_TRUE(driver().tapId("money.withdraw"));
        advance(0.6);
        ASSERT_EQ("WithdrawVC", top()->className());
        ASSERT_EQ(rootDepth + 2, currentNav().viewControllers().size());

        type("withdraw.text", "20");
        server.clearRequests();
        // Holds the next withdraw reply until releaseHeld.
        server.setFault("/user.php", "withdraw", testsupport::Fault::hold(), 1);
        ASSERT_TRUE(driver().tapId("withdraw.submit"));
        // Waits until the server has the request, so the hold is in force before back is tapped.
        ASSERT_TRUE(server.waitForRequestCount(1, 5));
        if (c.tapBack) {
            // The back slide starts, and advance(0.1) leaves it partway through when the reply is
            // released.
            ASSERT_TRUE(driver().tapText("返回"));
            advance(0.1);
        }
        server.releaseHeld();
        ASSERT_TRUE(waitForRequests());  // the reply ran, the clock has not moved
        EXPECT_EQ(app::WithdrawVC::kWithdrawSent, toast());
        settle();
        // In both cases the stack ends one level down, at the log. The reply's step back and the
        // slide together do not pop twice.
        EXPECT_EQ("MoenyListVC", top()->className());
        EXPECT_EQ(rootDepth + 1, currentNav().viewControllers().size());
        EXPECT_EQ(1u, server.requestCount("/user.php", "withdraw"));
        // Pops the log, so the next case starts from the root.
        back();
        clearToast();
    }
}

TEST_F(ProfileScreensTest, AScreenClosedBeforeItsReplyStillStoresTheNicknameAndGoesNowhere) {
    signIn();
    // A weak pointer lets the test check that closing released the screen, without keeping it
    // alive.
    std::weak_ptr<pf::UIViewController> weak = open("WithdrawVC", pf::Value("MinVC"));
    type("withdraw.text", "小明");
    server.setFault("/user.php", "modifynickname", testsupport::Fault::hold(), 1);
    ASSERT_TRUE(driver().tapId("withdraw.submit"));
    ASSERT_TRUE(server.waitForRequestCount(1, 5));
    // Closes the screen while its request is still held.
    back();
    ui().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // Records the depth after closing, so the test can show the late reply pops nothing more.
    const std::size_t depth = currentNav().viewControllers().size();
    server.releaseHeld();
    settle();
    EXPECT_EQ("修改成功", toast());
    // The stored nickname is "新昵称", not the typed "小明", so the record takes the server's reply
    // even after the screen is gone.
    EXPECT_EQ("新昵称", app::Utility::getUserInfo()->get("nickname").text());
    EXPECT_EQ(depth, currentNav().viewControllers().size());
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

class PersonScreenTest : public MineAppTest {
protected:
    app::PersonVC* openPerson() { return dynamic_cast<app::PersonVC*>(open("PersonVC").get()); }
    std::string text(const char* id) {
        pf::UIView* view = driver().findById(id);
        if (auto* label = dynamic_cast<pf::UILabel*>(view)) return label->text();
        if (auto* field = dynamic_cast<pf::UITextField*>(view)) return field->text();
        return "<none>";
    }
    std::string barTitle() {
        auto* button = dynamic_cast<pf::UIButton*>(driver().findById("person.loginOrLogout"));
        return button ? button->titleForState(pf::UIControlStateNormal) : "<none>";
    }
    // The phone test installs an opener that captures a local vector by reference. It is cleared
    // here so no later test calls into it.
    void TearDown() override {
        if (auto application = pf::UIApplication::sharedApplication()) application->urlOpener = nullptr;
        MineAppTest::TearDown();
    }
};

TEST_F(PersonScreenTest, ShowsTheRecordAndSwitchesFromLogoutToLogin) {
    auto record = signIn();
    record->set("nickname", pf::Value("小明"));
    record->set("score", pf::Value(300));
    // The voucher count adds the three passbook values, mixing numbers and text: 2 + "1" + 3 = 6.
    record->set("passbook", pf::Dict{{"unuse", pf::Value(2)}, {"used", pf::Value("1")}, {"expired", pf::Value(3)}});
    app::PersonVC* person = openPerson();
    ASSERT_TRUE(person);
    EXPECT_EQ("我的", person->title());
    EXPECT_EQ("小明", text("person.nickname"));
    EXPECT_EQ("300", text("person.coins"));
    EXPECT_EQ("0", text("person.stars"));  // absent
    EXPECT_EQ("6", text("person.vouchers"));
    EXPECT_EQ("退出", barTitle());
    EXPECT_FALSE(driver().findById("person.register"));

    ASSERT_TRUE(driver().tapId("person.loginOrLogout"));
    advance(0.5);
    ASSERT_TRUE(tapAlertButton("退出 "));
    // After logout the app is in tourist mode: there is no record, the button reads 登录, the
    // register view appears and coins read 0.
    EXPECT_TRUE(app::Utility::Itistourists());
    EXPECT_FALSE(app::Utility::getUserInfo());
    EXPECT_EQ("登录", barTitle());
    EXPECT_TRUE(driver().findById("person.register"));
    EXPECT_EQ("0", text("person.coins"));

    // As a tourist, the prizes entry leads to LoginVC, and so does the login button after back.
    ASSERT_TRUE(driver().tapId("person.prizes"));
    advance(0.6);
    EXPECT_EQ("LoginVC", top()->className());
    back();
    ASSERT_TRUE(driver().tapId("person.loginOrLogout"));
    advance(0.6);
    EXPECT_EQ("LoginVC", top()->className());
}

TEST_F(PersonScreenTest, TheAvatarShowsAtOnceAndTheUploadedRecordIsStored) {
    signIn();
    app::PersonVC* person = openPerson();
    ASSERT_TRUE(person);
    ASSERT_TRUE(driver().tapId("person.avatar"));
    advance(0.5);
    ASSERT_TRUE(driver().tapText("相册"));
    advance(0.5);
    // The picked image is 200×400 at scale 1. The avatar is expected to show it at 100×200, half
    // on each side.
    ASSERT_TRUE(picker->pick(pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {200, 400}, 1)->pngData()));
    ui().runUntilIdle();
    // The avatar is read before the 0.2 s advance that lets the upload run, so the image shows
    // without waiting for the server.
    auto shown = person->headIconImage.lock()->backgroundImageForState(pf::UIControlStateNormal);
    ASSERT_TRUE(shown);
    EXPECT_EQ((pf::CGSize{100, 200}), shown->size());
    advance(0.2);
    settle();
    ASSERT_EQ(1u, server.requestCount("/user.php", "setheadpic"));
    EXPECT_EQ("user-token", server.requests("/user.php", "setheadpic")[0].queryValue("token"));
    // The nickname and the play allowance of 3 come from the upload reply; the test set neither.
    EXPECT_EQ("小明同学", app::Utility::getUserInfo()->get("nickname").text());
    EXPECT_EQ("小明同学", text("person.nickname"));
    EXPECT_EQ(3, app::Utility::hasPlayAllow());

    // The next upload gets HTTP 502, which must show the request-error toast.
    server.setFault("/user.php", "setheadpic", testsupport::Fault::httpError(502), 1);
    ASSERT_TRUE(driver().tapId("person.avatar"));
    advance(0.5);
    ASSERT_TRUE(driver().tapText("相册"));
    advance(0.5);
    ASSERT_TRUE(picker->pick(pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {200, 400}, 1)->pngData()));
    ui().runUntilIdle();
    advance(0.2);
    settle();
    EXPECT_EQ("请求异常", toast());
}

TEST_F(PersonScreenTest, ClosedScreensSendAndChangeNothingMore) {
    signIn();
    // The person screen closes between the pick and the upload 0.1 s later: nothing is sent.
    std::weak_ptr<pf::UIViewController> person = open("PersonVC");
    ASSERT_TRUE(driver().tapId("person.avatar"));
    advance(0.5);
    ASSERT_TRUE(driver().tapText("相册"));
    advance(0.5);
    ASSERT_TRUE(picker->pick(pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {200, 400}, 1)->pngData()));
    ui().runUntilIdle();
    // Closes the screen before the upload's 0.1 s delay has passed.
    back();
    ui().runUntilIdle();
    EXPECT_TRUE(person.expired());
    // The advance goes past the moment the upload would have started, and still no request
    // arrives.
    advance(0.5);
    EXPECT_TRUE(waitForRequests());
    EXPECT_EQ(0u, server.requestCount("/user.php", "setheadpic"));

    // The profile form closes before its reply: the screen below stays where it is.
    pf::Dict fields{{"name", pf::Value("王")}, {"gender", pf::Value(1)}, {"age", pf::Value("2")},
                    {"city", pf::Value("c")},  {"addr", pf::Value("a")},  {"profession", pf::Value("p")},
                    {"alipayid", pf::Value("x")}};
    // Fills the still-signed-in record, so the form passes every check and its submit is sent.
    for (const auto& [key, value] : fields) app::Utility::getUserInfo()->set(key, value);
    std::weak_ptr<pf::UIViewController> form = open("PerfectInfo");
    server.setFault("/user.php", "modifyinfo", testsupport::Fault::hold(), 1);
    ASSERT_TRUE(driver().tapId("profile.submit"));
    ASSERT_TRUE(server.waitForRequestCount(1, 5));
    back();
    ui().runUntilIdle();
    EXPECT_TRUE(form.expired());
    // Records the depth after the form is closed. The late reply must leave it as it is.
    const std::size_t depth = currentNav().viewControllers().size();
    server.releaseHeld();
    settle();
    EXPECT_EQ(depth, currentNav().viewControllers().size());
}

TEST_F(PersonScreenTest, ReturnInTheNicknameSendsItAndStoresTheRecordWithoutAMessage) {
    signIn("old-token");
    ASSERT_TRUE(openPerson());
    // Typed straight into the person screen's nickname field. Pressing return sends it with the
    // old token.
    type("person.nickname", "新 名字");
    ASSERT_TRUE(driver().pressReturn());
    settle();
    auto sent = server.requests("/user.php", "modifynickname");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("新 名字", sent[0].queryValue("nickname"));
    EXPECT_EQ("old-token", sent[0].queryValue("token"));
    // The record takes the reply's "新昵称", and unlike the withdrawal screen no toast is shown.
    EXPECT_EQ("新昵称", app::Utility::getUserInfo()->get("nickname").text());
    EXPECT_EQ("", toast());
}

TEST_F(PersonScreenTest, TheServiceCallNeedsANumberAndSomethingThatCalls) {
    signIn();
    ASSERT_TRUE(openPerson());
    std::vector<std::string> opened;
    auto application = pf::UIApplication::sharedApplication();
    struct Case {
        const char* number;  // nullptr: no setting
        bool canCall;
        const char* expected;  // "" : nothing placed
    };
    // A call is placed only when there is a number, something that can open the URL, and text that
    // reads as a phone number.
    const Case cases[] = {
        {nullptr, true, ""},
        {"400-800-1234", false, ""},  // the desktop: nothing places calls
        {"400-800-1234", true, "tel:400-800-1234"},
        {"10086&x=javascript:", true, ""},  // not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number ? c.number : "none");
        opened.clear();
        // The setting is taken from the environment; the nullptr case removes it.
        if (c.number) setenv(app::PersonVC::kServicePhoneVariable, c.number, 1);
        else unsetenv(app::PersonVC::kServicePhoneVariable);
        // A null opener stands for a device that cannot place calls. The lambda records each URL
        // it is asked to open.
        application->urlOpener = c.canCall ? std::function<bool(const std::string&)>([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        })
                                           : nullptr;
        ASSERT_TRUE(driver().tapId("person.phone"));
        advance(0.3);
        // Exactly one URL is opened when a non-empty result is expected, and none otherwise.
        EXPECT_EQ(*c.expected ? 1u : 0u, opened.size());
        if (!opened.empty()) {
            EXPECT_EQ(c.expected, opened[0]);
        }
        EXPECT_EQ("PersonVC", top()->className());
    }
    // The password entry pushes ChangePassWordVC.
    ASSERT_TRUE(driver().tapId("person.password"));
    advance(0.6);
    EXPECT_EQ("ChangePassWordVC", top()->className());
}

// The account screens are pushed onto whichever stack opened them; their titles read white on
// the red bar even on a stack whose root left the bar with the shared look (black titles).
TEST_F(ProfileScreensTest, AccountScreensTitleTheirBarWhiteOnAnyStack) {
    // Registers the account screens, so each can be opened by name below.
    app::registerAccountScreens();
    signIn();
    pf::UINavigationBar* bar = currentNav().navigationBar();
    ASSERT_TRUE(app::navigationBarLook());
    // The shared look has black titles, so white titles must come from each account screen itself.
    const pf::TextAttributes shared = app::navigationBarLook()->titleTextAttributes;
    ASSERT_TRUE(shared.foregroundColor && shared.foregroundColor->isEqualTo(*pf::UIColor::blackColor()));
    const std::pair<const char*, pf::Value> screens[] = {
        {"LoginVC", pf::Value()},          {"RegisteredVC", pf::Value("0")}, {"ChangePassWordVC", pf::Value()},
        {"PerfectInfo", pf::Value()},      {"WithdrawVC", pf::Value("MinVC")}, {"WithdrawVC", pf::Value()},
        {"PersonVC", pf::Value()},         {"MoenyListVC", pf::Value()},     {"PrizeVC", pf::Value()},
        {"MessageViewController", pf::Value()},
    };
    for (const auto& [name, parameter] : screens) {
        SCOPED_TRACE(name);
        // The bar is reset to the shared look and the default style before each screen. Without
        // this, the previous screen's white title would carry over and hide a screen that sets
        // none.
        bar->setTitleTextAttributes(shared);
        bar->setBarStyle(pf::UIBarStyle::Default);
        auto screen = open(name, parameter);
        ASSERT_TRUE(screen);
        // An empty title would make the bar comparison pass trivially, so a non-empty title is
        // required first.
        ASSERT_FALSE(screen->title().empty());
        EXPECT_EQ(screen->title(), bar->titleLabel()->text());
        EXPECT_TRUE(bar->titleLabel()->textColor()->isEqualTo(*pf::UIColor::whiteColor()));
        EXPECT_EQ("Helvetica", bar->titleLabel()->font()->fontName());
        EXPECT_EQ(18, bar->titleLabel()->font()->pointSize());
        EXPECT_EQ(pf::UIBarStyle::BlackTranslucent, bar->barStyle());
        EXPECT_FALSE(bar->isTranslucent());
        // Lets any request the screen sent on opening finish before it is closed, so no reply
        // lands on the next screen.
        waitForRequests();
        back();
    }
}

}  // namespace
}  // namespace apptest
