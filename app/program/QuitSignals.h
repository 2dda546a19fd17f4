#pragma once
// The program asked to end by a signal (SIGTERM from a process manager or `kill`, SIGHUP from a
// terminal that closed, SIGINT from Ctrl+C) ends as it does when its window is closed: through
// its quit path, then by the same signal, so whoever started it learns why it ended. A second
// signal means the user will not wait for that: it ends the program at once, by that signal. A
// second hang-up does not: a closing terminal sends several (the kernel's and the shell's).
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace program {

// While this lives, the first of those signals calls the quit action on the main run loop; a
// second one, other than a hang-up, ends the process at once, from within its handler, so it
// works however busy the quit path keeps the main thread. The program makes this first thing, before there is anything
// to quit: a signal during start-up is kept until the quit action is set. A signal the program was
// started with ignored (nohup, a background job) stays ignored. When this goes, the signals are
// handled as they were before. One lives at a time: signal handling is the process's.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> quit = nullptr);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // What the first signal calls on the main run loop, from now on; a signal that came before is
    // handed on at once. Set on the main thread, which owns the main run loop.
    void setQuit(std::function<void()> quit);

    // The signal that asked the program to end, or 0.
    int received() const;

private:
    void passOn();  // under m_mutex: the first signal, once, to the quit action

    int m_wake[2] = {-1, -1};  // the pipe the handler writes the first signal's number to
    std::mutex m_mutex;
    std::function<void()> m_quit;  // under m_mutex
    bool m_passedOn = false;       // under m_mutex
    std::thread m_watcher;
};

// Ends the process by `signal` as if it had never been caught, once the quit path has run: it
// says so on the standard error ("reward-app: quit on SIGHUP").
[[noreturn]] void endBySignal(int signal);

}  // namespace program
