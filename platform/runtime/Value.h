#pragma once
// The dynamic value: what the platform calls `id`. One small handle that is nil, the JSON null,
// a boolean, an integer, a real, a text, bytes, an array, a dictionary, a date or an object.
//
// Texts, bytes and dates are immutable and shared; arrays and dictionaries are shared and mutable
// (copying a Value copies the reference, as the platform's mutable containers behave). Reading
// never throws: every conversion answers the empty value of its kind when the value is of another
// kind, which is also how the JSON null answers.
//
// A value is 16 bytes: its kind and, for a scalar, the scalar; for anything else a pointer to a
// counted block. A reply of a hundred thousand records holds millions of them, so their size is
// most of a reply's memory, and counting without a separate control block is most of the speed
// of reading one.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <functional>
#include <iosfwd>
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

// The count and the home of a shared block: on the heap, or in a chunk of a reply's memory
// (ValueArena.h), which the block keeps alive.
struct CountedNode {
    std::atomic<std::uint32_t> refs{1};
    std::uint8_t chunkLog2 = 0;  // 0: on the heap; else the block lies in a chunk of 2^chunkLog2 bytes
};

// A dictionary key. Keys of up to seven bytes (most keys of a reply) are kept in the key itself;
// a longer one is a block: counted on the heap, or placed in a reply's memory by a reader, which
// shares it between all the records that use it.
class Key {
public:
    static constexpr std::size_t kInlineBytes = 7;

    Key() noexcept = default;
    Key(std::string_view text) {
        if (const std::uint64_t bits = inlineBits(text)) m_bits = bits;
        else m_bits = makeBlock(text);
    }
    Key(const char* text) : Key(std::string_view(text ? text : "")) {}
    Key(const std::string& text) : Key(std::string_view(text)) {}
    Key(const Key& other) noexcept : m_bits(other.m_bits) { retain(); }
    Key(Key&& other) noexcept : m_bits(std::exchange(other.m_bits, kEmpty)) {}
    Key& operator=(const Key& other) noexcept {
        Key copy(other);
        std::swap(m_bits, copy.m_bits);
        return *this;
    }
    Key& operator=(Key&& other) noexcept {
        Key moved(std::move(other));
        std::swap(m_bits, moved.m_bits);
        return *this;
    }
    ~Key() { release(); }

    std::string_view view() const noexcept {
        if (m_bits & 1) return std::string_view(reinterpret_cast<const char*>(&m_bits) + 1, (m_bits & 0xFF) >> 1);
        return longView();
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }

    // The bits a key of `text` has when it is kept in the key itself; 0 for a longer text.
    static std::uint64_t inlineBits(std::string_view text) noexcept {
        static_assert(std::endian::native == std::endian::little, "the length byte is the key's first byte");
        if (text.size() > kInlineBytes) return 0;
        std::uint64_t bits = (text.size() << 1) | 1;
        if (!text.empty()) std::memcpy(reinterpret_cast<char*>(&bits) + 1, text.data(), text.size());
        return bits;
    }
    // inlineBits for a text of up to kInlineBytes bytes, given as one word holding its first
    // eight bytes (little end first; the bytes past the text do not matter): one load where a
    // reader has those bytes, instead of assembling the key byte by byte and reading it whole,
    // which stalls the processor.
    static std::uint64_t inlineBitsOfWord(std::uint64_t firstEightBytes, std::size_t size) noexcept {
        const std::uint64_t used = (std::uint64_t(1) << (8 * size)) - 1;
        return ((firstEightBytes & used) << 8) | (size << 1) | 1;
    }
    std::uint64_t bits() const noexcept { return m_bits; }
    // A key of `text` placed in the reply's memory a reader fills: its block counts on the chunk
    // it lies in, so records that share it count without atomic operations while the reply is
    // read, and give their references back with the reply's.
    static Key placedIn(ValueArena& arena, std::string_view text);
    // The key of `bits` as inlineBits answered them for a text (non-zero).
    static Key fromInlineBits(std::uint64_t bits) noexcept {
        Key key;
        key.m_bits = bits;
        return key;
    }

    // One comparison for texts of every form and for keys (a key reads as its text).
    friend bool operator==(const Key& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Key& key);

private:
    static constexpr std::uint64_t kEmpty = 1;  // the empty key, kept inline
    static std::uint64_t makeBlock(std::string_view text);
    std::string_view longView() const noexcept;
    void retain() const noexcept {
        if (!(m_bits & 1)) retainBlock();
    }
    void release() noexcept {
        if (!(m_bits & 1)) releaseBlock();
    }
    // A block in a reply's chunk has no count of its own: each key holds a reference to the chunk.
    void retainBlock() const noexcept {
        const auto* node = reinterpret_cast<const CountedNode*>(static_cast<std::uintptr_t>(m_bits));
        if (node->chunkLog2) chunkHolding(node, node->chunkLog2)->retain();
        else retainHeapBlock();
    }
    void releaseBlock() noexcept {
        const auto* node = reinterpret_cast<const CountedNode*>(static_cast<std::uintptr_t>(m_bits));
        if (node->chunkLog2) ChunkReleases::release(*chunkHolding(node, node->chunkLog2));
        else releaseHeapBlock();
    }
    void retainHeapBlock() const noexcept;
    void releaseHeapBlock() noexcept;

