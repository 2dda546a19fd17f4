/*
 * Wraps work queues so that a queue without a worker stands for the main queue. Gives the kit one
 * shared set of queues with delayed and chained submission. Delays convert milliseconds to
 * seconds, and each chain helper returns a callable that enqueues a block and hands back the same
 * object.
 */
#include "kit/core/VkGCD.h"

#include "platform/foundation/RunLoop.h"

namespace vk {

void VkQueue::async(std::function<void()> block) const {
    // An empty block is dropped.
    if (!block) return;
    if (m_worker) m_worker->async(std::move(block));
    else pf::MainQueue::async(std::move(block));
}

void VkQueue::asyncAfter(double seconds, std::function<void()> block) const {
    if (!block) return;
    if (m_worker) {
        m_worker->asyncAfter(seconds, std::move(block));
        return;
    }
    auto schedule = [seconds, block = std::move(block)]() mutable {
        // With no worker, the delay runs on the main run loop in its common mode. A call from
        // another thread first hops to the main queue to schedule it.
        pf::RunLoop::main().performAfter(seconds, std::move(block), pf::RunLoopMode::Common);
    };
    if (pf::RunLoop::isMainThread()) schedule();
    else pf::MainQueue::async(std::move(schedule));
}

void VkQueue::sync(const std::function<void()>& block) const {
    if (!block) return;
    // Without a worker, the block runs at once on the caller's thread.
    if (m_worker) m_worker->sync(block);
    else block();
}

void VkGCD::declareClass(pf::ClassBuilder<VkGCD>&) {}

VkGCD::VkGCD()
    : m_back(std::make_shared<pf::WorkQueue>(kQueueLabel)), m_backIOFile(std::make_shared<pf::WorkQueue>(kQueueLabel)) {}

std::shared_ptr<VkGCD> VkGCD::sharedInstance() {
    // Never destroyed: its queues' threads must outlive every delayed submission.
    static auto* instance = new std::shared_ptr<VkGCD>(std::make_shared<VkGCD>());
    return *instance;
}

void VkGCD::enqueueForegroundWithDelay(std::uint64_t milliseconds, Block block) const {
    // 1500 milliseconds become a delay of 1.5 seconds.
    m_fore.asyncAfter(static_cast<double>(milliseconds) / 1000.0, std::move(block));
}
void VkGCD::enqueueBackgroundWithDelay(std::uint64_t milliseconds, Block block) const {
    m_back.asyncAfter(static_cast<double>(milliseconds) / 1000.0, std::move(block));
}
void VkGCD::enqueueBackgroundIOFileWithDelay(std::uint64_t milliseconds, Block block) const {
    m_backIOFile.asyncAfter(static_cast<double>(milliseconds) / 1000.0, std::move(block));
}

VkGCD::Chain VkGCD::MAIN() {
    // The callable captures this, so it must not outlive the object; the shared instance is never
    // destroyed.
    return [this](Block b) -> VkGCD& {
        enqueueForeground(std::move(b));
        return *this;
    };
}
VkGCD::Chain VkGCD::FORK() {
    return [this](Block b) -> VkGCD& {
        enqueueBackground(std::move(b));
        return *this;
    };
}
VkGCD::Chain VkGCD::FORK_IO_FILE() {
    return [this](Block b) -> VkGCD& {
        enqueueBackgroundIOFile(std::move(b));
        return *this;
    };
}

}  // namespace vk
