#pragma once
// One key-value observation of one key of one source object, delivered to a handler method of
// a target or to a block. Source and target are held weakly: once either is gone the
// observation is inert, and a destroyed observation stops observing its source.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Object.h"

namespace vk {

class VkObserver : public pf::Object {
    PF_OBJECT(VkObserver, pf::Object)
public:
    // The block gets the new value and the old value.
    using Block = std::function<void(const pf::Value& newValue, const pf::Value& oldValue)>;
    // 1: the handler gets (source, new value); 2: (source, new value, old value).
    enum : int { TypeNew = 1, TypeNewOld = 2 };

    // Target and source are taken weakly. The source must be owned by a shared pointer.
    static std::shared_ptr<VkObserver> initWithSourceObject(pf::Object& sourceObject, std::string keyPath,
                                                            pf::Object& target, std::string selector, int type);
    static std::shared_ptr<VkObserver> initWithSourceObject(pf::Object& sourceObject, std::string keyPath,
                                                            Block block);
    VkObserver() = default;
    ~VkObserver() override;

    int type() const { return m_type; }
    std::shared_ptr<pf::Object> target() const { return m_target.lock(); }
    const std::string& selector() const { return m_selector; }
    std::shared_ptr<pf::Object> sourceObject() const { return m_source.lock(); }
    const std::string& keyPath() const { return m_keyPath; }

    // One change of the observed key.
    void observeValueForKeyPath(pf::Object& source, const pf::Value& newValue, const pf::Value& oldValue);

private:
    void startObserving(pf::Object& sourceObject);

    int m_type = 0;
    std::weak_ptr<pf::Object> m_target;
    std::string m_selector;
    Block m_block;
    std::weak_ptr<pf::Object> m_source;
    std::string m_keyPath;
    std::uint64_t m_token = 0;
};

}  // namespace vk
