#pragma once
// One key-value observation of one key path of one source object, delivered to a handler method
// of a target or to a block. Source and target are held weakly: once either is gone the
// observation is inert, and a destroyed observation stops observing its source.
//
// A dotted path ("user.name") is observed step by step: the source for "user", the object it
// holds for "name", and so on. A change of any step reports the whole path's old and new value;
// when an intermediate object is replaced, the steps after it move to the new object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // One change of the observed key path.
    void observeValueForKeyPath(pf::Object& source, const pf::Value& newValue, const pf::Value& oldValue);

private:
    // The observation of one step of the path on the object that step reads.
    struct Step {
        std::weak_ptr<pf::Object> object;
        std::uint64_t token = 0;
    };
    void startObserving(pf::Object& sourceObject);
    // (Re)observes the steps from `first` on, starting with `object` (null: none of them).
    void observeStepsFrom(std::size_t first, const std::shared_ptr<pf::Object>& object);
    void stepChanged(std::size_t step, const pf::Value& oldValue, const pf::Value& newValue);

    int m_type = 0;
    std::weak_ptr<pf::Object> m_target;
    std::string m_selector;
    Block m_block;
    std::weak_ptr<pf::Object> m_source;
    std::string m_keyPath;
    std::vector<std::string> m_keys;  // the path's steps
    std::vector<Step> m_steps;        // one per key
};

}  // namespace vk
