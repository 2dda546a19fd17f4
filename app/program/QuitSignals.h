#pragma once
// The program asked to end by a signal (SIGTERM from a process manager or `kill`, SIGHUP from a
// terminal that closed, SIGINT from Ctrl+C) ends as it does when its window is closed: through
// its quit path, then by the same signal, so whoever started it learns why it ended.
#include <atomic>
#include <functional>
#include <thread>

namespace program {

// While this lives, the first of those signals calls `quit` on the main run loop; later ones
// change nothing. A signal the program was started with ignored (nohup, a background job) stays
// ignored. When this goes, the signals are handled as they were before.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that asked the program to end, or 0.
    int received() const;

private:
    int m_wake[2] = {-1, -1};  // the pipe the handler writes each signal's number to
    std::atomic<int> m_received{0};
    std::thread m_watcher;
};

// Ends the process by `signal` as if it had never been caught.
[[noreturn]] void endBySignal(int signal);

}  // namespace program
