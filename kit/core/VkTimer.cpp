/*
 * Wraps one run-loop timer per VkTimer and turns each firing into a call on its block or on its
 * owner. VkTimerContainer ties the timer's life to the container's.
 */
#include "kit/core/VkTimer.h"

namespace vk {

void VkTimer::declareClass(pf::ClassBuilder<VkTimer>& c) {
    c.property("name", "NSString", [](const VkTimer& t) { return pf::Value(t.name); }, nullptr)
        .property("duration", "double", [](const VkTimer& t) { return pf::Value(t.duration); }, nullptr)
        .property("start_at", "double", [](const VkTimer& t) { return pf::Value(t.start_at); }, nullptr)
        .method("stop", &VkTimer::stop)
        .method("handleTimer", &VkTimer::handleTimer);
}

void VkTimer::stop() {
    if (timer && timer->isValid()) timer->invalidate();
}

void VkTimer::handleTimer() {
    const double elapsed = pf::RunLoop::main().now() - start_at;
    // A block, when set, takes the place of the owner's method.
    if (block) {
        block(*this, elapsed);
        return;
    }
    auto owner = target.lock();
    // A dead owner, or one without the handler, is never sent anything.
    if (!owner || !owner->respondsToSelector(selector)) return;
    // The owner gets the timer itself and the elapsed seconds; for example, start_at 10.0 and now
    // 12.5 send 2.5.
    const pf::Value args[] = {pf::Value(self<VkTimer>()), pf::Value(elapsed)};
    owner->send(selector, args);
}

void VkTimerContainer::declareClass(pf::ClassBuilder<VkTimerContainer>&) {}

std::shared_ptr<VkTimerContainer> VkTimerContainer::initWithVkTimer(std::shared_ptr<VkTimer> timer) {
    auto c = std::make_shared<VkTimerContainer>();
    c->timer = std::move(timer);
    return c;
}

VkTimerContainer::~VkTimerContainer() {
    // Dropping the container from its registry therefore stops the timer's firings.
    if (timer) timer->stop();
}

}  // namespace vk
