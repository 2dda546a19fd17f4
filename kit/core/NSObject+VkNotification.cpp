/*
 * Keeps an object's notification registrations in a VkNotificationRegistry, attached as an
 * associated value and created on first use, with one VkNotification per name. The registering
 * calls build a VkNotification and hand it to store, which inserts or replaces it; the
 * unregistering calls drop entries. Replaced or removed registrations are moved into locals first,
 * so they are destroyed only after the map has been updated.
 */
#include "kit/core/NSObject+VkNotification.h"

namespace vk {

namespace {
const char kNotificationsKey[] = "NSObject.VkNotification.notifications";

void store(pf::Object& self, std::string_view name, std::shared_ptr<VkNotification> n) {
    auto& entries = notifications(self).entries;
    auto it = entries.find(name);
    if (it == entries.end()) {
        entries.emplace(std::string(name), std::move(n));
        return;
    }
    // The previous registration is held in a local and destroyed when the function returns, after
    // the new one is already in place.
    std::shared_ptr<VkNotification> previous = std::move(it->second);
    it->second = std::move(n);
}
}  // namespace

void VkNotificationRegistry::declareClass(pf::ClassBuilder<VkNotificationRegistry>&) {}

VkNotificationRegistry& notifications(pf::Object& self) {
    // Any call, including an unregister, creates the registry if none is attached yet.
    if (auto existing = self.associated(kNotificationsKey).as<VkNotificationRegistry>()) return *existing;
    auto registry = std::make_shared<VkNotificationRegistry>();
    self.setAssociated(kNotificationsKey, pf::Value(registry));
    return *registry;
}

void registerNotification(pf::Object& self, std::string_view name) {
    // For example, the name "Login" looks for the handler "LoginNotificationHandle:".
    const std::string selector = std::string(name) + "NotificationHandle:";
    if (self.respondsToSelector(selector)) notificationWihtName(self, name, self, selector);
}

void registerNotification(pf::Object& self, std::string_view name, VkNotification::Block block) {
    notificationWihtName(self, name, std::move(block));
}

void notificationWihtName(pf::Object& self, std::string_view name, pf::Object& target, std::string_view selector) {
    store(self, name, VkNotification::initWithName(std::string(name), nullptr, target, std::string(selector)));
}

void notificationWihtName(pf::Object& self, std::string_view name, VkNotification::Block block) {
    // An empty block registers nothing and leaves any existing registration for the name in place.
    if (!block) return;
    // The block runs only while its owner lives.
    std::weak_ptr<pf::Object> owner = self.weak_from_this();
    // If the object is not owned by a shared pointer, weak_from_this is empty. The guard would
    // then never run the block, so in that case the block is called unconditionally.
    const bool ownerTracked = !owner.expired();
    VkNotification::Block guarded = [owner, ownerTracked, block = std::move(block)](const pf::Notification& n) {
        if (!ownerTracked) return block(n);
        if (auto alive = owner.lock()) block(n);
    };
    store(self, name, VkNotification::initWithName(std::string(name), nullptr, std::move(guarded)));
}

void postNotification(pf::Object& self, std::string_view name, pf::Dict userInfo) {
    // The notification's object is null when the sender is not owned by a shared pointer.
    pf::NotificationCenter::defaultCenter().post(std::string(name), pf::Value(self.weak_from_this().lock()),
                                                 std::move(userInfo));
}

void unregisterNotification(pf::Object& self, std::string_view name) {
    auto& entries = notifications(self).entries;
    auto it = entries.find(name);
    if (it == entries.end()) return;
    // The entry is moved out before erasing, so its destruction happens after the map is updated.
    std::shared_ptr<VkNotification> removed = std::move(it->second);
    entries.erase(it);
}

void unregisterAllNotification(pf::Object& self) {
    auto& entries = notifications(self).entries;
    // The whole map is moved out and then cleared, so every registration is destroyed only when
    // this function returns.
    auto removed = std::move(entries);
    entries.clear();
}

}  // namespace vk
