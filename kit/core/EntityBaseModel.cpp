/*
 * Implements three data-layer bases. The builder asks its class for a fresh instance and hands it
 * to the overridable buildAnObject hook. The service exposes its name to the property system. The
 * model keeps its record array and the database in step: insertion saves the record and then
 * places it, removal deletes it and then drops it, and both announce the key "array". Appending is
 * routed through insertion, and removal of the last record through removal by index.
 */
#include "kit/core/EntityBaseModel.h"

#include "kit/core/VkDebugLog.h"

namespace vk {

// ----- VkBaseBuilder -----

void VkBaseBuilder::declareClass(pf::ClassBuilder<VkBaseBuilder>&) {}

std::shared_ptr<VkBaseBuilder> VkBaseBuilder::builderWithClass(const pf::Class* clazz) {
    auto b = std::make_shared<VkBaseBuilder>();
    b->clazz = clazz;
    return b;
}

std::shared_ptr<VkBaseBuilder> VkBaseBuilder::builderWithClassName(std::string_view name) {
    return builderWithClass(pf::Class::named(name));
}

std::shared_ptr<pf::Object> VkBaseBuilder::build() {
    // A builder without a class, as when builderWithClassName is given an unregistered name,
    // answers null before create is asked.
    if (!clazz) return nullptr;
    auto object = clazz->create();
    // A class whose create yields nothing also answers null, so buildAnObject never receives a
    // null instance.
    if (!object) return nullptr;
    return buildAnObject(std::move(object));
}

// ----- VkBaseService -----

void VkBaseService::declareClass(pf::ClassBuilder<VkBaseService>& c) {
    c.property("name", "NSString", [](const VkBaseService& s) { return pf::Value(s.name); },
               [](VkBaseService& s, const pf::Value& v) { s.name = v.text(); });
}

// ----- EntityBaseModel -----

void EntityBaseModel::declareClass(pf::ClassBuilder<EntityBaseModel>& c) {
    c.property("array", "NSMutableArray", [](const EntityBaseModel& m) { return pf::Value(m.array); }, nullptr)
        .property("tag", "NSInteger", [](const EntityBaseModel& m) { return pf::Value(m.tag); },
                  [](EntityBaseModel& m, const pf::Value& v) { m.tag = v.integerValue(); });
}

// The handle is for the model's own class; modelWithClass later replaces it with one for the
// record class.
EntityBaseModel::EntityBaseModel() : dbHelper(VkDBHelper::helperForClass(staticClass())) {}

EntityBaseModel::~EntityBaseModel() {
    VK_DEBUG_LOG("");
    // Pending operations are cancelled only if a request helper was ever set.
    if (requestHelper) requestHelper->cancelAllOperations();
}

std::shared_ptr<EntityBaseModel> EntityBaseModel::modelWithClass(const pf::Class& cls) {
    auto m = std::make_shared<EntityBaseModel>();
    m->dataClass = &cls;
    // This overwrites the handle made by the constructor, then makes sure the record class's table
    // exists.
    m->dbHelper = VkDBHelper::helperForClass(cls);
    m->dbHelper->createTable(cls);
    return m;
}

bool EntityBaseModel::addObject(const std::shared_ptr<pf::Object>& record) {
    // Appending is insertion at index size, which insertObject's bound check accepts.
    return insertObject(record, array.size());
}

bool EntityBaseModel::insertObject(const std::shared_ptr<pf::Object>& record, std::size_t index) {
    // The index may equal the size but not exceed it: with 3 records, 3 appends and 4 is refused.
    // A null record is refused before the database is touched.
    if (!record || index > array.size()) return false;
    // The handle comes from the record's own class rather than the model's dbHelper, so each
    // record is saved by its class's handle even when that class differs from dataClass.
    VkDBHelper::helperForClass(record->getClass())->saveToDB(*record);
    array.insert(index, pf::Value(record));
    // Old and new value are the same array, because it was changed in place.
    notifyKeyChange("array", pf::Value(array), pf::Value(array));
    return true;
}

bool EntityBaseModel::removeLastObject() {
    if (array.empty()) return false;
    return removeObjectAtIndex(array.size() - 1);
}

bool EntityBaseModel::removeObjectAtIndex(std::size_t index) {
    if (index >= array.size()) return false;
    // Only an element holding an object is deleted from the database; any other element just
    // leaves the list.
    if (auto record = array.at(index).object()) VkDBHelper::helperForClass(record->getClass())->deleteToDB(*record);
    array.removeAt(index);
    notifyKeyChange("array", pf::Value(array), pf::Value(array));
    return true;
}

}  // namespace vk
