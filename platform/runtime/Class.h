#pragma once
// Class records: what the object runtime knows about a class by name. Each class has a name, a
// superclass, an optional factory, its declared properties in declaration order (with the
// declared type text and by-name access on the dynamic value), the protocols it adopts and a
// selector table. Selector lookups walk up to the superclass, so a method exchanged on a class
// is seen by all its subclasses that do not implement the selector themselves.
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Value.h"

namespace pf {

class Object;
class Record;

using Args = std::span<const Value>;
// An implementation: what a selector runs. Arguments and the answer travel as dynamic values.
using Imp = std::function<Value(Object& self, Args args)>;
using ImpRef = std::shared_ptr<const Imp>;

enum class PropertyKind { Object, Bool, Integer, Real };

struct Property {
    std::string name;
    // The attribute text in the runtime's form: T@"NSString",C,N,V_name or TB,N,V_flag.
    std::string attributes;
    PropertyKind kind = PropertyKind::Object;
    std::function<Value(const Object&)> get;
    std::function<void(Object&, const Value&)> set;  // empty: read-only

    // The declared type: the attribute text up to the first comma, without "T@" and quotes
    // ("NSString", "NSArray<GoodModel>"); empty when the attributes carry no comma.
    std::string typeText() const;
    // The attribute text up to the first comma ("T@\"NSString\""); empty without a comma.
    std::string typeAttribute() const;
};

// Builds the attribute text for a declared type: "NSString" gives T@"NSString",C,N,V_<name>,
// "BOOL" gives TB,N,V_<name>, "NSInteger" Tq, "double"/"CGFloat" Td, "id" T@.
std::string propertyAttributes(std::string_view name, std::string_view type, PropertyKind* kindOut = nullptr);

class Class {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    Class(std::string name, const Class* superclass, Factory factory);
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const { return m_name; }
    const Class* superclass() const { return m_super; }
    bool isSubclassOf(const Class& other) const;  // true for the class itself

    bool canCreate() const { return static_cast<bool>(m_factory); }
    std::shared_ptr<Object> create() const;
    // A record class (derived from pf::Record): a plain holder of declared fields, the only
    // kind of object that archives and caches write and read back.
    bool isRecordClass() const { return m_isRecord; }

    // ----- properties -----
    const std::vector<Property>& ownProperties() const { return m_properties; }
    // The property of that name, declared here or by a superclass.
    const Property* property(std::string_view name) const;
    const Property* ownProperty(std::string_view name) const;
    void addProperty(Property p);
    // Value slots that records of this class carry (their own fields and the superclasses').
    std::size_t slotCount() const { return m_slotCount; }
    std::size_t addSlot(Value initial);
    const std::vector<Value>& slotDefaults() const { return m_slotDefaults; }

    // ----- protocols -----
    void addProtocol(std::string protocol);
    const std::vector<std::string>& ownProtocols() const { return m_protocols; }
    bool conformsTo(std::string_view protocol) const;

    // ----- selectors -----
    ImpRef ownMethod(std::string_view selector) const;
    ImpRef method(std::string_view selector) const;  // walks up the superclasses
    bool respondsTo(std::string_view selector) const { return static_cast<bool>(method(selector)); }
    // Adds a method to this class itself; false (and nothing changes) when it already has one.
    bool addMethod(std::string_view selector, Imp imp);
    // Sets this class's own method for the selector, adding it when missing.
    void replaceMethod(std::string_view selector, Imp imp);
    void replaceMethod(std::string_view selector, ImpRef imp);
    // Exchanges the implementations of two selectors that this class itself implements.
    // Returns false when either is not the class's own.
    bool exchangeOwnMethods(std::string_view a, std::string_view b);
    std::vector<std::string> ownSelectors() const;
    // After the call, sending `original` runs what `replacement` ran and sending `replacement`
    // runs what `original` ran. When the class only inherits `original`, it gets an own method
    // for it and the superclass is left alone; when it has its own, the two are exchanged.
    // False (nothing changes) when either selector has no implementation at all.
    bool exchangeImplementations(std::string_view original, std::string_view replacement);
    // Runs the selector starting the lookup at this class (a call through `super` when this is
    // an ancestor of the receiver's class). Answers nil when nothing implements it.
    Value invoke(Object& self, std::string_view selector, Args args = {}) const;

    // ----- the registry of names -----
    // Makes the class findable by its name. Registering the same record twice is harmless.
    static void registerClass(const Class& cls);
    // The registered class of that name, or null. Only registered names are answered, so text
    // from outside can never reach a class that was not put there on purpose.
    static const Class* named(std::string_view name);
    static std::vector<const Class*> registeredClasses();
    // Makes exactly these classes the registered ones: a test program puts back, after each
    // case, the names it started the case with, so one case's stand-ins never reach the next.
    static void setRegisteredClasses(const std::vector<const Class*>& classes);

