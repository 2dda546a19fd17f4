/*
 * Implements the data-access object over VkDBHelper. Construction binds an entity class to its
 * helper and creates the class's table first. Saving, deleting and checking one record ask for the
 * helper of that record's own class. Batch, key, condition and count operations use the bound
 * class and helper and first require ready(). Failures become a VkError with kErrorCode whose
 * message is built with vkDescribe.
 */
#include "kit/core/VkBaseDao.h"

namespace vk {

namespace {
std::shared_ptr<VkError> daoError(std::string message) {
    return VkError::errorWithDomain(std::move(message), VkBaseDao::kErrorCode);
}
}  // namespace

// Checks run in this order: nil gives "(null)", a text is copied as it is without quotes, an
// object uses its description, and any other value uses the value's own description.
std::string vkDescribe(const pf::Value& v) {
    if (v.isNil()) return "(null)";
    if (v.isString()) return std::string(v.textView());
    if (auto o = v.object()) return o->description();
    return v.description();
}

void VkBaseDao::declareClass(pf::ClassBuilder<VkBaseDao>&) {}

std::shared_ptr<VkBaseDao> VkBaseDao::daoWithEntityClass(const pf::Class* entityClass) {
    if (!entityClass) return nullptr;
    auto dao = std::make_shared<VkBaseDao>();
    // The table is created here, before the object is handed out, so later loads and saves find
    // it.
    dao->initWithEntityClass(*entityClass);
    return dao;
}

std::shared_ptr<VkBaseDao> VkBaseDao::daoWithEntityClassName(std::string_view name) {
    return daoWithEntityClass(pf::Class::named(name));
}

void VkBaseDao::initWithEntityClass(const pf::Class& entityClass) {
    m_entityClass = &entityClass;
    m_helper = VkDBHelper::helperForClass(entityClass);
    m_helper->createTable(entityClass);
}

std::shared_ptr<VkError> VkBaseDao::saveEntity(const std::shared_ptr<pf::Object>& entity) {
    if (!entity) return daoError("[save error] :(null)");
    // The record's own class decides its database, whatever this object was made for.
    if (VkDBHelper::helperForClass(entity->getClass())->insertToDB(*entity)) return nullptr;
    return daoError("[save error] :" + entity->description());
}

std::shared_ptr<VkError> VkBaseDao::saveEntityWithArray(const pf::Array& entities) {
    // An empty array counts as a failure, not as a save of nothing.
    if (entities.empty()) return daoError("[save error] :" + vkDescribe(pf::Value(entities)));
    if (!ready()) return daoError("[save error] :" + vkDescribe(pf::Value(entities)));
    std::string failed;
    // Every insert runs inside one transaction on the bound helper, and the block always answers
    // true, so the transaction commits whatever failed.
    m_helper->executeTransaction([&] {
        for (const auto& v : entities) {
            auto entity = v.object();
            // A non-object element also counts as failed; descriptions pile up space-separated,
            // for example "A B ", and the error message lists them.
            if (!entity || !m_helper->insertToDB(*entity)) failed += vkDescribe(v) + " ";
        }
        // Records that went in stay in: a failed record is reported, not a reason to undo.
        return true;
    });
    if (failed.empty()) return nullptr;
    return daoError("[save error] :" + failed);
}

std::shared_ptr<pf::Object> VkBaseDao::loadEntityWithKey(const pf::Value& key) {
    if (!ready()) return nullptr;
    // An empty text and any key that is not a text, integer, real or bool (nil, array, object)
    // find nothing without querying.
    if (key.isString() && key.textView().empty()) return nullptr;
    if (!key.isString() && !key.isInt() && !key.isReal() && !key.isBool()) return nullptr;
    const std::string pk = VkDBHelper::primaryKeyOf(*m_entityClass);
    // The rowid key maps to SQLite's rowid column; any other primary key becomes a quoted column
    // name.
    const std::string column = pk == VkDBHelper::kRowIdKey ? "rowid" : VkDBHelper::quoteIdentifier(pk);
    // A key name that is not a valid identifier stops here, before any SQL; the key value itself
    // is always bound to the "?" placeholder.
    if (pk != VkDBHelper::kRowIdKey && !VkDBHelper::isValidIdentifier(pk)) return nullptr;
    return m_helper->searchSingle(*m_entityClass, column + " = ?", {key}, "");
}

pf::Array VkBaseDao::loadEntityWithWhere(std::string_view where, std::string_view order) {
    // With no window given, the load takes rows from offset 0, at most 1000 of them.
    return loadEntityWithWhere(where, order, 0, 1000);
}

pf::Array VkBaseDao::loadEntityWithWhere(std::string_view where, std::string_view order, long long offset,
                                         long long count) {
    if (!ready()) return pf::Array();
    return m_helper->search(*m_entityClass, where, {}, order, offset, count);
}

long long VkBaseDao::countWithWhere(std::string_view where) {
    return ready() ? m_helper->rowCount(*m_entityClass, where) : 0;
}

std::shared_ptr<VkError> VkBaseDao::deleteEntity(const std::shared_ptr<pf::Object>& entity) {
    // The name is read before any check, so an unbound object reports "(null)" in its message.
    const std::string className = m_entityClass ? m_entityClass->name() : "(null)";
    if (entity && VkDBHelper::helperForClass(entity->getClass())->deleteToDB(*entity)) return nullptr;
    return daoError("[delete error] : " + className + " " + vkDescribe(pf::Value(entity)));
}

std::shared_ptr<VkError> VkBaseDao::deleteEntityWithKey(const pf::Value& key) {
    const std::string className = m_entityClass ? m_entityClass->name() : "(null)";
    auto fail = [&] { return daoError("[delete error] : " + className + " " + vkDescribe(key)); };
    // Without a bound class and helper, or with a key of kind none, the call fails at once.
    if (!ready() || key.isNone()) return fail();
    const std::string pk = VkDBHelper::primaryKeyOf(*m_entityClass);
    bool ok = false;
    // Rowid tables are deleted by condition. Otherwise a blank entity carrying only the primary
    // key is deleted as a record; if create() gives nothing, the call fails.
    if (pk == VkDBHelper::kRowIdKey) {
        ok = m_helper->deleteWithClass(*m_entityClass, "rowid = ?", {key});
    } else if (auto entity = m_entityClass->create()) {
        entity->setValueForKey(pk, key);
        ok = m_helper->deleteToDB(*entity);
    }
    return ok ? nullptr : fail();
}

std::shared_ptr<VkError> VkBaseDao::deleteEntityWithWhere(std::string_view where) {
    const std::string className = m_entityClass ? m_entityClass->name() : "(null)";
    if (ready() && m_helper->deleteWithClass(*m_entityClass, where)) return nullptr;
    return daoError("[delete error] : " + className + " " + std::string(where));
}

// Answers false when no class or helper is bound.
bool VkBaseDao::deleteAllEntity() { return ready() && m_helper->clearTable(*m_entityClass); }

bool VkBaseDao::isExistEntity(const std::shared_ptr<pf::Object>& entity) {
    return entity && VkDBHelper::helperForClass(entity->getClass())->isExistsModel(*entity);
}

}  // namespace vk
