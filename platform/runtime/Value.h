#pragma once
// The dynamic value: what the platform calls `id`. One small handle that is nil, the JSON null,
// a boolean, an integer, a real, a text, bytes, an array, a dictionary, a date or an object.
//
// Texts, bytes and dates are immutable and shared; arrays and dictionaries are shared and mutable
// (copying a Value copies the reference, as the platform's mutable containers behave). Reading
// never throws: every conversion answers the empty value of its kind when the value is of another
// kind, which is also how the JSON null answers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/ValueArena.h"

namespace pf {

class Object;
class Value;
struct ArrayStorage;
struct DictStorage;

// An instant, in seconds since 1970-01-01T00:00:00Z.
struct Date {
    double secondsSince1970 = 0;
    friend bool operator==(Date, Date) = default;

    // The instants calendar conversions accept: 0001-01-01 00:00:00 to 9999-12-31 23:59:59 UTC.
    // A date read back from a damaged archive may hold any double; converting that to time_t or
    // calendar fields unclamped is undefined.
    static constexpr double kEarliestCalendarSeconds = -62135596800.0;
    static constexpr double kLatestCalendarSeconds = 253402300799.0;

    // Whole seconds (floored) clamped to the calendar range; nothing for a NaN.
    std::optional<std::int64_t> calendarSeconds() const {
        const double t = secondsSince1970;
        if (t != t) return std::nullopt;
        if (t <= kEarliestCalendarSeconds) return static_cast<std::int64_t>(kEarliestCalendarSeconds);
        if (t >= kLatestCalendarSeconds) return static_cast<std::int64_t>(kLatestCalendarSeconds);
        const auto whole = static_cast<std::int64_t>(t);  // in range here, so the cast is defined
        return static_cast<double>(whole) > t ? whole - 1 : whole;
    }
};

using Bytes = std::vector<std::uint8_t>;

// Element buffers of arrays and dictionaries. They are vectors; their allocator places the
// buffers of a parsed reply in the reply's memory (see ValueArena.h) and any other on the heap.
using ValueVector = std::vector<Value, ValueAllocator<Value>>;

// Number of UTF-16 code units needed for the UTF-8 text (invalid bytes count one unit each).
std::size_t utf16Length(std::string_view utf8);

// Shared, mutable array with reference semantics.
class Array {
public:
    Array();  // a new empty array
    explicit Array(std::shared_ptr<ArrayStorage> storage);
    Array(std::initializer_list<Value> items);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Element at index, nil when out of range.
    Value at(std::size_t index) const;
    Value operator[](std::size_t index) const;
    void push(Value v);
    void insert(std::size_t index, Value v);  // clamps to the end
    void set(std::size_t index, Value v);     // ignored out of range
    void removeAt(std::size_t index);         // ignored out of range
    void clear();
    void reserve(std::size_t n);

    ValueVector& items();
    const ValueVector& items() const;
    ValueVector::const_iterator begin() const;
    ValueVector::const_iterator end() const;

    bool sameAs(const Array& other) const { return m_storage == other.m_storage; }
    Array shallowCopy() const;

private:
    friend class Value;
    std::shared_ptr<ArrayStorage> m_storage;
};

// Shared, mutable dictionary with text keys and reference semantics. Keeps insertion order, so
// written JSON and descriptions are stable.
class Dict {
public:
    using Entry = std::pair<std::string, Value>;
    using Entries = std::vector<Entry, ValueAllocator<Entry>>;

    Dict();  // a new empty dictionary
    explicit Dict(std::shared_ptr<DictStorage> storage);
    Dict(std::initializer_list<Entry> entries);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    bool contains(std::string_view key) const;
    // Value for the key, nil when absent.
    Value get(std::string_view key) const;
    Value operator[](std::string_view key) const;
    // Stores the value; a nil value removes the key.
    void set(std::string_view key, Value v);
    void remove(std::string_view key);
    void clear();
    void reserve(std::size_t n);
    std::vector<std::string> keys() const;

    const Entries& entries() const;
    Entries::const_iterator begin() const;
    Entries::const_iterator end() const;

