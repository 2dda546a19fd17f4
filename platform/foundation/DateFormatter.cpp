/*
 * Formats and parses dates through ICU's SimpleDateFormat, which is built lazily from the pattern,
 * time zone, locale and calendar choice. Each setter only stores its value and drops the built
 * formatter. The next stringFromDate or dateFromString call rebuilds it once through rebuild().
 * Zone names are checked through zoneNamed, which treats ICU's unknown zone as no zone at all.
 */
#include "platform/foundation/DateFormatter.h"

#include <cmath>
#include <cstdlib>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace pf {

namespace {

// createTimeZone answers a name it does not know with the unknown zone rather than null, so the
// comparison with getUnknown is what rejects such names.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

}  // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

void DateFormatter::declareClass(ClassBuilder<DateFormatter>&) {}

DateFormatter::DateFormatter() : m_timeZone(deviceTimeZone()) {}

DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateFormat(std::string pattern) {
    m_pattern = std::move(pattern);
    m_impl.reset();
}

// The name is checked before it is stored, so a rejected name leaves both the zone and the built
// formatter as they were.
bool DateFormatter::setTimeZone(const std::string& name) {
    if (!zoneNamed(name)) return false;
    m_timeZone = name;
    m_impl.reset();
    return true;
}

void DateFormatter::setLocale(const std::string& identifier) {
    m_locale = identifier;
    m_impl.reset();
}

void DateFormatter::setGregorian(bool gregorian) {
    m_gregorian = gregorian;
    m_impl.reset();
}

std::string DateFormatter::deviceTimeZone() {
    // TZ wins, as it does for the C library; a leading ":" only says "read from a file".
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        // For example, TZ=":Asia/Shanghai" is looked up as "Asia/Shanghai".
        std::string name(tz[0] == ':' ? tz + 1 : tz);
        if (zoneNamed(name)) return name;
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    std::string id;
    if (host && *host != icu::TimeZone::getUnknown()) {
        icu::UnicodeString uid;
        host->getID(uid);
        uid.toUTF8String(id);
    }
    // When neither TZ nor the host gives a known zone, the answer is "UTC".
    return id.empty() ? std::string("UTC") : id;
}

int DateFormatter::secondsFromGMT(const std::string& zone, Date at) {
    const std::unique_ptr<icu::TimeZone> tz = zoneNamed(zone);
    if (!tz || !std::isfinite(at.secondsSince1970)) return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds, and false means the instant is read as UTC. For a zone eight
    // hours ahead with no daylight saving, raw 28800000 plus dst 0 gives 28800 seconds.
    tz->getOffset(static_cast<UDate>(at.secondsSince1970 * 1000.0), false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

// m_impl is mutable, so the const formatting calls can build it. It stays until a setter resets
// it, so each configuration is built only once.
void DateFormatter::rebuild() const {
    if (m_impl) return;
    auto impl = std::make_unique<Impl>();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = m_locale.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(m_locale.c_str());
    impl->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(m_pattern), locale, status);
    if (U_FAILURE(status)) {
        // A pattern ICU refuses: format and parse nothing rather than guess.
        impl->format.reset();
    } else {
        std::unique_ptr<icu::TimeZone> zone = zoneNamed(m_timeZone);
        // A stored zone that no longer resolves falls back to UTC, so the format always has a
        // zone.
        if (!zone) zone.reset(icu::TimeZone::createTimeZone("UTC"));
        if (m_gregorian) {
            UErrorCode calStatus = U_ZERO_ERROR;
            // The calendar gets its own clone of the zone because adoptTimeZone below takes the
            // original. If the calendar fails, it is deleted and the locale's default calendar
            // stays.
            auto* calendar = new icu::GregorianCalendar(zone->clone(), locale, calStatus);
            if (U_SUCCESS(calStatus)) impl->format->adoptCalendar(calendar);
            else delete calendar;
        }
        impl->format->adoptTimeZone(zone.release());
        // With lenient parsing off, fields out of range are rejected instead of being rolled over
        // into the next unit.
        impl->format->setLenient(false);
    }
    m_impl = std::move(impl);
}

std::string DateFormatter::stringFromDate(Date date) const {
    rebuild();
    // A pattern ICU refused, or a NaN or infinite date, gives an empty string.
    if (!m_impl->format || !std::isfinite(date.secondsSince1970)) return {};
    icu::UnicodeString out;
    m_impl->format->format(static_cast<UDate>(date.secondsSince1970 * 1000.0), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<Date> DateFormatter::dateFromString(const std::string& text) const {
    rebuild();
    if (!m_impl->format || text.empty()) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    const UDate when = m_impl->format->parse(input, position);
    // The whole text must match; a prefix that happens to parse is no match.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // UDate is in milliseconds, so it is divided back into seconds.
    return Date{when / 1000.0};
}

}  // namespace pf
