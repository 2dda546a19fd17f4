#include "platform/foundation/Json.h"

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include <simdjson.h>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/runtime/ValueArena.h"

namespace pf::json {

namespace {

// The reader goes once over the text and builds the values as it goes: no copy of the text, no
// intermediate tree. Containers and texts of one reply are placed in the reply's arena (see
// ValueArena.h), so reading a large reply touches few fresh pages and dropping it gives its
// memory back at once. simdjson checks the UTF-8 of the whole text up front.

// A stack the reader collects a container's members on before it knows their count. Members
// moved out of it (a value or an entry moved from) own nothing, so cutting it back after they
// moved runs no destructors.
template <class T>
class MemberStack {
public:
    MemberStack() = default;
    MemberStack(const MemberStack&) = delete;
    MemberStack& operator=(const MemberStack&) = delete;
    ~MemberStack() { release(); }

    std::size_t size() const noexcept { return m_size; }
    std::size_t capacityBytes() const noexcept { return m_capacity * sizeof(T); }
    T& operator[](std::size_t i) noexcept { return m_items[i]; }
    T* from(std::size_t i) noexcept { return m_items + i; }
    T* end() noexcept { return m_items + m_size; }

    template <class... Args>
    void emplace(Args&&... args) {
        if (m_size == m_capacity) grow();
        new (m_items + m_size) T(std::forward<Args>(args)...);
        ++m_size;
    }
    T& back() noexcept { return m_items[m_size - 1]; }
    // Cuts the stack back to `size` once every member past it was moved out.
    void dropMovedFrom(std::size_t size) noexcept { m_size = size; }
    // Cuts the stack back to `size`, destroying the members past it.
    void cutTo(std::size_t size) noexcept {
        std::destroy(m_items + size, m_items + m_size);
        m_size = size;
    }
    void clear() noexcept { cutTo(0); }
    // Empties the stack and gives its memory back.
    void release() noexcept {
        clear();
        deallocateItems(m_items, m_capacity);
        m_items = nullptr;
        m_capacity = 0;
    }

private:
    // Buffers from this size on are mapped from the system apart from the heap. A large reply
    // grows its stacks through a series of them; in the heap, the ones it grew through stayed
    // behind, and giving them back took trimming the whole heap, which also gave back everything
    // else the program had freed (the models of the last reply) only for the next reply to fault
    // it in again, page by page.
    static constexpr std::size_t kMapFromBytes = 256 * 1024;

    static T* allocateItems(std::size_t capacity) {
        if (capacity * sizeof(T) < kMapFromBytes) return std::allocator<T>().allocate(capacity);
        void* p = mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    static void deallocateItems(T* items, std::size_t capacity) noexcept {
        if (!items) return;
        if (capacity * sizeof(T) < kMapFromBytes) std::allocator<T>().deallocate(items, capacity);
        else munmap(items, capacity * sizeof(T));
    }

    void grow() {
        const std::size_t capacity = m_capacity ? m_capacity * 2 : 256;
        T* items = allocateItems(capacity);
        std::uninitialized_move(m_items, m_items + m_size, items);
        deallocateItems(m_items, m_capacity);  // what moved out owns nothing
        m_items = items;
        m_capacity = capacity;
    }

    T* m_items = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The reader's stacks and buffers, kept per thread from reply to reply, unless a reply made them
// unusually large.
struct Scratch {
    MemberStack<Value> values;
    MemberStack<Dict::Entry> entries;
    std::string text;  // long texts with escapes are unescaped here
    // Keys longer than a key holds in itself, one block each for the reply being read, so the
    // records of a list share them. Emptied after every reply.
    std::unordered_map<std::string_view, Key> longKeys;

    void trim() {
        constexpr std::size_t kKeepBytes = std::size_t(4) << 20;
        if (values.capacityBytes() > kKeepBytes) values.release();
        if (entries.capacityBytes() > kKeepBytes) entries.release();
        if (text.capacity() > kKeepBytes) std::string().swap(text);
    }
};

// Texts this long get a block of their own rather than a place in the arena, so keeping one
// never pins more than itself.
constexpr std::size_t kOwnBlockFrom = 1024;
// Objects up to this size look for a repeated key only when a cheap signature of it was seen
// before; larger ones are built through the dictionary's own index.
constexpr std::size_t kSmallObject = 16;

unsigned keySignature(std::string_view key) {
    const unsigned first = key.empty() ? 0u : static_cast<unsigned char>(key.front());
    const unsigned last = key.empty() ? 0u : static_cast<unsigned char>(key.back());
    return (static_cast<unsigned>(key.size()) * 7u + first * 31u + last) & 63u;
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads four hex digits at `p` (inside [p, end)); -1 when they are not.
long readHex4(const char* p, const char* end) {
    if (end - p < 4) return -1;
    long v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

char* appendUtf8(char* out, unsigned long cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Unescapes the body of a string literal (between its quotes) into `out`, which has room for
// `raw.size()` bytes: an escape never writes more bytes than it reads. Answers the end of what
// was written, or nothing on a bad escape or a lone surrogate.
char* unescape(std::string_view raw, char* out) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p < end) {
        const char* backslash = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        if (!backslash) backslash = end;
        std::memcpy(out, p, static_cast<std::size_t>(backslash - p));
        out += backslash - p;
        p = backslash;
        if (p == end) break;
        if (end - p < 2) return nullptr;
        const char e = p[1];
        p += 2;
        switch (e) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '/': *out++ = '/'; break;
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'u': {
            long cp = readHex4(p, end);
            if (cp < 0) return nullptr;
            p += 4;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return nullptr;  // a low surrogate first
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return nullptr;
                const long low = readHex4(p + 2, end);
                if (low < 0xDC00 || low > 0xDFFF) return nullptr;
                p += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            out = appendUtf8(out, static_cast<unsigned long>(cp));
            break;
        }
        default: return nullptr;
        }
    }
    return out;
}

// A number written with at most 15 digits and a fraction but no exponent ("0.5", "-12.75") is
// one exact integer divided by one exact power of ten, so a single division rounds it correctly;
// most reals in replies are such prices and rates. Nothing for any other form.
std::optional<double> shortDecimal(const char* p, const char* end) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            inFraction = true;
            continue;
        }
        if (!isDigit(*p) || ++digits > 15) return std::nullopt;
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        fractionDigits += inFraction;
    }
    const double d = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
    return negative ? -d : d;
}

class Reader {
public:
    Reader(std::string_view text, ValueArena& arena, Scratch& scratch)
        : m_p(text.data()), m_end(text.data() + text.size()), m_arena(arena), m_scratch(scratch) {}

    // The whole text as one value with nothing after it but white space; nil otherwise.
    Value document() {
        skipSpace();
        Value out = value(0);
        skipSpace();
        return m_p == m_end ? out : Value();
    }

private:
    void skipSpace() {
        // Replies are mostly written without white space: one comparison for the usual case.
        while (m_p < m_end && static_cast<unsigned char>(*m_p) <= ' ' && isSpace(*m_p)) ++m_p;
    }

    // Each reading answers the value read, or nil (which no JSON text reads as) when the text is
    // not valid there. Answering the value rather than filling one lets it be built in place.
    Value value(std::size_t depth) {
        if (depth > kMaxDepth || m_p == m_end) return {};
        switch (*m_p) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': return text();
        case 't': return literal("true", Value(true));
        case 'f': return literal("false", Value(false));
        case 'n': return literal("null", Value::null());
        default: return number();
        }
    }

    // Reads a member onto `stack` (an entry of `key` when one is given). A member that is no
    // container is built straight in its place there. A container is read first and then moved
    // there: reading it pushes its own members on the stacks, which may move them. False when the
    // member is not valid (it may be left on the stack as nil, which the failed read clears).
    template <class... Key>
    bool push(MemberStack<std::conditional_t<sizeof...(Key) == 0, Value, Dict::Entry>>& stack, std::size_t depth,
              Key&&... key) {
        if (m_p != m_end && (*m_p == '{' || *m_p == '[')) {
            Value item = value(depth);
            if (item.isNil()) return false;
            stack.emplace(std::forward<Key>(key)..., std::move(item));
            return true;
        }
        stack.emplace(std::forward<Key>(key)..., InPlace{this, depth});
        if constexpr (sizeof...(Key) == 0) return !stack.back().isNil();
        else return !stack.back().second.isNil();
    }
    // Converts to the member read at the reader's place, so the value is built where it goes.
    struct InPlace {
        Reader* reader;
        std::size_t depth;
        operator Value() const { return reader->value(depth); }
    };

