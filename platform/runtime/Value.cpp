/*
 * Implements the dynamic value and its two containers: construction, reference counting, typed
 * readings, lookup, equality and descriptions. Every shared block begins with a CountedNode. A
 * heap block is destroyed and freed when its count reaches zero. A block in a reply's chunk
 * instead gives its references back to that chunk. A container in a chunk first collects the
 * references of the texts it holds in the same chunk, so they all go back in one release.
 * Dictionaries keep insertion order and are searched linearly until they pass a size threshold,
 * then through a lazily built hash index.
 */
#include "platform/runtime/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "platform/runtime/Object.h"

namespace pf {

namespace {

// A function-local static, so textView of a non-text can answer a view that stays valid for the
// whole program.
const std::string& emptyString() {
    static const std::string s;
    return s;
}

// Likewise for bytes: the reference stays valid after the non-data value that answered it is gone.
const Bytes& emptyBytes() {
    static const Bytes b;
    return b;
}

// Used both to build the dictionary index and to probe it; the result is masked by the slot count,
// a power of two.
std::uint64_t hashKey(std::string_view key) {
    // FNV-1a: keys are short, and this needs no allocation.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Dictionaries of up to this many entries are searched linearly and never get an index.
constexpr std::size_t kIndexThreshold = 12;

// A text of its own: its byte count, then its bytes.
struct TextNode : CountedNode {
    std::size_t size = 0;
    // this + 1 is the first byte past the header, where newNodeWithBytes copied the text; there is
    // no terminating zero, so reads must use size.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

// The long-key block, laid out like TextNode; Key keeps its address as its bits, and placedIn may
// put it in a chunk instead of on the heap.
struct KeyNode : CountedNode {
    std::size_t size = 0;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

struct DataNode : CountedNode {
    explicit DataNode(Bytes b) : bytes(std::move(b)) {}
    Bytes bytes;
};

struct ObjectNode : CountedNode {
    // Holds one reference to the object; Value::object hands out copies of this pointer, and
    // equals compares it.
    explicit ObjectNode(std::shared_ptr<Object> o) : object(std::move(o)) {}
    std::shared_ptr<Object> object;
};

// A block with its bytes after it, on the heap.
template <class Node>
Node* newNodeWithBytes(std::string_view bytes) {
    // One allocation for the header and the bytes, freed by destroyNode with the matching
    // ::operator delete; an empty text would still get a header-sized block.
    void* place = ::operator new(sizeof(Node) + bytes.size());
    // Placement new runs the member initialisers, so refs starts at 1 and chunkLog2 at 0, which
    // marks a heap block.
    auto* node = new (place) Node();
    node->size = bytes.size();
    std::memcpy(node->bytes(), bytes.data(), bytes.size());
    return node;
}

}  // namespace

// Dropping a container read from a reply drops its texts, which mostly lie in the container's
// own chunk: their references go back to it in one step instead of one each.
struct ValueRelease {
    // Empties `v` without releasing it when it is a text in `chunk`; answers the references to
    // give back.
    static std::uint32_t detachTextIn(Value& v, const ArenaChunk* chunk) noexcept {
        // Only a text whose head records a chunk, and whose bytes lie in this very chunk, is
        // detached; a text of its own or in another chunk is left for the storage's destructor.
        if (v.kind() != Value::Kind::String || !v.textChunkLog2() || chunkHolding(v.m_u.text, v.textChunkLog2()) != chunk)
            return 0;
        // A nil head makes counted() false, so the Value's destructor releases nothing; its
        // reference joins the batch instead.
        v.m_head = 0;  // nil
        return 1;
    }
    template <class Storage, class Each>
    static void destroyInChunk(Storage* node, unsigned chunkLog2, Each each) noexcept {
        ArenaChunk* chunk = chunkHolding(node, chunkLog2);
        // Example: an array holding three texts in its own chunk and one heap text ends with
        // references at 4. The heap text is released by ~Storage.
        std::uint32_t references = 1;  // the storage's own
        each(*node, [&](Value& v) { references += detachTextIn(v, chunk); });
        node->~Storage();
        // Comes after ~Storage because the storage itself lies in the chunk being given back.
        ChunkReleases::release(*chunk, references);
    }
};

namespace {

void retainNode(const CountedNode* node) noexcept {
    // Relaxed is enough: the caller already holds a reference, so the block cannot be freed
    // meanwhile. The const_cast lets const values and keys take references.
    const_cast<CountedNode*>(node)->refs.fetch_add(1, std::memory_order_relaxed);
}

// Destroys a block whose last reference went, and gives back its memory, to the heap or to the
// chunk it lies in.
template <class Node>
void destroyNode(Node* node) noexcept {
    // Read before the destructor runs, since the header is gone afterwards.
    const unsigned chunkLog2 = node->chunkLog2;
    if constexpr (std::is_same_v<Node, ArrayStorage>) {
        if (chunkLog2) {
            // Only a container in a chunk takes the batched path; a heap container falls through
            // to the plain destructor, which releases each element on its own.
            ValueRelease::destroyInChunk(node, chunkLog2, [](ArrayStorage& a, auto detach) {
                for (Value& v : a.items) detach(v);
            });
            return;
        }
    } else if constexpr (std::is_same_v<Node, DictStorage>) {
        if (chunkLog2) {
            ValueRelease::destroyInChunk(node, chunkLog2, [](DictStorage& d, auto detach) {
                for (auto& entry : d.entries) detach(entry.second);
            });
            return;
        }
    }
    node->~Node();
    // Any block in a chunk other than a container gives back exactly one reference: its own.
    if (chunkLog2) ChunkReleases::release(*chunkHolding(node, chunkLog2));
    else ::operator delete(static_cast<void*>(node));
}

// Drops a reference; the last one destroys the block.
template <class Node>
void releaseNode(Node* node) noexcept {
    // The only holder may skip the atomic decrement: nobody else can take a reference meanwhile.
    if (node->refs.load(std::memory_order_acquire) != 1 && node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Reached either with refs read as 1 or after the decrement from 1 to 0; in both cases no
    // other reference exists.
    if constexpr (std::is_same_v<Node, ArrayStorage> || std::is_same_v<Node, DictStorage>) {
        // A container gives back the references of everything it holds: gather them.
        ChunkReleases::Scope gather;
        destroyNode(node);
    } else {
        destroyNode(node);
    }
}

// The six C white-space characters, tested directly, so readings do not depend on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads a leading decimal number the way the platform's text readings do; one beyond a double's
// range is an infinity of its sign.
double readLeadingReal(std::string_view s) {
    // Example: "  -2.5e3px" skips two spaces, starts at '-', takes 2.5 and e3, and stops at 'p',
    // so strtod sees "-2.5e3" and answers -2500.
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; digits = true; }
    }
    // A sign or a point with no digit, such as "+" or "-.", reads as 0, as does the empty text.
    if (!digits) return 0;
    // An exponent counts only when it has a digit: in "1e+" the index stays before the 'e', so the
    // number read is 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    std::string buf(s.substr(start, i - start));
    // The copy also gives strtod a terminated buffer, which a string_view does not.
    if (!buf.empty() && buf[0] == '+') buf.erase(0, 1);
    // For a number beyond range, strtod answers plus or minus HUGE_VAL, an infinity; doubleValue
    // turns that into 0, while leadingReal keeps it.
    return std::strtod(buf.c_str(), nullptr);
}

// Same prefix as readLeadingReal but digits only: "12.9" reads 12 and "1e3" reads 1.
long long readLeadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long v = 0;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tests whether v * 10 + digit would overflow before computing it; once overflow is set,
        // the remaining digits are consumed without changing v.
        if (v > (std::numeric_limits<unsigned long long>::max() - digit) / 10) overflow = true;
        else v = v * 10 + digit;
        ++i;
    }
    const auto maxPos = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // A negative magnitude may be one past the signed maximum: "-9223372036854775808" passes here
    // and maps to the minimum below; one more clamps to the minimum here.
    if (overflow || v > maxPos + (negative ? 1 : 0))
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    // The magnitude maxPos + 1 has no positive long long to negate, so the minimum is answered
    // directly.
    if (negative) return v == maxPos + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(v);
    return static_cast<long long>(v);
}

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN gives 0.
long long clampToInteger(double d) {
    if (std::isnan(d)) return 0;
    // The bound is 2^63, the first double past the long long range, so every double left for the
    // cast converts with defined behaviour.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

// Texts made only of letters, digits, '_' and '.' are written bare; any other, the empty text
// included, is quoted. Only quotes and backslashes get a backslash; newlines and other bytes pass
// unchanged.
void appendEscapedForDescription(std::string& out, std::string_view s) {
    bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
    if (plain) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// Writes one value at nesting depth indent, four spaces per level. A text at the top is written
// raw; a text inside a container is escaped.
void describe(const Value& v, std::string& out, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    switch (v.kind()) {
    case Value::Kind::Nil: out += "(null)"; break;
    case Value::Kind::Null: out += "<null>"; break;
    case Value::Kind::String: out += v.textView(); break;
    case Value::Kind::Array: {
        out += "(\n";
        // array() takes a reference to the same storage rather than copying the elements.
        const auto arr = v.array();
        for (std::size_t i = 0; i < arr.size(); ++i) {
            out += pad + "    ";
            const Value item = arr.at(i);
            if (item.isString()) appendEscapedForDescription(out, item.textView());
            else describe(item, out, indent + 1);
            // No comma after the last element, whereas every dictionary entry ends with ';'.
            if (i + 1 < arr.size()) out += ',';
            out += '\n';
        }
        out += pad + ")";
        break;
    }
    case Value::Kind::Dict: {
        out += "{\n";
        for (const auto& [k, item] : v.dict()) {
            out += pad + "    ";
            appendEscapedForDescription(out, k);
            out += " = ";
            if (item.isString()) appendEscapedForDescription(out, item.textView());
            else describe(item, out, indent + 1);
            out += ";\n";
        }
        out += pad + "}";
        break;
    }
    case Value::Kind::Data: {
        static const char* hex = "0123456789abcdef";
        out += '<';
        const auto& b = v.bytes();
        for (std::size_t i = 0; i < b.size(); ++i) {
            // A space every four bytes, so five bytes 01 02 03 04 05 give <01020304 05>.
            if (i && i % 4 == 0) out += ' ';
            out += hex[b[i] >> 4];
            out += hex[b[i] & 15];
        }
        out += '>';
        break;
    }
    case Value::Kind::Date: {
        const auto whole = v.date().calendarSeconds();
        // Only NaN answers nothing; any other double is first clamped to the calendar range, so
        // the time_t cast stays in years 1 to 9999.
        if (!whole) {
            out += "(invalid date)";
            break;
        }
        char buf[64];
        const std::time_t secs = static_cast<std::time_t>(*whole);
        std::tm tm{};
        gmtime_r(&secs, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
        out += buf;
        break;
    }
    case Value::Kind::Object: {
        const auto o = v.object();
        out += o ? o->description() : std::string("(null)");
        break;
    }
    // Bool, Int and Real show their text form, so true shows as 1.
    default: out += v.text(); break;
    }
}

}  // namespace

// Out-of-line counting for StorageRef, routed through the same node counting as every other block.
void retainStorage(ArrayStorage* storage) noexcept { retainNode(storage); }
void releaseStorage(ArrayStorage* storage) noexcept { releaseNode(storage); }
void retainStorage(DictStorage* storage) noexcept { retainNode(storage); }
void releaseStorage(DictStorage* storage) noexcept { releaseNode(storage); }

// s[i] is read unchecked, so i must be below s.size(). A lead byte below 0xC2 or above 0xF4, a bad
// continuation byte or a sequence cut off by the end answers 1. Bytes 0xF5–0xFF first get length
// 3, but the final test turns them back into 1.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (c >= 0xF0 && c <= 0xF4) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC2 && c < 0xE0) len = 2;
    bool valid = i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k)
        valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    return !valid || (c >= 0x80 && c < 0xC2) || c > 0xF4 ? 1 : len;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8SequenceLength(s, i);
        // A four-byte sequence needs a surrogate pair, two units; every other length, an invalid
        // byte included, counts one.
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

// Example: one ASCII byte then a four-byte sequence. units 1 gives 1 and units 3 gives 5. units 2
// would end inside the pair, and units 4 runs past the text; both give nullopt. units 0 gives 0.
std::optional<std::size_t> utf8OffsetOfUtf16(std::string_view s, std::size_t units) {
    std::size_t i = 0;
    while (units > 0 && i < s.size()) {
        const std::size_t len = utf8SequenceLength(s, i);
        const std::size_t taken = len == 4 ? 2 : 1;
        if (taken > units) return std::nullopt;
        units -= taken;
        i += len;
    }
    if (units > 0) return std::nullopt;
    return i;
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    // Integral values below 1e15 in magnitude print through long long, so 3.0 gives "3" and -0.0
    // gives "0"; the bound keeps the cast in range.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        (void)ec;
        return std::string(buf, p);
    }
    char buf[64];
    // Without a format, to_chars writes the shortest form that reads back as the same double, such
    // as "0.1".
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, p);
}

// ----- Array -----

Array::Array() : m_storage(new ArrayStorage()) {}
Array::Array(std::initializer_list<Value> items) : Array() { m_storage->items.assign(items); }
// A null storage gives a fresh empty array, so an Array never holds none; StorageRef adopts the
// reference without retaining it.
Array Array::adopt(ArrayStorage* storage) { return storage ? Array(StorageRef<ArrayStorage>(storage)) : Array(); }
std::size_t Array::size() const { return m_storage->items.size(); }
// Answers a copy of the element, which takes its own reference.
Value Array::at(std::size_t index) const { return index < size() ? m_storage->items[index] : Value(); }
Value Array::operator[](std::size_t index) const { return at(index); }
void Array::push(Value v) { m_storage->items.push_back(std::move(v)); }
void Array::insert(std::size_t index, Value v) {
    auto& items = m_storage->items;
    // An index past the end is clamped, so insert(100, v) on a three-element array appends.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), std::move(v));
}
void Array::set(std::size_t index, Value v) {
    if (index < size()) m_storage->items[index] = std::move(v);
}
void Array::removeAt(std::size_t index) {
    if (index < size()) m_storage->items.erase(m_storage->items.begin() + static_cast<std::ptrdiff_t>(index));
}
void Array::clear() { m_storage->items.clear(); }
void Array::reserve(std::size_t n) { m_storage->items.reserve(n); }
ValueVector& Array::items() { return m_storage->items; }
const ValueVector& Array::items() const { return m_storage->items; }
ValueVector::const_iterator Array::begin() const { return m_storage->items.begin(); }
ValueVector::const_iterator Array::end() const { return m_storage->items.end(); }
// Only the top level is new: nested containers in the copied Values still share storage with the
// original.
Array Array::shallowCopy() const {
    Array copy;
    copy.m_storage->items = m_storage->items;
    return copy;
}

// ----- Dict -----

std::ptrdiff_t DictStorage::find(std::string_view key) const {
    // Inline keys are equal exactly when their bits are. A long key's bits are an even address,
    // never equal to odd inline bits, so a short key needs one integer comparison per entry.
    if (entries.size() <= kIndexThreshold) {
        // A short key is found by comparing one word per entry.
        if (const std::uint64_t bits = Key::inlineBits(key)) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first.bits() == bits) return static_cast<std::ptrdiff_t>(i);
            return -1;
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // Built on the first find over the threshold, even through a const call, which is why index is
    // mutable.
    if (!index) {
        // At least twice the entry count and a power of two, so the mask works and probing always
        // meets an empty slot; 13 entries give 32 slots.
        std::size_t slots = 16;
        while (slots < entries.size() * 2) slots <<= 1;
        index = std::make_unique<std::vector<std::uint32_t>>(slots, 0);
        auto& idx = *index;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::size_t s = hashKey(entries[i].first) & (slots - 1);
            while (idx[s] != 0) s = (s + 1) & (slots - 1);
            // Stores the position plus one, so 0 can mark an empty slot.
            idx[s] = static_cast<std::uint32_t>(i + 1);
        }
    }
    const auto& idx = *index;
    const std::size_t mask = idx.size() - 1;
    // A probe stops at the first empty slot, which is sound only because no slot is ever cleared;
    // removal drops the whole index instead.
    for (std::size_t s = hashKey(key) & mask; idx[s] != 0; s = (s + 1) & mask)
        if (entries[idx[s] - 1].first == key) return idx[s] - 1;
    return -1;
}

