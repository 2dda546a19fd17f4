#include "platform/net/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace pf::detail {

namespace {

// The same question the HTTP library asks when it resolves a name itself: any family, stream
// sockets, the resolver's order kept.
std::vector<std::string> resolveWithTheCLibrary(const std::string& host, int) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (entry->ai_family == AF_INET) raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        else if (entry->ai_family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        if (!raw || !::inet_ntop(entry->ai_family, raw, text, sizeof text)) continue;
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::mutex g_resolverMutex;
HostResolver g_resolver;

HostResolver currentResolver() {
    std::lock_guard lock(g_resolverMutex);
    return g_resolver ? g_resolver : HostResolver(resolveWithTheCLibrary);
}

}  // namespace

void setHostResolver(HostResolver resolver) {
    std::lock_guard lock(g_resolverMutex);
    g_resolver = std::move(resolver);
}

bool isNumericHost(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// Shared by the waiting request and the lookup's thread; the last of the two to finish frees it.
struct HostLookup::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool abandoned = false;
    std::vector<std::string> addresses;
};

HostLookup::HostLookup(const std::string& host, int port) : m_state(std::make_shared<State>()) {
    auto answer = [state = m_state](std::vector<std::string> addresses) {
        std::lock_guard lock(state->mutex);
        state->addresses = std::move(addresses);
        state->answered = true;
        state->changed.notify_all();
    };
    try {
        std::thread([answer, resolver = currentResolver(), host, port] {
            std::vector<std::string> addresses;
            try {
                addresses = resolver(host, port);
            } catch (...) {
                // A lookup that fails in any way finds nothing.
            }
            answer(std::move(addresses));
        }).detach();
    } catch (const std::system_error&) {
        answer({});  // no thread to be had: the host cannot be reached now
    }
}

HostLookup::~HostLookup() { abandon(); }

void HostLookup::abandon() {
    std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
    m_state->changed.notify_all();
}

std::optional<std::vector<std::string>> HostLookup::wait(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_until(lock, deadline, [&] { return m_state->answered || m_state->abandoned; });
    if (m_state->abandoned || !m_state->answered) return std::nullopt;
    return m_state->addresses;
}

}  // namespace pf::detail
