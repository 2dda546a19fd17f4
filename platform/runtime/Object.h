#pragma once
// The base of every object: shared ownership with weak references, a class record reached
// through `getClass()`, messages sent by selector name, key-value access by property name,
// key-value observation and associated values that go away with their owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Class.h"
#include "platform/runtime/Value.h"

namespace pf {

class Object : public std::enable_shared_from_this<Object> {
public:
    using SuperClass = void;
    static void declareClass(ClassBuilder<Object>& c);
    // The root class; its name is "NSObject".
    static Class& staticClass();
    virtual const Class& getClass() const { return staticClass(); }

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& className() const { return getClass().name(); }
    bool isKindOf(const Class& cls) const { return getClass().isSubclassOf(cls); }
    // "<ClassName: 0x...>" unless a class says better.
    virtual std::string description() const;

    // ----- messages by name -----
    bool respondsToSelector(std::string_view selector) const { return getClass().respondsTo(selector); }
    // Runs the selector's implementation from the receiver's class; nil when nothing answers.
    Value send(std::string_view selector, Args args = {});
    template <class... A>
    Value call(std::string_view selector, A&&... a) {
        const Value values[] = {Value(), Value(std::forward<A>(a))...};
        return send(selector, Args(values + 1, sizeof...(A)));
    }

    // ----- key-value access -----
    // The property's value, or what "valueForUndefinedKey:" answers, else nil.
    Value valueForKey(std::string_view key) const;
    // Sets the property as the value comes (a scalar property takes its numeric reading); an
    // undeclared name goes to "setValue:forUndefinedKey:" when the class has it and is
    // otherwise ignored. Observers of the key are told.
    void setValueForKey(std::string_view key, const Value& value);
    Value valueForKeyPath(std::string_view path) const;

    // ----- key-value observation -----
    using KeyObserver = std::function<void(Object& source, std::string_view key, const Value& oldValue,
                                           const Value& newValue)>;
    // Observes changes of a key made through key-value access or announced by the class.
    // Answers a token for removal.
    std::uint64_t addKeyObserver(std::string key, KeyObserver observer);
    void removeKeyObserver(std::uint64_t token);
    bool hasKeyObservers() const;
    // Tells the observers of the key; classes call it from their own setters.
    void notifyKeyChange(std::string_view key, const Value& oldValue, const Value& newValue);

    // ----- associated values -----
    // Kept until replaced, removed (nil) or until the owner is destroyed.
    void setAssociated(const void* key, Value value);
    void setAssociatedWeak(const void* key, const std::shared_ptr<Object>& object);
    Value associated(const void* key) const;

    template <class T = Object>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T = Object>
    std::weak_ptr<T> weakSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    struct Extras;
    Extras& extras() const;
    mutable std::unique_ptr<Extras> m_extras;
};

template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
    return detail::makeInstance<T>(std::forward<A>(args)...);
}

}  // namespace pf
