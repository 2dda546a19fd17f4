#pragma once
// Host-name lookups that a request can walk away from (internal to platform/net). The C
// library's lookup cannot be interrupted: a name server that never answers holds the calling
// thread for the resolver's whole time-out, however the request is cancelled. So each lookup
// runs on a thread of its own, and the request's worker only waits for it: a cancel, or the
// request's deadline, ends the wait at once, and the abandoned lookup finishes alone and lets
// go of what it holds.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf::detail {

// The numeric addresses of a host name, in the order to try them; none when the name is
// unknown or the lookup failed. Blocking; called on the lookup's own thread.
using HostResolver = std::function<std::vector<std::string>(const std::string& host, int port)>;

// Replaces how names are resolved (tests); null puts the C library's lookup back. Lookups that
// started before keep the resolver they started with.
void setHostResolver(HostResolver resolver);

// True for an IPv4 or IPv6 address written out, which needs no lookup.
bool isNumericHost(const std::string& host);

class HostLookup {
public:
    // Starts resolving `host` at once.
    HostLookup(const std::string& host, int port);
    // Abandons the lookup if it is still running; never waits for it.
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Ends `wait` at once, from any thread; never blocks.
    void abandon();
    // The addresses, once the lookup answers; nothing when it was abandoned or `deadline` came
    // first.
    std::optional<std::vector<std::string>> wait(std::chrono::steady_clock::time_point deadline);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace pf::detail
