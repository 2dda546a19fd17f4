/*
 * Holds one reply key's mapping settings and its outcome: a key, a target class and a single flag
 * go in, and a result comes out. The runtime class declaration exposes key, single and result as
 * read-write properties and smartResult as read-only, while the class is reachable only through
 * the C++ accessors.
 */
#include "kit/core/VkJSONParser.h"

namespace vk {

void VkJSONParser::declareClass(pf::ClassBuilder<VkJSONParser>& c) {
    c.property(
         "key", "NSString", [](const VkJSONParser& p) { return p.key(); },
         [](VkJSONParser& p, const pf::Value& v) { p.setKey(v); })
        .property(
            "single", "BOOL", [](const VkJSONParser& p) { return pf::Value(p.single()); },
            [](VkJSONParser& p, const pf::Value& v) { p.setSingle(v.boolValue()); })
        .property(
            "result", "id", [](const VkJSONParser& p) { return p.result(); },
            [](VkJSONParser& p, const pf::Value& v) { p.setResult(v); })
        .property("smartResult", "id", [](const VkJSONParser& p) { return p.smartResult(); }, nullptr);
}

VkJSONParser::VkJSONParser(pf::Value key, const pf::Class* clazz, bool single)
    : m_clazz(clazz), m_single(single) {
    // Routed through setKey so that a non-text key given here also becomes nil, the same as when
    // it is set through the property.
    setKey(std::move(key));
}

std::shared_ptr<VkJSONParser> VkJSONParser::objectWithKey(pf::Value key, const pf::Class* clazz) {
    return objectWithKeyClazzSingle(std::move(key), clazz, false);
}

std::shared_ptr<VkJSONParser> VkJSONParser::objectWithKeyClazzSingle(pf::Value key, const pf::Class* clazz,
                                                                     bool single) {
    return std::make_shared<VkJSONParser>(std::move(key), clazz, single);
}

void VkJSONParser::setKey(pf::Value key) {
    // The key is copied text; anything that is not text counts as no key.
    m_key = key.isString() ? std::move(key) : pf::Value();
}

pf::Value VkJSONParser::smartResult() const {
    // For example, [m] yields m, while [a, b] and [] come back unchanged.
    if (m_result.isArray() && m_result.count() == 1) return m_result.at(0);
    return m_result;
}

}  // namespace vk