Dict::Dict() : m_storage(new DictStorage()) {}
Dict::Dict(std::initializer_list<Entry> entries) : Dict() {
    // Goes through set, so a nil value leaves its key out, and a repeated key keeps its first
    // position with the last value.
    for (const auto& [k, v] : entries) set(k, v);
}
Dict Dict::adopt(DictStorage* storage) { return storage ? Dict(StorageRef<DictStorage>(storage)) : Dict(); }
std::size_t Dict::size() const { return m_storage->entries.size(); }
bool Dict::contains(std::string_view key) const { return m_storage->find(key) >= 0; }
Value Dict::get(std::string_view key) const {
    const auto i = m_storage->find(key);
    return i >= 0 ? m_storage->entries[static_cast<std::size_t>(i)].second : Value();
}
Value Dict::operator[](std::string_view key) const { return get(key); }
void Dict::set(std::string_view key, Value v) {
    if (v.isNil()) {
        remove(key);
        return;
    }
    const auto i = m_storage->find(key);
    // An existing key keeps its position; only the value is replaced.
    if (i >= 0) {
        m_storage->entries[static_cast<std::size_t>(i)].second = std::move(v);
        return;
    }
    m_storage->entries.emplace_back(Key(key), std::move(v));
    if (m_storage->index) {
        // Keep the open-addressing index in step while it has room; rebuild otherwise.
        auto& idx = *m_storage->index;
        // Example: with 32 slots, entries 14 to 16 go in place. The 17th makes 34 > 32, so the
        // index is dropped and the next find rebuilds it with 64 slots.
        if (m_storage->entries.size() * 2 > idx.size()) {
            m_storage->index.reset();
        } else {
            const std::size_t mask = idx.size() - 1;
            std::size_t s = hashKey(key) & mask;
            while (idx[s] != 0) s = (s + 1) & mask;
            // The new entry is last, at position size - 1, stored as size under the plus-one rule.
            idx[s] = static_cast<std::uint32_t>(m_storage->entries.size());
        }
    }
}
void Dict::remove(std::string_view key) {
    const auto i = m_storage->find(key);
    if (i < 0) return;
    m_storage->entries.erase(m_storage->entries.begin() + i);
    // Erasing shifts every later entry down, invalidating stored positions, so the index is
    // dropped for the next large find to rebuild.
    m_storage->index.reset();
}
void Dict::clear() {
    m_storage->entries.clear();
    m_storage->index.reset();
}
void Dict::reserve(std::size_t n) { m_storage->entries.reserve(n); }
std::vector<std::string> Dict::keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const auto& e : m_storage->entries) out.push_back(e.first.str());
    return out;
}
const Dict::Entries& Dict::entries() const { return m_storage->entries; }
Dict::Entries::const_iterator Dict::begin() const { return m_storage->entries.begin(); }
Dict::Entries::const_iterator Dict::end() const { return m_storage->entries.end(); }
// The new storage has no index; its keys and values share their blocks with the original.
Dict Dict::shallowCopy() const {
    Dict copy;
    copy.m_storage->entries = m_storage->entries;
    return copy;
}

