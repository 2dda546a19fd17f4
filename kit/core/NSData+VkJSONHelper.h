#pragma once
// The reply side of the JSON mapping: reply bytes parsed once and turned into model objects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/NSObject+VkJSONHelper.h"
#include "kit/core/VkJSONParser.h"

namespace vk {

using VkJSONParsers = std::vector<std::shared_ptr<VkJSONParser>>;

// Parses the reply once and fills every parser's `result`, in order. A reply that is not a
// JSON object at the top level (or no JSON at all) leaves every parser untouched. For each
// parser the value is the reply's top-level entry under its key, or the whole reply when the
// key is nil, empty or absent: an object gives one model, an array the models of its object
// elements (nil for an empty array), a text is read as JSON and mapped the same way, anything
// else nil. A parser without a class receives the raw value.
void parseToObjectWithParsers(const pf::Bytes& data, const VkJSONParsers& parsers);
void parseToObjectWithParsers(const pf::Value& data, const VkJSONParsers& parsers);
// The same for a reply already read as JSON (what `JSONValue` gives), so a reply read once is
// not read again.
void parseJSONToObjectWithParsers(const pf::Value& reply, const VkJSONParsers& parsers);

// JSONValue / VkJSONObject: the bytes as JSON, fragments allowed; nil when they do not parse.
pf::Value JSONValue(const pf::Bytes& data);
pf::Value VkJSONObject(const pf::Bytes& data);
// The JSON value, or with a key (dotted path) and a dictionary value, the value at that path.
pf::Value VkJSONObjectForKey(const pf::Bytes& data, const pf::Value& keyPath);
// The value at the key path when the data holds a dictionary, else nil.
pf::Value valueForJsonKey(const pf::Bytes& data, std::string_view keyPath);
// A dictionary from each key path to its value (paths without a value left out) when the data
// holds a dictionary, else nil.
pf::Value dictForJsonKeys(const pf::Bytes& data, const std::vector<std::string>& keyPaths);

pf::Value toModel(const pf::Bytes& data, const pf::Class* cls);
pf::Value toModel(const pf::Bytes& data, const pf::Class* cls, const pf::Value& keyPath);
pf::Value toModels(const pf::Bytes& data, const pf::Class* cls);
pf::Value toModels(const pf::Bytes& data, const pf::Class* cls, const pf::Value& keyPath);

// The bytes read as UTF-8 text; nothing when they are not UTF-8.
std::optional<std::string> VkJSONString(const pf::Bytes& data);

// objectForModelClass:fromDict:withJSONKeyDict: a new instance filled from the dictionary by
// the key table; nil without a class, or when either argument is not a dictionary.
pf::Value objectForModelClass(const pf::Class* cls, const pf::Value& dict, const pf::Value& keyTable);
// objectsForModelClass:fromArray: the models of the array's dictionary elements, in order.
pf::Value objectsForModelClass(const pf::Class* cls, const pf::Value& array);
// classForString:valueKey: "Name" gives the registered class Name; "value.Name" gives Name's
// class and passes "value" out; empty text or an unknown class gives null.
const pf::Class* classForString(std::string_view text, std::string* valueKey = nullptr);

}  // namespace vk
