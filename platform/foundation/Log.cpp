/*
 * Formats each message as one line on standard error, prefixed with the local date and time to the
 * millisecond and the process id. A relaxed atomic flag, set by setLogEnabled, turns every later
 * call into a no-op.
 */
#include "platform/foundation/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

namespace pf {

namespace {
std::atomic<bool> g_enabled{true};
}

void log(std::string_view message) {
    if (!g_enabled.load(std::memory_order_relaxed)) return;
    const auto now = std::chrono::system_clock::now();
    // Milliseconds within the current second: a time 12345 ms after the epoch gives 345, and 5
    // would print as .005.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char stamp[64];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "%.*s.%03d reward-app[%d] ", static_cast<int>(n), stamp,
                  static_cast<int>(millis), static_cast<int>(::getpid()));
    // One write per line, so lines from several threads never interleave.
    std::string line(prefix);
    line.append(message);
    line += '\n';
    // Held across both fwrite and fflush, so each line reaches the stream whole before another
    // thread writes.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void setLogEnabled(bool enabled) { g_enabled.store(enabled); }

}  // namespace pf
