// Array, mutable array, dictionary and set categories.
#include <algorithm>

#include "kit/core/NSArray+Vk.h"
#include "kit/core/NSDictionary+Vk.h"
#include "kit/core/NSMutableArray+SafeAdd.h"
#include "kit/core/NSMutableArray+Vk.h"
#include "kit/core/NSSet+Vk.h"

namespace vk {

// ===== NSArray(Vk) =====

std::function<pf::Array(const pf::Value&)> APPEND(const pf::Array& array) {
    // Each call pushes onto a new shallow copy rather than onto the captured array, so calls do
    // not build on each other: f(x) and then f(y) give two arrays, one ending in x and the other
    // in y. A nil object returns the copy unchanged.
    return [array](const pf::Value& object) {
        pf::Array out = array.shallowCopy();
        if (!object.isNil()) out.push(object);
        return out;
    };
}

// With fewer than n items the whole array comes back, not a copy. For example, 5 items with n = 2
// give the first two, and with n = 9 give all five.
pf::Array head(const pf::Array& array, std::uint64_t n) {
    if (array.size() < n) return array;
    pf::Array out;
    out.items().assign(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// Mirrors head from the end. For example, 5 items with n = 2 give items 3 and 4, and any n above
// the count gives the whole array.
pf::Array tail(const pf::Array& array, std::uint64_t n) {
    if (array.size() < n) return array;
    pf::Array out;
    out.items().assign(array.end() - static_cast<std::ptrdiff_t>(n), array.end());
    return out;
}

// A negative index or one at or past the count answers nil instead of reading out of range.
pf::Value safeObjectAtIndex(const pf::Array& array, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= array.size()) return {};
    return array.at(static_cast<std::size_t>(index));
}

// A value that is not an array answers nil, as a bad index does.
pf::Value safeObjectAtIndex(const pf::Value& array, std::int64_t index) {
    if (!array.isArray()) return {};
    return safeObjectAtIndex(array.array(), index);
}

// The test length > count - location avoids computing location + length, which could wrap. For
// example, count 5 and location 3 accept length 2 (items 3 and 4) but give nil for length 3. A
// zero length at a valid location gives an empty array, which is a present value.
pf::Value safeSubarrayWithRange(const pf::Array& array, std::uint64_t location, std::uint64_t length) {
    const std::uint64_t count = array.size();
    if (count == 0 || location >= count || length > count - location) return {};
    pf::Array out;
    out.items().assign(array.begin() + static_cast<std::ptrdiff_t>(location),
                       array.begin() + static_cast<std::ptrdiff_t>(location + length));
    return pf::Value(out);
}

// Only string items take part and other kinds are skipped. The first exact byte match wins, and an
// empty search text is never found.
std::int64_t indexOfString(const pf::Array& array, std::string_view text) {
    if (text.empty()) return kVkNotFound;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const pf::Value& item = array.items()[i];
        if (item.isString() && item.textView() == text) return static_cast<std::int64_t>(i);
    }
    return kVkNotFound;
}

pf::Array mutableArray(const pf::Array& array) { return array.shallowCopy(); }

// ===== NSMutableArray(Vk) =====

pf::Array& pushHead(pf::Array& array, const pf::Value& object) {
    // Inserts at index 0 and skips nil.
    if (!object.isNil()) array.insert(0, object);
    return array;
}

// The items go in ahead of the receiver's items and keep their order: pushing [a, b] onto [c]
// gives [a, b, c].
pf::Array& pushHeadN(pf::Array& array, const pf::Array& objects) {
    if (objects.empty()) return array;
    const pf::ValueVector copy = objects.items();  // the argument may be the receiver
    auto& items = array.items();
    items.insert(items.begin(), copy.begin(), copy.end());
    return array;
}

pf::Array& pushTail(pf::Array& array, const pf::Value& object) {
    if (!object.isNil()) array.push(object);
    return array;
}

// The copy keeps the source intact when it is the receiver. Pushing [a, b] onto [c] gives [c, a,
// b].
pf::Array& pushTailN(pf::Array& array, const pf::Array& objects) {
    if (objects.empty()) return array;
    const pf::ValueVector copy = objects.items();
    auto& items = array.items();
    items.insert(items.end(), copy.begin(), copy.end());
    return array;
}

pf::Array& popHead(pf::Array& array) { return popHeadN(array, 1); }

// n is clamped to the count, so asking for more items than exist empties the array and never
// erases before begin().
pf::Array& popHeadN(pf::Array& array, std::uint64_t n) {
    auto& items = array.items();
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, items.size())));
    return array;
}

pf::Array& popTail(pf::Array& array) { return popTailN(array, 1); }

// Same clamp from the end. For example, [a, b, c] with n = 2 leaves [a], and with n = 7 leaves [].
pf::Array& popTailN(pf::Array& array, std::uint64_t n) {
    auto& items = array.items();
    items.erase(items.end() - static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, items.size())), items.end());
    return array;
}

// Drops the excess from the tail. For example, 5 items with n = 2 pop 3 and keep the first two,
// and n at or above the count changes nothing.
pf::Array& keepHead(pf::Array& array, std::uint64_t n) {
    if (array.size() > n) popTailN(array, array.size() - n);
    return array;
}

// Drops the excess from the head, so the last n items stay.
pf::Array& keepTail(pf::Array& array, std::uint64_t n) {
    if (array.size() > n) popHeadN(array, array.size() - n);
    return array;
}

