/*
 * Implements the desktop analytics client. start refuses to run unless both an application key and
 * a secret are present, and it records whether logging is on. After that, each event only bumps an
 * in-memory per-name counter, which count reads back.
 */
#include "platform/services/AnalyticsClient.h"

#include "platform/foundation/Log.h"

namespace pf {

bool LocalAnalyticsClient::start(const AnalyticsConfig& config) {
    if (config.appKey.empty() || config.secret.empty()) {
        log("analytics client not started: application key or secret missing in the settings");
        return false;
    }
    m_started = true;
    m_log = config.logEnabled;
    if (m_log) log("analytics client started");  // key and secret are never written
    return true;
}

void LocalAnalyticsClient::event(const std::string& name, const Dict&) {
    if (!m_started) return;
    ++m_counts[name];
}

std::size_t LocalAnalyticsClient::count(const std::string& name) const {
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

}  // namespace pf
