#pragma once
// Dictionaries that own their keys but not their values, and the mutable dictionary's
// read-only marker.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/runtime/Object.h"

namespace vk {

class NonRetainingDictionary {
public:
    NonRetainingDictionary();
    void set(std::string key, const std::shared_ptr<pf::Object>& object);  // null removes
    std::shared_ptr<pf::Object> get(std::string_view key) const;            // null once gone
    void remove(std::string_view key);
    std::size_t count() const;  // live entries

private:
    std::shared_ptr<std::unordered_map<std::string, std::weak_ptr<pf::Object>>> m_entries;
};

// nonRetainDictionary: a new, empty dictionary that owns its keys but not its values.
NonRetainingDictionary nonRetainDictionary();
// NSMutableDictionary(Vk) immutable: our dictionaries have no read-only mode; the receiver is
// answered unchanged.
pf::Dict& immutable(pf::Dict& dict);

}  // namespace vk
