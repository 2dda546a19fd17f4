#include "platform/foundation/DiskWrites.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace pf::DiskWrites {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable idle;      // pending reached 0
    std::condition_variable released;  // the hold ended
    std::size_t pending = 0;
    bool held = false;
    std::size_t waitingAtGate = 0;
    std::map<std::uint64_t, std::function<void()>> hurries;
    std::uint64_t nextHurry = 0;
    int hurrying = 0;  // waiters calling hurries now, outside the lock
    std::condition_variable hurried;
    std::atomic<int> waiters{0};  // in waitUntilIdle with writes pending; changed under the lock
};

// Never destroyed: writers' queues drain their closures, tickets included, while the process
// ends, after function statics made before them are gone.
State& state() {
    static auto* s = new State;
    return *s;
}

void end() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (--s.pending == 0) s.idle.notify_all();
}

}  // namespace

Ticket begin() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        ++s.pending;
    }
    static const char tag = 0;
    // Should the control block fail to allocate, the deleter still runs and the count stays right.
    return Ticket(&tag, [](const void*) { end(); });
}

std::size_t pending() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.pending;
}

bool waitUntilIdle(double seconds) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (s.held) {
        s.held = false;
        s.released.notify_all();
    }
    if (s.pending == 0) return true;
    // Counted before the gatherers are told: one that starts gathering from now on sees it, and
    // one already gathering hears the hurry.
    ++s.waiters;
    // Called without the lock: a writer takes its own lock in it, and may be asking for a ticket
    // under that lock at the same time.
    std::vector<std::function<void()>> hurries;
    for (const auto& [id, hurry] : s.hurries) hurries.push_back(hurry);
    ++s.hurrying;
    lock.unlock();
    for (const auto& hurry : hurries) hurry();
    lock.lock();
    if (--s.hurrying == 0) s.hurried.notify_all();
    const bool idle = s.idle.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return s.pending == 0; });
    --s.waiters;
    return idle;
}

bool waiting() { return state().waiters.load() > 0; }

Listener onWait(std::function<void()> hurry) {
    State& s = state();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(s.mutex);
        id = s.nextHurry++;
        s.hurries.emplace(id, std::move(hurry));
    }
    static const char tag = 0;
    return Listener(&tag, [id](const void*) {
        State& st = state();
        std::unique_lock lock(st.mutex);
        st.hurries.erase(id);
        // A waiter may hold a copy of the function: it must be done with it before its writer goes.
        st.hurried.wait(lock, [&] { return st.hurrying == 0; });
    });
}

void hold() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.held = true;
}

void release() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.held = false;
    s.released.notify_all();
}

void pass() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.held) return;
    ++s.waitingAtGate;
    s.released.wait_for(lock, std::chrono::duration<double>(kMaxHoldSeconds), [&] { return !s.held; });
    --s.waitingAtGate;
}

std::size_t heldWriters() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.waitingAtGate;
}

}  // namespace pf::DiskWrites
