#pragma once
// One registration with the default notification centre, delivered to a handler method of a
// target or to a block. Target and sender are held weakly: a registration whose sender died
// is inert, and a destroyed registration leaves the centre.
//
// A handler method receives the notification as a dictionary: "name" (text), "object" (the
// sender, nil when none) and "userInfo" (dictionary).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

namespace vk {

class VkNotification : public pf::Object {
    PF_OBJECT(VkNotification, pf::Object)
public:
    using Block = std::function<void(const pf::Notification&)>;

    // A null sender delivers every sender's notifications.
    static std::shared_ptr<VkNotification> initWithName(std::string name, pf::Object* sender, pf::Object& target,
                                                        std::string selector);
    static std::shared_ptr<VkNotification> initWithName(std::string name, pf::Object* sender, Block block);
    VkNotification() = default;
    ~VkNotification() override;

    const std::string& name() const { return m_name; }
    const std::string& selector() const { return m_selector; }
    std::shared_ptr<pf::Object> target() const { return m_target.lock(); }
    // Kept for the caller; nothing here reads it.
    pf::Value userInfo;

    void handleNotification(const pf::Notification& notification);
    // The dictionary form handed to handler methods.
    static pf::Dict notificationValue(const pf::Notification& notification);

private:
    void startObserving(pf::Object* sender);

    std::weak_ptr<pf::Object> m_target;
    std::string m_selector;
    std::string m_name;
    bool m_hasSender = false;
    std::weak_ptr<pf::Object> m_sender;
    Block m_block;
    std::uint64_t m_token = 0;
};

}  // namespace vk