    // Builds the record of a C++ class T (see PF_OBJECT). T::SuperClass names its superclass.
    template <class T, class Describe>
    static Class& define(std::string_view spelledName, Describe describe);

private:
    std::string m_name;
    const Class* m_super;
    Factory m_factory;
    bool m_isRecord = false;
    std::vector<Property> m_properties;
    std::unordered_map<std::string, std::size_t> m_propertyIndex;
    std::size_t m_slotCount = 0;
    std::vector<Value> m_slotDefaults;
    std::vector<std::string> m_protocols;
    std::unordered_map<std::string, ImpRef> m_methods;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(Class& cls) : m_cls(cls) {}
    Class& cls() { return m_cls; }

    // A stored field of a record: by-name access reads and writes its slot.
    ClassBuilder& field(std::string_view name, std::string_view type);

    // A property backed by accessors of the class.
    template <class Get, class Set>
    ClassBuilder& property(std::string_view name, std::string_view type, Get get, Set set) {
        Property p;
        p.name = std::string(name);
        p.attributes = propertyAttributes(name, type, &p.kind);
        p.get = [get](const Object& o) -> Value { return get(static_cast<const T&>(o)); };
        if constexpr (!std::is_same_v<Set, std::nullptr_t>)
            p.set = [set](Object& o, const Value& v) { set(static_cast<T&>(o), v); };
        m_cls.addProperty(std::move(p));
        return *this;
    }

    // A method answered by the class. The function may take (T&), (T&, Args) and return void
    // or Value.
    template <class F>
    ClassBuilder& method(std::string_view selector, F f) {
        m_cls.replaceMethod(selector, Imp([f](Object& self, Args args) -> Value {
            T& t = static_cast<T&>(self);
            if constexpr (std::is_invocable_v<F, T&, Args>) {
                if constexpr (std::is_void_v<std::invoke_result_t<F, T&, Args>>) {
                    std::invoke(f, t, args);
                    return {};
                } else {
                    return Value(std::invoke(f, t, args));
                }
            } else {
                (void)args;
                if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
                    std::invoke(f, t);
                    return {};
                } else {
                    return Value(std::invoke(f, t));
                }
            }
        }));
        return *this;
    }

    ClassBuilder& protocol(std::string_view name) {
        m_cls.addProtocol(std::string(name));
        return *this;
    }

private:
    Class& m_cls;
};

namespace detail {
std::string unqualifiedName(std::string_view spelled);

// Classes that declare `static constexpr bool kTeardownBeforeDestruction = true` and a member
// `teardownBeforeDestruction()` (view controllers) are deleted through a step that runs it while
// the whole object still exists, so "dealloc" hooks can reach every part of it.
template <class T>
concept HasTeardown = requires(T* p) {
    requires T::kTeardownBeforeDestruction;
    p->teardownBeforeDestruction();
};

template <class T, class... A>
std::shared_ptr<T> makeInstance(A&&... args) {
    if constexpr (HasTeardown<T>) {
        return std::shared_ptr<T>(new T(std::forward<A>(args)...), [](T* p) {
            p->teardownBeforeDestruction();
            delete p;
        });
    } else {
        return std::make_shared<T>(std::forward<A>(args)...);
    }
}
}  // namespace detail

template <class T, class Describe>
Class& Class::define(std::string_view spelledName, Describe describe) {
    const Class* super = nullptr;
    if constexpr (!std::is_void_v<typename T::SuperClass>) super = &T::SuperClass::staticClass();
    Factory factory;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        factory = [] { return std::static_pointer_cast<Object>(detail::makeInstance<T>()); };
    // Class records live for the whole process; they are never destroyed, so no destruction
    // order between translation units can bite.
    auto* cls = new Class(detail::unqualifiedName(spelledName), super, std::move(factory));
    cls->m_isRecord = std::is_base_of_v<Record, T>;
    ClassBuilder<T> builder(*cls);
    describe(builder);
    return *cls;
}

}  // namespace pf

// Declares the class record of a C++ class. Put it first in the class body; define
// `void Type::declareClass(pf::ClassBuilder<Type>& c)` in the source file to declare the
// class's fields, properties, methods and protocols (an empty body is fine).
#define PF_OBJECT(Type, Super)                                                            \
public:                                                                                   \
    using SuperClass = Super;                                                             \
    static void declareClass(::pf::ClassBuilder<Type>& c);                                \
    static ::pf::Class& staticClass() {                                                   \
        static ::pf::Class& cls = ::pf::Class::define<Type>(#Type, &Type::declareClass);  \
        return cls;                                                                       \
    }                                                                                     \
    const ::pf::Class& getClass() const override { return staticClass(); }                \
                                                                                          \
private:
