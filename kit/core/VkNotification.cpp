/*
 * Wraps one notification-centre registration that forwards each matching notification either to a
 * block or to a selector on a weakly held target. The factories build the object with make_shared
 * before calling startObserving, because registration needs shared_from_this. The destructor
 * removes the registration by its token. An optional sender is held weakly and checked again on
 * each delivery.
 */
#include "kit/core/VkNotification.h"

namespace vk {

void VkNotification::declareClass(pf::ClassBuilder<VkNotification>& c) {
    c.property("name", "NSString", [](const VkNotification& n) { return pf::Value(n.m_name); }, nullptr)
        .property("selector", "NSString", [](const VkNotification& n) { return pf::Value(n.m_selector); }, nullptr);
}

std::shared_ptr<VkNotification> VkNotification::initWithName(std::string name, pf::Object* sender,
                                                             pf::Object& target, std::string selector) {
    auto n = std::make_shared<VkNotification>();
    n->m_name = std::move(name);
    n->m_target = target.weak_from_this();
    n->m_selector = std::move(selector);
    n->startObserving(sender);
    return n;
}

std::shared_ptr<VkNotification> VkNotification::initWithName(std::string name, pf::Object* sender, Block block) {
    auto n = std::make_shared<VkNotification>();
    n->m_name = std::move(name);
    n->m_block = std::move(block);
    n->startObserving(sender);
    return n;
}

void VkNotification::startObserving(pf::Object* sender) {
    if (sender) {
        m_hasSender = true;
        m_sender = sender->weak_from_this();
    }
    // The closure holds only a weak reference, so the registration does not keep this object
    // alive.
    std::weak_ptr<VkNotification> weakSelf = std::static_pointer_cast<VkNotification>(shared_from_this());
    m_token = pf::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), m_name, sender, [weakSelf](const pf::Notification& n) {
            if (auto self = weakSelf.lock()) self->handleNotification(n);
        });
}

VkNotification::~VkNotification() {
    if (m_token) pf::NotificationCenter::defaultCenter().removeObserverToken(m_token);
}

pf::Dict VkNotification::notificationValue(const pf::Notification& n) {
    return pf::Dict{{"name", pf::Value(n.name)}, {"object", n.object}, {"userInfo", pf::Value(n.userInfo)}};
}

void VkNotification::handleNotification(const pf::Notification& notification) {
    if (m_hasSender) {
        // The centre compares senders by address; a new object at a dead sender's address
        // must not pass for it.
        auto sender = m_sender.lock();
        // Once the sender has died, no notification gets through at all.
        if (!sender || notification.object.object() != sender) return;
    }
    // A block takes precedence, and the target and selector are used only when no block was given.
    if (m_block) {
        m_block(notification);
        return;
    }
    auto target = m_target.lock();
    if (!target) return;
    const pf::Value arg(notificationValue(notification));
    // The selector receives a single argument: a dict holding the notification's name, object and
    // userInfo.
    target->send(m_selector, pf::Args(&arg, 1));
}

}  // namespace vk