    Value literal(std::string_view word, Value v) {
        if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return {};
        m_p += word.size();
        return v;
    }

    // The first quote, backslash or control character from `p` on; m_end when there is none.
    const char* findSpecial(const char* p) const noexcept {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        for (; m_end - p >= 16; p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                             _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl));
            if (const int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        return p;
    }

    // Finds the end of the string literal at m_p (its opening quote) and leaves m_p past its
    // closing quote. Control characters must be escaped.
    bool stringBody(std::string_view& body, bool& escaped) {
        const char* const start = ++m_p;
        escaped = false;
        const char* p = start;
        for (;;) {
            p = findSpecial(p);
            if (p == m_end) return false;
            if (*p == '"') break;
            if (*p != '\\') return false;  // a control character
            escaped = true;  // a backslash: skip it and the character it escapes
            if (m_end - p < 2 || static_cast<unsigned char>(p[1]) < 0x20) return false;
            p += 2;
        }
        body = std::string_view(start, static_cast<std::size_t>(p - start));
        m_p = p + 1;
        return true;
    }

    Value text() {
        std::string_view body;
        bool escaped;
        if (!stringBody(body, escaped)) return {};
        if (body.empty()) return Value(std::string_view());
        if (body.size() >= kOwnBlockFrom) {
            if (!escaped) return Value(body);
            auto& buffer = m_scratch.text;
            buffer.resize(body.size());
            char* end = unescape(body, buffer.data());
            if (!end) return {};
            return Value(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
        }
        const auto space = m_arena.textSpace(body.size());
        std::size_t length = body.size();
        if (escaped) {
            char* end = unescape(body, space.bytes);
            if (!end) return {};
            length = static_cast<std::size_t>(end - space.bytes);
        } else {
            copyText(space.bytes, body);
        }
        return Value::textInChunk(*space.chunk, std::string_view(space.bytes, length));
    }

    // Copies a text's bytes into the arena space made for it. Most texts are short, and calling
    // memcpy for each cost more than the copy: whole 16-byte blocks are copied instead, which
    // may write past the text into the room the arena keeps after it, and read past it while the
    // reply goes on.
    void copyText(char* to, std::string_view body) const noexcept {
#if defined(__SSE2__)
        constexpr std::size_t kBlock = 16;
        static_assert(ValueArena::kRoomBeyond >= kBlock);
        const std::size_t blocks = (body.size() + kBlock - 1) / kBlock;
        if (static_cast<std::size_t>(m_end - body.data()) >= blocks * kBlock) {
            for (std::size_t i = 0; i < blocks; ++i) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + i * kBlock));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * kBlock), block);
            }
            return;
        }