    std::uint64_t m_bits = kEmpty;  // odd: length and bytes in place (little end first); even: a block
};

// Counting for the two container storages, defined with the value.
void retainStorage(ArrayStorage* storage) noexcept;
void releaseStorage(ArrayStorage* storage) noexcept;
void retainStorage(DictStorage* storage) noexcept;
void releaseStorage(DictStorage* storage) noexcept;

// A counted reference to a container's storage: what an array or a dictionary holds.
template <class Storage>
class StorageRef {
public:
    explicit StorageRef(Storage* adopted) noexcept : m_storage(adopted) {}
    StorageRef(const StorageRef& other) noexcept : m_storage(other.m_storage) {
        if (m_storage) retainStorage(m_storage);
    }
    StorageRef(StorageRef&& other) noexcept : m_storage(std::exchange(other.m_storage, nullptr)) {}
    StorageRef& operator=(StorageRef other) noexcept {
        std::swap(m_storage, other.m_storage);
        return *this;
    }
    ~StorageRef() {
        if (m_storage) releaseStorage(m_storage);
    }
    Storage* get() const noexcept { return m_storage; }
    Storage* operator->() const noexcept { return m_storage; }
    // Hands the reference over to the caller.
    Storage* release() noexcept { return std::exchange(m_storage, nullptr); }

private:
    Storage* m_storage;  // null only once moved from or handed over
};

// Number of UTF-16 code units needed for the UTF-8 text (invalid bytes count one unit each).
std::size_t utf16Length(std::string_view utf8);
// Bytes of the UTF-8 sequence that starts at `at` (< size), as `utf16Length` reads it: an
// ill-formed or cut sequence is its first byte alone. A four-byte sequence is two UTF-16 units.
std::size_t utf8SequenceLength(std::string_view utf8, std::size_t at);
// Where the first `units` UTF-16 units of the UTF-8 text end, in bytes, counted as
// `utf16Length` counts; nothing past the text's end or between the two halves of a pair.
std::optional<std::size_t> utf8OffsetOfUtf16(std::string_view utf8, std::size_t units);

// The text's leading decimal number as `Value::doubleValue` reads it (white space, a sign,
// digits, a point, an exponent; 0 when the text does not start with one), except that a number
// beyond a double's range is an infinity of its sign instead of 0: for a decision that must
// tell a huge number from none.
double leadingReal(std::string_view text);

// Shared, mutable array with reference semantics.
class Array {
public:
    Array();  // a new empty array
    Array(std::initializer_list<Value> items);
    // An array of a storage whose one reference the caller hands over (a reader building one).
    static Array adopt(ArrayStorage* storage);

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

    bool sameAs(const Array& other) const { return m_storage.get() == other.m_storage.get(); }
    Array shallowCopy() const;

private:
    friend class Value;
    explicit Array(StorageRef<ArrayStorage> storage) noexcept : m_storage(std::move(storage)) {}
    StorageRef<ArrayStorage> m_storage;  // null only in an array moved from
};

// Shared, mutable dictionary with text keys and reference semantics. Keeps insertion order, so
// written JSON and descriptions are stable.
class Dict {
public:
    using Entry = std::pair<Key, Value>;
    using Entries = std::vector<Entry, ValueAllocator<Entry>>;

    Dict();  // a new empty dictionary
    Dict(std::initializer_list<Entry> entries);
    // A dictionary of a storage whose one reference the caller hands over (a reader building one).
    static Dict adopt(DictStorage* storage);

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

    bool sameAs(const Dict& other) const { return m_storage.get() == other.m_storage.get(); }
    Dict shallowCopy() const;

private:
    friend class Value;
    explicit Dict(StorageRef<DictStorage> storage) noexcept : m_storage(std::move(storage)) {}
    StorageRef<DictStorage> m_storage;  // null only in a dictionary moved from
};

