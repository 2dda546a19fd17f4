#pragma once
// Named timers that an object owns. Each firing calls the owner's "<name>TimerHandle:duration:"
// method (when the owner still lives and answers it) or a block, with the seconds elapsed since
// the timer started on the run loop's monotonic clock.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace vk {

class VkTimer : public pf::Object {
    PF_OBJECT(VkTimer, pf::Object)
public:
    using Block = std::function<void(VkTimer& timer, double elapsed)>;

    std::shared_ptr<pf::Timer> timer;
    std::weak_ptr<pf::Object> target;
    std::string selector;
    std::string name;
    double duration = 0;
    // Monotonic start time (the main run loop's clock).
    double start_at = 0;
    Block block;

    // Invalidates the run-loop timer when it is still valid.
    void stop();
    // One firing.
    void handleTimer();
};

// What an owner's registry holds: destroying it stops its timer.
class VkTimerContainer : public pf::Object {
    PF_OBJECT(VkTimerContainer, pf::Object)
public:
    static std::shared_ptr<VkTimerContainer> initWithVkTimer(std::shared_ptr<VkTimer> timer);
    ~VkTimerContainer() override;
    std::shared_ptr<VkTimer> timer;
};

}  // namespace vk
