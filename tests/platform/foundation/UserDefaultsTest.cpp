/*
 * Tests the standard user-defaults store against its file under the sandbox preferences folder.
 * resetStandard() stands in for a process restart, so the next standard() reads everything back
 * from disk. The tests check that each value kind survives a reload, and that stored containers
 * are copies. They check that rejected values leave the old value in place, and that registered
 * defaults answer but are not written. A damaged file is renamed aside and the store starts empty.
 */
#include <sys/stat.h>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/FoundationFixture.h"

using pf::UserDefaults;
using pf::Value;

class UserDefaultsTest : public FoundationTest {
protected:
    std::string file() { return pf::FileUtil::join(pf::Sandbox::preferencesPath(), "standard.defaults"); }
    // Returns only the permission bits, or 0 when stat fails, so a missing path fails the mode
    // checks instead of passing them.
    static unsigned modeOf(const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

TEST_F(UserDefaultsTest, ValuesSurviveARestartWithTheirKinds) {
    auto& d = UserDefaults::standard();
    ASSERT_TRUE(d.set("VKUSERDEFAULTS_KEY_USER_NAME", "13800138000"));
    ASSERT_TRUE(d.set("int", 1));
    // 1.0 must come back as a real rather than an int, and 0.1 must come back exactly equal.
    ASSERT_TRUE(d.set("real", 1.0));
    ASSERT_TRUE(d.set("tenth", 0.1));
    // This is 2^53 + 1, which no double holds exactly, so the value must be stored as an integer
    // to survive.
    ASSERT_TRUE(d.set("big", 9007199254740993LL));
    ASSERT_TRUE(d.set("flag", true));
    ASSERT_TRUE(d.set("when", pf::Date{1466150400.123}));
    ASSERT_TRUE(d.set("bytes", Value::data({0, 1, 2, 254, 255})));
    // The file format tags values with keys like "$real", so a user key of that name must still
    // read back as plain data.
    ASSERT_TRUE(d.set("nested", pf::Dict{{"$real", "not a tag"}, {"list", pf::Array{1, 2.5, "中文"}}}));
    ASSERT_TRUE(d.set("gone", 5));
    d.remove("gone");

    UserDefaults::resetStandard();  // the process restarts
    auto& r = UserDefaults::standard();
    EXPECT_EQ(r.object("VKUSERDEFAULTS_KEY_USER_NAME").text(), "13800138000");
    EXPECT_TRUE(r.object("int").isInt());
    EXPECT_TRUE(r.object("real").isReal());
    EXPECT_EQ(r.object("tenth").doubleValue(), 0.1);
    EXPECT_EQ(r.object("big").integerValue(), 9007199254740993LL);
    EXPECT_TRUE(r.object("flag").isBool());
    EXPECT_EQ(r.object("when").date(), (pf::Date{1466150400.123}));
    EXPECT_EQ(r.object("bytes").bytes(), (pf::Bytes{0, 1, 2, 254, 255}));
    const Value nested = r.object("nested");
    EXPECT_EQ(nested["$real"].text(), "not a tag");
    EXPECT_TRUE(nested["list"].at(1).isReal());
    EXPECT_EQ(nested["list"].at(2).text(), "中文");
    EXPECT_FALSE(r.contains("gone"));

    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(pf::Sandbox::preferencesPath()), 0700u);
}

TEST_F(UserDefaultsTest, StoredContainersAreCopies) {
    auto& d = UserDefaults::standard();
    pf::Array list{1};
    d.set("list", list);
    list.push(2);  // the caller's array changes afterwards
    EXPECT_EQ(d.object("list").count(), 1u);
    // object() returns a copy, so changing its array leaves the stored list at one item.
    d.object("list").array().push(3);
    EXPECT_EQ(d.object("list").count(), 1u);
}

TEST_F(UserDefaultsTest, UnstorableValuesChangeNothing) {
    auto& d = UserDefaults::standard();
    d.set("k", "kept");
    // A null value, an infinite real or a bare object is refused and "kept" stays; nil, by
    // contrast, removes the key.
    EXPECT_FALSE(d.set("k", Value::null()));
    EXPECT_FALSE(d.set("k", pf::Array{Value(1.0 / 0.0)}));
    EXPECT_FALSE(d.set("k", Value(pf::make<pf::Object>())));
    EXPECT_EQ(d.object("k").text(), "kept");
    EXPECT_TRUE(d.set("k", Value()));  // nil removes
    EXPECT_TRUE(d.object("k").isNil());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotStored) {
    auto& d = UserDefaults::standard();
    d.registerDefaults(pf::Dict{{"rounds", 5}});
    EXPECT_EQ(d.object("rounds").intValue(), 5);
    // contains() sees only stored keys, not registered defaults.
    EXPECT_FALSE(d.contains("rounds"));
    d.set("rounds", 3);
    EXPECT_EQ(d.object("rounds").intValue(), 3);
    UserDefaults::resetStandard();
    // The stored 3 comes back from the file after the reload.
    EXPECT_EQ(UserDefaults::standard().object("rounds").intValue(), 3);
}

TEST_F(UserDefaultsTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    pf::setLogEnabled(false);
    // A real file's text is kept so that half of it can serve as a torn write.
    const std::string good = [&] {
        UserDefaults::standard().set("a", 1);
        UserDefaults::resetStandard();
        return *pf::FileUtil::readText(file());
    }();
    const std::string cases[] = {
        "garbage \x01\xff",
        "",
        good.substr(0, good.size() / 2),  // torn write from some other tool
        R"({"format":"something else","values":{}})",
        R"({"format":"reward-app defaults 1","values":{"a":{"$real":"abc"}}})",
        R"({"format":"reward-app defaults 1","values":{"a":{"$data":"!!"}}})",
        R"({"format":"reward-app defaults 1","values":{"a":null}})",
        R"([1,2,3])",
    };
    for (const auto& content : cases) {
        SCOPED_TRACE(content);
        // Reset first, so that the following standard() loads the content just written.
        UserDefaults::resetStandard();
        ASSERT_TRUE(pf::FileUtil::writeFileAtomically(file(), content));
        auto& d = UserDefaults::standard();
        EXPECT_TRUE(d.dictionaryRepresentation().empty());
        // The damaged content is set aside unchanged in the ".damaged" file.
        EXPECT_EQ(pf::FileUtil::readText(file() + ".damaged").value_or("?"), content);
        EXPECT_TRUE(d.set("fresh", 2));  // and it works from there on
        UserDefaults::resetStandard();
        EXPECT_EQ(UserDefaults::standard().object("fresh").intValue(), 2);
    }
    pf::setLogEnabled(true);
}