// ----- Key -----

std::uint64_t Key::makeBlock(std::string_view text) {
    // The address becomes the key's bits. It is even because operator new aligns the block, which
    // is how view() tells it from an inline key.
    return reinterpret_cast<std::uintptr_t>(newNodeWithBytes<KeyNode>(text));
}

std::string_view Key::longView() const noexcept {
    auto* node = reinterpret_cast<KeyNode*>(static_cast<std::uintptr_t>(m_bits));
    return std::string_view(node->bytes(), node->size);
}

Key Key::placedIn(ValueArena& arena, std::string_view text) {
    if (const std::uint64_t bits = inlineBits(text)) return fromInlineBits(bits);
    const std::size_t bytes = sizeof(KeyNode) + text.size();
    // A key larger than a quarter of the first chunk becomes a heap block instead.
    if (bytes > ValueArena::kFirstChunkSize / 4) return Key(text);
    ArenaChunk* chunk = arena.alignedChunkWithRoom(bytes);
    auto* node = new (chunk->allocate(bytes, alignof(KeyNode))) KeyNode();
    // Lets retainBlock and releaseBlock find the chunk from the block's address and count on it
    // rather than on refs.
    node->chunkLog2 = static_cast<std::uint8_t>(chunk->sizeLog2());
    node->size = text.size();
    std::memcpy(node->bytes(), text.data(), text.size());
    Key key;
    key.m_bits = reinterpret_cast<std::uintptr_t>(node);
    return key;
}

