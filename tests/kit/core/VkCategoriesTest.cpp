/*
 * Tests the kit's helpers over the platform's dynamic values. They cover bounds-checked array
 * access and slicing, in-place list operations that return the array for chaining, containers that
 * hold objects weakly, conversions between kinds of values, per-object temporary values and
 * message blocks, and calendar helpers. The date tests use a sandboxed fixture whose clock fixes
 * the current time and whose time zone is set to Asia/Shanghai, so calendar fields and relative
 * texts come out the same on every run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "CoreKitIFixture.h"
#include "kit/core/NSArray+Vk.h"
#include "kit/core/NSDate+Vk.h"
#include "kit/core/NSDictionary+Vk.h"
#include "kit/core/NSMutableArray+SafeAdd.h"
#include "kit/core/NSMutableArray+Vk.h"
#include "kit/core/NSNumber+Vk.h"
#include "kit/core/NSObject+Vk.h"
#include "kit/core/NSSet+Vk.h"
#include "platform/runtime/Record.h"

namespace {

// A record with a string name and a numeric age, used for the weak-container, observation and
// deep-copy checks.
class CatModel : public pf::Record {
    PF_OBJECT(CatModel, pf::Record)
};
void CatModel::declareClass(pf::ClassBuilder<CatModel>& c) { c.field("name", "NSString").field("age", "NSNumber"); }

// Returns a fresh four-element array for each case, because the list operations below change it in
// place.
pf::Array abcd() { return pf::Array{"a", "b", "c", "d"}; }
// Joins the element texts so that array contents compare as one string: a, b, c gives abc.
std::string joined(const pf::Array& a) {
    std::string s;
    for (const auto& v : a) s += v.text();
    return s;
}

TEST(Collections, SafeAccessors) {
    const pf::Array three{"a", "b", "c"};
    // An index outside 0 to size-1, or a receiver that is null or nil instead of an array, gives
    // nil rather than failing.
    EXPECT_TRUE(vk::safeObjectAtIndex(three, -1).isNil());
    EXPECT_TRUE(vk::safeObjectAtIndex(three, 3).isNil());
    EXPECT_EQ(vk::safeObjectAtIndex(three, 2).text(), "c");
    EXPECT_TRUE(vk::safeObjectAtIndex(pf::Value::null(), 0).isNil());
    EXPECT_TRUE(vk::safeObjectAtIndex(pf::Value(), 0).isNil());
    // The range is a start and a length. Start 1 with length 3 runs past a three-element array and
    // gives nil, while start 1 with length 2 gives bc. A start equal to the size is refused even
    // with length 0, including on an empty array.
    EXPECT_TRUE(vk::safeSubarrayWithRange(three, 1, 3).isNil());
    EXPECT_TRUE(vk::safeSubarrayWithRange(three, 3, 0).isNil());
    EXPECT_TRUE(vk::safeSubarrayWithRange(pf::Array(), 0, 0).isNil());
    EXPECT_EQ(joined(vk::safeSubarrayWithRange(three, 1, 2).array()), "bc");
    EXPECT_EQ(vk::indexOfString(three, "b"), 1);
    // An empty search string is never found, and an empty array also gives kVkNotFound.
    EXPECT_EQ(vk::indexOfString(three, ""), vk::kVkNotFound);
    EXPECT_EQ(vk::indexOfString(three, "z"), vk::kVkNotFound);
    EXPECT_EQ(vk::indexOfString(pf::Array(), "a"), vk::kVkNotFound);
}

TEST(Collections, HeadTailAndAppend) {
    const pf::Array three{"a", "b", "c"};
    EXPECT_TRUE(vk::head(three, 0).empty());
    // When the count is at least the size, head and tail return the same array object, not a copy.
    EXPECT_TRUE(vk::head(three, 5).sameAs(three));
    EXPECT_EQ(joined(vk::head(three, 2)), "ab");
    EXPECT_EQ(joined(vk::tail(three, 2)), "bc");
    EXPECT_TRUE(vk::tail(three, 4).sameAs(three));
    // APPEND builds a new array and leaves the original at three elements; a nil element is
    // dropped.
    const pf::Array appended = vk::APPEND(three)("d");
    EXPECT_EQ(joined(appended), "abcd");
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(vk::APPEND(three)(pf::Value()).size(), 3u);
    // mutableArray returns a separate copy, and the NSMutableArray_Vk form of APPEND then adds to
    // that copy in place.
    pf::Array m = vk::mutableArray(three);
    EXPECT_FALSE(m.sameAs(three));
    vk::NSMutableArray_Vk::APPEND(m)("x");
    EXPECT_EQ(joined(m), "abcx");
}

TEST(Collections, InPlaceListOperations) {
    const struct {
        const char* name;
        std::function<void(pf::Array&)> op;
        const char* expect;
    } cases[] = {
        {"popHead", [](pf::Array& a) { vk::popHead(a); }, "bcd"},
        {"popTail", [](pf::Array& a) { vk::popTail(a); }, "abc"},
        {"popTailN 2", [](pf::Array& a) { vk::popTailN(a, 2); }, "ab"},
        {"popHeadN 2", [](pf::Array& a) { vk::popHeadN(a, 2); }, "cd"},
        {"popHeadN 9", [](pf::Array& a) { vk::popHeadN(a, 9); }, ""},
        {"keepTail 1", [](pf::Array& a) { vk::keepTail(a, 1); }, "d"},
        {"keepHead 2", [](pf::Array& a) { vk::keepHead(a, 2); }, "ab"},
        {"keepHead 9", [](pf::Array& a) { vk::keepHead(a, 9); }, "abcd"},
        {"pushHead", [](pf::Array& a) { vk::pushHead(vk::pushHead(a, "y"), pf::Value()); }, "yabcd"},
        {"pushHeadN", [](pf::Array& a) { vk::pushHeadN(a, pf::Array{"x", "y"}); }, "xyabcd"},
        {"pushTailN self", [](pf::Array& a) { vk::pushTailN(a, a); }, "abcdabcd"},
        {"chained", [](pf::Array& a) { vk::popTail(vk::popHead(vk::pushTail(a, "e"))); }, "bcd"},
    };
    // Counts past the end are clamped: popHeadN 9 empties the array and keepHead 9 keeps all four.
    // pushHead returns the array, so calls nest, and its nil push is ignored. Appending an array
    // to itself adds its four elements once, giving eight. The chained case goes abcde, then bcde,
    // then bcd.
    for (const auto& c : cases) {
        pf::Array a = abcd();
        c.op(a);
        EXPECT_EQ(joined(a), c.expect) << c.name;
    }
    pf::Array empty;
    // Pops on an empty array do nothing.
    vk::popHead(empty);
    vk::popTailN(empty, 3);
    EXPECT_TRUE(empty.empty());
    pf::Array safe{"a"};
    // setSafeObjct appends only non-nil values.
    vk::setSafeObjct(safe, pf::Value());
    vk::setSafeObjct(safe, "b");
    EXPECT_EQ(joined(safe), "ab");
}

TEST(Collections, NonRetainingContainersDoNotExtendLife) {
    // All three containers hold their members weakly, so a member disappears once its last strong
    // owner is gone.
    auto array = vk::nonRetainingArray();
    auto dict = vk::nonRetainDictionary();
    auto set = vk::nonRetainSet();
    auto keep = std::make_shared<CatModel>();
    std::weak_ptr<CatModel> gone;
    {
        auto temp = std::make_shared<CatModel>();
        gone = temp;
        array.push(temp);
        array.push(keep);
        dict.set("t", temp);
        set.add(temp);
        // Adding the same object twice counts once.
        set.add(temp);
        EXPECT_EQ(set.count(), 1u);
    }
    // Leaving the scope frees temp, so the array keeps only keep, the dictionary entry reads as
    // null and the set is empty.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(array.count(), 1u);
    EXPECT_EQ(array.objects().front().get(), keep.get());
    EXPECT_EQ(dict.get("t"), nullptr);
    EXPECT_EQ(set.count(), 0u);
    // remove takes a raw pointer and matches by identity.
    array.remove(keep.get());
    EXPECT_EQ(array.count(), 0u);
}

TEST(Conversions, AsNumberAndText) {
    const struct {
        pf::Value in;
        const char* number;  // description of asNSNumber, "nil" for nil
        const char* text;    // asNSString, "nil" for nil
    } cases[] = {
        {pf::Value(3), "3", "3"},
        {pf::Value(2.5), "2.5", "2.5"},
        {pf::Value("3.7"), "3", "3.7"},
        {pf::Value("12abc"), "12", "12abc"},
        {pf::Value("abc"), "0", "abc"},
        {pf::Value::null(), "0", "nil"},
        {pf::Value(), "nil", "nil"},
        {pf::Value::data(pf::Bytes{'h', 'i'}), "nil", "hi"},
        {pf::Value::data(pf::Bytes{0xC3}), "nil", "nil"},
        {pf::Value(pf::Date{10.5}), "10.5", "1970-01-01 00:00:10 +0000"},
        {pf::Value(pf::Array{1}), "nil", nullptr},
    };
    // A string becomes a number by its leading whole part, so 3.7 gives 3 and 12abc gives 12, and
    // a string with no leading digit gives 0. Null gives 0 as a number but nil as text. Data has
    // no number form, and as text it is read as UTF-8, so the lone 0xC3 byte gives nil. A date's
    // number is its seconds since 1970, and its text is in UTC.
    for (const auto& c : cases) {
        const pf::Value n = vk::asNSNumber(c.in);
        EXPECT_EQ(n.isNil() ? std::string("nil") : n.text(), c.number) << c.in.description();
        // A null text pointer marks a case whose text conversion is not checked, here the array.
        if (!c.text) continue;
        const pf::Value t = vk::asNSString(c.in);
        EXPECT_EQ(t.isNil() ? std::string("nil") : t.text(), c.text) << c.in.description();
    }
    EXPECT_EQ(vk::asInteger(pf::Value("42")), 42);
    EXPECT_FLOAT_EQ(vk::asFloat(pf::Value(1.5)), 1.5f);
    EXPECT_FALSE(vk::asBool(pf::Value::null()));
    // asBool treats null as false and the string 7 as true.
    EXPECT_TRUE(vk::asBool(pf::Value("7")));
}

TEST(Conversions, AsContainersDataAndDates) {
    // A single value is wrapped into a one-element array, but a string does not become a
    // dictionary, and nil stays nil.
    EXPECT_EQ(vk::asNSArray(pf::Value("x")).count(), 1u);
    EXPECT_TRUE(vk::asNSArray(pf::Value()).isNil());
    EXPECT_TRUE(vk::asNSDictionary(pf::Value("x")).isNil());
    EXPECT_TRUE(vk::asNSMutableDictionary(pf::Value(pf::Dict{{"k", 1}})).isDict());
    EXPECT_TRUE(vk::asNSMutableArray(pf::Value(pf::Array{})).isArray());
    // é is two UTF-8 bytes, while a number has no data form.
    EXPECT_EQ(vk::asNSData(pf::Value("é")).bytes().size(), 2u);
    EXPECT_TRUE(vk::asNSData(pf::Value(1)).isNil());
    const struct {
        const char* text;
        double seconds;  // < 0: nil
    } dates[] = {
        {"2016-06-17 08:00:00", 1466150400},
        {"2016/06/17 08:00:00", 1466150400},
        {"2016-06-17 08:00:00 GMT+08:00", 1466121600},
        {"17.06.2016", -1},
        {"", -1},
    };
    // The dash and slash forms both read as 1466150400, and the +08:00 suffix moves that back
    // 28800 seconds to 1466121600. The day-first form and the empty string give nil.
    for (const auto& d : dates) {
        const pf::Value v = vk::asNSDate(pf::Value(d.text));
        if (d.seconds < 0) EXPECT_TRUE(v.isNil()) << d.text;
        else EXPECT_DOUBLE_EQ(v.date().secondsSince1970, d.seconds) << d.text;
    }
    // A number is taken as seconds since 1970, and an array gives the epoch rather than nil.
    EXPECT_DOUBLE_EQ(vk::asNSDate(pf::Value(5)).date().secondsSince1970, 5);
    EXPECT_DOUBLE_EQ(vk::asNSDate(pf::Value(pf::Array{})).date().secondsSince1970, 0);
}

TEST(ObjectCategory, TempObjectBlocksAndDeepCopy) {
    pf::Class::registerClass(CatModel::staticClass());
    auto cat = std::make_shared<CatModel>();
    std::vector<std::string> changes;
    // The observer receives the old and new values as text, and the first change starts from an
    // empty text.
    cat->addKeyObserver("tempObject", [&](pf::Object&, std::string_view, const pf::Value& o, const pf::Value& n) {
        changes.push_back(o.text() + ">" + n.text());
    });
    vk::setTempObject(*cat, "t1");
    vk::setTempObject(*cat, "t2");
    EXPECT_EQ(vk::tempObject(*cat).text(), "t2");
    EXPECT_EQ(changes, (std::vector<std::string>{">t1", "t1>t2"}));

    std::string received;
    // Messages reach receivers by identifier, and the first receiver uses the default identifier.
    // A message sent before any receiver exists, or to an identifier nobody listens on, is
    // dropped.
    vk::sendObject(*cat, "early");  // nobody listens yet: nothing happens
    vk::receiveObject(*cat, [&](const pf::Value& v) { received += "d:" + v.text(); });
    vk::receiveObject(*cat, [&](const pf::Value& v) { received += " x:" + v.text(); }, "x");
    vk::sendObject(*cat, 1);
    vk::sendObject(*cat, 2, "x");
    vk::sendObject(*cat, 3, "none");
    EXPECT_EQ(received, "d:1 x:2");

    // The handler returns its argument count, so an empty call yields 0, and a lookup under
    // another identifier finds nothing.
    vk::handlerDefaultEventWithBlock(*cat, [](pf::Args a) { return pf::Value(a.size()); });
    EXPECT_TRUE(vk::blockForDefaultEvent(*cat));
    EXPECT_FALSE(vk::blockForEventWithIdentifier(*cat, "other"));
    EXPECT_EQ(vk::blockForDefaultEvent(*cat)(pf::Args()).intValue(), 0);

    cat->set("name", "咪");
    cat->set("age", 3);
    // deepCopy1 builds a separate CatModel with the same field values.
    const auto copy = vk::deepCopy1(pf::Value(cat)).as<CatModel>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), cat.get());
    EXPECT_EQ(copy->get("name").text(), "咪");
    // attributeList follows the order in which the fields were declared.
    EXPECT_EQ(vk::attributeList(*cat), (std::vector<std::string>{"name", "age"}));
}

struct Dates : kittest::SandboxedTest {
    void SetUp() override {
        kittest::SandboxedTest::SetUp();
        // Asia/Shanghai is UTC+8 with no daylight saving, so local fields are UTC plus eight
        // hours.
        setenv("TZ", "Asia/Shanghai", 1);
    }
};

TEST_F(Dates, TimeAgo) {
    // now reads the fixture's clock, which keeps the expected texts stable from run to run.
    const double now = vk::now().secondsSince1970;
    EXPECT_DOUBLE_EQ(now, clock->wallTime());
    const struct {
        double ago;
        const char* text;
    } cases[] = {
        {59, "刚刚"},          {61, "1分钟前"},         {130, "2分钟前"},      {50 * 60, "1小时前"},
        {3 * 3600, "3小时前"}, {30 * 3600, "昨天"},     {3 * 86400, "3天前"},  {40 * 86400, "1个月前"},
        {70 * 86400, "2个月前"}, {400 * 86400, "1年前"}, {800 * 86400, "2年前"}, {-500, "刚刚"},
    };
    // Each date is now minus ago. 59 s and 61 s sit on either side of the first minute, 50 minutes
    // already reads as one hour, and 30 hours gives the yesterday text. 40 days reads as one month
    // and 400 days as one year, and a date 500 s in the future reads the same as 59 s ago.
    for (const auto& c : cases) EXPECT_EQ(vk::timeAgo(pf::Date{now - c.ago}), c.text) << c.ago;
}

// Dates from outside (a damaged archive, a server's number) may hold any double: the calendar
// fields, day distances and "time ago" texts clamp them instead of converting them unchecked.
TEST_F(Dates, OutOfRangeDatesClampToTheCalendar) {
    const double huge[] = {1e300, HUGE_VAL, -1e300, -HUGE_VAL, std::nan("")};
    for (const double seconds : huge) {
        SCOPED_TRACE(seconds);
        const pf::Date date{seconds};
        const std::int64_t year = vk::year(date);
        // Huge positive values clamp to year 9999 and huge negative ones to year 1; 1970 is also
        // allowed among the five inputs.
        EXPECT_TRUE(year == 1 || year == 9999 || year == 1970) << year;
        EXPECT_GE(vk::month(date), 1);
        EXPECT_LE(vk::month(date), 12);
        EXPECT_GE(vk::weekday(date), 1);
        EXPECT_LE(vk::weekday(date), 7);
        EXPECT_FALSE(vk::stringWeekday(date).empty());
        EXPECT_FALSE(vk::timeAgo(date).empty());
        (void)vk::distanceInDaysToDate(pf::Date{0}, date);
        (void)vk::stringWithDateFormat(date, "yyyy-MM-dd");
    }
    EXPECT_EQ(vk::year(pf::Date{1e300}), 9999);
    EXPECT_EQ(vk::year(pf::Date{-1e300}), 1);
    EXPECT_TRUE(vk::timeAgo(pf::Date{-1e300}).ends_with("年前"));
    // Infinity clamps to the same day distance as 1e300.
    EXPECT_EQ(vk::distanceInDaysToDate(pf::Date{0}, pf::Date{HUGE_VAL}), vk::distanceInDaysToDate(pf::Date{0}, pf::Date{1e300}));
}

TEST_F(Dates, FieldsFormattingAndDayArithmetic) {
    const pf::Date sunday{1466323200};  // 2016-06-19 16:00:00 +08:00, a Sunday
    EXPECT_EQ(vk::year(sunday), 2016);
    EXPECT_EQ(vk::month(sunday), 6);
    EXPECT_EQ(vk::day(sunday), 19);
    EXPECT_EQ(vk::hour(sunday), 16);
    // weekday counts Sunday as 1, so six days later gives the Saturday text.
    EXPECT_EQ(vk::weekday(sunday), 1);
    EXPECT_EQ(vk::stringWeekday(sunday), "周日");
    EXPECT_EQ(vk::stringWeekday(vk::dateAfterDay(sunday, 6)), "周六");
    EXPECT_EQ(vk::stringWithDateFormat(sunday, "yyyy-MM-dd HH:mm"), "2016-06-19 16:00");
    // Upper-case YYYY and DD are the week-based year and the day of the year: June 19 in the leap
    // year 2016 is day 31+29+31+30+31+19 = 171.
    EXPECT_EQ(vk::stringWithDateFormat(pf::Value(1466323200), "YYYY-MM-DD"), "2016-06-171");
    EXPECT_EQ(vk::distanceInDaysToDate(sunday, vk::dateAfterDay(sunday, -3)), -3);
    // stringCache writes UTC ISO 8601 with milliseconds, whatever the time zone.
    EXPECT_EQ(vk::stringCache(pf::Date{0}), "1970-01-01T00:00:00.000Z");
    // localTime shifts by the zone offset, 8 × 3600 = 28800 seconds.
    EXPECT_DOUBLE_EQ(vk::localTime(pf::Date{0}).secondsSince1970, 8 * 3600);
    EXPECT_DOUBLE_EQ(vk::dateValue(pf::Value(1.25)).secondsSince1970, 1.25);
    // A date with no time part is refused.
    EXPECT_TRUE(vk::dateWithString("2016-06-19").isNil());
    EXPECT_EQ(vk::currentThreadCalendar().timeZone(), "Asia/Shanghai");
    // timeStamp truncates the clock's seconds to an integer.
    EXPECT_EQ(vk::timeStamp(), static_cast<std::int64_t>(clock->wallTime()));
}

}  // namespace
