#include "kit/core/VkCommon.h"

#include <memory>
#include <mutex>

namespace vk {

namespace {

constexpr const char* kLocalPattern = "yyyy-MM-dd HH:mm:ss";
constexpr const char* kUTCPattern = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";
constexpr const char* kPOSIXLocale = "en_US_POSIX";

// Creation is serialised by one lock for all three kinds; use is per thread and lock-free.
std::mutex& creationLock() {
    static auto* m = new std::mutex;
    return *m;
}

// Restores the initial settings, touching only what differs: every setter rebuilds the
// underlying formatter, which is what keeping one per thread is meant to avoid.
void restore(pf::DateFormatter& f, const char* pattern, const std::string& zone) {
    if (f.dateFormat() != pattern) f.setDateFormat(pattern);
    if (f.timeZone() != zone) f.setTimeZone(zone);
    if (f.locale() != kPOSIXLocale) f.setLocale(kPOSIXLocale);
    if (!f.gregorian()) f.setGregorian(true);
}

pf::DateFormatter& perThread(std::shared_ptr<pf::DateFormatter>& slot, const char* pattern, const std::string& zone) {
    if (!slot) {
        std::lock_guard lock(creationLock());
        slot = std::make_shared<pf::DateFormatter>();
    }
    restore(*slot, pattern, zone);
    return *slot;
}

}  // namespace

pf::DateFormatter& VkCommon::dateFormatter() {
    thread_local std::shared_ptr<pf::DateFormatter> slot;
    return perThread(slot, kLocalPattern, pf::DateFormatter::deviceTimeZone());
}

pf::DateFormatter& VkCommon::dateFormatterTemp() {
    thread_local std::shared_ptr<pf::DateFormatter> slot;
    return perThread(slot, kLocalPattern, pf::DateFormatter::deviceTimeZone());
}

pf::DateFormatter& VkCommon::dateFormatterByUTC() {
    thread_local std::shared_ptr<pf::DateFormatter> slot;
    static const std::string utc = "UTC";
    return perThread(slot, kUTCPattern, utc);
}

}  // namespace vk
