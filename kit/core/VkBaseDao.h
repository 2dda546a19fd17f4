#pragma once
// The data-access object of one record class: save, load by key, condition, order, offset and
// count, count and delete, always through the class's own database handle. Failures answer
// an error whose domain is the message and whose code is 123123.
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/VkDBHelper.h"
#include "kit/core/VkError.h"

namespace vk {

class VkBaseDao : public pf::Object {
    PF_OBJECT(VkBaseDao, pf::Object)
public:
    static constexpr long long kErrorCode = 123123;

    // Null for no class.
    static std::shared_ptr<VkBaseDao> daoWithEntityClass(const pf::Class* entityClass);
    // The registered class of that name.
    static std::shared_ptr<VkBaseDao> daoWithEntityClassName(std::string_view name);
    // Keeps the class and its handle and creates the class's table when missing.
    void initWithEntityClass(const pf::Class& entityClass);

    const pf::Class* entityClass() const { return m_entityClass; }
    std::shared_ptr<VkDBHelper> globalHelper() const { return m_helper; }

    // Each answers null on success.
    std::shared_ptr<VkError> saveEntity(const std::shared_ptr<pf::Object>& entity);
    // All records inside one transaction; the error names every record that failed.
    std::shared_ptr<VkError> saveEntityWithArray(const pf::Array& entities);
    // A text key (not empty) or a number key finds the record with that primary key; a key of
    // any other kind finds nothing.
    std::shared_ptr<pf::Object> loadEntityWithKey(const pf::Value& key);
    pf::Array loadEntityWithWhere(std::string_view where, std::string_view order);
    pf::Array loadEntityWithWhere(std::string_view where, std::string_view order, long long offset, long long count);
    long long countWithWhere(std::string_view where);
    std::shared_ptr<VkError> deleteEntity(const std::shared_ptr<pf::Object>& entity);
    std::shared_ptr<VkError> deleteEntityWithKey(const pf::Value& key);
    std::shared_ptr<VkError> deleteEntityWithWhere(std::string_view where);
    bool deleteAllEntity();
    bool isExistEntity(const std::shared_ptr<pf::Object>& entity);

private:
    bool ready() const { return m_entityClass && m_helper; }
    const pf::Class* m_entityClass = nullptr;
    std::shared_ptr<VkDBHelper> m_helper;
};

// "%@" of a value as the error messages show it: a text as it is, an object's description,
// "(null)" for nothing.
std::string vkDescribe(const pf::Value& v);

}  // namespace vk