void Key::retainHeapBlock() const noexcept {
    retainNode(reinterpret_cast<KeyNode*>(static_cast<std::uintptr_t>(m_bits)));
}

void Key::releaseHeapBlock() noexcept {
    releaseNode(reinterpret_cast<KeyNode*>(static_cast<std::uintptr_t>(m_bits)));
}

std::ostream& operator<<(std::ostream& out, const Key& key) { return out << key.view(); }

// ----- Value -----

Value Value::null() {
    Value v;
    v.m_head = head(Kind::Null);
    return v;
}
// A null pointer gives the empty text, not nil.
Value::Value(const char* s) : Value(std::string_view(s ? s : "")) {}
// A text of its own is one block with its bytes (none for the empty text); a text read from a
// reply lies in the reply's chunk and counts on the chunk instead.
Value::Value(std::string_view s) : m_head(head(Kind::String)) {
    // The empty text keeps a null pointer: counted() is false, it owns nothing, and textView
    // answers the shared empty text.
    if (!s.empty()) m_u.node = newNodeWithBytes<TextNode>(s);
}
Value::Value(std::string&& s) : Value(std::string_view(s)) {}
Value::Value(const std::string& s) : Value(std::string_view(s)) {}
Value Value::data(Bytes bytes) {
    Value v;
    v.m_head = head(Kind::Data);
    v.m_u.node = new DataNode(std::move(bytes));
    return v;
}
Value::Value(pf::Array a) : m_head(head(Kind::Array)) {
    // A moved-from array has no storage; substituting a fresh one ensures an Array or Dict value
    // always points to a storage.
    if (!a.m_storage.get()) a = pf::Array();
    // The array's one reference passes to the value, so the parameter's destructor releases
    // nothing.
    m_u.node = a.m_storage.release();
}
Value::Value(pf::Dict d) : m_head(head(Kind::Dict)) {
    if (!d.m_storage.get()) d = pf::Dict();
    m_u.node = d.m_storage.release();
}
Value::Value(pf::Date d) : m_head(head(Kind::Date)) { m_u.d = d.secondsSince1970; }
// A null pointer leaves the value nil rather than an Object holding nothing.
Value::Value(std::shared_ptr<Object> o) {
    if (o) {
        m_head = head(Kind::Object);
        m_u.node = new ObjectNode(std::move(o));
    }
}

