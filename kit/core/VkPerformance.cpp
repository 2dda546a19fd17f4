/*
 * Keeps named wall-clock marks in a dictionary guarded by a mutex, answers the interval between
 * two of them, and writes timing lines to the log. The login value goes to the keychain store and
 * the saved address to the standard defaults. The server address comes from an environment
 * variable, else a built-in default.
 */
#include "kit/core/VkPerformance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/core/NSObject+VkKeychain.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace vk {

void VkPerformance::declareClass(pf::ClassBuilder<VkPerformance>&) {}

std::shared_ptr<VkPerformance> VkPerformance::sharedInstance() {
    // The heap-held pointer is never deleted, so the shared instance outlives static destruction
    // at exit.
    static auto* instance = new std::shared_ptr<VkPerformance>(std::make_shared<VkPerformance>());
    return *instance;
}

double VkPerformance::timestamp() { return pf::RunLoop::main().now(); }

double VkPerformance::markTag(std::string_view tag) {
    auto self = sharedInstance();
    // The wall clock, not the monotonic clock of timestamp, so marks are comparable across this
    // process.
    const double now = pf::RunLoop::main().clock().wallTime();
    std::lock_guard lock(self->m_mutex);
    self->tags.set(tag, pf::Value(now));
    return now;
}

double VkPerformance::betweenTag(std::string_view a, std::string_view b, bool remove) {
    auto self = sharedInstance();
    std::lock_guard lock(self->m_mutex);
    const pf::Value first = self->tags.get(a), second = self->tags.get(b);
    // Missing tags leave both entries in place even when `remove` is set.
    if (first.isNil() || second.isNil()) return 0.0;
    if (remove) {
        self->tags.remove(a);
        self->tags.remove(b);
    }
    // The absolute difference makes the order of the tags irrelevant: marks at 12.0 and 10.5 give
    // 1.5 either way.
    return std::fabs(first.doubleValue() - second.doubleValue());
}

void VkPerformance::recordName(std::string_view name, double seconds) {
    char number[64];
    // Six decimals: 0.25 seconds is logged as "0.250000(s)".
    std::snprintf(number, sizeof number, "%.6f", seconds);
    pf::log(std::string(__PRETTY_FUNCTION__) + " '" + std::string(name) + "' = " + number + "(s)");
}

void VkPerformance::setloginValue(const pf::Value& value) {
    // An absent value deletes the stored login value instead of writing one.
    if (value.isNone()) {
        keychainDelete(staticClass(), kLoginValueKey);
        return;
    }
    // Arrays and dictionaries are stored as JSON text (empty text when that fails); other values
    // as their text.
    const std::string text = (value.isArray() || value.isDict()) ? pf::json::write(value).value_or("") : value.text();
    keychainWrite(staticClass(), pf::Value(text), kLoginValueKey);
}

pf::Value VkPerformance::getMyLoginValue() { return keychainRead(staticClass(), kLoginValueKey); }

void VkPerformance::setSaveHttpUrl(std::string_view url) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.set(kSavedUrlKey, pf::Value(url));
    // Written to disk at once, so the address persists even if the process ends soon after.
    defaults.synchronize();
}

std::string VkPerformance::getHttpUrl() {
    std::string base = kBuiltInApiBase;
    // A set, non-empty variable replaces the built-in base; an empty one is ignored.
    if (const char* env = std::getenv(kApiBaseVariable); env && *env) base = env;
    while (base.ends_with('/')) base.pop_back();
    return base;
}

}  // namespace vk
