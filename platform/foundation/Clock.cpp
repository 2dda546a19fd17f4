/*
 * Reads std::chrono clocks as double seconds: now from steady_clock, which never goes backwards,
 * and wallTime from system_clock's epoch.
 */
#include "platform/foundation/Clock.h"

#include <chrono>

namespace pf {

double SystemClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace pf
