#pragma once
// Whether a host can be reached: a real test (a TCP connection to the host's port within a short
// time) and a switch that tests set to force the answer. Each change of the known state, by the
// switch or by a probe's answer, is posted on the default notification centre from the main queue.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace pf {

// Posted when reachability changes; userInfo "reachable" holds the new state (a bool). The first
// state learnt counts as a change.
inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";
inline constexpr const char* kReachabilityReachableKey = "reachable";

class Reachability {
public:
    // How long a test waits for the host's name and a connect, unless told otherwise.
    static constexpr double kProbeTimeout = 2.0;

    static Reachability& shared();

    // Forces every answer (tests: "the network is down"); nothing restores the real test.
    // Forcing a state other than the known one posts the change; clearing the switch posts
    // nothing until the next probe answers.
    void setForced(std::optional<bool> reachable);
    std::optional<bool> forced() const;

    // The API server's address; `isApiHostReachable` tests its host.
    void setApiAddress(std::string url);
    std::string apiAddress() const;

    // Blocking: connects to the host of `url` (http/https; the scheme's port unless given),
    // its name looked up as requests look names up, all within `timeoutSeconds`. Use from worker
    // threads; the main thread uses `check`. The answer becomes the known state. A stop (the
    // request that asked was cancelled) ends the test at once with false, and nothing is learnt.
    bool isReachable(const std::string& url, double timeoutSeconds = kProbeTimeout, std::stop_token stop = {}) const;
    bool isApiHostReachable(double timeoutSeconds = kProbeTimeout) const;
    // Runs the test off the main thread and answers on the main queue.
    void check(const std::string& url, std::function<void(bool reachable)> done) const;

    // The last state learnt (from the switch or a probe); none before the first.
    std::optional<bool> lastKnown() const;

private:
    // Records `reachable` as the known state and posts when it changed.
    void learn(bool reachable, bool fromProbe) const;

    mutable std::mutex m_mutex;
    std::optional<bool> m_forced;
    mutable std::optional<bool> m_lastKnown;  // a cache of what probes answered
    std::string m_apiAddress;
};

// The real test, without the switch: false when stopped.
bool probeTcp(const std::string& host, int port, double timeoutSeconds, std::stop_token stop = {});

}  // namespace pf
