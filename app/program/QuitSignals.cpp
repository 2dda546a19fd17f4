#include "app/program/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/foundation/RunLoop.h"

namespace program {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kCount = std::size(kQuitSignals);

// A handler may do almost nothing: it hands the signal's number to the watching thread through a
// pipe that never blocks it.
std::atomic<int> g_writeEnd{-1};
struct sigaction g_before[kCount];
bool g_taken[kCount] = {};

void handOn(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    if (const int fd = g_writeEnd.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

bool ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) {
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return;  // then the signals keep their default: they end the program at once
    }
    ::fcntl(m_wake[1], F_SETFL, O_NONBLOCK);
    m_watcher = std::thread([this, quit = std::move(quit)] {
        unsigned char number = 0;
        for (;;) {
            const ssize_t got = ::read(m_wake[0], &number, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;  // the write end closed: this is going
            int none = 0;
            if (m_received.compare_exchange_strong(none, number)) pf::MainQueue::async(quit);
        }
    });
    g_writeEnd = m_wake[1];
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction now {};
        ::sigaction(kQuitSignals[i], nullptr, &now);
        g_taken[i] = !ignored(now);
        if (!g_taken[i]) continue;
        struct sigaction handing {};
        handing.sa_handler = handOn;
        sigemptyset(&handing.sa_mask);
        handing.sa_flags = SA_RESTART;
        ::sigaction(kQuitSignals[i], &handing, &g_before[i]);
    }
}

QuitSignals::~QuitSignals() {
    if (m_wake[1] < 0) return;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (g_taken[i]) ::sigaction(kQuitSignals[i], &g_before[i], nullptr);
        g_taken[i] = false;
    }
    g_writeEnd = -1;
    ::close(m_wake[1]);
    m_watcher.join();
    ::close(m_wake[0]);
}

int QuitSignals::received() const { return m_received.load(); }

void endBySignal(int signal) {
    std::fflush(nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);  // a signal whose default action does not end the process
}

}  // namespace program
