#include "app/program/QuitSignals.h"

#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <signal.h>
#include <string.h>  // sigabbrev_np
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

// A handler may do almost nothing: it notes the first signal and hands it to the watching thread
// through a pipe that never blocks it; a later one ends the process.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_first{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by signal handlers");
struct sigaction g_before[kCount];
bool g_taken[kCount] = {};

void restoreDefault(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
}

void onSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (!g_first.compare_exchange_strong(none, signal)) {
        // The quit path is under way. A closing terminal hangs up more than once (the kernel, then
        // the shell passing it on to its jobs): a repeated hang-up is not the user asking again.
        // Anything else is: end now. The signal raised here is blocked while its handler runs
        // and lands, uncaught, as the handler returns.
        if (signal != SIGHUP) {
            restoreDefault(signal);
            ::raise(signal);
        }
    } else if (const int fd = g_writeEnd.load(); fd >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

bool ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit)) {
    if (m_quit) pf::RunLoop::main();  // the main loop is this thread's before the watcher posts to it
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        return;  // then the signals keep their default: they end the program at once
    }
    ::fcntl(m_wake[1], F_SETFL, O_NONBLOCK);
    g_first = 0;
    m_watcher = std::thread([this] {
        unsigned char number = 0;
        for (;;) {
            const ssize_t got = ::read(m_wake[0], &number, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;  // the write end closed: this is going
            std::lock_guard lock(m_mutex);
            passOn();
        }
    });
    g_writeEnd = m_wake[1];
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction now {};
        ::sigaction(kQuitSignals[i], nullptr, &now);
        g_taken[i] = !ignored(now);
        if (!g_taken[i]) continue;
        struct sigaction handing {};
        handing.sa_handler = onSignal;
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

void QuitSignals::setQuit(std::function<void()> quit) {
    pf::RunLoop::main();  // the main loop is this thread's before the watcher posts to it
    std::lock_guard lock(m_mutex);
    m_quit = std::move(quit);
    // A signal during start-up: passed on here or by the watcher, whichever comes first.
    if (received()) passOn();
}

void QuitSignals::passOn() {
    if (m_passedOn || !m_quit) return;
    m_passedOn = true;
    pf::MainQueue::async(m_quit);
}

int QuitSignals::received() const { return g_first.load(); }

void endBySignal(int signal) {
    // Says that the quit path ran to its end: a terminal's user, or whoever keeps the program's
    // log, learns the run was not cut short.
    std::fprintf(stderr, "%s: quit on SIG%s\n", program_invocation_short_name, sigabbrev_np(signal));
    std::fflush(nullptr);
    restoreDefault(signal);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);  // a signal whose default action does not end the process
}

}  // namespace program
