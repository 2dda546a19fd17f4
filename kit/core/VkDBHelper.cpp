/*
 * Persists records of reflected classes in SQLite, one table per class named after it, with a
 * column for each property that has both a getter and a setter. Each helper owns one lazily opened
 * connection to its file; classes are routed to a helper, and to a primary key, by process-wide
 * settings that a subclass inherits from its nearest configured ancestor. Every write or read
 * first derives the table name, takes the helper's lock and reaches the connection through
 * `open()`. `createTable` builds a table or adds its missing columns once per open connection, and
 * each record carries its row id as an associated value set by inserts and searches.
 */
#include "kit/core/VkDBHelper.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

namespace vk {

namespace {

// Only the address of this byte matters: it is the key under which a record's row id is attached.
const char kRowIdAssociation = 0;
// The alias for `rowid` in searches, so that column 0 of every result row is the row id, ahead of
// the table's own columns.
constexpr const char* kRowIdColumn = "__vk_rowid";

// Process-wide routing of classes to helpers and to primary-key property names, guarded by its own
// mutex rather than any helper's.
struct ClassSettings {
    std::mutex mutex;
    std::map<const pf::Class*, std::shared_ptr<VkDBHelper>> helpers;
    std::map<const pf::Class*, std::string> primaryKeys;
};

ClassSettings& settings() {
    // Allocated once and never destroyed, so lookups during process exit still find it.
    static auto* s = new ClassSettings;
    return *s;
}

// Finalises its statement on every path.
class Statement {
public:
    // A failed prepare leaves the handle null, and `operator bool` then reports false; a null
    // database is treated the same way.
    Statement(sqlite3* db, std::string_view sql) {
        if (db && sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    bool bindAll(const std::vector<pf::Value>& params) {
        // The number of values must equal the number of "?" marks, so a surplus or missing value
        // fails before anything is bound.
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(m_stmt)) return false;
        for (std::size_t i = 0; i < params.size(); ++i)
            if (!bind(static_cast<int>(i) + 1, params[i])) return false;
        return true;
    }

    bool bind(int index, const pf::Value& v) {
        switch (v.kind()) {
        case pf::Value::Kind::Nil:
        case pf::Value::Kind::Null:
        case pf::Value::Kind::Object:
            // Object values have no column form and are stored as NULL, like nil and null.
            return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
        case pf::Value::Kind::Bool:
            return sqlite3_bind_int(m_stmt, index, v.boolValue() ? 1 : 0) == SQLITE_OK;
        case pf::Value::Kind::Int:
            return sqlite3_bind_int64(m_stmt, index, v.integerValue()) == SQLITE_OK;
        case pf::Value::Kind::Real:
            return sqlite3_bind_double(m_stmt, index, v.doubleValue()) == SQLITE_OK;
        case pf::Value::Kind::Date:
            // Dates are stored as seconds since 1970 in a REAL column; `readColumn` turns them
            // back into dates only for NSDate properties.
            return sqlite3_bind_double(m_stmt, index, v.date().secondsSince1970) == SQLITE_OK;
        case pf::Value::Kind::String: {
            const auto t = v.textView();
            return sqlite3_bind_text(m_stmt, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        case pf::Value::Kind::Data: {
            const auto& b = v.bytes();
            return sqlite3_bind_blob(m_stmt, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        case pf::Value::Kind::Array:
        case pf::Value::Kind::Dict: {
            // Arrays and dictionaries are stored as JSON text; when they cannot be written as
            // JSON, NULL is stored instead.
            const auto json = pf::json::write(v, true);
            if (!json) return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
            return sqlite3_bind_text(m_stmt, index, json->data(), static_cast<int>(json->size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        }
        }
        return false;
    }

    // Runs a statement that returns no rows.
    bool run() {
        const int rc = sqlite3_step(m_stmt);
        // A statement that yields a row also counts as success, since only the first step is
        // taken.
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Matches by prefix of the property's type text, so these four container names and any longer name
// starting with one of them are parsed from JSON on read.
bool isContainerType(const std::string& type) {
    return type.rfind("NSArray", 0) == 0 || type.rfind("NSMutableArray", 0) == 0 ||
           type.rfind("NSDictionary", 0) == 0 || type.rfind("NSMutableDictionary", 0) == 0;
}

// Scalars map by kind; object properties map by type text, with NSNumber to NUMERIC, NSData to
// BLOB, NSDate to REAL and any other type to TEXT.
std::string columnType(const pf::Property& p) {
    switch (p.kind) {
    case pf::PropertyKind::Bool:
    case pf::PropertyKind::Integer:
        return "INTEGER";
    case pf::PropertyKind::Real:
        return "REAL";
    case pf::PropertyKind::Object:
        break;
    }
    const std::string type = p.typeText();
    if (type == "NSNumber") return "NUMERIC";
    if (type == "NSData") return "BLOB";
    if (type == "NSDate") return "REAL";
    return "TEXT";
}

// Converts by the stored SQLite type, not by the column's declared type; the property only chooses
// dates for REAL and JSON for TEXT. For example, the text "[1,2]" becomes an array for an NSArray
// property, while "abc" stays text because it does not parse into an array or dictionary.
pf::Value readColumn(sqlite3_stmt* stmt, int i, const pf::Property* p) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return pf::Value(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(stmt, i);
        if (p && p->typeText() == "NSDate") return pf::Value(pf::Date{d});
        return pf::Value(d);
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        std::string s(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (p && isContainerType(p->typeText())) {
            pf::Value parsed = pf::json::parse(s);
            if (parsed.isArray() || parsed.isDict()) return parsed;
        }
        return pf::Value(std::move(s));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        return pf::Value::data(pf::Bytes(data, data + n));
    }
    default:
        // NULL, and any other type, becomes an empty value.
        return {};
    }
}

}  // namespace

void VkDBHelper::declareClass(pf::ClassBuilder<VkDBHelper>&) {}

VkDBHelper::VkDBHelper() : m_path(defaultPath()) {}

VkDBHelper::VkDBHelper(std::string path) : m_path(std::move(path)) {}

VkDBHelper::~VkDBHelper() { close(); }

// For example, a documents folder "/d" gives "/d/VkDatabase.sqlite".
std::string VkDBHelper::defaultPath() { return pf::Sandbox::documentsPath() + "/VkDatabase.sqlite"; }

std::shared_ptr<VkDBHelper> VkDBHelper::sharedDefault() {
    static auto* helper = new std::shared_ptr<VkDBHelper>(std::make_shared<VkDBHelper>());
    return *helper;
}

// Walks from the class up through its superclasses; the first one with a registered helper wins,
// so registering a base class covers every subclass not registered itself.
std::shared_ptr<VkDBHelper> VkDBHelper::helperForClass(const pf::Class& cls) {
    {
        auto& s = settings();
        std::lock_guard lock(s.mutex);
        for (const pf::Class* c = &cls; c; c = c->superclass()) {
            const auto it = s.helpers.find(c);
            if (it != s.helpers.end()) return it->second;
        }
    }
    return sharedDefault();
}

void VkDBHelper::setHelperForClass(const pf::Class& cls, std::shared_ptr<VkDBHelper> helper) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    // An empty helper removes the entry, letting the class fall back to an ancestor's helper or
    // the shared default.
    if (helper) s.helpers[&cls] = std::move(helper);
    else s.helpers.erase(&cls);
}

// Same walk as `helperForClass`; with no setting anywhere in the chain, the key is the row id.
std::string VkDBHelper::primaryKeyOf(const pf::Class& cls) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    for (const pf::Class* c = &cls; c; c = c->superclass()) {
        const auto it = s.primaryKeys.find(c);
        if (it != s.primaryKeys.end()) return it->second;
    }
    return kRowIdKey;
}

void VkDBHelper::setPrimaryKey(const pf::Class& cls, std::string propertyName) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.primaryKeys[&cls] = std::move(propertyName);
}

// Accepts 1 to 128 ASCII letters, digits or underscores, not starting with a digit: "user_id"
// passes, "2nd" and "first-name" fail. Table and column names must pass this before being spliced
// into SQL.
bool VkDBHelper::isValidIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (name.front() >= '0' && name.front() <= '9') return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        if (!ok) return false;
    }
    return true;
}

// Doubles each double quote inside the name: a"b becomes "a""b".
std::string VkDBHelper::quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// An empty name tells every caller that the class cannot be stored.
std::string VkDBHelper::tableName(const pf::Class& cls) {
    return isValidIdentifier(cls.name()) ? cls.name() : std::string();
}

// The chain stops below the root object class and is then walked root-first, so base-class
// properties come first and a name already taken by a base class is not added again for a
// subclass.
std::vector<const pf::Property*> VkDBHelper::persistedProperties(const pf::Class& cls) {
    std::vector<const pf::Class*> chain;
    for (const pf::Class* c = &cls; c && c != &pf::Object::staticClass(); c = c->superclass()) chain.push_back(c);
    std::vector<const pf::Property*> out;
    std::set<std::string, std::less<>> seen;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : (*it)->ownProperties())
            if (p.get && p.set && isValidIdentifier(p.name) && p.name != kRowIdKey && seen.insert(p.name).second)
                out.push_back(&p);
    return out;
}

bool VkDBHelper::open() {
    std::lock_guard lock(m_mutex);
    if (m_db) return true;
    const auto parent = std::filesystem::path(m_path).parent_path();
    // The parent folder is made first because SQLite can create the file but not its folders.
    if (!parent.empty()) pf::Sandbox::ensureDirectory(parent.string());
    sqlite3* db = nullptr;
    // FULLMUTEX makes the connection serialise its own calls; NOFOLLOW refuses to open the
    // database through a symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(m_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        pf::log("database cannot be opened: " + m_path);
        // The handle is closed even on failure because sqlite3_open_v2 may still hand one back.
        sqlite3_close(db);
        return false;
    }
    // Waits up to 2000 ms on a locked database before a statement fails with busy.
    sqlite3_busy_timeout(db, 2000);
    m_db = db;
    return true;
}

void VkDBHelper::close() {
    std::lock_guard lock(m_mutex);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    // Forgetting the checked tables makes `createTable` verify columns again after the next open.
    m_readyTables.clear();
}

// Opens on demand, so every operation that reaches the database may create its file.
sqlite3* VkDBHelper::connection() { return open() ? m_db : nullptr; }

std::string VkDBHelper::lastError() const {
    std::lock_guard lock(m_mutex);
    return m_db ? sqlite3_errmsg(m_db) : "database not open";
}

bool VkDBHelper::executeUpdate(std::string_view sql, const std::vector<pf::Value>& params) {
    std::lock_guard lock(m_mutex);
    Statement stmt(connection(), sql);
    return stmt && stmt.bindAll(params) && stmt.run();
}

bool VkDBHelper::executeTransaction(const std::function<bool()>& block) {
    std::lock_guard lock(m_mutex);
    sqlite3* db = connection();
    if (!db || !block) return false;
    // Already inside a transaction of this handle: the outer one decides.
    if (!sqlite3_get_autocommit(db)) return block();
    if (!executeUpdate("BEGIN TRANSACTION")) return false;
    // A block answering false, or a failed commit, rolls back everything the block did.
    if (block() && executeUpdate("COMMIT TRANSACTION")) return true;
    executeUpdate("ROLLBACK TRANSACTION");
    return false;
}

bool VkDBHelper::tableExists(std::string_view table) {
    std::lock_guard lock(m_mutex);
    Statement stmt(connection(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    return stmt && stmt.bind(1, pf::Value(table)) && sqlite3_step(stmt.get()) == SQLITE_ROW;
}

std::vector<std::string> VkDBHelper::columnsOfTable(std::string_view table) {
    std::vector<std::string> out;
    if (!isValidIdentifier(table)) return out;
    std::lock_guard lock(m_mutex);
    // The table name is bound as a parameter; no rows come back for a table that does not exist.
    Statement stmt(connection(), "SELECT name FROM pragma_table_info(?)");
    if (!stmt || !stmt.bind(1, pf::Value(table))) return out;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (name) out.emplace_back(name);
    }
    return out;
}

bool VkDBHelper::addColumns(std::string_view table, const std::vector<std::string>& names) {
    // All names are checked before the transaction starts, so one bad name means no column is
    // added at all.
    if (!isValidIdentifier(table)) return false;
    for (const auto& n : names)
        if (!isValidIdentifier(n)) return false;
    return executeTransaction([&] {
        for (const auto& n : names) {
            const std::string sql =
                "ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + quoteIdentifier(n) + " TEXT";
            pf::log("sql = " + sql);
            if (!executeUpdate(sql)) return false;
        }
        return true;
    });
}

// Unlike `addColumns`, each missing column gets the type `columnType` gives its property; a
// failure rolls back every column added in this pass.
bool VkDBHelper::ensureColumns(const pf::Class& cls, const std::string& table) {
    const auto existing = columnsOfTable(table);
    const std::set<std::string, std::less<>> have(existing.begin(), existing.end());
    return executeTransaction([&] {
        for (const pf::Property* p : persistedProperties(cls)) {
            if (have.count(p->name)) continue;
            const std::string sql = "ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " +
                                    quoteIdentifier(p->name) + " " + columnType(*p);
            if (!executeUpdate(sql)) return false;
        }
        return true;
    });
}

bool VkDBHelper::createTable(const pf::Class& cls) {
    const std::string table = tableName(cls);
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    if (!connection()) return false;
    // `m_readyTables` lists tables already created or checked on this connection, so later calls
    // skip the schema queries.
    if (std::find(m_readyTables.begin(), m_readyTables.end(), table) != m_readyTables.end()) return true;
    if (tableExists(table)) {
        if (!ensureColumns(cls, table)) return false;
        m_readyTables.push_back(table);
        return true;
    }
    const std::string pk = primaryKeyOf(cls);
    std::string columns;
    for (const pf::Property* p : persistedProperties(cls)) {
        if (!columns.empty()) columns += ", ";
        columns += quoteIdentifier(p->name) + " " + columnType(*p);
        // When the key is the row id, no property carries this name, and the table relies on
        // SQLite's own rowid.
        if (p->name == pk) columns += " PRIMARY KEY";
    }
    // A class without properties still gets a table: its rows are row ids only.
    if (columns.empty()) columns = quoteIdentifier("__vk_none") + " TEXT";
    // IF NOT EXISTS keeps a table made between the existence check and here from failing the
    // create.
    if (!executeUpdate("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(table) + " (" + columns + ")")) return false;
    m_readyTables.push_back(table);
    return true;
}

// An empty condition deletes every row; a table that was never created answers false.
bool VkDBHelper::clearTable(const pf::Class& cls) { return deleteWithClass(cls, "", {}); }

std::optional<long long> VkDBHelper::rowIdOf(const pf::Object& record) {
    const pf::Value v = record.associated(&kRowIdAssociation);
    if (!v.isInt()) return std::nullopt;
    return v.integerValue();
}

// `column` always receives the key's column name, even when no value is found; an absent value
// means the record has no key yet.
std::optional<pf::Value> VkDBHelper::primaryKeyValue(pf::Object& record, std::string& column) {
    column = primaryKeyOf(record.getClass());
    if (column == kRowIdKey) {
        const auto id = rowIdOf(record);
        if (!id) return std::nullopt;
        return pf::Value(*id);
    }
    const pf::Property* p = record.getClass().property(column);
    if (!p || !p->get) return std::nullopt;
    pf::Value v = p->get(record);
    if (v.isNone()) return std::nullopt;
    // For integer keys, 0 counts as unassigned, so a record with key 0 is inserted rather than
    // updated.
    if (p->kind == pf::PropertyKind::Integer && v.integerValue() == 0) return std::nullopt;  // not assigned yet
    return v;
}

bool VkDBHelper::insertToDB(pf::Object& record) {
    const pf::Class& cls = record.getClass();
    const std::string table = tableName(cls);
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    if (!createTable(cls)) return false;
    const std::string pk = primaryKeyOf(cls);
    std::string names, marks;
    std::vector<pf::Value> values;
    const pf::Property* autoKey = nullptr;
    for (const pf::Property* p : persistedProperties(cls)) {
        pf::Value v = p->get(record);
        // An empty integer key (nothing, or 0 as scalar properties start) is assigned by the
        // database.
        if (p->name == pk && columnType(*p) == "INTEGER" && (v.isNone() || v.integerValue() == 0)) {
            autoKey = p;
            continue;
        }
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoteIdentifier(p->name);
        marks += "?";
        values.push_back(std::move(v));
    }
    // A record with no columns to write still makes a row, via DEFAULT VALUES.
    const std::string sql = names.empty()
                                ? "INSERT INTO " + quoteIdentifier(table) + " DEFAULT VALUES"
                                : "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + marks + ")";
    if (!executeUpdate(sql, values)) return false;
    // Read straight after the insert on the same connection, under the helper's lock.
    const long long rowid = sqlite3_last_insert_rowid(m_db);
    record.setAssociated(&kRowIdAssociation, pf::Value(rowid));
    if (autoKey) autoKey->set(record, pf::Value(rowid));
    return true;
}

bool VkDBHelper::saveToDB(pf::Object& record) {
    const pf::Class& cls = record.getClass();
    const std::string table = tableName(cls);
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    if (!createTable(cls)) return false;
    std::string pkColumn;
    const auto key = primaryKeyValue(record, pkColumn);
    // Without a key there is no row to match, so the record is inserted.
    if (!key) return insertToDB(record);
    std::string assignments;
    std::vector<pf::Value> values;
    // Every property is written, including the key column itself.
    for (const pf::Property* p : persistedProperties(cls)) {
        if (!assignments.empty()) assignments += ", ";
        assignments += quoteIdentifier(p->name) + " = ?";
        values.push_back(p->get(record));
    }
    if (!assignments.empty()) {
        values.push_back(*key);
        // With the row-id key the row is matched on SQLite's rowid, since the table has no such
        // column.
        const std::string where = pkColumn == kRowIdKey ? "rowid" : quoteIdentifier(pkColumn);
        if (!executeUpdate("UPDATE " + quoteIdentifier(table) + " SET " + assignments + " WHERE " + where + " = ?",
                           values))
            return false;
        // No row changed means none had this key, so the record is inserted instead; a class with
        // no properties always takes that path.
        if (sqlite3_changes(m_db) > 0) return true;
    }
    return insertToDB(record);
}

bool VkDBHelper::deleteToDB(pf::Object& record) {
    const std::string table = tableName(record.getClass());
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    std::string pkColumn;
    const auto key = primaryKeyValue(record, pkColumn);
    if (!key || !tableExists(table)) return false;
    const std::string where = pkColumn == kRowIdKey ? "rowid" : quoteIdentifier(pkColumn);
    // Answers true when the statement runs, even when no row had this key.
    return executeUpdate("DELETE FROM " + quoteIdentifier(table) + " WHERE " + where + " = ?", {*key});
}

bool VkDBHelper::isExistsModel(pf::Object& record) {
    const std::string table = tableName(record.getClass());
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    std::string pkColumn;
    const auto key = primaryKeyValue(record, pkColumn);
    if (!key || !tableExists(table)) return false;
    const std::string where = pkColumn == kRowIdKey ? "rowid" : quoteIdentifier(pkColumn);
    Statement stmt(connection(), "SELECT 1 FROM " + quoteIdentifier(table) + " WHERE " + where + " = ? LIMIT 1");
    return stmt && stmt.bind(1, *key) && sqlite3_step(stmt.get()) == SQLITE_ROW;
}

pf::Array VkDBHelper::search(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params,
                             std::string_view order, long long offset, long long count) {
    pf::Array out;
    const std::string table = tableName(cls);
    // Records are built through `cls.create()`, so a class that cannot create instances yields
    // nothing.
    if (table.empty() || !cls.canCreate()) return out;
    std::lock_guard lock(m_mutex);
    if (!tableExists(table)) return out;
    std::string sql = "SELECT rowid AS " + quoteIdentifier(kRowIdColumn) + ", * FROM " + quoteIdentifier(table);
    // The condition and order are spliced in as SQL text; `params` bind only the condition's "?"
    // marks, which come before LIMIT and OFFSET.
    if (!where.empty()) sql += " WHERE " + std::string(where);
    if (!order.empty()) sql += " ORDER BY " + std::string(order);
    sql += " LIMIT ? OFFSET ?";
    std::vector<pf::Value> all = params;
    // A count of 0 or below becomes LIMIT -1, which SQLite treats as no limit; a negative offset
    // becomes 0.
    all.emplace_back(count > 0 ? count : -1LL);
    all.emplace_back(offset > 0 ? offset : 0LL);
    Statement stmt(connection(), sql);
    if (!stmt || !stmt.bindAll(all)) {
        pf::log("database search failed: " + lastError());
        return out;
    }
    const int columns = sqlite3_column_count(stmt.get());
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        auto record = cls.create();
        if (!record) break;
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(stmt.get(), i);
            if (!name) continue;
            // Column 0 is the aliased rowid, attached to the record rather than set as a property.
            if (i == 0) {
                record->setAssociated(&kRowIdAssociation,
                                      pf::Value(static_cast<long long>(sqlite3_column_int64(stmt.get(), 0))));
                continue;
            }
            const pf::Property* p = cls.property(name);
            // Columns without a settable property of that name, like placeholder columns, are
            // skipped.
            if (!p || !p->set) continue;
            p->set(*record, readColumn(stmt.get(), i, p));
        }
        out.push(pf::Value(record));
    }
    return out;
}

std::shared_ptr<pf::Object> VkDBHelper::searchSingle(const pf::Class& cls, std::string_view where,
                                                     const std::vector<pf::Value>& params, std::string_view order) {
    // The first row by the given order, or null when there is none or the search fails.
    const pf::Array rows = search(cls, where, params, order, 0, 1);
    return rows.empty() ? nullptr : rows.at(0).object();
}

long long VkDBHelper::rowCount(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params) {
    const std::string table = tableName(cls);
    if (table.empty()) return 0;
    std::lock_guard lock(m_mutex);
    if (!tableExists(table)) return 0;
    std::string sql = "SELECT count(*) FROM " + quoteIdentifier(table);
    if (!where.empty()) sql += " WHERE " + std::string(where);
    Statement stmt(connection(), sql);
    // A missing table, a bad condition and an empty table all answer 0.
    if (!stmt || !stmt.bindAll(params) || sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(stmt.get(), 0);
}

bool VkDBHelper::deleteWithClass(const pf::Class& cls, std::string_view where, const std::vector<pf::Value>& params) {
    const std::string table = tableName(cls);
    if (table.empty()) return false;
    std::lock_guard lock(m_mutex);
    if (!tableExists(table)) return false;
    std::string sql = "DELETE FROM " + quoteIdentifier(table);
    // An empty condition deletes every row of the table.
    if (!where.empty()) sql += " WHERE " + std::string(where);
    return executeUpdate(sql, params);
}

}  // namespace vk
