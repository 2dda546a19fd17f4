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

#include <malloc.h>
#include <simdjson.h>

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

// Stacks the reader collects a container's members on before it knows their count. Kept per
// thread from reply to reply, unless a reply made them unusually large.
struct Scratch {
    std::vector<Value> values;
    std::vector<Dict::Entry> entries;
    std::string text;  // long texts with escapes are unescaped here
    // Keys longer than a key holds in itself, one block each for the reply being read, so the
    // records of a list share them. Emptied after every reply.
    std::unordered_map<std::string_view, Key> longKeys;

    void trim() {
        constexpr std::size_t kKeepBytes = std::size_t(4) << 20;
        if (values.capacity() * sizeof(Value) > kKeepBytes) std::vector<Value>().swap(values);
        if (entries.capacity() * sizeof(Dict::Entry) > kKeepBytes) std::vector<Dict::Entry>().swap(entries);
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
        Value out;
        skipSpace();
        if (!value(out, 0)) return {};
        skipSpace();
        return m_p == m_end ? out : Value();
    }

private:
    void skipSpace() {
        while (m_p < m_end && isSpace(*m_p)) ++m_p;
    }

    bool value(Value& out, std::size_t depth) {
        if (depth > kMaxDepth || m_p == m_end) return false;
        switch (*m_p) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': return text(out);
        case 't': return literal("true", Value(true), out);
        case 'f': return literal("false", Value(false), out);
        case 'n': return literal("null", Value::null(), out);
        default: return number(out);
        }
    }

    bool literal(std::string_view word, Value v, Value& out) {
        if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        out = std::move(v);
        return true;
    }

    // Finds the end of the string literal at m_p (its opening quote) and leaves m_p past its
    // closing quote. Control characters must be escaped.
    bool stringBody(std::string_view& body, bool& escaped) {
        const char* const start = ++m_p;
        escaped = false;
        const char* p = start;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
#endif
        for (;;) {
#if defined(__SSE2__)
            while (m_end - p >= 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i special = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                    _mm_cmpeq_epi8(_mm_max_epu8(chunk, lastControl), lastControl));
                const int mask = _mm_movemask_epi8(special);
                if (mask) {
                    p += __builtin_ctz(static_cast<unsigned>(mask));
                    break;
                }
                p += 16;
            }
#endif
            while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
            if (p == m_end || static_cast<unsigned char>(*p) < 0x20) return false;
            if (*p == '"') break;
            escaped = true;  // a backslash: skip it and the character it escapes
            if (m_end - p < 2 || static_cast<unsigned char>(p[1]) < 0x20) return false;
            p += 2;
        }
        body = std::string_view(start, static_cast<std::size_t>(p - start));
        m_p = p + 1;
        return true;
    }

    bool text(Value& out) {
        std::string_view body;
        bool escaped;
        if (!stringBody(body, escaped)) return false;
        if (body.empty()) {
            out = Value(std::string_view());
            return true;
        }
        if (body.size() >= kOwnBlockFrom) {
            if (!escaped) {
                out = Value(body);
                return true;
            }
            auto& buffer = m_scratch.text;
            buffer.resize(body.size());
            char* end = unescape(body, buffer.data());
            if (!end) return false;
            out = Value(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
            return true;
        }
        const auto space = m_arena.textSpace(body.size());
        std::size_t length = body.size();
        if (escaped) {
            char* end = unescape(body, space.bytes);
            if (!end) return false;
            length = static_cast<std::size_t>(end - space.bytes);
        } else {
            std::memcpy(space.bytes, body.data(), body.size());
        }
        out = Value::textInChunk(*space.chunk, std::string_view(space.bytes, length));
        return true;
    }

    bool number(Value& out) {
        const char* const start = m_p;
        const char* p = m_p;
        const bool negative = p < m_end && *p == '-';
        if (negative) ++p;
        if (p == m_end || !isDigit(*p)) return false;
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
            if (p == m_end || !isDigit(*p)) return false;
            while (p < m_end && isDigit(*p)) ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integer = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
            if (p == m_end || !isDigit(*p)) return false;
            while (p < m_end && isDigit(*p)) ++p;
        }
        m_p = p;
        constexpr auto kLongLongMax = static_cast<unsigned long long>(LLONG_MAX);
        if (integer && !overflow) {
            if (!negative) {
                out = Value(magnitude);  // past the signed range it becomes a real
                return true;
            }
            if (magnitude <= kLongLongMax + 1) {
                out = Value(magnitude == kLongLongMax + 1 ? LLONG_MIN : -static_cast<long long>(magnitude));
                return true;
            }
        }
        if (const auto exact = shortDecimal(start, p)) {
            out = Value(*exact);
            return true;
        }
        // Reals, and integers beyond 64 bits, which are kept as (approximate) reals rather than
        // losing the reply over one huge id.
        double d = 0;
        const auto [end, ec] = std::from_chars(start, p, d);
        if (ec == std::errc::result_out_of_range) {
            if (!negativeExponent) return false;  // too large for a double
            d = negative ? -0.0 : 0.0;            // too small: it reads as zero
        } else if (ec != std::errc() || end != p) {
            return false;
        }
        out = Value(d);
        return true;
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

    bool array(Value& out, std::size_t depth) {
        ++m_p;
        auto& stack = m_scratch.values;
        const std::size_t base = stack.size();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                Value item;
                if (!value(item, depth + 1)) return false;
                stack.push_back(std::move(item));
                bool closed;
                if (!separator(']', closed)) return false;
                if (closed) break;
            }
        }
        out = Value(pf::Array::adopt(inArena<ArrayStorage>(stack, base)));
        return true;
    }

    bool object(Value& out, std::size_t depth) {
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
                if (m_p == m_end || *m_p != '"') return false;
                std::string_view key;
                bool escaped;
                if (!stringBody(key, escaped)) return false;
                if (escaped) {
                    escapedKey.resize(key.size());
                    char* end = unescape(key, escapedKey.data());
                    if (!end) return false;
                    escapedKey.resize(static_cast<std::size_t>(end - escapedKey.data()));
                    key = escapedKey;
                }
                skipSpace();
                if (m_p == m_end || *m_p++ != ':') return false;
                skipSpace();
                // The key stays readable while the value is read: it lies in the reply's text,
                // or in `escapedKey`, which only this level of the reader uses.
                Value item;
                if (!value(item, depth + 1)) return false;
                addEntry(stack, base, seen, key, std::move(item));
                bool closed;
                if (!separator('}', closed)) return false;
                if (closed) break;
            }
        }
        const std::size_t count = stack.size() - base;
        if (count > kSmallObject) {
            // Large objects are rare; the dictionary's own index keeps repeated keys linear.
            pf::Dict dict;
            dict.reserve(count);
            for (std::size_t i = base; i < stack.size(); ++i) dict.set(stack[i].first, std::move(stack[i].second));
            stack.resize(base);
            out = Value(std::move(dict));
            return true;
        }
        out = Value(pf::Dict::adopt(inArena<DictStorage>(stack, base)));
        return true;
    }

    // A container's storage holding the members collected on `stack` from `base` on, in the
    // reply's memory: the storage in the current chunk, the element buffer there too unless it
    // is too large for it. The stack is cut back. The caller gets the storage's one reference.
    template <class Storage, class Item>
    Storage* inArena(std::vector<Item>& stack, std::size_t base) {
        const std::size_t count = stack.size() - base;
        ArenaChunk* buffers = count ? m_arena.chunkWithRoom(count * sizeof(Item)) : nullptr;
        std::vector<Item, ValueAllocator<Item>> members{ValueAllocator<Item>(buffers)};
        members.reserve(count);
        members.insert(members.end(), std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(base)),
                       std::make_move_iterator(stack.end()));
        stack.resize(base);
        ArenaChunk* home = m_arena.alignedChunkWithRoom(sizeof(Storage));
        void* place = home->allocate(sizeof(Storage), alignof(Storage));
        auto* storage = new (place) Storage(std::move(members));
        storage->chunkLog2 = static_cast<std::uint8_t>(home->sizeLog2());
        return storage;
    }

    // The key of a member: in itself when it is short, else the reply's one block for it.
    Key keyFor(std::string_view text) {
        if (Key::inlineBits(text)) return Key(text);
        auto found = m_scratch.longKeys.find(text);
        if (found != m_scratch.longKeys.end()) return found->second;
        Key key(text);
        m_scratch.longKeys.emplace(key.view(), key);
        return key;
    }

    // Appends a member; a repeated key keeps its place and takes the last value. Objects past
    // kSmallObject members are deduplicated when they are built.
    void addEntry(std::vector<Dict::Entry>& stack, std::size_t base, std::uint64_t& seen, std::string_view key,
                  Value item) {
        if (stack.size() - base < kSmallObject) {
            const std::uint64_t bit = std::uint64_t(1) << keySignature(key);
            if (seen & bit) {
                for (std::size_t i = base; i < stack.size(); ++i) {
                    if (stack[i].first == key) {
                        stack[i].second = std::move(item);
                        return;
                    }
                }
            }
            seen |= bit;
        }
        stack.emplace_back(keyFor(key), std::move(item));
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
    // The heap kept what the stacks grew through while reading an unusually large reply (the
    // reply's own values are in the arena, which returns its memory by itself): give it back.
    constexpr std::size_t kLargeReply = std::size_t(4) << 20;
    if (text.size() >= kLargeReply) malloc_trim(0);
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
