// The JSON mapping: key tables, reply parsing, model building and serialising.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "kit/core/NSArray+VkJSONHelper.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/NSDictionary+VkJSONHelper.h"
#include "kit/core/NSObject+Properties.h"
#include "kit/core/NSObject+VkJSONHelper.h"
#include "kit/core/NSObject+VkJSONHelper_helper.h"
#include "kit/core/NSString+VkJSONHelper.h"
#include "platform/foundation/Json.h"

namespace vk {

namespace {

// Dates are written in UTC with milliseconds; the literal T and Z are quoted so the formatter
// prints them as they stand.
constexpr const char* kJSONDateFormat = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";

// Strict UTF-8 check. It rejects stray continuation bytes, sequences cut off at the end, overlong
// forms, surrogates D800–DFFF and values above 10FFFF. For example, E2 82 AC gives cp = ((0x2 << 6
// | 0x02) << 6) | 0x2C = 0x20AC, which is accepted.
bool isValidUtf8(const pf::Bytes& b) {
    std::size_t i = 0;
    while (i < b.size()) {
        const unsigned c = b[i];
        std::size_t len;
        unsigned cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 lead bytes are left out because a two-byte sequence starting with them could
        // only encode values below 0x80.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence that runs past the end of the data fails.
        if (i + len > b.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Three- and four-byte sequences must reach their minimum value, so shorter encodings of
        // the same code point fail.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::string bytesToString(const pf::Bytes& b) { return std::string(b.begin(), b.end()); }
pf::Bytes stringToBytes(std::string_view s) { return pf::Bytes(s.begin(), s.end()); }

// ----- the key-table cache -----
// One process-wide table of key tables. The lock makes building, binding and the snapshot a
// mapping takes safe from any thread; it is recursive because a class that takes in its
// superclass's keys builds that table while holding it.
struct KeyTableCache {
    // A std::unordered_map entry's address survives later insertions, so the references
    // keyTableLocked returns stay valid.
    std::recursive_mutex mutex;
    std::unordered_map<std::string, pf::Dict> tables;
};

KeyTableCache& keyTableCache() {
    // Created once and never freed, so the tables persist for the life of the process.
    static auto* cache = new KeyTableCache;
    return *cache;
}

// A target names a class directly ("GoodModel") or in the joined form ("goods.GoodModel").
bool targetNamesClass(const std::string& t) {
    // Only the last dot-separated segment is looked up: "a.b.GoodModel" checks GoodModel.
    const auto dot = t.rfind('.');
    return pf::Class::named(dot == std::string::npos ? t : t.substr(dot + 1)) != nullptr;
}

// Tables are cached under the class name with a kit prefix, so two class records with the same
// name share one table.
std::string cacheKeyFor(const pf::Class& cls) { return "Vk_JSON_" + cls.name(); }

// These adapt a platform method call to the kit's handlers; a missing argument becomes an empty
// key or a none value.
pf::Value undefinedValueImp(pf::Object& self, pf::Args args) {
    return Vk_valueForUndefinedKey(self, args.empty() ? std::string_view() : args[0].textView());
}
pf::Value undefinedSetImp(pf::Object& self, pf::Args args) {
    Vk_setValue(self, args.size() > 0 ? args[0] : pf::Value(), args.size() > 1 ? args[1].textView() : std::string_view());
    return {};
}

// Makes every key-value access to an undeclared key of the class (and its subclasses) silent:
// the class takes the kit's handler under the platform selector and, when it had an own or
// inherited handler, that one moves to the kit's selector.
void installUndefinedKeyHandler(pf::Class& cls, std::string_view platformSel, std::string_view kitSel, pf::Imp imp) {
    // The kit's handler lives on the root class, so every class can reach it under the kit's
    // selector.
    auto& root = const_cast<pf::Class&>(pf::Object::staticClass());
    root.addMethod(kitSel, std::move(imp));  // no-op once present
    // When the class answers the platform selector, the two are swapped: the platform selector
    // runs the kit's handler and the kit's selector reaches the previous one. Otherwise the
    // platform selector is simply pointed at the kit's handler.
    if (cls.method(platformSel)) cls.exchangeImplementations(platformSel, kitSel);
    else if (const pf::ImpRef kit = cls.method(kitSel)) cls.replaceMethod(platformSel, kit);
}

// The caller must hold the cache mutex. A table is built once per class and then returned from the
// cache; bindVkJSONKey and removeVkJSONKeyWithProperty edit that same entry in place.
pf::Dict& keyTableLocked(const pf::Class& cls) {
    auto& cache = keyTableCache();
    const std::string cacheKey = cacheKeyFor(cls);
    if (auto it = cache.tables.find(cacheKey); it != cache.tables.end()) return it->second;

    pf::Dict table;
    const pf::Class* super = cls.superclass();
    // The superclass's entries are copied first, so this class's own properties overwrite entries
    // with the same name. The root Object contributes nothing.
    if (hasSuperProperties(cls) && super && super != &pf::Object::staticClass()) {
        for (const auto& [k, v] : keyTableLocked(*super)) table.set(k, v);
    }
    // Class records live for the process and are meant to be changed at run time (method
    // exchange); the registry hands them out const.
    auto& mutableCls = const_cast<pf::Class&>(cls);
    installUndefinedKeyHandler(mutableCls, "valueForUndefinedKey:", "Vk_valueForUndefinedKey:", undefinedValueImp);
    installUndefinedKeyHandler(mutableCls, "setValue:forUndefinedKey:", "Vk_setValue:forUndefinedKey:",
                               undefinedSetImp);
    // Each property maps to itself, or to the target that protocol conformance gives it, such as
    // "goods.GoodModel".
    for (const auto& name : vkPropertiesOfClass(cls)) {
        const auto target = propertyConformsToProtocol(cls, kVkJSONHelperProtocol, name);
        table.set(name, pf::Value(target ? *target : name));
    }
    // Every class answers the root protocol, whose introspection keys never come from JSON.
    for (const char* k : {"hash", "superclass", "description", "debugDescription"}) table.remove(k);
    // Returns a reference into the map, valid for callers that still hold the lock.
    return cache.tables.emplace(cacheKey, std::move(table)).first->second;
}

// ----- mapping plan -----
// A key table resolved against the class once per mapping call, so an array of many objects
// looks up properties and classes once, not once per element.
struct Step {
    // The JSON key (or dotted key path) the value is read from.
    std::string lookupKey;
    bool lookupIsPath = false;
    // Resolved from the last dot segment of the target; null when no class has that name.
    const pf::Class* targetClass = nullptr;  // the target names a class (directly or joined)
    const pf::Property* modelProperty = nullptr;  // where nested models go
    const pf::Property* rawProperty = nullptr;    // where raw values go
};

// A read-only property counts as absent, so values meant for it are dropped.
const pf::Property* settable(const pf::Class& cls, std::string_view name) {
    const pf::Property* p = cls.property(name);
    return p && p->set ? p : nullptr;
}

std::vector<Step> planFor(const pf::Class& cls, const pf::Dict& table) {
    std::vector<std::pair<std::string, std::string>> entries;
    {
        // Entries are read under the cache lock; class and property lookups then run without it.
        std::lock_guard lock(keyTableCache().mutex);
        entries.reserve(table.size());
        for (const auto& [k, v] : table) entries.emplace_back(k, v.text());
    }
    std::vector<Step> steps;
    steps.reserve(entries.size());
    for (const auto& [k, t] : entries) {
        Step s;
        // A property named descriptionIphone is always filled from the JSON key "description".
        s.lookupKey = (k == "descriptionIphone") ? "description" : k;
        // A lookup key containing a dot is read as a key path into the JSON, such as "data.id".
        s.lookupIsPath = s.lookupKey.find('.') != std::string::npos;
        const auto dot = t.find('.');
        // A dotted target such as "goods.GoodModel" sends GoodModel models to the property
        // "goods". An undotted target names the class whole, and its models go to the property
        // named by the table key.
        if (dot != std::string::npos) {
            s.targetClass = pf::Class::named(t.substr(t.rfind('.') + 1));
            s.modelProperty = settable(cls, t.substr(0, dot));
        } else {
            s.targetClass = pf::Class::named(t);
            s.modelProperty = settable(cls, k);
        }
        // Raw values go to the property named by the target, with "description" redirected to
        // descriptionIphone.
        s.rawProperty = settable(cls, t == "description" ? std::string("descriptionIphone") : t);
        steps.push_back(std::move(s));
    }
    return steps;
}

pf::Value buildModel(const pf::Class& cls, const pf::Dict& json, const std::vector<Step>& steps);

pf::Value buildModels(const pf::Class& cls, const pf::Array& array, const std::vector<Step>& steps) {
    pf::Array models;
    models.reserve(array.size());
    // Elements that are not dictionaries, or whose model cannot be built, are dropped, so the
    // result may be shorter than the input.
    for (const auto& item : array)
        if (item.isDict())
            if (pf::Value m = buildModel(cls, item.dict(), steps)) models.push(std::move(m));
    return pf::Value(std::move(models));
}

pf::Value buildModel(const pf::Class& cls, const pf::Dict& json, const std::vector<Step>& steps) {
    // A class that cannot be instantiated yields none instead of a model.
    std::shared_ptr<pf::Object> object = cls.create();
    if (!object) return {};
    pf::Object& o = *object;
    for (const Step& s : steps) {
        const pf::Value v = s.lookupIsPath ? pf::Value(json).valueForKeyPath(s.lookupKey) : json.get(s.lookupKey);
        // A fresh instance has no observers, so properties are set directly; a value never
        // converts except where the property is a scalar (its setter reads the number).
        if (v.isArray()) {
            // An array whose target is a class becomes that class's models, mapped with its own
            // key table. The property is set only when at least one model results; otherwise the
            // raw array goes to the raw property.
            if (s.targetClass) {
                const pf::Value models = buildModels(*s.targetClass, v.array(), planFor(*s.targetClass, VkJSONKeyDict(*s.targetClass)));
                if (models.count() > 0 && s.modelProperty) s.modelProperty->set(o, models);
            } else if (s.rawProperty) {
                s.rawProperty->set(o, v);
            }
        } else if (v.isDict()) {
            // A nested dictionary follows the same rule: a model when the target names a class,
            // the raw dictionary otherwise.
            if (s.targetClass) {
                const pf::Value nested = buildModel(*s.targetClass, v.dict(), planFor(*s.targetClass, VkJSONKeyDict(*s.targetClass)));
                if (nested && s.modelProperty) s.modelProperty->set(o, nested);
            } else if (s.rawProperty) {
                s.rawProperty->set(o, v);
            }
        } else if (!v.isNone() && s.rawProperty) {
            s.rawProperty->set(o, v);
        }
    }
    return pf::Value(std::move(object));
}

// toModels of a JSON value read from bytes or text: an array gives its models (an empty array
// an empty array), a dictionary one model, anything else nil.
pf::Value modelsFromJSONValue(const pf::Class* cls, const pf::Value& v) {
    // A null class gives none whatever the value is.
    if (!cls) return {};
    if (v.isArray()) return objectsForModelClass(cls, v);
    if (v.isDict()) return objectForModelClass(cls, v, pf::Value(VkJSONKeyDict(*cls)));
    return {};
}

pf::Value modelFromJSONValue(const pf::Class* cls, const pf::Value& v) {
    if (!cls || !v.isDict()) return {};
    return objectForModelClass(cls, v, pf::Value(VkJSONKeyDict(*cls)));
}

// A nil key path, or a value that is not a dictionary, returns the value unchanged.
pf::Value jsonObjectForKey(const pf::Value& json, const pf::Value& keyPath) {
    if (!keyPath.isNil() && json.isDict()) return json.valueForKeyPath(keyPath.textView());
    return json;
}

std::optional<pf::Bytes> writeJSON(const pf::Value& v) {
    // A value the JSON writer refuses gives nullopt instead of bytes.
    auto text = pf::json::write(v);
    if (!text) return std::nullopt;
    return stringToBytes(*text);
}

}  // namespace

// ===== NSObject(VkJSONHelper_helper) =====

pf::DateFormatter& jsonDateFormatter() {
    // Each thread builds its own formatter on first use; the mutex serialises only that creation.
    thread_local std::shared_ptr<pf::DateFormatter> formatter;
    if (!formatter) {
        static std::mutex creation;
        std::lock_guard lock(creation);
        auto f = std::make_shared<pf::DateFormatter>();
        // A fixed format: the POSIX locale and the Gregorian calendar keep user settings out.
        f->setLocale("en_US_POSIX");
        f->setGregorian(true);
        f->setTimeZone("UTC");
        f->setDateFormat(kJSONDateFormat);
        formatter = std::move(f);
    }
    return *formatter;
}

// ===== NSObject(VkJSONHelper) =====

bool hasSuperProperties(const pf::Class& cls) {
    // The answer comes from an instance, so a throwaway one is created to ask it; a class that
    // cannot be instantiated counts as false.
    if (!cls.respondsTo("hasSuperProperties")) return false;
    const auto probe = cls.create();
    return probe && probe->send("hasSuperProperties").boolValue();
}

pf::Dict VkJSONKeyDict(const pf::Class& cls) {
    // Returns a copy, so later binds and removals do not change what the caller holds.
    std::lock_guard lock(keyTableCache().mutex);
    return keyTableLocked(cls);
}

void bindVkJSONKey(const pf::Class& cls, std::string_view jsonKey, std::string_view property) {
    std::lock_guard lock(keyTableCache().mutex);
    pf::Dict& table = keyTableLocked(cls);
    // The entry keyed by the property name is dropped, then the JSON key maps to the property.
    // bind("id", "goodId") makes the JSON key "id" fill goodId.
    table.remove(property);
    table.set(jsonKey, pf::Value(property));
}

void removeVkJSONKeyWithProperty(const pf::Class& cls, std::string_view property) {
    std::lock_guard lock(keyTableCache().mutex);
    // Afterwards that key is neither read from JSON nor written to it.
    keyTableLocked(cls).remove(property);
}

pf::Dict VkJSONDictionary(const pf::Object& object) {
    const pf::Class& cls = object.getClass();
    // The entries are copied under the lock so that the getters run without holding it.
    std::vector<std::pair<std::string, std::string>> entries;
    {
        std::lock_guard lock(keyTableCache().mutex);
        const pf::Dict& table = keyTableLocked(cls);
        for (const auto& [k, v] : table) entries.emplace_back(k, v.text());
    }
    pf::Dict out;
    out.reserve(entries.size());
    for (const auto& [k, t] : entries) {
        pf::Value value;
        // For class targets the value is read under the table key. An array is stored as one JSON
        // text string, not a nested array; anything else becomes a dictionary recursively.
        if (targetNamesClass(t)) {
            const pf::Value current = object.valueForKey(k);
            if (current.isArray()) {
                if (auto text = VkJSONString(current.array())) value = pf::Value(*text);
            } else {
                value = VkJSONDictionary(current);
            }
        } else {
            value = object.valueForKey(t);
        }
        // Nil values are left out of the dictionary instead of being written as null.
        if (value.isNil()) continue;
        // Dates become text in the fixed UTC format, since JSON has no date type.
        if (value.isDate()) value = pf::Value(jsonDateFormatter().stringFromDate(value.date()));
        out.set(k, std::move(value));
    }
    return out;
}

pf::Value VkJSONDictionary(const pf::Value& value) {
    // An object becomes its mapped dictionary, a dictionary passes through unchanged, and anything
    // else gives none.
    if (const auto o = value.object()) return pf::Value(VkJSONDictionary(*o));
    if (value.isDict()) return value;
    return {};
}

std::optional<pf::Bytes> VkJSONData(const pf::Object& object) { return writeJSON(pf::Value(VkJSONDictionary(object))); }

std::optional<pf::Bytes> VkJSONData(const pf::Value& value) {
    // Arrays are converted element by element; any other valid JSON value is written as it is; an
    // object goes through its mapped dictionary.
    if (value.isArray()) return VkJSONData(value.array());
    if (pf::json::isValidJSONObject(value)) return writeJSON(value);
    if (const auto o = value.object()) return VkJSONData(*o);
    return std::nullopt;
}

std::optional<std::string> VkJSONString(const pf::Object& object) {
    auto data = VkJSONData(object);
    if (!data) return std::nullopt;
    return bytesToString(*data);
}

std::optional<std::string> VkJSONString(const pf::Value& value) {
    // Data is returned as text only when it is valid UTF-8.
    if (value.isData()) return VkJSONString(value.bytes());
    if (value.isArray()) return VkJSONString(value.array());
    if (value.isDict()) return VkJSONString(value.dict());
    if (const auto o = value.object()) return VkJSONString(*o);
    return std::nullopt;
}

pf::Value toModel(const pf::Value& receiver, const pf::Class* cls) { return toModel(receiver, cls, pf::Value()); }

pf::Value toModel(const pf::Value& receiver, const pf::Class* cls, const pf::Value& keyPath) {
    // Data goes to the byte form, text is parsed here, and any other receiver gives none.
    if (receiver.isData()) return toModel(receiver.bytes(), cls, keyPath);
    if (receiver.isString()) {
        if (!cls) return {};
        return modelFromJSONValue(cls, jsonObjectForKey(JSONValue(receiver.textView()), keyPath));
    }
    return {};
}

pf::Value toModels(const pf::Value& receiver, const pf::Class* cls) {
    if (receiver.isArray()) return toModels(receiver.array(), cls);
    return toModels(receiver, cls, pf::Value());
}

pf::Value toModels(const pf::Value& receiver, const pf::Class* cls, const pf::Value& keyPath) {
    // Same dispatch as toModel, but array or dictionary JSON yields a list or a single model.
    if (receiver.isData()) return toModels(receiver.bytes(), cls, keyPath);
    if (receiver.isString()) {
        if (!cls) return {};
        return modelsFromJSONValue(cls, jsonObjectForKey(JSONValue(receiver.textView()), keyPath));
    }
    return {};
}

// The kit's silent handlers: reading an undeclared key gives none and setting one does nothing.
pf::Value Vk_valueForUndefinedKey(const pf::Object&, std::string_view) { return {}; }
void Vk_setValue(pf::Object&, const pf::Value&, std::string_view) {}

// ===== NSData(VkJSONHelper) =====

void parseToObjectWithParsers(const pf::Bytes& data, const VkJSONParsers& parsers) {
    parseJSONToObjectWithParsers(JSONValue(data), parsers);
}

void parseJSONToObjectWithParsers(const pf::Value& reply, const VkJSONParsers& parsers) {
    // When the reply is not a dictionary, no parser receives a result.
    if (!reply.isDict()) return;
    const pf::Dict replyDict = reply.dict();
    for (const auto& parser : parsers) {
        if (!parser) continue;
        // A string key selects that entry of the reply; a missing key or a non-string key falls
        // back to the whole reply.
        pf::Value v = parser->key().isString() ? replyDict.get(parser->key().textView()) : pf::Value();
        if (v.isNil()) v = reply;
        const pf::Class* cls = parser->clazz();
        pf::Value result;
        // A parser without a class receives the raw value.
        if (!cls) {
            result = v;
        } else if (parser->single()) {
            // Nothing in the application sets `single`; it reads as "one model": an object, or
            // a text holding one.
            result = v.isDict() ? modelFromJSONValue(cls, v) : toModel(v, cls);
        } else if (v.isDict()) {
            // The dictionary is mapped as it stands: writing it back to JSON text and reading
            // that again would give the same values.
            result = modelFromJSONValue(cls, v);
        } else {
            // Arrays, text and data all go through toModels; any other value gives none.
            result = toModels(v, cls);
        }
        parser->setResult(std::move(result));
    }
}

void parseToObjectWithParsers(const pf::Value& data, const VkJSONParsers& parsers) {
    // Text is converted to bytes and parsed like data; other values are ignored.
    if (data.isData()) parseToObjectWithParsers(data.bytes(), parsers);
    else if (data.isString()) parseToObjectWithParsers(toVkData(data.textView()), parsers);
}

pf::Value JSONValue(const pf::Bytes& data) { return pf::json::parse(data); }
pf::Value VkJSONObject(const pf::Bytes& data) { return JSONValue(data); }

pf::Value VkJSONObjectForKey(const pf::Bytes& data, const pf::Value& keyPath) {
    return jsonObjectForKey(JSONValue(data), keyPath);
}

pf::Value valueForJsonKey(const pf::Bytes& data, std::string_view keyPath) {
    const pf::Value v = JSONValue(data);
    // A reply that is not a dictionary gives none.
    return v.isDict() ? v.valueForKeyPath(keyPath) : pf::Value();
}

// Paths that give nil are left out; each result is stored under its path string as given.
pf::Value dictForJsonKeys(const pf::Bytes& data, const std::vector<std::string>& keyPaths) {
    const pf::Value v = JSONValue(data);
    if (!v.isDict()) return {};
    pf::Dict out;
    for (const auto& path : keyPaths) {
        pf::Value item = v.valueForKeyPath(path);
        if (!item.isNil()) out.set(path, std::move(item));
    }
    return pf::Value(std::move(out));
}

pf::Value toModel(const pf::Bytes& data, const pf::Class* cls) { return toModel(data, cls, pf::Value()); }

pf::Value toModel(const pf::Bytes& data, const pf::Class* cls, const pf::Value& keyPath) {
    if (!cls) return {};
    return modelFromJSONValue(cls, VkJSONObjectForKey(data, keyPath));
}

pf::Value toModels(const pf::Bytes& data, const pf::Class* cls) { return toModels(data, cls, pf::Value()); }

pf::Value toModels(const pf::Bytes& data, const pf::Class* cls, const pf::Value& keyPath) {
    if (!cls) return {};
    return modelsFromJSONValue(cls, VkJSONObjectForKey(data, keyPath));
}

std::optional<std::string> VkJSONString(const pf::Bytes& data) {
    // Invalid UTF-8 gives nullopt instead of mangled text.
    if (!isValidUtf8(data)) return std::nullopt;
    return bytesToString(data);
}

pf::Value objectForModelClass(const pf::Class* cls, const pf::Value& dict, const pf::Value& keyTable) {
    if (!cls || !dict.isDict() || !keyTable.isDict()) return {};
    return buildModel(*cls, dict.dict(), planFor(*cls, keyTable.dict()));
}

pf::Value objectsForModelClass(const pf::Class* cls, const pf::Value& array) {
    if (!cls) return {};
    // A value that is not an array gives an empty array, while a null class gives none.
    if (!array.isArray()) return pf::Value(pf::Array());
    return buildModels(*cls, array.array(), planFor(*cls, VkJSONKeyDict(*cls)));
}

// "goods.GoodModel" resolves GoodModel and writes "goods" to valueKey; text without a dot names
// the class whole; empty text gives null.
const pf::Class* classForString(std::string_view text, std::string* valueKey) {
    if (text.empty()) return nullptr;
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) return pf::Class::named(text);
    if (valueKey) *valueKey = std::string(text.substr(0, dot));
    return pf::Class::named(text.substr(text.rfind('.') + 1));
}

// ===== NSString(VkJSONHelper) =====

pf::Bytes toVkData(std::string_view text) { return stringToBytes(text); }
pf::Value JSONValue(std::string_view text) { return pf::json::parse(text); }

// ===== NSArray(VkJSONHelper) =====

pf::Value toModels(const pf::Array& array, const pf::Class* cls) {
    // An empty array gives none, not an empty array.
    if (array.empty()) return {};
    return objectsForModelClass(cls, pf::Value(array));
}

std::optional<pf::Bytes> VkJSONData(const pf::Array& array) {
    pf::Array out;
    out.reserve(array.size());
    // Each element is converted through VkJSONDictionary, so elements that are neither objects nor
    // dictionaries become none values.
    for (const auto& item : array) out.push(VkJSONDictionary(item));
    if (!pf::json::isValidJSONObject(pf::Value(out))) return std::nullopt;
    return writeJSON(pf::Value(out));
}

std::optional<std::string> VkJSONString(const pf::Array& array) {
    auto data = VkJSONData(array);
    if (!data) return std::nullopt;
    return bytesToString(*data);
}

// ===== NSDictionary(VkJSONHelper) =====

std::optional<std::string> VkJSONString(const pf::Dict& dict) {
    auto data = VkJSONData(pf::Value(dict));
    if (!data) return std::nullopt;
    return bytesToString(*data);
}

pf::Value _objectForKey(const pf::Dict& dict, const pf::Value& key) {
    // A nil key gives none; any other key is looked up by its text form.
    if (key.isNil()) return {};
    return dict.get(key.text());
}

}  // namespace vk
