#pragma once
// Whether a host can be reached: a real test (a TCP connection to the host's port within a short
// time) and a switch that tests set to force the answer.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace pf {

class Reachability {
public:
    static Reachability& shared();

    // Forces every answer (tests: "the network is down"); nothing restores the real test.
    void setForced(std::optional<bool> reachable);
    std::optional<bool> forced() const;

    // The API server's address; `isApiHostReachable` tests its host.
    void setApiAddress(std::string url);
    std::string apiAddress() const;

    // Blocking: connects to the host of `url` (http/https; the scheme's port unless given).
    // Use from worker threads; the main thread uses `check`.
    bool isReachable(const std::string& url, double timeoutSeconds = 2.0) const;
    bool isApiHostReachable(double timeoutSeconds = 2.0) const;
    // Runs the test off the main thread and answers on the main queue.
    void check(const std::string& url, std::function<void(bool reachable)> done) const;

private:
    mutable std::mutex m_mutex;
    std::optional<bool> m_forced;
    std::string m_apiAddress;
};

// The real test, without the switch.
bool probeTcp(const std::string& host, int port, double timeoutSeconds);

}  // namespace pf
