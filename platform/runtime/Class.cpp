/*
 * Implements the class records of the object runtime: a property table with an index by name,
 * value slots inherited from the superclass at construction, adopted protocols, a selector table
 * for each class, and a process-wide registry from names to records. Property, protocol and
 * selector lookups walk the superclass chain, so anything a class does not hold itself is answered
 * by the nearest ancestor that does. All selector tables share one reader-writer lock. Lookups
 * take it shared; additions, replacements and exchanges take it exclusive. The name registry has
 * its own mutex. propertyAttributes turns a declared type name into the attribute text that
 * Property::typeAttribute and typeText later take apart.
 */
#include "platform/runtime/Class.h"

#include <map>
#include <shared_mutex>

#include "platform/runtime/Object.h"

namespace pf {

namespace {

// One lock for every selector table: tables change rarely (start-up installation, interception)
// and are read on every message.
std::shared_mutex& methodLock() {
    // Heap-allocated and never deleted, so the lock stays usable during static destruction in any
    // translation unit.
    static auto* m = new std::shared_mutex;
    return *m;
}

// Maps unqualified class names to their records; std::less<> lets named() search with a
// string_view without building a std::string.
struct Registry {
    std::mutex mutex;
    std::map<std::string, const Class*, std::less<>> byName;
};

Registry& registry() {
    // Never deleted, like the method lock, so the registry stays valid during static destruction.
    static auto* r = new Registry;
    return *r;
}

}  // namespace

namespace detail {
// Keeps the text after the last "::": "pf::Record" gives "Record", and a name with no "::" comes
// back whole.
std::string unqualifiedName(std::string_view spelled) {
    const auto colons = spelled.rfind("::");
    return std::string(colons == std::string_view::npos ? spelled : spelled.substr(colons + 2));
}
}  // namespace detail

// For "TB,N,V_flag" this gives "TB".
std::string Property::typeAttribute() const {
    const auto comma = attributes.find(',');
    return comma == std::string::npos ? std::string() : attributes.substr(0, comma);
}

// Removes only a leading "T@", then every double quote. T@"NSString" becomes NSString, while a
// scalar code such as "Tq" comes back unchanged as "Tq".
std::string Property::typeText() const {
    std::string t = typeAttribute();
    if (t.rfind("T@", 0) == 0) t.erase(0, 2);
    std::string out;
    for (char ch : t)
        if (ch != '"') out += ch;
    return out;
}

// Type names not listed here, including class names and "id", get the object kind. Example: name
// "price" with type "NSNumber" gives T@"NSNumber",&,N,V_price, because only NSString is marked
// copy (C) and other objects are marked strong (&).
std::string propertyAttributes(std::string_view name, std::string_view type, PropertyKind* kindOut) {
    PropertyKind kind = PropertyKind::Object;
    std::string code;
    if (type == "BOOL" || type == "bool") {
        kind = PropertyKind::Bool;
        code = "TB";
    } else if (type == "NSInteger" || type == "long" || type == "long long" || type == "int64_t") {
        kind = PropertyKind::Integer;
        code = "Tq";
    } else if (type == "int" || type == "int32_t") {
        kind = PropertyKind::Integer;
        code = "Ti";
    } else if (type == "NSUInteger" || type == "unsigned long") {
        kind = PropertyKind::Integer;
        code = "TQ";
    } else if (type == "double" || type == "CGFloat" || type == "NSTimeInterval") {
        kind = PropertyKind::Real;
        code = "Td";
    } else if (type == "float") {
        kind = PropertyKind::Real;
        code = "Tf";
    }
    if (kindOut) *kindOut = kind;
    std::string attrs;
    if (kind != PropertyKind::Object) {
        attrs = code + ",N,V_";
    } else if (type.empty() || type == "id") {
        attrs = "T@,&,N,V_";
    } else {
        const char* ownership = (type == "NSString") ? ",C" : ",&";
        attrs = "T@\"" + std::string(type) + "\"" + ownership + ",N,V_";
    }
    attrs += name;
    return attrs;
}

Class::Class(std::string name, const Class* superclass, Factory factory)
    : m_name(std::move(name)), m_super(superclass), m_factory(std::move(factory)) {
    // A subclass starts with its superclass's slot count and defaults, so slots added here are
    // numbered after the inherited ones. The copy is taken once; slots the superclass gains after
    // this point are not seen.
    if (m_super) {
        m_slotCount = m_super->m_slotCount;
        m_slotDefaults = m_super->m_slotDefaults;
    }
}

// Starts at this class, so a class counts as its own subclass; the walk ends at the null
// superclass of the root.
bool Class::isSubclassOf(const Class& other) const {
    for (const Class* c = this; c; c = c->m_super)
        if (c == &other) return true;
    return false;
}

// Null for classes built without a factory, which define leaves empty for abstract or
// non-default-constructible types.
std::shared_ptr<Object> Class::create() const { return m_factory ? m_factory() : nullptr; }

const Property* Class::ownProperty(std::string_view name) const {
    const auto it = m_propertyIndex.find(std::string(name));
    // Points into m_properties, which a later addProperty may reallocate, so the pointer must not
    // be held across one.
    return it == m_propertyIndex.end() ? nullptr : &m_properties[it->second];
}

const Property* Class::property(std::string_view name) const {
    for (const Class* c = this; c; c = c->m_super)
        if (const Property* p = c->ownProperty(name)) return p;
    return nullptr;
}

void Class::addProperty(Property p) {
    const auto it = m_propertyIndex.find(p.name);
    // Redeclaring a name overwrites the property in place, so it keeps its first position and the
    // index stays valid.
    if (it != m_propertyIndex.end()) {
        m_properties[it->second] = std::move(p);
        return;
    }
    m_propertyIndex.emplace(p.name, m_properties.size());
    m_properties.push_back(std::move(p));
}

std::size_t Class::addSlot(Value initial) {
    m_slotDefaults.push_back(std::move(initial));
    // Returns the new slot's index after the inherited ones. With a superclass holding 2 slots,
    // the first field added here gets index 2.
    return m_slotCount++;
}

void Class::addProtocol(std::string protocol) {
    // Skips a protocol that this class or any ancestor already adopts.
    if (!conformsTo(protocol)) m_protocols.push_back(std::move(protocol));
}

bool Class::conformsTo(std::string_view protocol) const {
    for (const Class* c = this; c; c = c->m_super)
        for (const auto& p : c->m_protocols)
            if (p == protocol) return true;
    return false;
}

ImpRef Class::ownMethod(std::string_view selector) const {
    std::shared_lock lock(methodLock());
    const auto it = m_methods.find(std::string(selector));
    return it == m_methods.end() ? nullptr : it->second;
}

ImpRef Class::method(std::string_view selector) const {
    const std::string key(selector);
    // The shared lock covers the whole chain walk, so no table changes mid-walk. The returned
    // shared_ptr keeps the implementation alive even if it is replaced afterwards.
    std::shared_lock lock(methodLock());
    for (const Class* c = this; c; c = c->m_super) {
        const auto it = c->m_methods.find(key);
        if (it != c->m_methods.end()) return it->second;
    }
    return nullptr;
}

bool Class::addMethod(std::string_view selector, Imp imp) {
    std::unique_lock lock(methodLock());
    // emplace leaves an existing entry untouched and reports false.
    return m_methods.emplace(std::string(selector), std::make_shared<const Imp>(std::move(imp))).second;
}

void Class::replaceMethod(std::string_view selector, Imp imp) {
    replaceMethod(selector, std::make_shared<const Imp>(std::move(imp)));
}

void Class::replaceMethod(std::string_view selector, ImpRef imp) {
    std::unique_lock lock(methodLock());
    // A null ImpRef removes the class's own entry, so lookups fall back to the superclass again.
    if (imp) m_methods[std::string(selector)] = std::move(imp);
    else m_methods.erase(std::string(selector));
}

bool Class::exchangeOwnMethods(std::string_view a, std::string_view b) {
    std::unique_lock lock(methodLock());
    const auto ia = m_methods.find(std::string(a));
    const auto ib = m_methods.find(std::string(b));
    // Only this class's own table is consulted, so an inherited selector makes the call answer
    // false.
    if (ia == m_methods.end() || ib == m_methods.end()) return false;
    std::swap(ia->second, ib->second);
    return true;
}

bool Class::exchangeImplementations(std::string_view original, std::string_view replacement) {
    // Both are resolved through the whole chain, so either selector may be inherited.
    const ImpRef a = method(original);
    const ImpRef b = method(replacement);
    if (!a || !b) return false;
    std::unique_lock lock(methodLock());
    const std::string keyA(original), keyB(replacement);
    if (m_methods.emplace(keyA, b).second) {
        // Only inherited: the class now answers `original` itself; `replacement` keeps the
        // inherited implementation, so siblings and the superclass are untouched.
        m_methods[keyB] = a;
    } else {
        // The class already had its own `original`; these writes also give it an own
        // `replacement`, even when that one was inherited.
        m_methods[keyA] = b;
        m_methods[keyB] = a;
    }
    return true;
}

// Order follows the hash table, not the order of addition.
std::vector<std::string> Class::ownSelectors() const {
    std::shared_lock lock(methodLock());
    std::vector<std::string> out;
    out.reserve(m_methods.size());
    for (const auto& [sel, imp] : m_methods) out.push_back(sel);
    return out;
}

Value Class::invoke(Object& self, std::string_view selector, Args args) const {
    const ImpRef imp = method(selector);
    // The lock is released once method() returns, so the implementation may itself add, replace or
    // exchange methods without deadlocking.
    return imp ? (*imp)(self, args) : Value();
}

void Class::registerClass(const Class& cls) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A later class with the same name replaces the earlier entry.
    r.byName[cls.name()] = &cls;
}

const Class* Class::named(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const Class*> Class::registeredClasses() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const Class*> out;
    // Ordered by name, since the map is sorted.
    for (const auto& [name, cls] : r.byName) out.push_back(cls);
    return out;
}

void Class::setRegisteredClasses(const std::vector<const Class*>& classes) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Cleared first, so names missing from the list are forgotten; when the list repeats a name,
    // the last class given keeps it.
    r.byName.clear();
    for (const Class* cls : classes) r.byName[cls->name()] = cls;
}

}  // namespace pf
