#pragma once
// A virtual X server of a test's own (Xvfb) for tests that drive the real desktop window, started with
// -displayfd so we learn its display number the moment it is ready (a bounded wait on a pipe,
// no sleeping). Tests skip when Xvfb is missing or cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace pf::test {

class VirtualDisplay {
public:
    explicit VirtualDisplay(std::string screen = "640x800x24") : m_screen(std::move(screen)) {}
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t parent = getpid();
        const std::string fd = std::to_string(fds[1]);  // no allocating after the fork
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with the test program even when the program dies without running
            // stop(): a server left running would hold the test's output open, and the test
            // runner would wait on it until its time-out instead of reporting the crash.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            // Nor does it hold the program's other pipes (a death test's among them) open.
            const unsigned keep = static_cast<unsigned>(fds[1]);
            if (keep > 3) close_range(3, keep - 1, 0);
            close_range(keep + 1, ~0U, 0);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", m_screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now()).count());
            if (poll(&p, 1, std::max(left, 1)) <= 0) break;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
        if (number.empty()) return false;
        m_display = ":" + number;
        return true;
    }
    ~VirtualDisplay() { stop(); }
    // Ends the server: every client's connection breaks.
    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_pid; }

private:
    std::string m_screen;
    pid_t m_pid = -1;
    std::string m_display;
};

// The process's virtual display. The GUI application keeps the display it first connected to for
// the rest of the process, so every desktop case of a program draws on this one server, started
// by the first case that asks and stopped when the process ends. Null when it cannot start.
inline const VirtualDisplay* processDisplay() {
    static VirtualDisplay display("1280x1400x24");
    static const bool started = display.start();
    return started ? &display : nullptr;
}

inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace pf::test
