#pragma once
// One reply-key parser of the JSON mapping. A screen makes one parser per top-level key of a
// reply, hands them to `parseToObjectWithParsers` (NSData+VkJSONHelper.h) and reads `result`.
#include <memory>

#include "platform/runtime/Object.h"

namespace vk {

class VkJSONParser : public pf::Object {
    PF_OBJECT(VkJSONParser, pf::Object)
public:
    VkJSONParser() = default;
    // initWithKey:clazz:single:
    VkJSONParser(pf::Value key, const pf::Class* clazz, bool single);

    // A new parser with `single` NO: the constructor every screen uses. A nil or empty key
    // stands for the whole reply; a null class hands the raw JSON value over.
    static std::shared_ptr<VkJSONParser> objectWithKey(pf::Value key, const pf::Class* clazz);
    static std::shared_ptr<VkJSONParser> objectWithKeyClazzSingle(pf::Value key, const pf::Class* clazz, bool single);

    // The reply key: nil, or a text.
    const pf::Value& key() const { return m_key; }
    void setKey(pf::Value key);
    const pf::Class* clazz() const { return m_clazz; }
    void setClazz(const pf::Class* clazz) { m_clazz = clazz; }
    bool single() const { return m_single; }
    void setSingle(bool single) { m_single = single; }

    // What the mapping produced: one model, an array of models, a raw JSON value, or nil.
    const pf::Value& result() const { return m_result; }
    void setResult(pf::Value result) { m_result = std::move(result); }
    // `result`, except that an array of exactly one element yields that element.
    pf::Value smartResult() const;

private:
    pf::Value m_key;
    const pf::Class* m_clazz = nullptr;
    bool m_single = false;
    pf::Value m_result;
};

}  // namespace vk