void Value::retainCounted() const noexcept {
    // A chunk text has no block of its own, so it counts on its chunk.
    if (kind() == Kind::String && textChunkLog2()) chunkHolding(m_u.text, textChunkLog2())->retain();
    else retainNode(m_u.node);
}

void Value::releaseCounted() noexcept {
    switch (kind()) {
    case Kind::String:
        if (textChunkLog2()) ChunkReleases::release(*chunkHolding(m_u.text, textChunkLog2()));
        else releaseNode(static_cast<TextNode*>(m_u.node));
        break;
    case Kind::Data: releaseNode(static_cast<DataNode*>(m_u.node)); break;
    case Kind::Array: releaseNode(static_cast<ArrayStorage*>(m_u.node)); break;
    case Kind::Dict: releaseNode(static_cast<DictStorage*>(m_u.node)); break;
    case Kind::Object: releaseNode(static_cast<ObjectNode*>(m_u.node)); break;
    default: break;
    }
}

std::string_view Value::textView() const {
    if (kind() != Kind::String || !m_u.p) return std::string_view(emptyString());
    // A chunk text's length lives in the head's top 32 bits, which is why textInChunk copies texts
    // over UINT32_MAX bytes.
    if (textChunkLog2()) return std::string_view(m_u.text, textLength());
    auto* node = static_cast<TextNode*>(m_u.node);
    return std::string_view(node->bytes(), node->size);
}

