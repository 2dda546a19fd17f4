/*
 * Loads a record's own properties from its class's database by primary key, builds the descending
 * primary-key order, saves an array of records in one transaction, and reads a class's records
 * newest key first. VkDBHelper does the storage work.
 */
#include "kit/core/NSObject+VkDB.h"

#include "kit/core/NSArray+VkDB.h"
#include "kit/core/VkDBHelper.h"

namespace vk {

void loadFromDB(pf::Object& self) {
    const pf::Class& cls = self.getClass();
    const std::string pk = VkDBHelper::primaryKeyOf(cls);
    pf::Value key;
    std::string column;
    // With the row-id key, the row id is used and matched against the "rowid" column. An object
    // without a row id loads nothing.
    if (pk == VkDBHelper::kRowIdKey) {
        const auto id = VkDBHelper::rowIdOf(self);
        if (!id) return;
        key = pf::Value(*id);
        column = "rowid";
    } else {
        // A named key must pass the identifier check before it is quoted into the SQL. The key
        // value itself is bound as a parameter.
        if (!VkDBHelper::isValidIdentifier(pk)) return;
        key = self.valueForKey(pk);
        column = VkDBHelper::quoteIdentifier(pk);
    }
    if (!key.isString() && !key.isNumber()) return;
    auto found = VkDBHelper::helperForClass(cls)->searchSingle(cls, column + " = ?", {key}, "");
    if (!found) return;
    for (const auto& p : cls.ownProperties())
        if (p.get && p.set) p.set(self, p.get(*found));
}

std::string primaryKeyAndDESC(const pf::Class& cls) { return VkDBHelper::primaryKeyOf(cls) + " DESC"; }

void saveAllToDB(const pf::Array& self) {
    if (self.empty()) return;
    auto first = self.at(0).object();
    // The transaction runs on the first element's helper. Each element is inserted through its own
    // class's helper, and values that are not objects are skipped.
    auto helper = first ? VkDBHelper::helperForClass(first->getClass()) : VkDBHelper::sharedDefault();
    helper->executeTransaction([&] {
        for (const auto& v : self)
            if (auto record = v.object()) VkDBHelper::helperForClass(record->getClass())->insertToDB(*record);
        return true;
    });
}

pf::Array loadFromDBWithClass(const pf::Class& cls) {
    return VkDBHelper::helperForClass(cls)->search(cls, "", {}, primaryKeyAndDESC(cls), 0, 100);
}

}  // namespace vk
