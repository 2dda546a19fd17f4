/*
 * Percent-escapes and unescapes URL text byte by byte. Both escaping entry points share one
 * template that keeps a byte when a predicate allows it and otherwise writes %XX in upper-case
 * hex. The query form keeps only unreserved bytes, and the address form keeps separators too. Both
 * unescaping entry points share one decoder that turns well-formed %XX into bytes and can map '+'
 * to a space. It then rejects the whole result unless it is strict UTF-8.
 */
#include "platform/foundation/Url.h"

#include <cstdint>

namespace pf::Url {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isAddressSeparator(unsigned char c) {
    switch (c) {
    case ':': case '/': case '?': case '#': case '[': case ']': case '@': case '!': case '$': case '&':
    case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=': case '%':
        return true;
    default:
        return false;
    }
}

template <class Keep>
std::string escape(std::string_view text, Keep keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // A byte splits into its high and low nibble: a space, 0x20, becomes "%20", and é's
            // first byte, 0xC3, becomes "%C3".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // Lead bytes C0 and C1 fall to the final else because they could only start overlong
        // two-byte forms; F5 and above could only start values past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Three- and four-byte forms are checked after assembly: E0 80 80 gives 0 (overlong), ED
        // A0 80 gives U+D800 (a surrogate) and F4 90 80 80 gives U+110000, and all three are
        // rejected.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::optional<std::string> decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' needs two characters after it. With fewer, or with non-hex ones, it is copied as
        // it is, so "%zz" stays "%zz".
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>((hi << 4) | lo);
                i += 2;
                continue;
            }
        }
        // A '+' that came from %2B was already appended above, so only a literal '+' becomes a
        // space in form decoding.
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    // Validity is checked on the decoded bytes, so "%C3%A9" passes but "%FF" gives nothing.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

std::string escapeQueryComponent(std::string_view text) { return escape(text, isUnreserved); }

std::string escapeAddress(std::string_view address) {
    return escape(address, [](unsigned char c) { return isUnreserved(c) || isAddressSeparator(c); });
}

std::optional<std::string> unescape(std::string_view text) { return decode(text, false); }

std::optional<std::string> unescapeForm(std::string_view text) { return decode(text, true); }

}  // namespace pf::Url