// Returns the same array and copies nothing.
pf::Array& immutable(pf::Array& array) { return array; }

// The lambda is mutable and pushes onto its own captured array, so calls of one returned function
// accumulate: f(x) and then f(y) answer [..., x, y]. The free APPEND starts afresh each time.
std::function<pf::Array(const pf::Value&)> NSMutableArray_Vk::APPEND(pf::Array array) {
    return [array](const pf::Value& object) mutable {
        if (!object.isNil()) array.push(object);
        return array;
    };
}

// The entry list lives behind a shared_ptr, so copies of one NonRetainingArray share a single
// list.
NonRetainingArray::NonRetainingArray() : m_entries(std::make_shared<std::vector<Entry>>()) {}

// Each entry keeps a weak reference and the raw address. The address outlives the object, so
// remove() can still match an expired entry. Null is skipped, and the same object may be pushed
// twice.
void NonRetainingArray::push(const std::shared_ptr<pf::Object>& object) {
    if (object) m_entries->push_back({object, object.get()});
}

// Removes every entry at that address, live or expired.
void NonRetainingArray::remove(const pf::Object* object) {
    std::erase_if(*m_entries, [object](const Entry& e) { return e.identity == object; });
}

void NonRetainingArray::clear() { m_entries->clear(); }

// Expired entries are not counted but stay stored until remove() or clear() drops them.
std::size_t NonRetainingArray::count() const {
    return static_cast<std::size_t>(
        std::count_if(m_entries->begin(), m_entries->end(), [](const Entry& e) { return !e.ref.expired(); }));
}

// Returns strong references to the live entries in push order; an object pushed twice appears
// twice.
std::vector<std::shared_ptr<pf::Object>> NonRetainingArray::objects() const {
    std::vector<std::shared_ptr<pf::Object>> out;
    for (const auto& e : *m_entries)
        if (auto o = e.ref.lock()) out.push_back(std::move(o));
    return out;
}

// A match needs both the same address and a live reference.
bool NonRetainingArray::contains(const pf::Object* object) const {
    return std::any_of(m_entries->begin(), m_entries->end(),
                       [object](const Entry& e) { return e.identity == object && !e.ref.expired(); });
}

NonRetainingArray nonRetainingArray() { return NonRetainingArray(); }

// ===== NSMutableArray(SafeAdd) =====

void setSafeObjct(pf::Array& array, const pf::Value& object) {
    // Appends only non-nil objects.
    if (!object.isNil()) array.push(object);
}

// ===== NSDictionary(Vk), NSMutableDictionary(Vk) =====

NonRetainingDictionary::NonRetainingDictionary()
    : m_entries(std::make_shared<std::unordered_map<std::string, std::weak_ptr<pf::Object>>>()) {}

// A null object erases the key instead of storing an empty reference.
void NonRetainingDictionary::set(std::string key, const std::shared_ptr<pf::Object>& object) {
    if (!object) m_entries->erase(key);
    else (*m_entries)[std::move(key)] = object;
}

// An expired entry answers nullptr but stays in the map.
std::shared_ptr<pf::Object> NonRetainingDictionary::get(std::string_view key) const {
    const auto it = m_entries->find(std::string(key));
    return it == m_entries->end() ? nullptr : it->second.lock();
}

void NonRetainingDictionary::remove(std::string_view key) { m_entries->erase(std::string(key)); }

// Counts only keys whose object is still alive.
std::size_t NonRetainingDictionary::count() const {
    return static_cast<std::size_t>(std::count_if(m_entries->begin(), m_entries->end(),
                                                  [](const auto& e) { return !e.second.expired(); }));
}

NonRetainingDictionary nonRetainDictionary() { return NonRetainingDictionary(); }

pf::Dict& immutable(pf::Dict& dict) { return dict; }

// ===== NSSet(Vk), NSMutableSet(Vk) =====

NonRetainingSet::NonRetainingSet() : m_entries(std::make_shared<std::vector<Entry>>()) {}

// The live-duplicate check keeps the set unique. Before the push, any expired entry left at the
// same address is erased so that no stale twin stays beside the new one.
void NonRetainingSet::add(const std::shared_ptr<pf::Object>& object) {
    if (!object || contains(object.get())) return;
    std::erase_if(*m_entries, [&](const Entry& e) { return e.identity == object.get(); });  // a dead twin
    m_entries->push_back({object, object.get()});
}

void NonRetainingSet::remove(const pf::Object* object) {
    std::erase_if(*m_entries, [object](const Entry& e) { return e.identity == object; });
}

bool NonRetainingSet::contains(const pf::Object* object) const {
    return std::any_of(m_entries->begin(), m_entries->end(),
                       [object](const Entry& e) { return e.identity == object && !e.ref.expired(); });
}

// Counts only live members.
std::size_t NonRetainingSet::count() const {
    return static_cast<std::size_t>(
        std::count_if(m_entries->begin(), m_entries->end(), [](const Entry& e) { return !e.ref.expired(); }));
}

// Strong references to the live members, in insertion order.
std::vector<std::shared_ptr<pf::Object>> NonRetainingSet::allObjects() const {
    std::vector<std::shared_ptr<pf::Object>> out;
    for (const auto& e : *m_entries)
        if (auto o = e.ref.lock()) out.push_back(std::move(o));
    return out;
}

NonRetainingSet nonRetainSet() { return NonRetainingSet(); }

NonRetainingSet& immutable(NonRetainingSet& set) { return set; }

}  // namespace vk
