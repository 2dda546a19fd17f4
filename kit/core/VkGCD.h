#pragma once
// The kit's dispatch queues: the main queue and two serial background queues, both labelled
// "com.Vk.taskQueue". The file cache cleans, clears and measures on `backIOFileQueue`; the
// object cache's asynchronous writes run on `backQueue`. Completions come back on the main
// queue. (The class-method forms are the shared instance's members:
// VkGCD::sharedInstance()->enqueueBackground(...).)
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/WorkQueue.h"
#include "platform/runtime/Object.h"

namespace vk {

// A queue to submit to: the main queue when it has no worker, else a serial work queue.
class VkQueue {
public:
    VkQueue() = default;  // the main queue
    explicit VkQueue(std::shared_ptr<pf::WorkQueue> worker) : m_worker(std::move(worker)) {}
    bool isMain() const { return !m_worker; }
    const std::shared_ptr<pf::WorkQueue>& worker() const { return m_worker; }
    void async(std::function<void()> block) const;
    // Submits the block once `seconds` have passed on the main run loop's clock.
    void asyncAfter(double seconds, std::function<void()> block) const;
    // Runs the block on the queue and waits for it (not from the queue itself; a main-queue
    // sync from the main thread runs the block at once).
    void sync(const std::function<void()>& block) const;

private:
    std::shared_ptr<pf::WorkQueue> m_worker;
};

class VkGCD : public pf::Object {
    PF_OBJECT(VkGCD, pf::Object)
public:
    static constexpr const char* kQueueLabel = "com.Vk.taskQueue";
    using Block = std::function<void()>;
    using Chain = std::function<VkGCD&(Block)>;

    VkGCD();
    // The one instance, created once.
    static std::shared_ptr<VkGCD> sharedInstance();

    const VkQueue& foreQueue() const { return m_fore; }
    const VkQueue& backQueue() const { return m_back; }
    const VkQueue& backIOFileQueue() const { return m_backIOFile; }
    void setForeQueue(VkQueue q) { m_fore = std::move(q); }
    void setBackQueue(VkQueue q) { m_back = std::move(q); }
    void setBackIOFileQueue(VkQueue q) { m_backIOFile = std::move(q); }

    void enqueueForeground(Block block) const { m_fore.async(std::move(block)); }
    void enqueueBackground(Block block) const { m_back.async(std::move(block)); }
    void enqueueBackgroundIOFile(Block block) const { m_backIOFile.async(std::move(block)); }
    // The block is submitted once `milliseconds` have passed since the call.
    void enqueueForegroundWithDelay(std::uint64_t milliseconds, Block block) const;
    void enqueueBackgroundWithDelay(std::uint64_t milliseconds, Block block) const;
    void enqueueBackgroundIOFileWithDelay(std::uint64_t milliseconds, Block block) const;

    // Callables that submit a block as the enqueue methods do and answer this instance, so
    // submissions chain: gcd.MAIN()(a); gcd.FORK()(b)... or gcd.MAIN()(a).FORK()(b).
    Chain MAIN();
    Chain FORK();
    Chain FORK_IO_FILE();

private:
    VkQueue m_fore;
    VkQueue m_back;
    VkQueue m_backIOFile;
};

}  // namespace vk
