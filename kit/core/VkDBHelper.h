#pragma once
// The kit's object-relational layer over SQLite: one table per record class (named after the
// class, one column per declared property), records saved, searched, counted and deleted
// through a database handle.
//
// Table and column names come from class and property names; they are checked (letters,
// digits and "_", not starting with a digit) and quoted as SQLite identifiers. Keys and values
// always travel as bound parameters. Conditions and orders are SQL texts written by the
// program itself; they may hold "?" placeholders filled from `params`, and never take outside
// input.
//
// A class's primary key is the column named by `setPrimaryKey`; without one it is SQLite's own
// row id, which records carry with them once saved or loaded. Each class has its database
// handle (the shared default one unless `setHelperForClass` says otherwise). A handle is safe to
// use from several threads; it opens its file lazily and closes it when destroyed.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"

struct sqlite3;

namespace vk {

class VkDBHelper : public pf::Object {
    PF_OBJECT(VkDBHelper, pf::Object)
public:
    static constexpr const char* kRowIdKey = "rowid";

    VkDBHelper();  // the default database file
    explicit VkDBHelper(std::string path);
    ~VkDBHelper() override;

    // <Documents>/VkDatabase.sqlite
    static std::string defaultPath();
    static std::shared_ptr<VkDBHelper> sharedDefault();
    // The handle of a record class: its own when one was set, else the shared default.
    static std::shared_ptr<VkDBHelper> helperForClass(const pf::Class& cls);
    static void setHelperForClass(const pf::Class& cls, std::shared_ptr<VkDBHelper> helper);
    // The primary-key column of a class: a declared property, or "rowid" (the default).
    static std::string primaryKeyOf(const pf::Class& cls);
    static void setPrimaryKey(const pf::Class& cls, std::string propertyName);

    static bool isValidIdentifier(std::string_view name);
    // "name" with inner quotes doubled.
    static std::string quoteIdentifier(std::string_view name);
    // The table name of a record class (its name); empty when the name is no valid identifier.
    static std::string tableName(const pf::Class& cls);
    // The persisted properties of a class: its own and its superclasses', root first.
    static std::vector<const pf::Property*> persistedProperties(const pf::Class& cls);

    const std::string& path() const { return m_path; }
    // Opens the file when not open yet; false when it cannot be opened.
    bool open();
    void close();

    // ----- tables -----
    bool tableExists(std::string_view table);
    // Creates the class's table when missing, and adds columns for properties the table lacks.
    bool createTable(const pf::Class& cls);
    bool clearTable(const pf::Class& cls);
    // Column names of a table (empty when it does not exist or the database cannot be opened).
    std::vector<std::string> columnsOfTable(std::string_view table);
    // Adds each named column (type TEXT) inside one transaction; on a failure the transaction
    // is rolled back and false answered.
    bool addColumns(std::string_view table, const std::vector<std::string>& names);

    // ----- records -----
    // Plain insert: fails when a record with the same primary key exists.
    bool insertToDB(pf::Object& record);
    // Insert, or update the row the record came from.
    bool saveToDB(pf::Object& record);
    bool deleteToDB(pf::Object& record);
    bool isExistsModel(pf::Object& record);
    // Rows of the class's table as new records. `count` <= 0 means no limit.
    pf::Array search(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params,
                     std::string_view order, long long offset, long long count);
    std::shared_ptr<pf::Object> searchSingle(const pf::Class& cls, std::string_view where,
                                             const std::vector<pf::Value>& params, std::string_view order);
    long long rowCount(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params = {});
    bool deleteWithClass(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params = {});

    // Runs the block between begin and commit; when the block answers false the transaction
    // is rolled back. Other threads wait until it ends.
    bool executeTransaction(const std::function<bool()>& block);
    // Runs one statement with bound parameters; false on any error.
    bool executeUpdate(std::string_view sql, const std::vector<pf::Value>& params = {});
    // The text of the last error, for the debug log.
    std::string lastError() const;

    // The row id a record carries after it was saved to or loaded from a row-id table.
    static std::optional<long long> rowIdOf(const pf::Object& record);

private:
    sqlite3* connection();
    bool ensureColumns(const pf::Class& cls, const std::string& table);
    std::optional<pf::Value> primaryKeyValue(pf::Object& record, std::string& column);

    std::string m_path;
    mutable std::recursive_mutex m_mutex;
    sqlite3* m_db = nullptr;
    // Tables created or upgraded through this handle since it opened.
    std::vector<std::string> m_readyTables;
};

}  // namespace vk