#endif
        std::memcpy(to, body.data(), body.size());
    }

    Value number() {
        const char* const start = m_p;
        const char* p = m_p;
        const bool negative = p < m_end && *p == '-';
        if (negative) ++p;
        if (p == m_end || !isDigit(*p)) return {};
        unsigned long long magnitude = 0;
        bool overflow = false;
        if (*p == '0') {
            ++p;
        } else {
            while (p < m_end && isDigit(*p)) {
                const unsigned digit = static_cast<unsigned>(*p - '0');
                if (magnitude > (ULLONG_MAX - digit) / 10) overflow = true;
                else magnitude = magnitude * 10 + digit;
                ++p;
            }
        }
        bool integer = true;
        bool negativeExponent = false;
        if (p < m_end && *p == '.') {
            integer = false;
            ++p;
            if (p == m_end || !isDigit(*p)) return {};
            while (p < m_end && isDigit(*p)) ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integer = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
            if (p == m_end || !isDigit(*p)) return {};
            while (p < m_end && isDigit(*p)) ++p;
        }
        m_p = p;
        constexpr auto kLongLongMax = static_cast<unsigned long long>(LLONG_MAX);
        if (integer && !overflow) {
            if (!negative) return Value(magnitude);  // past the signed range it becomes a real
            if (magnitude <= kLongLongMax + 1)
                return Value(magnitude == kLongLongMax + 1 ? LLONG_MIN : -static_cast<long long>(magnitude));
        }
        if (const auto exact = shortDecimal(start, p)) return Value(*exact);
        // Reals, and integers beyond 64 bits, which are kept as (approximate) reals rather than
        // losing the reply over one huge id.
        double d = 0;
        const auto [end, ec] = std::from_chars(start, p, d);
        if (ec == std::errc::result_out_of_range) {
            if (!negativeExponent) return {};  // too large for a double
            d = negative ? -0.0 : 0.0;         // too small: it reads as zero
        } else if (ec != std::errc() || end != p) {
            return {};
        }
        return Value(d);
    }

    // After a member: a comma, with more to come, or the closing bracket; false on anything else.
    bool separator(char close, bool& closed) {
        skipSpace();
        if (m_p == m_end) return false;
        closed = *m_p == close;
        if (!closed && *m_p != ',') return false;
        ++m_p;
        if (!closed) skipSpace();
        return true;
    }

    Value array(std::size_t depth) {
        ++m_p;
        auto& stack = m_scratch.values;
        const std::size_t base = stack.size();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                if (!push(stack, depth + 1)) return {};
                bool closed;
                if (!separator(']', closed)) return {};
                if (closed) break;
            }
        }
        return Value(pf::Array::adopt(inArena<ArrayStorage>(stack, base)));
    }

    Value object(std::size_t depth) {
        ++m_p;
        auto& stack = m_scratch.entries;
        const std::size_t base = stack.size();
        std::uint64_t seen = 0;  // signatures of this object's keys so far
        std::string escapedKey;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                if (m_p == m_end || *m_p != '"') return {};
                std::string_view key;
                bool escaped;
                if (!stringBody(key, escaped)) return {};
                if (escaped) {
                    escapedKey.resize(key.size());
                    char* end = unescape(key, escapedKey.data());
                    if (!end) return {};
                    escapedKey.resize(static_cast<std::size_t>(end - escapedKey.data()));
                    key = escapedKey;
                }
                skipSpace();
                if (m_p == m_end || *m_p++ != ':') return {};
                skipSpace();
                // The key stays readable while the value is read: it lies in the reply's text,
                // or in `escapedKey`, which only this level of the reader uses.
                if (!addEntry(stack, base, seen, key, !escaped, depth + 1)) return {};
                bool closed;
                if (!separator('}', closed)) return {};
                if (closed) break;
            }
        }
        const std::size_t count = stack.size() - base;
        if (count > kSmallObject) {
            // Large objects are rare; the dictionary's own index keeps repeated keys linear.
            pf::Dict dict;
            dict.reserve(count);
            for (std::size_t i = base; i < stack.size(); ++i) dict.set(stack[i].first, std::move(stack[i].second));
            stack.cutTo(base);
            return Value(std::move(dict));
        }
        return Value(pf::Dict::adopt(inArena<DictStorage>(stack, base)));
    }

    // A container's storage holding the members collected on `stack` from `base` on, in the
    // reply's memory: the storage in the current chunk, the element buffer there too unless it
    // is too large for it. The stack is cut back. The caller gets the storage's one reference.
    template <class Storage, class Item>
    Storage* inArena(MemberStack<Item>& stack, std::size_t base) {
        const std::size_t count = stack.size() - base;
        ArenaChunk* buffers = count ? m_arena.chunkWithRoom(count * sizeof(Item)) : nullptr;
        std::vector<Item, ValueAllocator<Item>> members{ValueAllocator<Item>(buffers)};
        members.reserve(count);
        members.insert(members.end(), std::make_move_iterator(stack.from(base)), std::make_move_iterator(stack.end()));
        stack.dropMovedFrom(base);
        ArenaChunk* home = m_arena.alignedChunkWithRoom(sizeof(Storage));
        void* place = home->allocate(sizeof(Storage), alignof(Storage));
        auto* storage = new (place) Storage(std::move(members));
        storage->chunkLog2 = static_cast<std::uint8_t>(home->sizeLog2());
        return storage;
    }

    // The key of a member: in itself when it is short, else the reply's one block for it.
    // `inReply`: the text lies in the reply (it had no escapes).
    Key keyFor(std::string_view text, bool inReply) {
        if (const std::uint64_t bits = inReply ? inlineKeyBits(text) : Key::inlineBits(text))
            return Key::fromInlineBits(bits);
        auto found = m_scratch.longKeys.find(text);
        if (found != m_scratch.longKeys.end()) return found->second;
        Key key = Key::placedIn(m_arena, text);
        m_scratch.longKeys.emplace(key.view(), key);
        return key;
    }

    // Key::inlineBits of a text in the reply, from one load where the reply has its first eight
    // bytes.
    std::uint64_t inlineKeyBits(std::string_view text) const noexcept {
        if (text.size() > Key::kInlineBytes) return 0;
        if (m_end - text.data() < 8) return Key::inlineBits(text);
        std::uint64_t word;
        std::memcpy(&word, text.data(), sizeof word);
        return Key::inlineBitsOfWord(word, text.size());
    }

    // Appends a member; a repeated key keeps its place and takes the last value. Objects past
    // kSmallObject members are deduplicated when they are built.
    bool addEntry(MemberStack<Dict::Entry>& stack, std::size_t base, std::uint64_t& seen, std::string_view key,
                  bool keyInReply, std::size_t depth) {
        if (stack.size() - base < kSmallObject) {
            const std::uint64_t bit = std::uint64_t(1) << keySignature(key);
            if (seen & bit) {
                for (std::size_t i = base; i < stack.size(); ++i) {
                    if (stack[i].first == key) {
                        Value item = value(depth);
                        if (item.isNil()) return false;
                        stack[i].second = std::move(item);
                        return true;
                    }
                }
            }
            seen |= bit;
        }
        return push(stack, depth, keyFor(key, keyInReply));
    }

    const char* m_p;
    const char* const m_end;
    ValueArena& m_arena;
    Scratch& m_scratch;
};

