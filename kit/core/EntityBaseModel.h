#pragma once
// Small bases of the data layer: a builder of instances of a class, a named service record,
// and a list of records kept in step with the database.
#include <functional>
#include <memory>
#include <string>

#include "kit/core/RequestHelper.h"
#include "kit/core/VkDBHelper.h"

namespace vk {

class VkBaseBuilder : public pf::Object {
    PF_OBJECT(VkBaseBuilder, pf::Object)
public:
    static std::shared_ptr<VkBaseBuilder> builderWithClass(const pf::Class* clazz);
    // Only registered class names are found.
    static std::shared_ptr<VkBaseBuilder> builderWithClassName(std::string_view name);

    const pf::Class* clazz = nullptr;
    // A new instance of `clazz` passed through `buildAnObject`; null without a class.
    std::shared_ptr<pf::Object> build();
    // Subclasses configure the new instance here.
    virtual std::shared_ptr<pf::Object> buildAnObject(std::shared_ptr<pf::Object> object) { return object; }
};

class VkBaseService : public pf::Object {
    PF_OBJECT(VkBaseService, pf::Object)
public:
    std::string name;
    long long state() const { return 0; }
    pf::Dict dic() const { return m_dic; }

private:
    pf::Dict m_dic;
};

// A list of records of one class. Adding a record saves it, removing one deletes it from the
// database; each change is announced to observers of the key "array". Indexes outside the list
// change neither the list nor the database.
class EntityBaseModel : public pf::Object {
    PF_OBJECT(EntityBaseModel, pf::Object)
public:
    // The model's own class's handle.
    EntityBaseModel();
    ~EntityBaseModel() override;
    // A model for records of `cls`, with that class's handle; the table is created when missing.
    static std::shared_ptr<EntityBaseModel> modelWithClass(const pf::Class& cls);

    pf::Value data;
    const pf::Class* dataClass = nullptr;
    pf::Value result;
    pf::Array array;
    pf::Dict dic;
    long long tag = 0;
    std::shared_ptr<VkDBHelper> dbHelper;
    // Its operations are cancelled when the model goes away.
    std::shared_ptr<RequestHelper> requestHelper;

    // Each answers whether the list changed.
    bool addObject(const std::shared_ptr<pf::Object>& record);
    bool insertObject(const std::shared_ptr<pf::Object>& record, std::size_t index);
    bool removeLastObject();
    bool removeObjectAtIndex(std::size_t index);
};

}  // namespace vk
