#pragma once
// Calendar fields, formatting, relative times in Chinese and day arithmetic for dates. The
// calendar is the Gregorian one in the device's time zone, looked up afresh on each call.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace vk {

// The fields of a date in a calendar. Weekday 1 is Sunday.
struct DateComponents {
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};

// The Gregorian calendar in a time zone.
class Calendar {
public:
    // The device's current calendar.
    static Calendar current();
    explicit Calendar(std::string timeZone) : m_timeZone(std::move(timeZone)) {}
    const std::string& timeZone() const { return m_timeZone; }
    DateComponents components(pf::Date date) const;
    // The same wall-clock time n days later (earlier for negative n).
    pf::Date dateByAddingDays(pf::Date date, std::int64_t days) const;
    // Whole days from one date to the other, counted on the wall clock (truncated toward zero).
    std::int64_t daysBetween(pf::Date from, pf::Date to) const;

private:
    std::string m_timeZone;
};

std::int64_t year(pf::Date date);
std::int64_t month(pf::Date date);
std::int64_t day(pf::Date date);
std::int64_t hour(pf::Date date);
std::int64_t minute(pf::Date date);
std::int64_t second(pf::Date date);
std::int64_t weekday(pf::Date date);
// "周日" ... "周六".
std::string stringWeekday(pf::Date date);
// The date formatted with the pattern in the device's time zone.
std::string stringWithDateFormat(pf::Date date, std::string_view pattern);
// "刚刚", "1分钟前", "%d分钟前", "1小时前", "%d小时前", "昨天", "%d天前", "1个月前", "%d个月前",
// "1年前", "%d年前" by how long ago the date is (a month is 30 days, a year 360).
std::string timeAgo(pf::Date date);
pf::Date dateAfterDay(pf::Date date, std::int32_t days);
std::int64_t distanceInDaysToDate(pf::Date date, pf::Date other);
// The date as UTC JSON-style text ("1970-01-01T00:00:00.000Z"). Dates are plain values here, so
// the text is made on each call: the cache and its reset answer the same text.
std::string stringCache(pf::Date date);
std::string resetStringCache(pf::Date date);
// The date moved by the local time zone's offset from GMT at that date.
pf::Date localTime(pf::Date date);

// ----- class methods -----
// The current date, by the main run loop's clock (a manual clock in tests).
pf::Date now();
std::int64_t timeStamp();
// Always nil.
pf::Value dateWithString(std::string_view text);
// The calling thread's calendar, made on first use and kept for the thread.
const Calendar& currentThreadCalendar();

}  // namespace vk
