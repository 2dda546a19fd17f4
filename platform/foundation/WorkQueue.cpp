/*
 * Runs submitted functions one at a time on a single dedicated thread. async appends to a
 * mutex-guarded deque and wakes the thread, whose loop pops each item and runs it outside the
 * lock. sync waits on its own condition variable until its item has run. asyncAfter schedules
 * through the main run loop, which later calls async. Destruction sets a stop flag and joins the
 * thread once the deque has drained.
 */
#include "platform/foundation/WorkQueue.h"

#include <memory>

#include "platform/foundation/RunLoop.h"

namespace pf {

// m_thread is declared last, so the label, mutex, condition variable and deque already exist when
// the thread starts running loop().
WorkQueue::WorkQueue(std::string label) : m_label(std::move(label)), m_thread([this] { loop(); }) {}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_signal.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WorkQueue::async(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(fn));
    }
    m_signal.notify_one();
}

void WorkQueue::sync(const std::function<void()>& fn) {
    // On the queue's own thread the function runs inline; queuing it would wait for an item that
    // could only run after the current one.
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void WorkQueue::asyncAfter(double seconds, std::function<void()> fn) {
    // The function is held in a shared_ptr, so both nested lambdas share one callable instead of
    // each holding its own.
    auto task = std::make_shared<std::function<void()>>(std::move(fn));
    auto schedule = [this, seconds, task] {
        RunLoop::main().performAfter(seconds, [this, task] { async(*task); }, RunLoopMode::Common);
    };
    if (RunLoop::isMainThread()) schedule();
    else MainQueue::async(schedule);
}

void WorkQueue::loop() {
    while (true) {
        std::function<void()> item;
        {
            std::unique_lock lock(m_mutex);
            m_signal.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty()) return;  // stopping and drained
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        // The item runs without the lock held, so it may itself call async on this queue.
        item();
    }
}

}  // namespace pf