class Value {
public:
    enum class Kind : std::uint8_t { Nil, Null, Bool, Int, Real, String, Data, Array, Dict, Date, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(const Value& other) noexcept : m_head(other.m_head), m_u(other.m_u) { retain(); }
    Value(Value&& other) noexcept : m_head(other.m_head), m_u(other.m_u) { other.m_head = 0; }
    Value& operator=(const Value& other) noexcept {
        Value copy(other);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        Value moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Value() { release(); }
    void swap(Value& other) noexcept {
        std::swap(m_head, other.m_head);
        std::swap(m_u, other.m_u);
    }
    static Value null();
    // Scalars are written whole, in one word (a boolean too): a narrower write followed by the
    // whole-word read of a copy stalls the processor.
    Value(bool b) : m_head(head(Kind::Bool)) { m_u.i = b ? 1 : 0; }
    Value(int i) : m_head(head(Kind::Int)) { m_u.i = i; }
    Value(unsigned i) : m_head(head(Kind::Int)) { m_u.i = i; }
    Value(long i) : m_head(head(Kind::Int)) { m_u.i = i; }
    Value(long long i) : m_head(head(Kind::Int)) { m_u.i = i; }
    Value(unsigned long i) : Value(static_cast<unsigned long long>(i)) {}
    Value(unsigned long long i) {
        // Past the signed range it becomes a real.
        if (i > static_cast<unsigned long long>(INT64_MAX)) {
            m_head = head(Kind::Real);
            m_u.d = static_cast<double>(i);
        } else {
            m_head = head(Kind::Int);
            m_u.i = static_cast<long long>(i);
        }
    }
    Value(double d) : m_head(head(Kind::Real)) { m_u.d = d; }
    Value(const char* s);
    Value(std::string_view s);
    Value(std::string&& s);
    Value(const std::string& s);
    static Value data(Bytes bytes);
    // A text whose bytes already lie in an aligned chunk of a reply's memory (a reader placed them
    // there): no copy is made, and the text keeps the chunk alive. A text elsewhere is copied.
    static Value textInChunk(ArenaChunk& chunk, std::string_view bytes) {
        // Inline: a reader makes one for most texts of a reply.
        if (bytes.empty() || !chunk.sizeLog2() || !chunk.contains(bytes.data()) ||
            !chunk.contains(bytes.data() + bytes.size() - 1) || bytes.size() > UINT32_MAX)
            return Value(bytes);
        Value v;
        v.m_head = head(Kind::String, chunk.sizeLog2(), static_cast<std::uint32_t>(bytes.size()));
        v.m_u.text = bytes.data();
        chunk.retain();
        return v;
    }
    Value(pf::Array a);
    Value(pf::Dict d);
    Value(pf::Date d);
    Value(std::shared_ptr<Object> o);
    template <class T>
        requires std::is_base_of_v<Object, T>
    Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

    Kind kind() const { return static_cast<Kind>(m_head & 0xFF); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNull() const { return kind() == Kind::Null; }
    // Nil or null: "nothing there".
    bool isNone() const { return kind() == Kind::Nil || kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return kind() == Kind::Bool || kind() == Kind::Int || kind() == Kind::Real; }
    bool isString() const { return kind() == Kind::String; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDict() const { return kind() == Kind::Dict; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isObject() const { return kind() == Kind::Object; }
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
    // Kinds whose value points to a counted block (a text may also be empty, pointing nowhere).
    static constexpr unsigned kCountedKinds = (1u << unsigned(Kind::String)) | (1u << unsigned(Kind::Data)) |
                                              (1u << unsigned(Kind::Array)) | (1u << unsigned(Kind::Dict)) |
                                              (1u << unsigned(Kind::Object));
    bool counted() const noexcept { return ((kCountedKinds >> unsigned(kind())) & 1) && m_u.p != nullptr; }
    void retain() const noexcept {
        if (counted()) retainCounted();
    }
    void release() noexcept {
        if (counted()) releaseCounted();
    }
    void retainCounted() const noexcept;
    void releaseCounted() noexcept;
    friend struct ValueRelease;

    // The kind; for a text in a reply's chunk also the chunk's size (log2) and the text's byte
    // count (a text of its own keeps its count in its block). One word, written and read whole:
    // a value built field by field and then copied stalled the processor on every text read.
    static constexpr std::uint64_t head(Kind kind, unsigned chunkLog2 = 0, std::uint32_t length = 0) noexcept {
        return static_cast<std::uint64_t>(kind) | (static_cast<std::uint64_t>(chunkLog2) << 8) |
               (static_cast<std::uint64_t>(length) << 32);
    }
    unsigned textChunkLog2() const noexcept { return static_cast<unsigned>((m_head >> 8) & 0xFF); }
    std::uint32_t textLength() const noexcept { return static_cast<std::uint32_t>(m_head >> 32); }
    std::uint64_t m_head = 0;
    union {
        // First, so that `{}` clears all eight bytes: a union is initialised through its first
        // member only, and the pointer is what tells an empty text from one that has a block.
        const void* p;      // whatever the value points to
        long long i;        // an integer, or a boolean as 0 or 1
        double d;
        const char* text;   // a text in a chunk
        CountedNode* node;  // a text of its own, bytes, a container, an object
    } m_u{};
};
static_assert(sizeof(Value) == 16);

// Shortest decimal text of a real that reads back the same ("0.1", "2.5", "1e+21").
std::string formatReal(double d);

struct ArrayStorage : CountedNode {
    ArrayStorage() = default;
    explicit ArrayStorage(ValueVector v) : items(std::move(v)) {}
    ValueVector items;
};

struct DictStorage : CountedNode {
    DictStorage() = default;
    explicit DictStorage(Dict::Entries e) : entries(std::move(e)) {}
    Dict::Entries entries;
    // Built lazily once the dictionary grows past a handful of keys; none while it is invalid.
    // Open-addressing slots, 0 = empty, else entry+1.
    mutable std::unique_ptr<std::vector<std::uint32_t>> index;
    std::ptrdiff_t find(std::string_view key) const;
};

}  // namespace pf
