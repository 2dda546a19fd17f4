#pragma once
// The model side of the JSON mapping: each class's key table (JSON key -> target), model to
// dictionary / JSON, and the `toModel` family as every value answers it.
//
// A receiver written as `const pf::Value&` is answered by its kind, the way a message to `id`
// is answered by its class: bytes behave as in NSData+VkJSONHelper.h, a text as in
// NSString+VkJSONHelper.h, an array as in NSArray+VkJSONHelper.h, anything else as the
// root class answers (nil).
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Object.h"

namespace vk {

// The marker protocol: a property whose declared class adopts it is built as a nested model
// from a JSON object.
inline constexpr const char* kVkJSONHelperProtocol = "VkJSONHelperProtocol";

// ----- class side -----
// Whether the class's key table starts with its superclass's keys. A model class opts in by
// answering the selector "hasSuperProperties" with YES in its class record; the default is NO.
bool hasSuperProperties(const pf::Class& cls);
// The class's key table (JSON key -> target text), built once on first use and cached for the
// process. The dictionary handed out is the cached table itself: changing it changes every
// later mapping of the class. Safe to call from any thread.
pf::Dict VkJSONKeyDict(const pf::Class& cls);
// bindVkJSONKey:toProperty: removes the entry keyed by the property name, then maps the JSON
// key to the property.
void bindVkJSONKey(const pf::Class& cls, std::string_view jsonKey, std::string_view property);
// removeVkJSONKeyWithProperty:
void removeVkJSONKeyWithProperty(const pf::Class& cls, std::string_view property);

// ----- serialising -----
// The model as a dictionary keyed by its key table; nil values left out, dates as JSON date
// text (UTC, milliseconds). A dictionary answers itself; other non-object values answer nil.
pf::Dict VkJSONDictionary(const pf::Object& object);
pf::Value VkJSONDictionary(const pf::Value& value);
// Compact JSON bytes: an array or dictionary that is valid JSON as it stands, else the
// object's VkJSONDictionary; nothing when no JSON can be written.
std::optional<pf::Bytes> VkJSONData(const pf::Object& object);
std::optional<pf::Bytes> VkJSONData(const pf::Value& value);
std::optional<std::string> VkJSONString(const pf::Object& object);
std::optional<std::string> VkJSONString(const pf::Value& value);

// ----- the toModel family, answered by the receiver's kind -----
pf::Value toModel(const pf::Value& receiver, const pf::Class* cls);
pf::Value toModel(const pf::Value& receiver, const pf::Class* cls, const pf::Value& keyPath);
pf::Value toModels(const pf::Value& receiver, const pf::Class* cls);
pf::Value toModels(const pf::Value& receiver, const pf::Class* cls, const pf::Value& keyPath);

// The undefined-key handlers the mapping installs on each model class it builds a key table
// for: reading an undeclared key answers nil, setting one does nothing.
pf::Value Vk_valueForUndefinedKey(const pf::Object& receiver, std::string_view key);
void Vk_setValue(pf::Object& receiver, const pf::Value& value, std::string_view undefinedKey);

}  // namespace vk
