/*
 * Answers questions about declared properties from the class record alone: the names a class
 * declares itself, the type attribute of a property, and which model class a property's values map
 * to. The mapping check first tries the element type of an array declared with angle brackets,
 * then the declared class itself.
 */
#include "kit/core/NSObject+Properties.h"

#include "platform/runtime/Object.h"

namespace vk {

std::vector<std::string> vkPropertiesOfClass(const pf::Class& cls) {
    std::vector<std::string> names;
    names.reserve(cls.ownProperties().size());
    for (const auto& p : cls.ownProperties()) names.push_back(p.name);
    return names;
}

std::optional<std::string> typeOfPropertyNamed(const pf::Class& cls, std::string_view name) {
    const pf::Property* p = cls.property(name);
    if (!p) return std::nullopt;
    std::string t = p->typeAttribute();
    // An empty attribute text is reported the same way as an unknown property.
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::string> propertyConformsToProtocol(const pf::Class& cls, std::string_view protocol,
                                                      std::string_view propertyName) {
    const pf::Property* p = cls.property(propertyName);
    if (!p) return std::nullopt;
    const std::string type = p->typeText();
    if (type.empty()) return std::nullopt;
    // For example, "NSArray<Item>" yields "Item" when Item is registered; gt > lt + 1 rejects the
    // empty "<>".
    if (type.find("Array") != std::string::npos) {
        const auto lt = type.find('<');
        const auto gt = type.find('>');
        if (lt != std::string::npos && gt != std::string::npos && gt > lt + 1) {
            const std::string element = type.substr(lt + 1, gt - lt - 1);
            // The element class is answered without checking that it adopts the protocol.
            if (pf::Class::named(element)) return element;
        }
    }
    // Adoption is a property of the class record here, so no instance has to be made to ask.
    if (const pf::Class* declared = pf::Class::named(type); declared && declared->conformsTo(protocol))
        return type;
    // An unregistered element class falls through to this check on the whole type text.
    return std::nullopt;
}

}  // namespace vk
