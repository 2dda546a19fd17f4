/*
 * Observes a dotted key path as a chain of single-key observations, one per step, each on the
 * object the step before it holds. A change at any step re-attaches the steps after it to the new
 * object and then reports the old and new value of the whole path, read from that step on. The
 * result goes to a block when one was given, otherwise as a message to the target. Step objects
 * keep only weak links back, and the destructor removes every registration still active.
 */
#include "kit/core/VkObserver.h"

namespace vk {

void VkObserver::declareClass(pf::ClassBuilder<VkObserver>& c) {
    // The three properties are read-only: each has a getter and a null setter.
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
    // startObserving calls shared_from_this, so it may run only once the observer is owned by the
    // shared pointer made just above.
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

namespace {

// Splits on every dot and keeps empty parts: "user.name" gives ["user", "name"], "a..b" gives
// ["a", "", "b"] and "" gives [""].
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> keys;
    std::size_t from = 0;
    while (true) {
        const auto dot = path.find('.', from);
        keys.emplace_back(path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) return keys;
        from = dot + 1;
    }
}

// What the rest of the path (keys from `first` on) reads from a step's value.
pf::Value readRest(const pf::Value& value, const std::vector<std::string>& keys, std::size_t first) {
    pf::Value at = value;
    for (std::size_t i = first; i < keys.size() && !at.isNil(); ++i)
        at = at.object() ? at.object()->valueForKey(keys[i]) : at[keys[i]];
    return at;
}

}  // namespace

void VkObserver::startObserving(pf::Object& sourceObject) {
    m_source = sourceObject.weak_from_this();
    if (m_source.expired()) return;  // not shared-owned: nothing can be held weakly
    // The path is split only once the source is known to be shared-owned; with no source every
    // step list stays empty.
    m_keys = splitPath(m_keyPath);
    m_steps.resize(m_keys.size());
    observeStepsFrom(0, m_source.lock());
}

void VkObserver::observeStepsFrom(std::size_t first, const std::shared_ptr<pf::Object>& object) {
    for (std::size_t i = first; i < m_steps.size(); ++i) {
        // Any registration still active from `first` on is removed before its step is cleared, so
        // a replaced object stops reporting.
        if (auto old = m_steps[i].object.lock(); old && m_steps[i].token) old->removeKeyObserver(m_steps[i].token);
        m_steps[i] = {};
    }
    // Each object keeps only a weak link back, so the observation ends with this object.
    std::weak_ptr<VkObserver> weakSelf = std::static_pointer_cast<VkObserver>(shared_from_this());
    std::shared_ptr<pf::Object> at = object;
    // The chain stops at the first step whose value is not an object; the steps after it stay
    // empty until an earlier step changes.
    for (std::size_t i = first; i < m_steps.size() && at; ++i) {
        m_steps[i].object = at;
        m_steps[i].token = at->addKeyObserver(
            m_keys[i], [weakSelf, i](pf::Object&, std::string_view, const pf::Value& oldValue, const pf::Value& newValue) {
                if (auto self = weakSelf.lock()) self->stepChanged(i, oldValue, newValue);
            });
        // The last step needs no next object, so its value is not read.
        if (i + 1 < m_steps.size()) at = at->valueForKey(m_keys[i]).object();
    }
}

void VkObserver::stepChanged(std::size_t step, const pf::Value& oldValue, const pf::Value& newValue) {
    auto source = m_source.lock();
    if (!source) return;
    // For "user.name", a change of step 0 from user A to user B moves step 1 onto B; the report
    // then carries B's name as new and A's name as old.
    if (step + 1 < m_steps.size()) observeStepsFrom(step + 1, newValue.object());
    observeValueForKeyPath(*source, readRest(newValue, m_keys, step + 1), readRest(oldValue, m_keys, step + 1));
}

VkObserver::~VkObserver() {
    for (const Step& step : m_steps)
        if (auto object = step.object.lock(); object && step.token) object->removeKeyObserver(step.token);
}

void VkObserver::observeValueForKeyPath(pf::Object& source, const pf::Value& newValue, const pf::Value& oldValue) {
    // A source that is already gone makes the call do nothing, even with a block.
    if (m_source.expired()) return;
    // A block takes precedence over target and selector.
    if (m_block) {
        m_block(newValue, oldValue);
        return;
    }
    auto target = m_target.lock();
    if (!target) return;
    // The strong reference keeps the source alive while the target's handler runs.
    auto sourceRef = source.weak_from_this().lock();
    const pf::Value sourceValue(sourceRef);
    // A type that is neither TypeNew nor TypeNewOld sends nothing.
    if (m_type == TypeNewOld) {
        const pf::Value args[] = {sourceValue, newValue, oldValue};
        target->send(m_selector, args);
    } else if (m_type == TypeNew) {
        const pf::Value args[] = {sourceValue, newValue};
        target->send(m_selector, args);
    }
}

}  // namespace vk
