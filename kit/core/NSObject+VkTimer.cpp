/*
 * Runs an object's named timers on the main run loop, with one timer per name in a VkTimerRegistry
 * attached to the object and created on first use. start first cancels any timer with the same
 * name, fills in the VkTimer record, schedules a run-loop timer that calls the record's
 * handleTimer, and stores the record in a container under the name. Cancelling removes the
 * container from the map and then stops its timer.
 */
#include "kit/core/NSObject+VkTimer.h"

namespace vk {

namespace {
const char kTimersKey[] = "NSObject.VkTimer.VkTimers";

std::shared_ptr<pf::Timer> start(pf::Object& self, double interval, bool repeat, std::string_view name,
                                 std::shared_ptr<VkTimer> record) {
    // Cancelling first means a restart under the same name stops the old timer before the new one
    // is scheduled.
    cancelTimer(self, name);
    auto& loop = pf::RunLoop::main();
    record->name = std::string(name);
    // The start time and duration are reset, so elapsed time is counted from this start.
    record->start_at = loop.now();
    record->duration = 0;
    // The run-loop timer holds its record; the record holds the owner only weakly.
    auto t = pf::Timer::create(interval, repeat, [record](pf::Timer&) { record->handleTimer(); });
    // The fire date is set to now, so the first fire comes on the loop's next pass rather than
    // after one interval.
    t->setFireDate(loop.now());
    record->timer = t;
    loop.addTimer(t, pf::RunLoopMode::Common);
    // Any earlier entry under this name was already erased by the cancel above. Every name, the
    // empty one included, gets its own slot.
    Vktimers(self).entries[std::string(name)] = VkTimerContainer::initWithVkTimer(std::move(record));
    return t;
}
}  // namespace

void VkTimerRegistry::declareClass(pf::ClassBuilder<VkTimerRegistry>&) {}

VkTimerRegistry& Vktimers(pf::Object& self) {
    if (auto existing = self.associated(kTimersKey).as<VkTimerRegistry>()) return *existing;
    auto registry = std::make_shared<VkTimerRegistry>();
    self.setAssociated(kTimersKey, pf::Value(registry));
    return *registry;
}

std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, std::string_view name) {
    return timer(self, interval, false, name);
}

std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, bool repeat, std::string_view name) {
    auto record = std::make_shared<VkTimer>();
    record->target = self.weak_from_this();
    // For example, the name "tick" calls "tickTimerHandle:duration:".
    record->selector = std::string(name) + "TimerHandle:duration:";
    return start(self, interval, repeat, name, std::move(record));
}

std::shared_ptr<pf::Timer> timer(pf::Object& self, double interval, bool repeat, std::string_view name,
                                 VkTimer::Block block) {
    auto record = std::make_shared<VkTimer>();
    // The block runs only while its owner lives.
    std::weak_ptr<pf::Object> owner = self.weak_from_this();
    const bool ownerTracked = !owner.expired();
    record->block = [owner, ownerTracked, block = std::move(block)](VkTimer& t, double elapsed) {
        // An empty block still schedules the timer, but each fire does nothing.
        if (!block) return;
        if (!ownerTracked) return block(t, elapsed);
        if (auto alive = owner.lock()) block(t, elapsed);
    };
    return start(self, interval, repeat, name, std::move(record));
}

void cancelTimer(pf::Object& self, std::string_view name) {
    auto& entries = Vktimers(self).entries;
    auto it = entries.find(name);
    if (it == entries.end()) return;
    // The container is erased from the map before its timer is stopped, so the registry no longer
    // lists it when the timer stops.
    std::shared_ptr<VkTimerContainer> removed = std::move(it->second);
    entries.erase(it);
    removed->timer->stop();
}

void cancelAllTimer(pf::Object& self) {
    auto& entries = Vktimers(self).entries;
    auto removed = std::move(entries);
    entries.clear();
    // The map is emptied first and the timers are then stopped from the moved-out copy.
    for (auto& [name, container] : removed) container->timer->stop();
}

}  // namespace vk
