#pragma once
// Stand-ins for the parts of a network that do not answer: a host that drops connects, and name
// servers that answer some names and leave the others waiting. Shared by the network tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HostLookup.h"

namespace testsupport {

// A loopback listener whose accept queue is full: the kernel drops the connects that come
// next, so each waits for its own time-out, as a connect to a host behind a firewall that drops
// packets does.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
            m_fillers.push_back(filler);
            sockaddr_in local{};
            socklen_t localLength = sizeof local;
            if (::getsockname(filler, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
                m_fillerPorts.push_back(ntohs(local.sin_port));
        }
        // A busy machine may finish the fillers' handshakes later, on a kernel thread: until one
        // of them is in the accept queue, a connect could still be answered.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!acceptQueueFull()) {
            if (std::chrono::steady_clock::now() >= deadline) return;
            pollfd first{m_fillers.front(), POLLOUT, 0};
            if (::poll(&first, 1, 10) > 0) std::this_thread::yield();  // connected: its ACK is on the way
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // Whether it listens with its accept queue full.
    bool listening() const { return m_port != 0; }
    int port() const { return m_port; }
    std::string url(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
    }
    // Connects to this listener still waiting for an answer, as the kernel lists them; its own
    // fillers are not counted, whatever became of them.
    int waitingConnects() const {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the heading
        char remote[16];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", m_port);
        int count = 0;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, peer, state;
            fields >> slot >> local >> peer >> state;
            if (peer != remote || state != "02") continue;  // SYN_SENT
            const int localPort = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
            if (std::find(m_fillerPorts.begin(), m_fillerPorts.end(), localPort) == m_fillerPorts.end()) ++count;
        }
        return count;
    }

private:
    // For a listening socket the kernel reports its accept queue's length, and the queue's bound,
    // in these two fields.
    bool acceptQueueFull() const {
        tcp_info info{};
        socklen_t size = sizeof info;
        return ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked;
    }

    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    std::vector<int> m_fillerPorts;
};

// Stands in for the name servers: answers the names of its table at once, and leaves any other
// name waiting, as a name server that never replies does, until the test answers it or the
// resolver goes.
class ScriptedResolver {
public:
    using Table = std::map<std::string, std::vector<std::string>>;
    explicit ScriptedResolver(Table table) : m_state(std::make_shared<State>()) {
        m_state->table = std::move(table);
        pf::detail::setHostResolver([state = m_state](const std::string& host, int) {
            std::unique_lock lock(state->mutex);
            state->asked.push_back(host);
            if (auto known = state->table.find(host); known != state->table.end()) return known->second;
            auto waiting = state->waiting.insert(state->waiting.end(), Waiting{host, std::nullopt});
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->letGo || waiting->answer; });
            std::vector<std::string> addresses = waiting->answer.value_or(std::vector<std::string>{});
            state->waiting.erase(waiting);
            state->changed.notify_all();
            return addresses;
        });
    }
    // Lets every waiting lookup end, and waits until they have.
    ~ScriptedResolver() {
        pf::detail::setHostResolver(nullptr);
        std::unique_lock lock(m_state->mutex);
        m_state->letGo = true;
        m_state->changed.notify_all();
        m_state->changed.wait(lock, [&] { return m_state->waiting.empty(); });
    }
    ScriptedResolver(const ScriptedResolver&) = delete;
    ScriptedResolver& operator=(const ScriptedResolver&) = delete;

    // Answers the lookups of `host` waiting now; later ones wait again.
    void answerWaiting(const std::string& host, const std::vector<std::string>& addresses) {
        std::lock_guard lock(m_state->mutex);
        for (Waiting& waiting : m_state->waiting) {
            if (waiting.host == host) waiting.answer = addresses;
        }
        m_state->changed.notify_all();
    }

    // Every name asked, in order, once per lookup.
    std::vector<std::string> asked() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->asked;
    }
    std::size_t timesAsked(const std::string& host) const {
        std::lock_guard lock(m_state->mutex);
        std::size_t count = 0;
        for (const std::string& name : m_state->asked) count += name == host;
        return count;
    }
    // Lookups waiting for an answer now.
    int unanswered() const {
        std::lock_guard lock(m_state->mutex);
        return static_cast<int>(m_state->waiting.size());
    }

private:
    struct Waiting {
        std::string host;
        std::optional<std::vector<std::string>> answer;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Table table;
        std::vector<std::string> asked;
        std::list<Waiting> waiting;
        bool letGo = false;
    };
    std::shared_ptr<State> m_state;
};

// The threads this process has now.
inline int threadCount() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

}  // namespace testsupport