bool onlyWhitespace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

void writeString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

bool writeValue(std::string& out, const Value& v, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return true;
    case Value::Kind::Bool: out += v.boolValue() ? "true" : "false"; return true;
    case Value::Kind::Int: {
        char buf[24];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v.integerValue());
        (void)ec;
        out.append(buf, p);
        return true;
    }
    case Value::Kind::Real: {
        const double d = v.doubleValue();
        if (!std::isfinite(d)) return false;
        out += formatReal(d);
        return true;
    }
    case Value::Kind::String: writeString(out, v.textView()); return true;
    case Value::Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto& item : v.array()) {
            if (!first) out += ',';
            first = false;
            if (!writeValue(out, item, depth + 1)) return false;
        }
        out += ']';
        return true;
    }
    case Value::Kind::Dict: {
        out += '{';
        bool first = true;
        for (const auto& [k, item] : v.dict()) {
            if (!first) out += ',';
            first = false;
            writeString(out, k);
            out += ':';
            if (!writeValue(out, item, depth + 1)) return false;
        }
        out += '}';
        return true;
    }
    default: return false;
    }
}

}  // namespace

Value parse(std::string_view text) {
    // Servers whose script files were saved with a byte-order mark send it before every reply;
    // one leading mark is skipped, as the phone platform's reader does.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (onlyWhitespace(text)) return {};
    if (!simdjson::validate_utf8(text.data(), text.size())) return {};
    thread_local Scratch scratch;
    Value result;
    {
        // A reply's values take about twice its text.
        ValueArena arena(text.size() * 2);
        result = Reader(text, arena, scratch).document();
    }
    // A failed read leaves members on the stacks.
    scratch.values.clear();
    scratch.entries.clear();
    scratch.longKeys.clear();
    scratch.trim();
    return result;
}

Value parse(const Bytes& bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> write(const Value& value, bool allowFragments) {
    if (!allowFragments && !value.isArray() && !value.isDict()) return std::nullopt;
    std::string out;
    if (!writeValue(out, value, 0)) return std::nullopt;
    return out;
}

bool isValidJSONObject(const Value& value) { return write(value).has_value(); }

}  // namespace pf::json
