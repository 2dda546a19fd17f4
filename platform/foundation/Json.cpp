#include "platform/foundation/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <simdjson.h>

namespace pf::json {

namespace {

// The DOM parser dispatches at run time to the best kernel of the processor; the tree it builds
// is then walked once into dynamic values.
namespace dom = simdjson::dom;

// Texts of one reply are copied into shared blocks instead of one allocation each: a goods list
// is mostly short texts, and their allocations were most of the reading time. A text kept after
// the reply is gone keeps its block (at most kBlockSize bytes) alive; long texts get a block of
// their own, so they never pin more than themselves.
class TextBlocks {
public:
    static constexpr std::size_t kBlockSize = 16384;
    static constexpr std::size_t kOwnBlockFrom = 1024;

    Value text(std::string_view s) {
        if (s.empty() || s.size() >= kOwnBlockFrom) return Value(s);
        if (m_capacity - m_used < s.size()) {
            m_block = std::make_shared_for_overwrite<char[]>(kBlockSize);
            m_used = 0;
            m_capacity = kBlockSize;
        }
        char* at = m_block.get() + m_used;
        std::memcpy(at, s.data(), s.size());
        m_used += s.size();
        return Value::sharedText(m_block, std::string_view(at, s.size()));
    }

private:
    std::shared_ptr<char[]> m_block;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

constexpr std::size_t kSmallObject = 16;

unsigned keySignature(std::string_view key) {
    const unsigned first = key.empty() ? 0u : static_cast<unsigned char>(key.front());
    const unsigned last = key.empty() ? 0u : static_cast<unsigned char>(key.back());
    return (static_cast<unsigned>(key.size()) * 7u + first * 31u + last) & 63u;
}

struct Reader {
    bool failed = false;
    TextBlocks texts;

    Value convert(dom::element e, std::size_t depth) {
        if (depth > kMaxDepth) {
            failed = true;
            return {};
        }
        switch (e.type()) {
        case dom::element_type::OBJECT: {
            const dom::object obj(e);
            if (obj.size() > kSmallObject) {
                pf::Dict out;  // its hash index keeps repeated-key checks linear overall
                out.reserve(obj.size());
                for (const auto field : obj) {
                    Value item = convert(field.value, depth + 1);
                    if (failed) return {};
                    out.set(field.key, std::move(item));
                }
                return Value(std::move(out));
            }
            // A reply's objects are small and their keys almost never repeat: append directly and
            // look for an earlier entry only when a cheap signature of the key was seen before.
            auto storage = std::make_shared<pf::DictStorage>();
            auto& entries = storage->entries;
            entries.reserve(obj.size());
            std::uint64_t seen = 0;
            for (const auto field : obj) {
                Value item = convert(field.value, depth + 1);
                if (failed) return {};
                const std::string_view key = field.key;
                const std::uint64_t bit = std::uint64_t(1) << keySignature(key);
                if (seen & bit) {
                    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& en) { return en.first == key; });
                    if (it != entries.end()) {
                        it->second = std::move(item);  // a repeated key keeps its place, last value wins
                        continue;
                    }
                }
                seen |= bit;
                entries.emplace_back(std::string(key), std::move(item));
            }
            return Value(pf::Dict(std::move(storage)));
        }
        case dom::element_type::ARRAY: {
            const dom::array arr(e);
            pf::Array out;
            out.reserve(arr.size());
            for (const auto item : arr) {
                Value v = convert(item, depth + 1);
                if (failed) return {};
                out.push(std::move(v));
            }
            return Value(std::move(out));
        }
        case dom::element_type::STRING: return texts.text(std::string_view(e));
        case dom::element_type::INT64: return Value(static_cast<long long>(int64_t(e)));
        case dom::element_type::UINT64: return Value(static_cast<unsigned long long>(uint64_t(e)));
        case dom::element_type::DOUBLE: return Value(double(e));
        case dom::element_type::BOOL: return Value(bool(e));
        case dom::element_type::NULL_VALUE: return Value::null();
        }
        failed = true;
        return {};
    }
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integers beyond the 64-bit range are valid JSON, and a reply must not be lost over one huge
// id: such integers are rewritten as reals ("123...890" -> "123...890.0") and the text is read
// again. Answers nothing when there was nothing to rewrite.
std::optional<std::string> widenHugeIntegers(std::string_view text) {
    std::string out;
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // Copy the string literal as it stands, escapes included.
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, text.size());
            out.append(text.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '-' || isDigit(c)) {
            std::size_t j = i + 1;
            while (j < text.size() && isDigit(text[j])) ++j;
            const std::string_view token = text.substr(i, j - i);
            out.append(token);
            const bool isInteger = j >= text.size() || (text[j] != '.' && text[j] != 'e' && text[j] != 'E');
            if (isInteger && token != "-") {
                bool outOfRange;
                if (token[0] == '-') {
                    long long v;
                    outOfRange = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc::result_out_of_range;
                } else {
                    unsigned long long v;
                    outOfRange = std::from_chars(token.data(), token.data() + token.size(), v).ec == std::errc::result_out_of_range;
                }
                if (outOfRange) {
                    out += ".0";
                    changed = true;
                }
            }
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    if (!changed) return std::nullopt;
    return out;
}

Value parseOnce(std::string_view text, simdjson::error_code* errorOut) {
    // One parser per thread: its buffers are reused from reply to reply.
    thread_local dom::parser parser;
    // The parser reads past the end of its input, so the text is copied into a padded buffer.
    // The buffer is kept for the next reply on this thread, so a reply does not pay for fresh
    // pages (about 8% of reading a 1,000-goods reply), unless the reply was unusually large.
    constexpr std::size_t kKeepBufferUpTo = std::size_t(4) << 20;
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t bufferSize = 0;
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    if (bufferSize < needed) {
        buffer = std::make_unique_for_overwrite<char[]>(needed);
        bufferSize = needed;
    }
    std::memcpy(buffer.get(), text.data(), text.size());
    std::memset(buffer.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    struct Release {
        ~Release() {
            if (bufferSize > kKeepBufferUpTo) {
                buffer.reset();
                bufferSize = 0;
            }
        }
    } release;
    dom::element root;
    if (const auto error = parser.parse(buffer.get(), text.size(), false).get(root)) {
        *errorOut = error;
        return {};
    }
    *errorOut = simdjson::SUCCESS;
    Reader reader;
    Value result = reader.convert(root, 0);
    return reader.failed ? Value() : result;
}

}  // namespace

Value parse(std::string_view text) {
    // Servers whose script files were saved with a byte-order mark send it before every reply;
    // one leading mark is skipped, as the phone platform's reader does.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (onlyWhitespace(text)) return {};
    simdjson::error_code error;
    Value result = parseOnce(text, &error);
    if (error == simdjson::NUMBER_ERROR) {
        if (const auto widened = widenHugeIntegers(text)) result = parseOnce(*widened, &error);
    }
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
