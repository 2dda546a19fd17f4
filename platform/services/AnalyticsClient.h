#pragma once
// The usage-analytics and crash-report client: started with the application key and secret from
// the settings (never built in, never logged). The desktop client counts events in memory only;
// nothing leaves the machine.
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Value.h"

namespace pf {

struct AnalyticsConfig {
    std::string appKey;
    std::string secret;
    bool logEnabled = false;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // False (and nothing started) without a key and a secret.
    virtual bool start(const AnalyticsConfig& config) = 0;
    virtual void event(const std::string& name, const Dict& attributes = Dict()) = 0;
    virtual bool isStarted() const = 0;
};

class LocalAnalyticsClient final : public AnalyticsClient {
public:
    bool start(const AnalyticsConfig& config) override;
    void event(const std::string& name, const Dict& attributes = Dict()) override;
    bool isStarted() const override { return m_started; }
    std::size_t count(const std::string& name) const;

private:
    bool m_started = false;
    bool m_log = false;
    std::map<std::string, std::size_t> m_counts;
};

// Test double: records the configuration and the events.
class FakeAnalyticsClient final : public AnalyticsClient {
public:
    bool start(const AnalyticsConfig& c) override {
        config = c;
        startCalls++;
        started = !c.appKey.empty() && !c.secret.empty();
        return started;
    }
    void event(const std::string& name, const Dict& attributes = Dict()) override { events.emplace_back(name, attributes); }
    bool isStarted() const override { return started; }

    AnalyticsConfig config;
    int startCalls = 0;
    bool started = false;
    std::vector<std::pair<std::string, Dict>> events;
};

}  // namespace pf
