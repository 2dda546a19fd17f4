#pragma once
// Host-name lookups that a request can walk away from (internal to platform/net). The C
// library's lookup cannot be interrupted: a name server that never answers holds the calling
// thread for the resolver's whole time-out, however the request is cancelled. So lookups run on
// threads of their own, and the request's worker only waits for its answer: a cancel, or the
// request's deadline, ends the wait at once, and the abandoned lookup finishes alone.
//
// While a name server is silent, requests keep coming for the same few hosts (a list's pictures,
// cancelled as it scrolls). A lookup of a name already being resolved therefore waits for that
// one answer instead of asking again, and the lookup threads have a bound: a lookup past it waits
// for a thread, and one that nobody waits for any more by then never starts.
//
// A thread held by a name nobody waits for any more (its requests were cancelled or ran out of
// time) does not count against the lookups that requests wait for: names that resolve are not
// held back behind names that hang. The whole number of lookup threads has a bound too, however
// many names hang; a new name that finds every thread taken by names nobody waits for finds no
// address at once rather than wait behind them, for they may hang for the resolver's whole
// time-out.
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
// started before keep the resolver they started with, and later ones do not join them.
void setHostResolver(HostResolver resolver);

// The most lookups that requests wait for running at once, each on a thread of its own: more
// than the few hosts the application talks to, and few enough that a silent name server cannot
// pile threads up.
inline constexpr int kMaxLookupThreads = 8;
// The most lookup threads in all, those held by names nobody waits for any more included: room
// for a few dozen names that hang beside the lookups requests wait for, and still a hard bound.
// Past it a new name is not looked up.
inline constexpr int kMaxLookupThreadsInAll = 48;

// True for an IPv4 or IPv6 address written out, which needs no lookup.
bool isNumericHost(const std::string& host);

class HostLookup {
public:
    // Starts resolving `host`, or joins the lookup of that name under way.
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
