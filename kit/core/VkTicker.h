#pragma once
// One display-synchronised clock for the whole process: while at least one receiver listens,
// a display link calls `performTick`, and every `interval` seconds at most each receiver that
// answers "handleTick:" gets it with the seconds since the previous delivered tick. Receivers
// are held weakly; one that died is dropped. Use it on the main thread.
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace vk {

class VkTicker : public pf::Object {
    PF_OBJECT(VkTicker, pf::Object)
public:
    static std::shared_ptr<VkTicker> sharedInstance();
    VkTicker() = default;
    ~VkTicker() override;

    // Receivers must be owned by a shared pointer; an object already listed is ignored.
    void addReceiver(pf::Object& receiver);
    void removeReceiver(const pf::Object& receiver);
    void performTick();

    // The display link while someone listens.
    std::shared_ptr<pf::DisplayLink> timer() const { return m_link; }
    // Monotonic time of the last delivered tick, or of the link's start.
    double timestamp() const { return m_timestamp; }
    double interval = 0.125;
    std::size_t receiverCount() const { return m_receivers.size(); }

private:
    void stopLinkIfIdle();
    std::shared_ptr<pf::DisplayLink> m_link;
    double m_timestamp = 0;
    std::vector<std::weak_ptr<pf::Object>> m_receivers;
};

// Adds the object to (or removes it from) the shared ticker.
void observeTick(pf::Object& self);
void unobserveTick(pf::Object& self);

}  // namespace vk
