#pragma once
// Introspection of declared properties, as the JSON mapping and the database code read them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Class.h"

namespace vk {

// vkPropertiesOfClass: the names of the properties the class itself declares, in declaration
// order; the superclasses' properties are not included.
std::vector<std::string> vkPropertiesOfClass(const pf::Class& cls);

// typeOfPropertyNamed: the attribute text of the class's property (declared there or
// inherited) up to the first comma, as T@"NSString"; nothing when the property is unknown or
// its attributes have no comma.
std::optional<std::string> typeOfPropertyNamed(const pf::Class& cls, std::string_view name);

// propertyConformsToProtocol:propertyName: the element class name X of a property declared as
// an array qualified by <X> when X is a registered class; otherwise the declared class name when
// that class adopts `protocol`; otherwise nothing.
std::optional<std::string> propertyConformsToProtocol(const pf::Class& cls, std::string_view protocol,
                                                      std::string_view propertyName);

}  // namespace vk
