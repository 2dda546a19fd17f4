#pragma once
// A record: a plain property holder whose fields are declared once in its class record and
// stored as the dynamic values they were given (the JSON mapping converts nothing).
//
//   class GoodModel : public pf::Record {
//       PF_OBJECT(GoodModel, pf::Record)
//   };
//   void GoodModel::declareClass(pf::ClassBuilder<GoodModel>& c) {
//       c.field("name", "NSString").field("price", "NSNumber").field("isTop", "BOOL");
//   }
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {

class Record : public Object {
public:
    // Records answer the root class's record: they are direct subclasses of it.
    using SuperClass = Object;

    // By-name access to declared properties, the same as key-value access.
    Value get(std::string_view name) const { return valueForKey(name); }
    void set(std::string_view name, const Value& value) { setValueForKey(name, value); }

    const Value& slot(std::size_t index) const;
    void setSlot(std::size_t index, Value value);

private:
    void ensureSlots() const;
    mutable std::vector<Value> m_slots;
};

template <class T>
ClassBuilder<T>& ClassBuilder<T>::field(std::string_view name, std::string_view type) {
    static_assert(std::is_base_of_v<Record, T>, "fields belong to records");
    Property p;
    p.name = std::string(name);
    p.attributes = propertyAttributes(name, type, &p.kind);
    Value initial;
    if (p.kind == PropertyKind::Bool) initial = Value(false);
    else if (p.kind == PropertyKind::Integer) initial = Value(0);
    else if (p.kind == PropertyKind::Real) initial = Value(0.0);
    const std::size_t index = m_cls.addSlot(initial);
    p.get = [index](const Object& o) -> Value { return static_cast<const Record&>(o).slot(index); };
    switch (p.kind) {
    case PropertyKind::Object:
        p.set = [index](Object& o, const Value& v) { static_cast<Record&>(o).setSlot(index, v); };
        break;
    case PropertyKind::Bool:
        p.set = [index](Object& o, const Value& v) { static_cast<Record&>(o).setSlot(index, Value(v.boolValue())); };
        break;
    case PropertyKind::Integer:
        p.set = [index](Object& o, const Value& v) { static_cast<Record&>(o).setSlot(index, Value(v.integerValue())); };
        break;
    case PropertyKind::Real:
        p.set = [index](Object& o, const Value& v) { static_cast<Record&>(o).setSlot(index, Value(v.doubleValue())); };
        break;
    }
    m_cls.addProperty(std::move(p));
    return *this;
}

}  // namespace pf