std::string Value::text() const {
    switch (kind()) {
    case Kind::String: return std::string(textView());
    case Kind::Bool: return m_u.i ? "1" : "0";
    case Kind::Int: return std::to_string(m_u.i);
    case Kind::Real: return formatReal(m_u.d);
    default: return {};
    }
}

// Counts UTF-16 units, so a four-byte sequence counts 2, and the result can differ from
// textView().size().
std::size_t Value::length() const { return kind() == Kind::String ? utf16Length(textView()) : 0; }

long long Value::integerValue() const {
    switch (kind()) {
    case Kind::Bool: return m_u.i ? 1 : 0;
    case Kind::Int: return m_u.i;
    case Kind::Real: return clampToInteger(m_u.d);
    case Kind::String: return readLeadingInteger(textView());
    default: return 0;
    }
}

int Value::intValue() const {
    const long long v = integerValue();
    // The platform's 32-bit reading keeps the low bits; keep the sign sane instead of wrapping.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double leadingReal(std::string_view text) { return readLeadingReal(text); }

double Value::doubleValue() const {
    switch (kind()) {
    case Kind::Bool: return m_u.i ? 1 : 0;
    case Kind::Int: return static_cast<double>(m_u.i);
    case Kind::Real: return m_u.d;
    case Kind::String: {
        // A number beyond a double's range reads as 0, so no infinity reaches the arithmetic and
        // geometry done with these readings.
        const double d = readLeadingReal(textView());
        return std::isfinite(d) ? d : 0;
    }
    // A date reads as its seconds since 1970.
    case Kind::Date: return m_u.d;
    default: return 0;
    }
}

bool Value::boolValue() const {
    switch (kind()) {
    case Kind::Bool: return m_u.i != 0;
    case Kind::Int: return m_u.i != 0;
    case Kind::Real: return m_u.d != 0;
    case Kind::String: {
        // "Y", "y", "T", "t" or a digit 1-9 after optional white space, sign and zeros.
        const auto s = textView();
        std::size_t i = 0;
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && s[i] == '0') ++i;
        // Examples: "  -007" and "yes" are true; "000" is false, and so is "0.5", because '.'
        // follows the zeros.
        if (i >= s.size()) return false;
        const char c = s[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
    }
}

const Bytes& Value::bytes() const {
    return kind() == Kind::Data ? static_cast<const DataNode*>(m_u.node)->bytes : emptyBytes();
}

pf::Date Value::date() const { return kind() == Kind::Date ? pf::Date{m_u.d} : pf::Date{}; }

pf::Array Value::array() const {
    if (kind() != Kind::Array) return pf::Array();
    auto* storage = static_cast<ArrayStorage*>(m_u.node);
    // The returned Array shares the storage, so changes through it show in this value; the retain
    // pays for the reference StorageRef adopts.
    retainNode(storage);
    return pf::Array(StorageRef<ArrayStorage>(storage));
}

pf::Dict Value::dict() const {
    // For a non-dictionary, a new empty storage is allocated, and changes to it reach nothing.
    if (kind() != Kind::Dict) return pf::Dict();
    auto* storage = static_cast<DictStorage*>(m_u.node);
    retainNode(storage);
    return pf::Dict(StorageRef<DictStorage>(storage));
}

std::size_t Value::count() const {
    if (kind() == Kind::Array) return static_cast<const ArrayStorage*>(m_u.node)->items.size();
    if (kind() == Kind::Dict) return static_cast<const DictStorage*>(m_u.node)->entries.size();
    return 0;
}

// Reads the storage directly, without the reference dict() would take.
Value Value::operator[](std::string_view key) const {
    if (kind() != Kind::Dict) return {};
    const auto* d = static_cast<const DictStorage*>(m_u.node);
    const auto i = d->find(key);
    return i >= 0 ? d->entries[static_cast<std::size_t>(i)].second : Value();
}

Value Value::at(std::size_t index) const {
    if (kind() != Kind::Array) return {};
    const auto* a = static_cast<const ArrayStorage*>(m_u.node);
    return index < a->items.size() ? a->items[index] : Value();
}

// Walks one segment at a time: "a.b" looks up a, then b in its value. A nil step ends early, a
// non-dictionary step answers nil at the next lookup, and "a..b" looks up the empty key.
Value Value::valueForKeyPath(std::string_view path) const {
    Value current = *this;
    while (true) {
        const auto dot = path.find('.');
        current = current[path.substr(0, dot)];
        if (dot == std::string_view::npos || current.isNil()) return current;
        path.remove_prefix(dot + 1);
    }
}

std::shared_ptr<Object> Value::object() const {
    if (kind() != Kind::Object) return nullptr;
    return static_cast<const ObjectNode*>(m_u.node)->object;
}

bool Value::equals(const Value& o) const {
    // Numbers compare across kinds: any real makes it a double comparison, so 1 equals 1.0;
    // otherwise integers, so true equals 1.
    if (isNumber() && o.isNumber()) {
        if (kind() == Kind::Real || o.kind() == Kind::Real) return doubleValue() == o.doubleValue();
        return integerValue() == o.integerValue();
    }
    if (kind() != o.kind()) return false;
    switch (kind()) {
    case Kind::Nil:
    case Kind::Null: return true;
    case Kind::String: return textView() == o.textView();
    case Kind::Data: return bytes() == o.bytes();
    case Kind::Date: return m_u.d == o.m_u.d;
    case Kind::Object:
        // Compares the object's identity, not its contents.
        return static_cast<const ObjectNode*>(m_u.node)->object == static_cast<const ObjectNode*>(o.m_u.node)->object;
    case Kind::Array: {
        // The same storage is equal without visiting the elements.
        if (m_u.p == o.m_u.p) return true;
        const auto& a = static_cast<const ArrayStorage*>(m_u.node)->items;
        const auto& b = static_cast<const ArrayStorage*>(o.m_u.node)->items;
        // Elements compare through operator==, so nested containers compare deeply.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    case Kind::Dict: {
        if (m_u.p == o.m_u.p) return true;
        // Order does not matter: every key of one must map to an equal value in the other, and
        // equal sizes rule out extra keys.
        const auto da = dict();
        const auto db = o.dict();
        if (da.size() != db.size()) return false;
        for (const auto& [k, v] : da)
            if (!db.contains(k) || !(db.get(k) == v)) return false;
        return true;
    }
    default: return false;
    }
}

std::string Value::description() const {
    std::string out;
    describe(*this, out, 0);
    return out;
}

}  // namespace pf