    bool sameAs(const Dict& other) const { return m_storage == other.m_storage; }
    Dict shallowCopy() const;

private:
    friend class Value;
    std::shared_ptr<DictStorage> m_storage;
};

class Value {
public:
    enum class Kind : std::uint8_t { Nil, Null, Bool, Int, Real, String, Data, Array, Dict, Date, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    static Value null();
    Value(bool b);
    Value(int i);
    Value(unsigned i);
    Value(long i);
    Value(long long i);
    Value(unsigned long i);
    Value(unsigned long long i);
    Value(double d);
    Value(const char* s);
    Value(std::string_view s);
    Value(std::string&& s);
    Value(const std::string& s);
    static Value data(Bytes bytes);
    // A text whose UTF-8 bytes already live in storage that `owner` keeps alive (a reader's
    // string block, say): no copy is made, and the owner lives as long as the text does.
    static Value sharedText(std::shared_ptr<const void> owner, std::string_view bytes);
    Value(pf::Array a);
    Value(pf::Dict d);
    Value(pf::Date d);
    Value(std::shared_ptr<Object> o);
    template <class T>
        requires std::is_base_of_v<Object, T>
    Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

    Kind kind() const { return m_kind; }
    bool isNil() const { return m_kind == Kind::Nil; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Nil or null: "nothing there".
    bool isNone() const { return m_kind == Kind::Nil || m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInt() const { return m_kind == Kind::Int; }
    bool isReal() const { return m_kind == Kind::Real; }
    bool isNumber() const { return m_kind == Kind::Bool || m_kind == Kind::Int || m_kind == Kind::Real; }
    bool isString() const { return m_kind == Kind::String; }
    bool isData() const { return m_kind == Kind::Data; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isDict() const { return m_kind == Kind::Dict; }
    bool isDate() const { return m_kind == Kind::Date; }
    bool isObject() const { return m_kind == Kind::Object; }
    explicit operator bool() const { return !isNil(); }

    // Text content of a text value; the empty text for every other kind.
    std::string_view textView() const;
    // The text form: a text as it is, a number in its shortest decimal form ("1", "2.5"), a
    // boolean as "1" or "0", the empty text for anything else.
    std::string text() const;
    // Length in UTF-16 units of a text; 0 for other kinds.
    std::size_t length() const;

    // Numeric readings. Texts are read as the platform reads them: leading white space, an
    // optional sign, digits; anything unreadable gives 0. Never throws.
    int intValue() const;
    long long integerValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // Bytes of a data value (empty for other kinds).
    const Bytes& bytes() const;
    pf::Date date() const;  // epoch for non-dates

    // Array or dictionary handle. For other kinds a fresh empty container, so a caller reading a
    // null or nil as a container sees it empty.
    pf::Array array() const;
    pf::Dict dict() const;

    // Containers: count of an array or dictionary, 0 otherwise.
    std::size_t count() const;
    Value operator[](std::string_view key) const;  // dictionary lookup, nil otherwise
    Value operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    Value at(std::size_t index) const;             // array element, nil out of range
    // Dotted key path through nested dictionaries ("a.b.c").
    Value valueForKeyPath(std::string_view path) const;

    std::shared_ptr<Object> object() const;
    template <class T>
    std::shared_ptr<T> as() const {
        return std::dynamic_pointer_cast<T>(object());
    }

    // Deep equality as the platform's isEqual: numbers compare by value (1 == 1.0, true == 1),
    // containers element-wise, objects by identity.
    bool equals(const Value& other) const;
    friend bool operator==(const Value& a, const Value& b) { return a.equals(b); }

    // A description in the platform's style, for logs.
    std::string description() const;

private:
    Kind m_kind = Kind::Nil;
    union {
        bool b;
        long long i;
        double d;
    } m_scalar{};  // a text keeps its byte count in `i`
    // Bytes, containers, object; for a text, its first byte (shared with whatever owns it).
    std::shared_ptr<const void> m_ref;
};

// Shortest decimal text of a real that reads back the same ("0.1", "2.5", "1e+21").
std::string formatReal(double d);

struct ArrayStorage {
    ArrayStorage() = default;
    explicit ArrayStorage(ValueVector v) : items(std::move(v)) {}
    ValueVector items;
};

struct DictStorage {
    DictStorage() = default;
    explicit DictStorage(Dict::Entries e) : entries(std::move(e)) {}
    Dict::Entries entries;
    // Built lazily once the dictionary grows past a handful of keys.
    mutable std::vector<std::uint32_t> index;  // open-addressing slots, 0 = empty, else entry+1
    mutable bool indexValid = false;
    std::ptrdiff_t find(std::string_view key) const;
};

}  // namespace pf
