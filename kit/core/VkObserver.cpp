#include "kit/core/VkObserver.h"

namespace vk {

void VkObserver::declareClass(pf::ClassBuilder<VkObserver>& c) {
    c.property("type", "NSInteger", [](const VkObserver& o) { return pf::Value(o.m_type); }, nullptr)
        .property("selector", "NSString", [](const VkObserver& o) { return pf::Value(o.m_selector); }, nullptr)
        .property("keyPath", "NSString", [](const VkObserver& o) { return pf::Value(o.m_keyPath); }, nullptr);
}

std::shared_ptr<VkObserver> VkObserver::initWithSourceObject(pf::Object& sourceObject, std::string keyPath,
                                                             pf::Object& target, std::string selector, int type) {
    auto o = std::make_shared<VkObserver>();
    o->m_type = type;
    o->m_target = target.weak_from_this();
    o->m_selector = std::move(selector);
    o->m_keyPath = std::move(keyPath);
    o->startObserving(sourceObject);
    return o;
}

std::shared_ptr<VkObserver> VkObserver::initWithSourceObject(pf::Object& sourceObject, std::string keyPath,
                                                             Block block) {
    auto o = std::make_shared<VkObserver>();
    o->m_block = std::move(block);
    o->m_keyPath = std::move(keyPath);
    o->startObserving(sourceObject);
    return o;
}

void VkObserver::startObserving(pf::Object& sourceObject) {
    m_source = sourceObject.weak_from_this();
    if (m_source.expired()) return;  // not shared-owned: nothing can be held weakly
    // The source keeps only a weak link back, so the observation ends with this object.
    std::weak_ptr<VkObserver> weakSelf = std::static_pointer_cast<VkObserver>(shared_from_this());
    m_token = sourceObject.addKeyObserver(
        m_keyPath, [weakSelf](pf::Object& source, std::string_view, const pf::Value& oldValue, const pf::Value& newValue) {
            if (auto self = weakSelf.lock()) self->observeValueForKeyPath(source, newValue, oldValue);
        });
}

VkObserver::~VkObserver() {
    if (!m_token) return;
    if (auto source = m_source.lock()) source->removeKeyObserver(m_token);
}

void VkObserver::observeValueForKeyPath(pf::Object& source, const pf::Value& newValue, const pf::Value& oldValue) {
    if (m_source.expired()) return;
    if (m_block) {
        m_block(newValue, oldValue);
        return;
    }
    auto target = m_target.lock();
    if (!target) return;
    auto sourceRef = source.weak_from_this().lock();
    const pf::Value sourceValue(sourceRef);
    if (m_type == TypeNewOld) {
        const pf::Value args[] = {sourceValue, newValue, oldValue};
        target->send(m_selector, args);
    } else if (m_type == TypeNew) {
        const pf::Value args[] = {sourceValue, newValue};
        target->send(m_selector, args);
    }
}

}  // namespace vk
