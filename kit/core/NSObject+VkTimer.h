#pragma once
// Named timers of any object. Starting a name that runs replaces it; a timer stops when
// cancelled, replaced, or when its owner goes away. Timers run on the main run loop in the
// common modes and fire first on the next pass of the loop, then every interval while
// repeating. Start and cancel them on the main thread.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/VkTimer.h"

namespace vk {

class VkTimerRegistry : public pf::Object {
    PF_OBJECT(VkTimerRegistry, pf::Object)
public:
    std::map<std::string, std::shared_ptr<VkTimerContainer>, std::less<>> entries;
};

VkTimerRegistry& Vktimers(pf::Object& self);

// A timer calling the owner's "<name>TimerHandle:duration:".
std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, std::string_view name);
std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, bool repeat, std::string_view name);
// A timer calling the block (the empty name stands for "no name").
std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, bool repeat, std::string_view name,
                                 VkTimer::Block block);
void cancelTimer(pf::Object& self, std::string_view name);
void cancelAllTimer(pf::Object& self);

}  // namespace vk
