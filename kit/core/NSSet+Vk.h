#pragma once
// A set that does not own its members (weak references, one entry per object).
#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

namespace vk {

class NonRetainingSet {
public:
    NonRetainingSet();
    void add(const std::shared_ptr<pf::Object>& object);  // null ignored, duplicates ignored
    void remove(const pf::Object* object);
    bool contains(const pf::Object* object) const;
    std::size_t count() const;  // live members
    std::vector<std::shared_ptr<pf::Object>> allObjects() const;

private:
    struct Entry {
        std::weak_ptr<pf::Object> ref;
        const pf::Object* identity;
    };
    std::shared_ptr<std::vector<Entry>> m_entries;
};

// nonRetainSet: a new, empty set that does not own its members.
NonRetainingSet nonRetainSet();
// NSMutableSet(Vk) immutable: the receiver, unchanged (no read-only mode here).
NonRetainingSet& immutable(NonRetainingSet& set);

}  // namespace vk
