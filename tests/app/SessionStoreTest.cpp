// The session store: token carry-over, guest test, free plays per day, task-type names, saved
// credentials and the reply check.
#include <unicode/locid.h>

#include <clocale>

#include "kit/core/NSString+Vk.h"
#include "kit/core/VkKeychain.h"
#include "kit/core/VkUserDefaults.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/app/AppFixture.h"

namespace apptest {
namespace {

using app::CreateguestMolde;
using app::Utility;

// Builds a CreateguestMolde with a fixed nickname. A nil token leaves the token unset, so the
// record stands for a reply that carries none. Any other value is set, the empty string included.
std::shared_ptr<CreateguestMolde> record(pf::Value token) {
    auto r = pf::make<CreateguestMolde>();
    r->set("nickname", pf::Value("n"));
    if (!token.isNil()) r->setToken(token);
    return r;
}

using SessionStoreTest = AppTest;

// The expected rule: saving a record without a token copies the saved token into it. The copy goes
// into the caller's object as well, not only into the stored state.
TEST_F(SessionStoreTest, TokenCarriesOverToARecordWithoutOne) {
    Utility::setSaveUserInfo(record("guest-token"));
    auto login = record(pf::Value());
    Utility::setSaveUserInfo(login);
    EXPECT_EQ(pf::Value("guest-token"), Utility::getToken());
    EXPECT_EQ(pf::Value("guest-token"), login->token());  // the caller's object carries it

    // A record that brings its own token replaces the saved one instead of inheriting it.
    Utility::setSaveUserInfo(record("user-token"));
    EXPECT_EQ(pf::Value("user-token"), Utility::getToken());
    Utility::setSaveUserInfo(record(""));  // an empty text counts as a token
    EXPECT_EQ(pf::Value(""), Utility::getToken());

    // Saving nullptr clears both the user info and the token. That is why the tokenless record
    // saved at 44 has nothing to inherit and leaves the token nil.
    Utility::setSaveUserInfo(nullptr);
    EXPECT_TRUE(Utility::getToken().isNil());
    EXPECT_EQ(nullptr, Utility::getUserInfo());
    Utility::setSaveUserInfo(record(pf::Value()));  // nothing to carry over any more
    EXPECT_TRUE(Utility::getToken().isNil());
    // The next request carries the absent-object text in the token's place.
    EXPECT_EQ("/user.php?action=getself&token=%28null%29",
              app::formatApiPath("/user.php?action=getself&token=%@", {Utility::getToken()}));
}

// The guest check reads only the saved user name. A saved user record with a token still counts as
// a guest at 54.
TEST_F(SessionStoreTest, GuestTestReadsOnlyTheSavedUserName) {
    EXPECT_TRUE(Utility::Itistourists());
    Utility::setSaveUserInfo(record("t"));
    EXPECT_TRUE(Utility::Itistourists());
    struct Case {
        pf::Value name;
        bool guest;
    };
    // An empty or null name means guest. A name of two spaces does not, so no trimming is expected
    // before the check.
    for (const Case& c : {Case{pf::Value(""), true}, Case{pf::Value::null(), true}, Case{pf::Value("  "), false},
                          Case{pf::Value("13800138000"), false}}) {
        // Writes the defaults key directly instead of calling saveUsername. This shows the check
        // reads that key each time rather than a cached copy.
        pf::UserDefaults::standard().set("VKUSERDEFAULTS_KEY_USER_NAME", c.name);
        EXPECT_EQ(c.guest, Utility::Itistourists()) << c.name.description();
    }
    // saveUsername writes to the same key that the guest check reads.
    Utility::saveUsername(pf::Value("13800138000"));
    EXPECT_EQ(pf::Value("13800138000"), pf::UserDefaults::standard().object("VKUSERDEFAULTS_KEY_USER_NAME"));
}

TEST_F(SessionStoreTest, FreePlaysPerDay) {
    // The manual clock starts on 17 June 2016: day 169 of a week-based 2016.
    EXPECT_EQ("2016-06-169", Utility::todayKey());
    // With nothing stored under today's key, the allowance reads as the default of 5.
    EXPECT_EQ(5, Utility::hasPlayAllow());
    struct Case {
        pf::Value stored;
        long expected;
    };
    // Stored values are normalised: -1 reads as 0, and the text "3" reads as the number 3. The
    // last case leaves 2 stored for the checks that follow.
    for (const Case& c : {Case{pf::Value(-1), 0}, Case{pf::Value("3"), 3}, Case{pf::Value(0), 0}, Case{pf::Value(2), 2}}) {
        Utility::setPlayGameOverDay(c.stored);
        EXPECT_EQ(c.expected, Utility::hasPlayAllow()) << c.stored.description();
    }
    // The count sits under a defaults key built from todayKey with its hyphens turned to
    // underscores. So "2016-06-169" becomes VKUSERDEFAULTS_2016_06_169.
    EXPECT_EQ(pf::Value(2), pf::UserDefaults::standard().object("VKUSERDEFAULTS_2016_06_169"));
    Utility::setPlayGameOverDay(pf::Value());  // a record without allowcount changes nothing
    EXPECT_EQ(2, Utility::hasPlayAllow());
    // One day later the key is "2016-06-170". Nothing is stored there, so the default 5 returns.
    // The old day's 2 stays under its old key.
    ui().clock().advance(24 * 3600);  // a new day starts at 5 again
    EXPECT_EQ("2016-06-170", Utility::todayKey());
    EXPECT_EQ(5, Utility::hasPlayAllow());
}

// At a year's turn the week-based year depends on the locale's week (from Monday with four days
// in the first under a German or British locale): the key must not, or the count moves to
// another key with the machine's language.
TEST_F(SessionStoreTest, DayKeyIsTheSameUnderEveryProcessLocale) {
    // Each case pairs a noon UTC instant with the key expected for that day. The key's third field
    // is the day of the year, as in 365 or 169.
    struct Case {
        double noonUtc;
        const char* key;
    };
    const Case cases[] = {
        {1451649600, "2016-01-01"},   // Friday 1 January 2016
        {1609588800, "2021-01-02"},   // Saturday 2 January 2021
        {1546257600, "2019-12-365"},  // Monday 31 December 2018: its week is 2019's
        {1466164800, "2016-06-169"},
    };
    // Both locales are set in turn, and the same keys are expected under each.
    for (const char* locale : {"de_DE", "en_GB"}) {
        SCOPED_TRACE(locale);
        // Sets both the C library locale and ICU's default locale. The key must come out the same
        // whichever of the two it depends on.
        std::setlocale(LC_ALL, (std::string(locale) + ".UTF-8").c_str());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (const Case& c : cases) {
            // Offsets the manual clock so that its wall time lands on the case's instant.
            ui().clock().setWallStart(c.noonUtc - ui().clock().now());
            EXPECT_EQ(c.key, Utility::todayKey());
        }
        // After the loop the clock sits on the last case's day. So the count is written under the
        // 169 key, and that key is the same in both locales.
        Utility::setPlayGameOverDay(pf::Value(1));
        EXPECT_EQ(pf::Value(1), pf::UserDefaults::standard().object("VKUSERDEFAULTS_2016_06_169"));
    }
    // Puts both locales back to neutral values, so the switch does not carry into the rest of the
    // process.
    std::setlocale(LC_ALL, "C");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
}

// Before any list is saved, every id gets the fallback name. In the saved list, id "2" matches the
// entry with the numeric id 2. So ids compare by value across text and number, and the first match
// wins over the later duplicate.
TEST_F(SessionStoreTest, TaskTypeNames) {
    EXPECT_EQ("其他任务", Utility::getTaskTypeListIemName(pf::Value("1")));
    pf::Array list{pf::Dict{{"id", "1"}, {"name", "下载"}}, pf::Dict{{"id", 2}, {"name", "关注"}},
                   pf::Dict{{"id", "2"}, {"name", "重复"}}};
    Utility::setSaveTaskTypeList(pf::Value(list));
    EXPECT_EQ("下载", Utility::getTaskTypeListIemName(pf::Value("1")));
    EXPECT_EQ("关注", Utility::getTaskTypeListIemName(pf::Value("2")));  // the first of two
    EXPECT_EQ("其他任务", Utility::getTaskTypeListIemName(pf::Value("9")));
}

// The password is stored only as its MD5 digest, in the sandbox keychain file. It is absent from
// the defaults, and the plain text appears nowhere in that file.
TEST_F(SessionStoreTest, PasswordIsKeptAsItsDigestInTheKeychainOnly) {
    Utility::savePassword(pf::Value("secret1"));
    const std::string digest = vk::MD5("secret1");
    EXPECT_EQ(pf::Value(digest), Utility::getPassword());
    EXPECT_TRUE(pf::UserDefaults::standard().object("VKUSERDEFAULTS_KEY_PASS_WORK").isNil());
    auto bytes = pf::FileUtil::readFile(sandboxRoot() + "/keychain.json");
    ASSERT_TRUE(bytes);
    const std::string file(bytes->begin(), bytes->end());
    EXPECT_EQ(std::string::npos, file.find("secret1"));
    EXPECT_NE(std::string::npos, file.find(digest));

    Utility::savePassword(pf::Value());  // nil changes nothing
    EXPECT_EQ(pf::Value(digest), Utility::getPassword());

    Utility::saveUsername(pf::Value("13800138000"));
    Utility::setSaveUserInfo(record("t"));
    Utility::clearSession();  // logout
    // One clearSession call empties the password, the user name (so the guest check is true again)
    // and the token.
    EXPECT_TRUE(Utility::getPassword().isNil());
    EXPECT_TRUE(Utility::Itistourists());
    EXPECT_TRUE(Utility::getToken().isNil());
}

// isMobileNumber checks length only. Eleven characters pass even if they are letters.
// "1380013800中" passes as 11 characters, though it is 13 bytes in UTF-8. Ten digits fail, and nil
// fails.
TEST_F(SessionStoreTest, SmallValuesAndMobileNumbers) {
    Utility::savePlayCode(pf::Value("ABC"));
    EXPECT_EQ(pf::Value("ABC"), pf::UserDefaults::standard().object("VKUSERDEFAULTS_KEY_PLAYCODE"));
    EXPECT_EQ(pf::Value("ABC"), Utility::getPlayCode());
    Utility::setSaveMessageNum(pf::Value(3));
    EXPECT_EQ(pf::Value(3), Utility::getMessageNum());
    EXPECT_TRUE(Utility::isMobileNumber(pf::Value("abcdefghijk")));
    EXPECT_TRUE(Utility::isMobileNumber(pf::Value("1380013800中")));
    EXPECT_FALSE(Utility::isMobileNumber(pf::Value("1380013800")));
    EXPECT_FALSE(Utility::isMobileNumber(pf::Value()));

    // The game advertisement is saved as a model and read back with its ad_url intact.
    auto ad = pf::make<app::GameADModel>();
    ad->set("ad_url", pf::Value("http://x/ad.png"));
    Utility::saveGameAd(ad);
    auto back = Utility::getGameAd();
    ASSERT_TRUE(back);
    EXPECT_EQ(pf::Value("http://x/ad.png"), back->get("ad_url"));
}

// The expected rule: a reply fails, and shows a toast, only when it is a JSON object whose err_des
// is a non-empty string. Empty text, HTML, arrays, a null err_des and a numeric err_des all pass
// without a toast.
TEST_F(SessionStoreTest, ReplyCheck) {
    struct Case {
        const char* reply;
        bool ok;
        const char* toast;
    };
    const Case cases[] = {
        {"", true, ""},
        {"<html><body>502 Bad Gateway</body></html>", true, ""},
        {"[{\"err_des\":\"x\"}]", true, ""},
        {"{\"err_des\":\"\"}", true, ""},
        {"{\"err_des\":null}", true, ""},
        {"{\"data\":[]}", true, ""},
        {"{\"err_des\":3}", true, ""},
        {"{\"err_des\":\"%E6%89%8B%E6%9C%BA%E5%8F%B7%E5%B7%B2%E6%B3%A8%E5%86%8C\"}", false, "手机号已注册"},
        {"{\"err_des\":\"密码错误\"}", false, "密码错误"},
        {"{\"err_des\":\"100%ZZ off %E6%89\"}", false, "100%ZZ off %E6%89"},  // malformed: as it came
    };
    for (const Case& c : cases) {
        // Resets the toast before each case, so lastText reflects this reply alone.
        app::ToastView::reset();
        EXPECT_EQ(c.ok, Utility::checkoutDataIsok(bytesOf(c.reply))) << c.reply;
        EXPECT_EQ(std::string(c.toast), app::ToastView::lastText()) << c.reply;
    }
}

// The second argument demands a token. With it set, a reply with a text token gives a record that
// keeps its other fields, such as allowcount.
TEST_F(SessionStoreTest, UserRecordFromReply) {
    auto withToken = Utility::userRecordFromReply(bytesOf(R"({"id":1,"token":"abc","allowcount":3})"), true);
    ASSERT_TRUE(withToken);
    EXPECT_EQ(pf::Value("abc"), withToken->token());
    EXPECT_EQ(pf::Value(3), withToken->get("allowcount"));
    EXPECT_TRUE(Utility::userRecordFromReply(bytesOf(R"({"score":10})"), false));
    for (const char* reply : {"", "[]", "{}", R"({"ok":1})", "<html></html>"})
        EXPECT_FALSE(Utility::userRecordFromReply(bytesOf(reply), false)) << reply;
    // When a token is demanded, a missing, empty or numeric token yields no record.
    for (const char* reply : {R"({"id":1})", R"({"id":1,"token":""})", R"({"id":1,"token":5})"})
        EXPECT_FALSE(Utility::userRecordFromReply(bytesOf(reply), true)) << reply;
}

}  // namespace
}  // namespace apptest
