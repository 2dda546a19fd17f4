/*
 * Checks DateFormatter's Unicode patterns, each formatted in a given zone and locale. It also
 * checks that parsing rejects partial, trailing or out-of-range text, that the Gregorian calendar
 * can be forced under a locale with another default, and that the device zone comes from TZ.
 */
#include <cstdlib>

#include "platform/foundation/DateFormatter.h"
#include "tests/platform/foundation/FoundationFixture.h"
#include "tests/support/KeptEnvironment.h"

using pf::Date;
using pf::DateFormatter;

namespace {
// 2016-06-17 12:00:00 in Shanghai.
constexpr double kJune17 = 1466136000.0;
}  // namespace

struct FormatCase {
    const char* pattern;
    const char* zone;
    const char* locale;
    double when;
    const char* text;
};

TEST(DateFormatterTest, UnicodePatterns) {
    // DD is the day of the year. 2016 is a leap year, so 31+29+31+30+31 = 152 days come before
    // June; adding 17 gives 169, and one day later gives 170.
    const FormatCase cases[] = {
        // Week-based year, month, day of the year: the per-day key of the free-round counter.
        {"YYYY-MM-DD", "Asia/Shanghai", "", kJune17, "2016-06-169"},
        {"YYYY-MM-DD", "Asia/Shanghai", "en_US", kJune17 + 86400, "2016-06-170"},
        // 30 Dec 2018 (a Sunday) already lies in the first week of 2019 in the US week rules.
        {"YYYY-MM-DD|yyyy", "UTC", "en_US", 1546171200.0, "2019-12-364|2018"},
        {"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai", "", kJune17, "2016-06-17 12:00:00"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "UTC", "en_US_POSIX", 0.25, "1970-01-01T00:00:00.250Z"},
        {"yyyy年M月d日", "Asia/Shanghai", "zh_CN", kJune17, "2016年6月17日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        DateFormatter f;
        f.setDateFormat(c.pattern);
        ASSERT_TRUE(f.setTimeZone(c.zone));
        f.setLocale(c.locale);
        EXPECT_EQ(f.stringFromDate(Date{c.when}), c.text);
    }
}

TEST(DateFormatterTest, ParsingIsStrict) {
    DateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm:ss");
    f.setTimeZone("Asia/Shanghai");
    ASSERT_TRUE(f.dateFromString("2016-06-17 12:00:00").has_value());
    EXPECT_EQ(f.dateFromString("2016-06-17 12:00:00")->secondsSince1970, kJune17);
    // Each miss must fail rather than roll over: empty text, a date without a time, trailing
    // words, month 13, 30 February, words only, and hour 25.
    const char* misses[] = {"", "2016-06-17", "2016-06-17 12:00:00 trailing", "2016-13-45 00:00:00",
                            "2016-02-30 10:00:00", "yesterday", "2016-06-17 25:00:00"};
    for (const char* text : misses) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(f.dateFromString(text).has_value());
    }
}

TEST(DateFormatterTest, GregorianCanBeForced) {
    DateFormatter f;
    f.setDateFormat("yyyy");
    f.setTimeZone("UTC");
    f.setLocale("th_TH");  // a Buddhist calendar by default
    // The Buddhist era runs 543 years ahead, so 2016 shows as 2559 until setGregorian(true).
    EXPECT_EQ(f.stringFromDate(Date{kJune17}), "2559");
    f.setGregorian(true);
    EXPECT_EQ(f.stringFromDate(Date{kJune17}), "2016");
}

TEST(DateFormatterTest, DeviceZoneComesFromTZ) {
    // KeptEnvironment puts TZ back afterwards. Tokyo is UTC+9, so time 0 shows as 09:00. An
    // unknown zone name fails and leaves the zone as it was.
    testsupport::KeptEnvironment environment;
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(DateFormatter::deviceTimeZone(), "Asia/Tokyo");
    DateFormatter f;
    EXPECT_EQ(f.timeZone(), "Asia/Tokyo");
    f.setDateFormat("HH:mm");
    EXPECT_EQ(f.stringFromDate(Date{0}), "09:00");
    EXPECT_FALSE(f.setTimeZone("Nowhere/Atlantis"));
    EXPECT_EQ(f.timeZone(), "Asia/Tokyo");
}
