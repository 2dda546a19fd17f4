#pragma once
// The per-application preferences store. Values are texts, numbers, booleans, dates, bytes and
// arrays and dictionaries of those. Each change is written to disk before the call returns
// (temporary file, flush, rename), so it survives a crash or restart; reads come from memory.
// A damaged file is set aside (renamed with a ".damaged" suffix) and the store starts empty.
#include <mutex>
#include <string>

#include "platform/runtime/Value.h"

namespace pf {

class UserDefaults {
public:
    // The standard store, in <preferences>/standard.defaults. Loaded on first use.
    static UserDefaults& standard();
    // Drops the in-memory copy of the standard store (after writing it); the next
    // `standard()` reloads from disk. Stored values are not deleted. Tests use it to simulate a
    // restart.
    static void resetStandard();

    explicit UserDefaults(std::string filePath);

    // The value under the key: a stored one, else a registered default, else nil. Containers
    // come back as copies.
    Value object(std::string_view key) const;
    bool contains(std::string_view key) const;  // stored (not registered defaults)
    // Stores a copy of the value (a nil value removes the key) and writes the file. False when
    // the value cannot be stored (objects, the JSON null, non-finite reals, nesting deeper than
    // about 250 levels) or the write failed; a value that cannot be stored changes nothing.
    bool set(std::string_view key, const Value& value);
    void remove(std::string_view key);
    // Defaults answered for keys without a stored value; not written to disk.
    void registerDefaults(const Dict& defaults);
    // Writes the file now; true on success.
    bool synchronize();
    Dict dictionaryRepresentation() const;
    const std::string& filePath() const { return m_path; }

private:
    void load();
    bool writeLocked();
    std::string m_path;
    mutable std::mutex m_mutex;
    Dict m_values;
    Dict m_registered;
};

}  // namespace pf
