#pragma once
// Key-value observation registrations that any object can own. The owner's registry holds
// at most one observation per source object (by identity) and key path; a second
// registration replaces the first, and the registry goes away with its owner, ending every
// observation in it. Handler names are formed from the property name: "<p>In:new:" gets the
// source and the new value, "<p>In:new:old:" also the old value.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kit/core/VkObserver.h"

namespace vk {

// The registry attached to an owner.
class VkObserverRegistry : public pf::Object {
    PF_OBJECT(VkObserverRegistry, pf::Object)
public:
    using Key = std::pair<const pf::Object*, std::string>;
    std::map<Key, std::shared_ptr<VkObserver>> entries;
};

// The owner's registry, created on first use.
VkObserverRegistry& observers(pf::Object& self);

// Registers with the "<property>In:new:" handler when the owner answers it, else with
// "<property>In:new:old:", else does nothing.
void observeWithObject(pf::Object& self, pf::Object& object, std::string_view property);
void observeWithObject(pf::Object& self, pf::Object& object, std::string_view property, VkObserver::Block block);
void observeWithObject(pf::Object& self, pf::Object& object, std::string_view keyPath, std::string_view selector,
                       int type);
void observeWithObjectKeyPath(pf::Object& self, pf::Object& object, std::string_view keyPath,
                              VkObserver::Block block);
void removeObserverWithObject(pf::Object& self, const pf::Object& object, std::string_view property);
// Every registration on that object, whatever its key path.
void removeObserverWithObject(pf::Object& self, const pf::Object& object);
void removeAllObserver(pf::Object& self);

}  // namespace vk
