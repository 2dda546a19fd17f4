#pragma once
// Named-notification registrations that any object can own: one per notification name, a
// second registration of a name replaces the first, and the registry goes away with its
// owner, ending every registration in it. The handler method for a name N is
// "NNotificationHandle:".
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/VkNotification.h"

namespace vk {

class VkNotificationRegistry : public pf::Object {
    PF_OBJECT(VkNotificationRegistry, pf::Object)
public:
    std::map<std::string, std::shared_ptr<VkNotification>, std::less<>> entries;
};

VkNotificationRegistry& notifications(pf::Object& self);

// Registers the owner's "<name>NotificationHandle:" when it answers it; otherwise nothing.
void registerNotification(pf::Object& self, std::string_view name);
void registerNotification(pf::Object& self, std::string_view name, VkNotification::Block block);
// Every sender's notifications of that name reach the handler.
void notificationWihtName(pf::Object& self, std::string_view name, pf::Object& target, std::string_view selector);
void notificationWihtName(pf::Object& self, std::string_view name, VkNotification::Block block);
// Posts the name on the default centre with the owner as the notification's object.
void postNotification(pf::Object& self, std::string_view name, pf::Dict userInfo = pf::Dict());
void unregisterNotification(pf::Object& self, std::string_view name);
void unregisterAllNotification(pf::Object& self);

}  // namespace vk
