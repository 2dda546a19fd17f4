#pragma once
// A serial work queue on a real thread. Work runs one item at a time in submission order;
// results reach the main thread through `MainQueue::async`.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pf {

class WorkQueue {
public:
    explicit WorkQueue(std::string label);
    // Runs what is already queued, then stops the thread.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> fn);
    // Runs `fn` on the queue and waits for it. Must not be called from the queue itself.
    void sync(const std::function<void()>& fn);
    // Queues `fn` once `seconds` have passed on the main run loop's clock (so a manual clock
    // drives it in tests). The main run loop must be running for the delay to elapse, and the
    // queue must outlive the delay (queues are long-lived by design).
    void asyncAfter(double seconds, std::function<void()> fn);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();
    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<std::function<void()>> m_items;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace pf
