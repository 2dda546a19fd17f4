#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <simdjson.h>

namespace pf::json {

namespace {

// The DOM parser dispatches at run time to the best kernel of the processor; the tree it builds
// is then walked once into dynamic values.
namespace dom = simdjson::dom;

struct Reader {
    bool failed = false;

    Value convert(dom::element e, std::size_t depth) {
        if (depth > kMaxDepth) {
            failed = true;
            return {};
        }
        switch (e.type()) {
        case dom::element_type::OBJECT: {
            const dom::object obj(e);
            pf::Dict out;
            out.reserve(obj.size());
            for (const auto field : obj) {
                Value item = convert(field.value, depth + 1);
                if (failed) return {};
                out.set(field.key, std::move(item));
            }
            return Value(std::move(out));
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
        case dom::element_type::STRING: return Value(std::string_view(e));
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
    dom::element root;
    if (const auto error = parser.parse(text.data(), text.size(), true).get(root)) {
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
