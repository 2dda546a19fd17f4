/*
 * Keeps an object's key-value observations in a VkObserverRegistry, attached as an associated
 * value and created on first use. Entries are keyed by the source object's address and a key path.
 * The selector and block forms both build a VkObserver and pass it to store, which replaces any
 * entry with the same key. Removals move entries out before erasing, so observers are destroyed
 * after the map is consistent.
 */
#include "kit/core/NSObject+VkObserver.h"

namespace vk {

namespace {
const char kObserversKey[] = "NSObject.VkObserve.observers";

void store(pf::Object& self, const pf::Object& object, std::string_view keyPath, std::shared_ptr<VkObserver> o) {
    auto& registry = observers(self);
    // The source is identified by its address, so the key tells apart two equal but distinct
    // objects.
    VkObserverRegistry::Key key{&object, std::string(keyPath)};
    // The replaced observation is released after the new one is in place: it stops observing
    // when destroyed.
    std::shared_ptr<VkObserver> previous = std::move(registry.entries[key]);
    registry.entries[key] = std::move(o);
}
}  // namespace

void VkObserverRegistry::declareClass(pf::ClassBuilder<VkObserverRegistry>&) {}

VkObserverRegistry& observers(pf::Object& self) {
    if (auto existing = self.associated(kObserversKey).as<VkObserverRegistry>()) return *existing;
    auto registry = std::make_shared<VkObserverRegistry>();
    self.setAssociated(kObserversKey, pf::Value(registry));
    return *registry;
}

void observeWithObject(pf::Object& self, pf::Object& object, std::string_view property) {
    // For example, the property "name" tries "nameIn:new:" first, then "nameIn:new:old:".
    const std::string newOnly = std::string(property) + "In:new:";
    const std::string newAndOld = std::string(property) + "In:new:old:";
    if (self.respondsToSelector(newOnly))
        observeWithObject(self, object, property, newOnly, VkObserver::TypeNew);
    else if (self.respondsToSelector(newAndOld))
        observeWithObject(self, object, property, newAndOld, VkObserver::TypeNewOld);
}

void observeWithObject(pf::Object& self, pf::Object& object, std::string_view property, VkObserver::Block block) {
    observeWithObjectKeyPath(self, object, property, std::move(block));
}

void observeWithObject(pf::Object& self, pf::Object& object, std::string_view keyPath, std::string_view selector,
                       int type) {
    store(self, object, keyPath,
          VkObserver::initWithSourceObject(object, std::string(keyPath), self, std::string(selector), type));
}

void observeWithObjectKeyPath(pf::Object& self, pf::Object& object, std::string_view keyPath,
                              VkObserver::Block block) {
    if (!block) return;
    // The block runs only while its owner lives.
    std::weak_ptr<pf::Object> owner = self.weak_from_this();
    // If the owner is not held by a shared pointer, its weak pointer is empty from the start. The
    // block is then always called instead of always being skipped.
    const bool ownerTracked = !owner.expired();
    VkObserver::Block guarded = [owner, ownerTracked, block = std::move(block)](const pf::Value& n, const pf::Value& o) {
        if (ownerTracked) {
            auto alive = owner.lock();
            if (!alive) return;
            block(n, o);
        } else {
            block(n, o);
        }
    };
    store(self, object, keyPath, VkObserver::initWithSourceObject(object, std::string(keyPath), std::move(guarded)));
}

void removeObserverWithObject(pf::Object& self, const pf::Object& object, std::string_view property) {
    auto& entries = observers(self).entries;
    // Only the exact pair of source address and key path is removed; other key paths on the same
    // source stay registered.
    const auto it = entries.find({&object, std::string(property)});
    if (it == entries.end()) return;
    std::shared_ptr<VkObserver> removed = std::move(it->second);
    entries.erase(it);
}

void removeObserverWithObject(pf::Object& self, const pf::Object& object) {
    auto& entries = observers(self).entries;
    // The removed observers are collected here so they are destroyed only after the loop has
    // finished changing the map.
    std::vector<std::shared_ptr<VkObserver>> removed;
    // The map orders by address and then by key path. Starting at the empty key path reaches this
    // object's first entry, and the loop stops at the first entry with another address.
    for (auto it = entries.lower_bound({&object, std::string()}); it != entries.end() && it->first.first == &object;) {
        removed.push_back(std::move(it->second));
        it = entries.erase(it);
    }
}

void removeAllObserver(pf::Object& self) {
    auto& entries = observers(self).entries;
    // Moving the map out and then clearing it destroys every observation when the function
    // returns, leaving the registry empty but still attached.
    auto removed = std::move(entries);
    entries.clear();
}

}  // namespace vk
