/*
 * Computes calendar fields and day arithmetic by shifting a date by its time zone's offset from
 * GMT and working on the resulting wall-clock seconds. Those seconds are split into days and a
 * second of the day, and the day count becomes a Gregorian date. The free functions build the
 * device's calendar on each call and read one field or delegate to it. timeAgo sorts elapsed
 * seconds into Chinese phrases. Doubles from outside are clamped before integer conversion so that
 * no date causes undefined behaviour.
 */
#include "kit/core/NSDate+Vk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <memory>

#include "kit/core/NSNumber+Vk.h"
#include "kit/core/VkCommon.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"

namespace vk {

namespace {

constexpr double kDay = 86400;

// Gregorian date of a day count since 1970-01-01 (proleptic, any range).
void civilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
    // Moves day 0 from 1970-01-01 to 0000-03-01, so each year runs from March to February and the
    // leap day falls last.
    z += 719468;
    // Eras are 400-year cycles of 146097 days; subtracting 146096 first makes the division round
    // down for negative counts.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The three divisions undo the 4-, 100- and 400-year leap corrections, giving a year of the
    // era from 0 to 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0. For day 0: era 4, year of era 369 and day of year 306
    // give mp 10, which is 1 January 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year in the March-based count.
    if (m <= 2) ++y;
}

const char* const kWeekdays[7] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

std::string format(const char* pattern, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

// Whole counts of a time span; a date from outside (a damaged archive, a server) may be any
// double, and an unclamped conversion of it to an integer is undefined.
int floorInt(double x) {
    // The negated comparison also catches NaN, which answers 0, while values at or below the
    // minimum answer the minimum.
    if (!(x > std::numeric_limits<int>::min())) return x != x ? 0 : std::numeric_limits<int>::min();
    if (x >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(std::floor(x));
}

std::int64_t truncInt64(double x) {
    constexpr double kLimit = 9.2e18;  // just inside the 64-bit range
    // NaN is handled first because std::clamp would pass it through unchanged to the cast.
    if (x != x) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(x, -kLimit, kLimit)));
}

}  // namespace

// ===== Calendar =====

Calendar Calendar::current() { return Calendar(pf::DateFormatter::deviceTimeZone()); }

DateComponents Calendar::components(pf::Date date) const {
    // Out-of-range dates read as the nearest calendar bound, a NaN as the epoch.
    const pf::Date local{date.secondsSince1970 + pf::DateFormatter::secondsFromGMT(m_timeZone, date)};
    const std::int64_t seconds = local.calendarSeconds().value_or(0);
    // Floor division: one second before the epoch gives day -1 and second of day 86399, not day 0
    // with a negative second.
    const std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const std::int64_t dayNumber = days;
    const std::int64_t secondOfDay = seconds - days * 86400;
    DateComponents c;
    civilFromDays(dayNumber, c.year, c.month, c.day);
    c.hour = secondOfDay / 3600;
    c.minute = secondOfDay / 60 % 60;
    c.second = secondOfDay % 60;
    // The +7 keeps the remainder non-negative before 1970; day -1 gives 4, a Wednesday, with
    // Sunday as 1.
    c.weekday = ((dayNumber % 7 + 7 + 4) % 7) + 1;  // 1970-01-01 was a Thursday
    return c;
}

pf::Date Calendar::dateByAddingDays(pf::Date date, std::int64_t days) const {
    const double local = date.secondsSince1970 + pf::DateFormatter::secondsFromGMT(m_timeZone, date) +
                         static_cast<double>(days) * kDay;
    // The offset at the target may differ (daylight saving): read it at a first guess.
    const pf::Date guess{local - pf::DateFormatter::secondsFromGMT(m_timeZone, date)};
    // The offset is read again at the first guess, so a daylight-saving change between the two
    // dates keeps the wall-clock time.
    return pf::Date{local - pf::DateFormatter::secondsFromGMT(m_timeZone, guess)};
}

