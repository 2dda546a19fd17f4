#pragma once
// Date formatting and parsing with Unicode date patterns ("yyyy-MM-dd HH:mm:ss",
// "YYYY-MM-DD" = week-based year, month, day of year). A formatter belongs to one thread at a
// time; keep one per thread rather than sharing it.
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Object.h"

namespace pf {

class DateFormatter : public Object {
    PF_OBJECT(DateFormatter, Object)
public:
    // Device time zone and locale, pattern "" until set.
    DateFormatter();
    ~DateFormatter() override;

    void setDateFormat(std::string pattern);
    const std::string& dateFormat() const { return m_pattern; }
    // An Olson name ("Asia/Shanghai") or an abbreviation ("UTC", "GMT"); unknown names keep the
    // current zone and answer false.
    bool setTimeZone(const std::string& name);
    std::string timeZone() const { return m_timeZone; }
    // A locale identifier ("en_US_POSIX", "zh_CN"); empty means the device's.
    void setLocale(const std::string& identifier);
    std::string locale() const { return m_locale; }
    // Gregorian calendar whatever the locale says (fixed formats ask for it).
    void setGregorian(bool gregorian);
    bool gregorian() const { return m_gregorian; }

    std::string stringFromDate(Date date) const;
    // Nothing when the text does not match the pattern.
    std::optional<Date> dateFromString(const std::string& text) const;

    // The device's time zone name (TZ, else the system's).
    static std::string deviceTimeZone();
    // Seconds the zone is ahead of GMT at that instant (daylight saving included); 0 for an
    // unknown zone.
    static int secondsFromGMT(const std::string& zone, Date at);

private:
    struct Impl;
    void rebuild() const;
    std::string m_pattern;
    std::string m_timeZone;
    std::string m_locale;
    bool m_gregorian = false;
    mutable std::unique_ptr<Impl> m_impl;
};

}  // namespace pf
