/*
 * Implements the root object. Messages go through the class record's selector lookup, and
 * key-value access goes through declared properties, falling back to the undefined-key selectors.
 * Observation and associated values live in a side structure that is created only when first
 * needed. One global mutex serializes the creation of that structure; after that, its own mutex
 * guards the observer list and the associated map. Observers run outside that lock, and replaced
 * associated values are released outside it, so both can re-enter the object.
 */
#include "platform/runtime/Object.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pf {

// Each associated entry holds either a strong Value or a weak reference; each observation carries
// the token that removes it.
struct Object::Extras {
    std::mutex mutex;
    std::unordered_map<const void*, std::variant<Value, std::weak_ptr<Object>>> associated;
    struct KeyObservation {
        std::uint64_t token;
        std::string key;
        std::shared_ptr<KeyObserver> observer;
    };
    std::vector<KeyObservation> keyObservers;
};

namespace {
std::mutex& extrasCreationLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Process-wide and starting at 1, so tokens are unique across all objects.
std::atomic<std::uint64_t> nextObserverToken{1};
}  // namespace

void Object::declareClass(ClassBuilder<Object>&) {}

Class& Object::staticClass() {
    static Class& cls = Class::define<Object>("NSObject", &Object::declareClass);
    return cls;
}

Object::Object() = default;

Object::~Object() = default;

std::string Object::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buf + ">";
}

Object::Extras& Object::extras() const {
    // The global lock means two threads racing on first use still create only one side structure.
    std::lock_guard lock(extrasCreationLock());
    if (!m_extras) m_extras = std::make_unique<Extras>();
    return *m_extras;
}

Value Object::send(std::string_view selector, Args args) { return getClass().invoke(*this, selector, args); }

Value Object::valueForKey(std::string_view key) const {
    // A declared property without a getter answers nil and never consults valueForUndefinedKey:.
    if (const Property* p = getClass().property(key)) return p->get ? p->get(*this) : Value();
    if (respondsToSelector("valueForUndefinedKey:")) {
        const Value k(key);
        return const_cast<Object*>(this)->send("valueForUndefinedKey:", Args(&k, 1));
    }
    return {};
}

void Object::setValueForKey(std::string_view key, const Value& value) {
    const Property* p = getClass().property(key);
    if (!p || !p->set) {
        if (respondsToSelector("setValue:forUndefinedKey:")) {
            const Value args[] = {value, Value(key)};
            send("setValue:forUndefinedKey:", args);
        }
        return;
    }
    if (!hasKeyObservers()) {
        p->set(*this, value);
        return;
    }
    // The old value is read only when observers exist. Without a getter, the new value reported is
    // the one passed in.
    const Value oldValue = p->get ? p->get(*this) : Value();
    p->set(*this, value);
    notifyKeyChange(key, oldValue, p->get ? p->get(*this) : value);
}

Value Object::valueForKeyPath(std::string_view path) const {
    // Splits at the first dot and recurses: "owner.name" reads owner, then asks that object for
    // "name". A non-object value resolves the rest itself.
    const auto dot = path.find('.');
    const Value first = valueForKey(path.substr(0, dot));
    if (dot == std::string_view::npos) return first;
    const auto rest = path.substr(dot + 1);
    if (const auto o = first.object()) return o->valueForKeyPath(rest);
    return first.valueForKeyPath(rest);
}

std::uint64_t Object::addKeyObserver(std::string key, KeyObserver observer) {
    auto& e = extras();
    std::lock_guard lock(e.mutex);
    const std::uint64_t token = nextObserverToken++;
    e.keyObservers.push_back({token, std::move(key), std::make_shared<KeyObserver>(std::move(observer))});
    return token;
}

void Object::removeKeyObserver(std::uint64_t token) {
    // No side structure means nothing was ever observed; an unknown token removes nothing.
    if (!m_extras) return;
    std::lock_guard lock(m_extras->mutex);
    std::erase_if(m_extras->keyObservers, [token](const auto& o) { return o.token == token; });
}

bool Object::hasKeyObservers() const {
    if (!m_extras) return false;
    std::lock_guard lock(m_extras->mutex);
    return !m_extras->keyObservers.empty();
}

void Object::notifyKeyChange(std::string_view key, const Value& oldValue, const Value& newValue) {
    if (!m_extras) return;
    // Copies shared pointers to the matching observers, so each stays alive through its call even
    // if it is removed meanwhile.
    std::vector<std::shared_ptr<KeyObserver>> toCall;
    {
        std::lock_guard lock(m_extras->mutex);
        for (const auto& o : m_extras->keyObservers)
            if (o.key == key) toCall.push_back(o.observer);
    }
    // Called outside the lock: an observer may add or remove observations.
    for (const auto& f : toCall) (*f)(*this, key, oldValue, newValue);
}

void Object::setAssociated(const void* key, Value value) {
    // Clearing a key on an object with no side structure returns early, so removal never allocates
    // it.
    if (value.isNil() && !m_extras) return;
    auto& e = extras();
    Value previous;  // released outside the lock: its destructor may touch this object
    {
        std::lock_guard lock(e.mutex);
        const auto it = e.associated.find(key);
        if (it != e.associated.end()) {
            if (auto* v = std::get_if<Value>(&it->second)) previous = std::move(*v);
            e.associated.erase(it);
        }
        if (!value.isNil()) e.associated.emplace(key, std::move(value));
    }
}

void Object::setAssociatedWeak(const void* key, const std::shared_ptr<Object>& object) {
    auto& e = extras();
    Value previous;
    {
        std::lock_guard lock(e.mutex);
        const auto it = e.associated.find(key);
        if (it != e.associated.end()) {
            if (auto* v = std::get_if<Value>(&it->second)) previous = std::move(*v);
            e.associated.erase(it);
        }
        // Stores only a weak reference; a null object just clears the key.
        if (object) e.associated.emplace(key, std::weak_ptr<Object>(object));
    }
}

Value Object::associated(const void* key) const {
    if (!m_extras) return {};
    std::lock_guard lock(m_extras->mutex);
    const auto it = m_extras->associated.find(key);
    if (it == m_extras->associated.end()) return {};
    if (const auto* v = std::get_if<Value>(&it->second)) return *v;
    // A weak entry is locked at read time, so the answer holds the object only while it is still
    // alive.
    return Value(std::get<std::weak_ptr<Object>>(it->second).lock());
}

}  // namespace pf
