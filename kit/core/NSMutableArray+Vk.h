#pragma once
// In-place list operations on arrays; each changes the receiver and answers it, so calls
// chain. Operations on an empty array change nothing; nil objects are ignored.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

namespace vk {

pf::Array& pushHead(pf::Array& array, const pf::Value& object);
pf::Array& pushHeadN(pf::Array& array, const pf::Array& objects);
pf::Array& pushTail(pf::Array& array, const pf::Value& object);
pf::Array& pushTailN(pf::Array& array, const pf::Array& objects);
pf::Array& popHead(pf::Array& array);
pf::Array& popHeadN(pf::Array& array, std::uint64_t n);
pf::Array& popTail(pf::Array& array);
pf::Array& popTailN(pf::Array& array, std::uint64_t n);
pf::Array& keepHead(pf::Array& array, std::uint64_t n);
pf::Array& keepTail(pf::Array& array, std::uint64_t n);
// Our arrays have no read-only mode; the receiver is answered unchanged and callers must treat
// it as read-only from here on.
pf::Array& immutable(pf::Array& array);

namespace NSMutableArray_Vk {
// APPEND of a mutable array: a callable that appends the object in place (nil ignored) and
// answers the receiver. (The array category's APPEND answers a new array instead.)
std::function<pf::Array(const pf::Value&)> APPEND(pf::Array array);
}  // namespace NSMutableArray_Vk

// An array that does not keep its elements alive: it holds weak references, so adding an
// object never extends its life. Copies share the same storage, like the platform's arrays.
class NonRetainingArray {
public:
    NonRetainingArray();
    void push(const std::shared_ptr<pf::Object>& object);  // null ignored
    void remove(const pf::Object* object);                 // every entry of that object
    void clear();
    // Entries whose objects are still alive.
    std::size_t count() const;
    std::vector<std::shared_ptr<pf::Object>> objects() const;
    bool contains(const pf::Object* object) const;

private:
    struct Entry {
        std::weak_ptr<pf::Object> ref;
        const pf::Object* identity;
    };
    std::shared_ptr<std::vector<Entry>> m_entries;
};

// nonRetainingArray: a new, empty array that does not own its elements.
NonRetainingArray nonRetainingArray();

}  // namespace vk