std::int64_t Calendar::daysBetween(pf::Date from, pf::Date to) const {
    const double a = from.secondsSince1970 + pf::DateFormatter::secondsFromGMT(m_timeZone, from);
    const double b = to.secondsSince1970 + pf::DateFormatter::secondsFromGMT(m_timeZone, to);
    // Truncation is toward zero: 1.9 days gives 1, -1.9 gives -1.
    return truncInt64((b - a) / kDay);
}

// ===== NSDate(Vk) =====

std::int64_t year(pf::Date date) { return Calendar::current().components(date).year; }
std::int64_t month(pf::Date date) { return Calendar::current().components(date).month; }
std::int64_t day(pf::Date date) { return Calendar::current().components(date).day; }
std::int64_t hour(pf::Date date) { return Calendar::current().components(date).hour; }
std::int64_t minute(pf::Date date) { return Calendar::current().components(date).minute; }
std::int64_t second(pf::Date date) { return Calendar::current().components(date).second; }
std::int64_t weekday(pf::Date date) { return Calendar::current().components(date).weekday; }

// Weekday runs 1 to 7, so the index runs 0 to 6.
std::string stringWeekday(pf::Date date) { return kWeekdays[(weekday(date) - 1) % 7]; }

std::string stringWithDateFormat(pf::Date date, std::string_view pattern) {
    // The formatter is shared; its pattern is replaced on each call before formatting.
    pf::DateFormatter& f = VkCommon::dateFormatterTemp();
    f.setDateFormat(std::string(pattern));
    return f.stringFromDate(date);
}

std::string timeAgo(pf::Date date) {
    const double d = now().secondsSince1970 - date.secondsSince1970;
    // A date in the future gives a negative difference and lands here.
    if (d < 60) return "刚刚";
    if (d < 120) return "1分钟前";
    // For example, 2000 seconds gives floor(33.3), so "33分钟前".
    if (d < 2700) return format("%d分钟前", floorInt(d / 60));
    if (d < 5400) return "1小时前";
    if (d < 86400) return format("%d小时前", floorInt(d / 3600));
    if (d < 172800) return "昨天";
    if (d < 2592000) return format("%d天前", floorInt(d / 86400));
    if (d < 31104000) {
        // A month is 2592000 seconds (30 days); 40 days gives 1 and the fixed "1个月前".
        const int m = floorInt(d / 2592000);
        return m <= 1 ? std::string("1个月前") : format("%d个月前", m);
    }
    // A year is 12 such months, 360 days; 400 days gives 1 and "1年前".
    const int y = floorInt(d / 2592000 / 12);
    return y <= 1 ? std::string("1年前") : format("%d年前", y);
}

pf::Date dateAfterDay(pf::Date date, std::int32_t days) { return Calendar::current().dateByAddingDays(date, days); }

std::int64_t distanceInDaysToDate(pf::Date date, pf::Date other) {
    return Calendar::current().daysBetween(date, other);
}

std::string stringCache(pf::Date date) { return resetStringCache(date); }
std::string resetStringCache(pf::Date date) { return VkCommon::dateFormatterByUTC().stringFromDate(date); }

pf::Date localTime(pf::Date date) {
    return pf::Date{date.secondsSince1970 +
                    pf::DateFormatter::secondsFromGMT(pf::DateFormatter::deviceTimeZone(), date)};
}

pf::Date now() { return pf::Date{pf::RunLoop::main().clock().wallTime()}; }

// The cast drops fractions of a second.
std::int64_t timeStamp() { return static_cast<std::int64_t>(now().secondsSince1970); }

pf::Value dateWithString(std::string_view) { return {}; }

const Calendar& currentThreadCalendar() {
    thread_local std::unique_ptr<Calendar> calendar;
    // The calendar is built once per thread, so its time zone stays the one in effect at that
    // thread's first call.
    if (!calendar) calendar = std::make_unique<Calendar>(Calendar::current());
    return *calendar;
}

// ===== NSNumber(Vk) =====

pf::Date dateValue(const pf::Value& number) { return pf::Date{number.doubleValue()}; }

std::string stringWithDateFormat(const pf::Value& number, std::string_view pattern) {
    return stringWithDateFormat(dateValue(number), pattern);
}

}  // namespace vk
