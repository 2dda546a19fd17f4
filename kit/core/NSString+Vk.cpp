/*
 * Implements the kit's string helpers on UTF-8 text. Where the platform counts in UTF-16 units,
 * the text is converted to code points or UTF-16 so that indexes and lengths agree with it. A
 * private layer decodes UTF-8 (bad bytes become U+FFFD), converts to and from UTF-16, and provides
 * ASCII case-insensitive search, whole-text regular expressions and literal replacement. The
 * public functions build on that layer and on the platform's digest, URL, Unicode, date and
 * text-measuring services. Query-string builders all end in queryStringFromDictionary or
 * queryStringFromArray, and the URL appenders add the separator that parsesWithQuery chooses.
 */
#include "kit/core/NSString+Vk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/core/NSData+Vk.h"
#include "kit/core/NSDate+Vk.h"
#include "kit/core/NSObject+Vk.h"
#include "kit/core/VkCommon.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Resources.h"

namespace vk {

namespace {

// ----- UTF-8 / UTF-16 / code points -----
// Invalid bytes read as U+FFFD, one unit each, as the platform's text would hold them.
std::u32string codePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte picks the sequence length: below 0x80 one byte, C2–DF two, E0–EF three,
        // F0–F4 four. Any other byte gives 0 and is rejected; that covers a stray continuation
        // byte, C0/C1 (overlong two-byte forms) and F5 upward.
        std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text is rejected before any continuation byte is
        // read.
        bool ok = len != 0 && i + len <= s.size();
        // Each continuation byte adds six bits; the loop stops at the first byte that is not of
        // the form 10xxxxxx.
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, surrogate values and anything past
        // U+10FFFF. For example, E0 80 80 decodes to 0, which is below 0x800, so it fails.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        // On failure only the lead byte is consumed, and the bytes after it are examined again as
        // new sequences: "C3 41" yields U+FFFD and then "A".
        if (!ok) {
            out += U'\uFFFD';
            ++i;
        } else {
            out += cp;
            i += len;
        }
    }
    return out;
}

using pf::unicode::appendUtf8;

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    for (char32_t cp : codePoints(s)) {
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // giving high unit 0xD800+0x3D = 0xD83D and low unit 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate directly followed by a low one combines back into one code point,
        // reversing toUtf16.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// ASCII only; the bytes of multi-byte UTF-8 sequences pass unchanged, so they match only exactly.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive search for an ASCII needle in UTF-8 bytes.
std::size_t findAsciiNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
    // An empty needle gives no match rather than a match at `from`.
    if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(hay[i + k]) == asciiLower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // The fast path avoids upper-casing; otherwise the upper-cased forms are compared by the
    // platform's Unicode rules.
    if (a == b) return true;
    return pf::unicode::toUpper(a) == pf::unicode::toUpper(b);
}

bool wholeMatch(std::string_view pattern, std::string_view text) {
    // A pattern that fails to compile gives no value, which reads as no match.
    return pf::unicode::regexMatchesWhole(pattern, text).value_or(false);
}

std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    // An empty search text would match at every position, so the text is returned unchanged
    // instead.
    if (what.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    // The search resumes after each replaced occurrence, so matches never overlap: replacing "//"
    // with "/" in "///" gives "//".
    for (std::size_t hit; (hit = text.find(what, pos)) != std::string_view::npos; pos = hit + what.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(with);
    }
    out.append(text.substr(pos));
    return out;
}

// The separator before a query string: "&" when the address already has a query part. An
// address that does not parse (characters an address cannot hold, a broken escape) gets "?".
bool parsesWithQuery(std::string_view url) {
    static const std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
    // Every character must be one an address may hold, and each "%" needs two hex digits after it.
    // "a%2" fails because its escape runs past the end.
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (allowed.find(c) == std::string_view::npos) return false;
        if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    // A "?" counts only when it comes before any "#": in "x#a?b" the question mark is part of the
    // fragment, so the answer is no.
    const auto hash = url.find('#');
    const auto question = url.find('?');
    return question != std::string_view::npos && (hash == std::string_view::npos || question < hash);
}

std::string pairText(const pf::Value& v) {
    // Numbers are written through their text form; any other value gives its text view directly.
    if (v.isNumber()) return v.text();
    return std::string(v.textView());
}

}  // namespace

// ===== digests =====

std::string MD5(std::string_view text) {
    // N is capped at the byte count, which keeps the iterator range inside the text.
    const std::size_t n = std::min(pf::utf16Length(text), text.size());
    return MD5String(pf::Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n)));
}

pf::Value MD5Data(std::string_view) { return {}; }

std::string SHA1(std::string_view text) {
    const auto d = pf::Digest::sha1(text);
    return pf::Digest::hex(d.data(), d.size(), false);
}

pf::Bytes MD5(const pf::Bytes& data) {
    // The raw 16 digest bytes of the data, with no text conversion.
    const auto d = pf::Digest::md5(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return pf::Bytes(d.begin(), d.end());
}

std::string MD5String(const pf::Bytes& data) {
    const pf::Bytes d = MD5(data);
    // The true flag asks for upper-case digits, matching what MD5(text) returns.
    return pf::Digest::hex(d.data(), d.size(), true);
}

// ===== URL coding and query strings =====

std::string URLEncoding(std::string_view text) { return pf::Url::escapeQueryComponent(text); }

std::optional<std::string> URLDecoding(std::string_view text) { return pf::Url::unescapeForm(text); }

std::string queryStringFromDictionary(const pf::Dict& dict, bool encoding) {
    std::string out;
    for (const auto& [key, value] : dict) {
        const pf::Value text = asNSString(value);
        pf::Value written = text;
        // A value that asNSString cannot turn into text stays nil and skips escaping; %@ then
        // formats it as the platform prints nil.
        if (encoding && !text.isNil()) written = pf::Value(URLEncoding(text.textView()));
        // The "&" goes only between pairs, never at the start or end.
        if (!out.empty()) out += '&';
        out += pf::formatValues("%@=%@", key, written);
    }
    return out;
}

std::string queryStringFromDictionary(const pf::Dict& dict) { return queryStringFromDictionary(dict, true); }

std::string queryStringFromArray(const pf::Array& array, bool encoding) {
    std::string out;
    const auto& items = array.items();
    // Walks the array in pairs; the i + 1 bound drops a trailing key, so an array of 5 items
    // yields at most 2 pairs.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const pf::Value& k = items[i];
        const pf::Value& v = items[i + 1];
        // An unsupported key or value skips only that pair; later pairs are still written.
        if (!(k.isNumber() || k.isString()) || !(v.isNumber() || v.isString())) continue;
        std::string value = pairText(v);
        if (encoding) value = URLEncoding(value);
        if (!out.empty()) out += '&';
        out += pairText(k) + "=" + value;
    }
    return out;
}

std::string queryStringFromArray(const pf::Array& array) { return queryStringFromArray(array, true); }

namespace {
pf::Dict pairsOf(std::initializer_list<pf::Value> keyValues) {
    pf::Dict dict;
    const pf::Value* it = keyValues.begin();
    // Stops at the first nil key or value, so complete pairs after it are dropped too; an odd
    // trailing key is ignored.
    for (; it != keyValues.end() && it + 1 != keyValues.end(); it += 2) {
        if (it->isNil() || (it + 1)->isNil()) break;
        dict.set(it->text(), *(it + 1));
    }
    return dict;
}
}  // namespace

std::string queryStringFromKeyValues(std::initializer_list<pf::Value> keyValues) {
    // Values are always escaped on this path.
    return queryStringFromDictionary(pairsOf(keyValues));
}

std::string urlByAppendingDict(std::string_view url, const pf::Dict& dict, bool encoding) {
    // Even an empty dictionary appends the separator, giving for example "a.com?".
    return std::string(url) + (parsesWithQuery(url) ? "&" : "?") + queryStringFromDictionary(dict, encoding);
}

std::string urlByAppendingDict(std::string_view url, const pf::Dict& dict) { return urlByAppendingDict(url, dict, true); }

std::string urlByAppendingArray(std::string_view url, const pf::Array& array, bool encoding) {
    return std::string(url) + (parsesWithQuery(url) ? "&" : "?") + queryStringFromArray(array, encoding);
}

std::string urlByAppendingArray(std::string_view url, const pf::Array& array) {
    return urlByAppendingArray(url, array, true);
}

std::string urlByAppendingKeyValues(std::string_view url, std::initializer_list<pf::Value> keyValues) {
    return urlByAppendingDict(url, pairsOf(keyValues));
}

std::vector<std::string> allURLs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t a = findAsciiNoCase(text, "http://", pos);
        const std::size_t b = findAsciiNoCase(text, "https://", pos);
        // The npos returned by a search that found nothing is the largest size_t, so min picks
        // whichever prefix was found first.
        const std::size_t start = std::min(a, b);
        if (start == std::string_view::npos) break;
        const std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, space - start));
        // The search continues from the space; neither prefix starts with a space, so it is never
        // matched again.
        pos = space;
    }
    return out;
}

// ===== comparisons and tests =====

bool empty(std::string_view text) { return text.empty(); }
bool notEmpty(std::string_view text) { return !text.empty(); }
bool eq(std::string_view text, std::string_view other) { return text == other; }
bool equal(std::string_view text, std::string_view other) { return text == other; }
bool is(std::string_view text, std::string_view other) { return text == other; }
bool isNot(std::string_view text, std::string_view other) { return text != other; }

bool isValueOf(std::string_view text, const pf::Array& array) { return isValueOf(text, array, false); }

bool isValueOf(std::string_view text, const pf::Array& array, bool caseInsensitive) {
    for (const auto& item : array) {
        // Elements that are not text are skipped rather than compared.
        if (!item.isString()) continue;
        if (caseInsensitive ? equalNoCase(item.textView(), text) : item.textView() == text) return true;
    }
    return false;
}

bool match(std::string_view text, std::string_view pattern) {
    // Unlike the validators, this searches for the pattern anywhere in the text instead of
    // requiring the whole text to match.
    return pf::unicode::regexContains(pattern, text, true).value_or(false);
}

bool matchAnyOf(std::string_view text, const pf::Array& array) {
    for (const auto& item : array)
        if (item.isString() && equalNoCase(text, item.textView())) return true;
    return false;
}

// ===== validators =====

bool isNormal(std::string_view t) { return wholeMatch("([^%&',;=!~?$]+)", t); }
// wholeMatch requires the pattern to cover the entire text, so the anchors inside these patterns
// add nothing further.
bool isUserName(std::string_view t) { return wholeMatch("(^[A-Za-z0-9]{3,20}$)", t); }
bool isChineseUserName(std::string_view t) { return wholeMatch("(^[A-Za-z0-9\u4e00-\u9fa5]{3,20}$)", t); }
bool isPassword(std::string_view t) { return wholeMatch("(^[A-Za-z0-9]{6,20}$)", t); }
bool isEmail(std::string_view t) { return wholeMatch(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})", t); }
bool isUrl(std::string_view t) {
    return wholeMatch(R"(http(s)?:\/\/([\w-]+\.)+[\w-]+(\/[\w- .\/?%&=]*)?)", t);
}

bool isTelephone(std::string_view t) {
    // Each pattern is tried in turn, and a whole match of any one of them accepts the text.
    for (const char* p : {R"(^1(3[0-9]|5[0-35-9]|8[025-9])\d{8}$)", R"(^0(10|2[0-5789]|\d{3})\d{7,8}$)",
                          R"(^1((33|53|8[09])[0-9]|349)\d{7}$)", R"(^1(3[0-2]|5[256]|8[56])\d{8}$)",
                          R"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)"})
        if (wholeMatch(p, t)) return true;
    return false;
}

bool isTelephone2(std::string_view t) {
    // Each alternative is a three-digit prefix plus eight digits, eleven digits in all.
    for (const char* p : {"^(130|131|132|133|185|186|156|155)[0-9]{8}",
                          "^(134|135|136|137|138|139|147|150|151|152|157|158|159|182|187|188)[0-9]{8}",
                          "^(133|153|180|181|189)[0-9]{8}"})
        if (wholeMatch(p, t)) return true;
    return false;
}

bool isNickname(std::string_view t) { return wholeMatch("^[a-zA-Z0-9_\u4e00-\u9fff-]{1,12}+$", t); }

bool isHasCharacterAndNumber(std::string_view text) {
    bool digit = false, letter = false;
    // Scans code points, so letters and digits outside ASCII count as well; both flags must end up
    // set.
    for (char32_t c : codePoints(text)) {
        digit = digit || pf::unicode::isDecimalDigit(c);
        letter = letter || pf::unicode::isLetter(c);
    }
    return digit && letter;
}

bool isIPAddress(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits at every ".", keeping empty parts: "1..2.3" gives four parts, one of them empty.
    for (std::size_t dot; (dot = text.find('.', start)) != std::string_view::npos; start = dot + 1)
        parts.push_back(text.substr(start, dot - start));
    parts.push_back(text.substr(start));
    if (parts.size() != 4) return false;
    for (const auto part : parts) {
        // Only ASCII digits are allowed, so signs, spaces and hex letters fail.
        if (part.find_first_not_of("1234567890") != std::string_view::npos) return false;
        if (pf::Value(part).integerValue() >= 255) return false;
    }
    return true;
}

// ===== trimming, cutting and rewriting =====

std::string trim(std::string_view text) {
    // Works on code points, so Unicode whitespace is recognised and multi-byte characters are
    // never split.
    const std::u32string cps = codePoints(text);
    std::size_t b = 0, e = cps.size();
    while (b < e && pf::unicode::isWhitespaceOrNewline(cps[b])) ++b;
    while (e > b && pf::unicode::isWhitespaceOrNewline(cps[e - 1])) --e;
    // Text with nothing to trim is returned byte for byte, keeping any invalid bytes that
    // re-encoding would turn into U+FFFD.
    if (b == 0 && e == cps.size()) return std::string(text);
    std::string out;
    for (std::size_t i = b; i < e; ++i) appendUtf8(out, cps[i]);
    return out;
}

std::string unwrap(std::string_view text) {
    // The size check stops a single quote character from counting as both ends.
    if (text.size() >= 2) {
        if (text.front() == '"' && text.back() == '"') return std::string(text.substr(1, text.size() - 2));
        if (text.front() == '\'' && text.back() == '\'') return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

std::string normalize(std::string_view text) { return replaceAll(text, "//", "/"); }

std::string repeat(std::string_view text, std::uint64_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::uint64_t i = 0; i < count; ++i) out.append(text);
    return out;
}

std::optional<std::string> substringFromIndex(std::string_view text, std::uint64_t index, std::string_view charset,
                                              std::uint64_t* endOffset) {
    // `index`, `hit` and `endOffset` all count UTF-16 units, not bytes.
    const std::u16string units = toUtf16(text);
    if (units.empty() || index >= units.size()) return std::nullopt;
    const std::u16string set = toUtf16(charset);
    // Folding is ASCII only; other letters match the charset only when they are identical.
    auto fold = [](char16_t c) -> char16_t { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    std::size_t hit = units.size();
    // The search ends at the first unit that equals any unit of the charset. For text "key=Value",
    // index 0 and charset "=", hit is 3, the result is "key" and endOffset is 4.
    for (std::size_t i = index; i < units.size() && hit == units.size(); ++i)
        for (char16_t s : set)
            if (fold(s) == fold(units[i])) {
                hit = i;
                break;
            }
    if (endOffset) *endOffset = hit == units.size() ? units.size() : hit + 1;
    // If `index` falls inside a surrogate pair, fromUtf16 turns the orphaned half into U+FFFD.
    return fromUtf16(std::u16string_view(units).substr(index, hit - index));
}

std::optional<std::string> substringFromIndex(std::string_view text, std::uint64_t index, std::string_view charset) {
    return substringFromIndex(text, index, charset, nullptr);
}

std::string stringByInitials(std::string_view text) {
    std::string out;
    for (const auto& word : pf::unicode::words(text)) out += pf::unicode::firstCharacter(word);
    return out;
}

std::optional<std::string> replaceUnicode(std::string_view text) {
    // The text is read as the body of a quoted property-list string, whose "\U" escapes (and
    // the usual backslash escapes) become characters; a text that does not read gives nothing.
    std::string out;
    const std::string body = replaceAll(replaceAll(text, "\\u", "\\U"), "\"", "\\\"");
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end cannot be read, so the whole text gives nothing.
        if (++i >= body.size()) return std::nullopt;
        const char e = body[i];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'U': {
            char32_t cp = 0;
            int digits = 0;
            // Reads up to four hex digits and accepts fewer: "\U41" gives "A".
            while (digits < 4 && i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1]))) {
                const char h = body[++i];
                cp = cp * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (asciiLower(h) - 'a' + 10));
                ++digits;
            }
            if (digits == 0) return std::nullopt;
            // A high surrogate followed by another escape is joined with it when that escape has
            // four hex digits forming a low surrogate. The i + 6 bound makes sure all six
            // characters "\Uxxxx" exist.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 6 < body.size() && body.compare(i + 1, 2, "\\U") == 0) {
                // A surrogate pair written as two escapes.
                char32_t lo = 0;
                bool ok = true;
                for (int k = 0; k < 4; ++k) {
                    const char h = body[i + 3 + k];
                    if (!std::isxdigit(static_cast<unsigned char>(h))) { ok = false; break; }
                    lo = lo * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (asciiLower(h) - 'a' + 10));
                }
                if (ok && lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    // Skips past the second escape, which has now been consumed.
                    i += 6;
                }
            }
            // A surrogate left unpaired becomes U+FFFD so the output stays valid UTF-8.
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
            appendUtf8(out, cp);
            break;
        }
        default:
            // An octal escape of up to three digits, whose value (low 8 bits) is taken as a code
            // point: "\101" gives "A", "\377" gives U+00FF.
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                    v = v * 8 + (body[++i] - '0');
                appendUtf8(out, static_cast<char32_t>(v & 0xFF));
            } else {
                out += e;  // \\ \" and any other character stand for themselves
            }
        }
    }
    // Literal backslash-r-backslash-n sequences still left in the output, which come from escaped
    // backslashes, are finally turned into newlines.
    return replaceAll(out, "\\r\\n", "\n");
}

// Works on the string's current bytes; its size does not change.
void erasure(std::string& buffer) { erasure(std::span<char>(buffer.data(), buffer.size())); }

void erasure(std::span<char> buffer) {
    // Through a volatile pointer, so the compiler cannot drop the writes as dead.
    volatile char* p = buffer.data();
    for (std::size_t i = 0; i < buffer.size(); ++i) p[i] = 0;
}

// ===== measures =====

pf::CGSize sizeWithFontByWidth(std::string_view text, const pf::UIFont& font, double width) {
    // 999999 acts as an effectively unbounded limit for the other dimension.
    return pf::measureText(text, font, width, 0, 999999);
}

pf::CGSize sizeWithFontByHeight(std::string_view text, const pf::UIFont& font, double height) {
    return pf::measureText(text, font, 999999, 0, height);
}

pf::CGSize calculateSize(std::string_view text, pf::CGSize size, const pf::UIFont& font) {
    const pf::CGSize s = pf::measureText(text, font, size.width, 0, size.height);
    // Rounding up keeps the size from clipping the text's last fraction of a point.
    return {std::ceil(s.width), std::ceil(s.height)};
}

std::uint64_t getLength(std::string_view text) {
    std::uint64_t n = 0;
    // Each UTF-16 unit counts its non-zero bytes: "A" (0x0041) counts 1, "中" (0x4E2D) counts 2,
    // and 0x0100 counts 1.
    for (char16_t u : toUtf16(text)) n += ((u & 0xFF) != 0) + ((u >> 8) != 0);
    return n;
}

std::uint64_t getLength2(std::string_view text) { return pf::unicode::gb18030Length(text).value_or(0); }

double displayTime(std::string_view text) {
    // An empty text gives exactly 2 seconds; 30 UTF-16 units give 5.
    return std::max(2.0, 2.0 + 0.1 * static_cast<double>(static_cast<float>(pf::utf16Length(text))));
}

// ===== conversions =====

pf::Bytes data(std::string_view text) { return pf::Bytes(text.begin(), text.end()); }

pf::Value date(std::string_view text) {
    const std::u16string units = toUtf16(text);
    // 19 units is the length of "yyyy-MM-dd HH:mm:ss"; anything after it is cut off in UTF-16
    // units.
    if (units.size() < 19) return {};
    pf::DateFormatter& f = VkCommon::dateFormatterTemp();
    // The formatter is shared, so its zone is set again on every call.
    f.setTimeZone("GMT");
    const auto read = f.dateFromString(fromUtf16(std::u16string_view(units).substr(0, 19)));
    if (!read) return {};
    const pf::Date nowDate = now();
    // The offset is the device zone's offset at the current moment, not at the parsed date.
    const int offset = pf::DateFormatter::secondsFromGMT(pf::DateFormatter::deviceTimeZone(), nowDate);
    return pf::Value(pf::Date{read->secondsSince1970 + offset + 3600});
}

std::string formattingTime(std::string_view) { return {}; }

std::optional<std::string> fromResource(std::string_view fileName) {
    // A name without an extension is rejected before any lookup.
    if (fileName.find('.') == std::string_view::npos) return std::nullopt;
    const std::string path = pf::resourcePath(fileName);
    if (path.empty()) return std::nullopt;
    auto text = pf::FileUtil::readText(path);
    // The file's bytes must also read as a string through asNSString; if they do not, nothing is
    // returned.
    if (!text || !asNSString(pf::Value::data(pf::Bytes(text->begin(), text->end())))) return std::nullopt;
    return text;
}

// ===== chaining blocks =====

VkFormatBlock<std::string> APPEND(std::string_view text) {
    // Captures a copy of the text, so the block stays usable after the argument is gone.
    return VkFormatBlock<std::string>([base = std::string(text)](const char* format, std::span<const pf::Value> args) {
        return format ? base + pf::format(format, args) : base;
    });
}

VkFormatBlock<std::string> LINE(std::string_view text) {
    return VkFormatBlock<std::string>([base = std::string(text)](const char* format, std::span<const pf::Value> args) {
        return (format ? base + pf::format(format, args) : base) + "\n";
    });
}

std::function<std::string(std::string_view, std::string_view)> REPLACE(std::string_view text) {
    // Replaces on a copy, matching case exactly, through the literal non-overlapping replaceAll.
    return [base = std::string(text)](std::string_view what, std::string_view with) { return replaceAll(base, what, with); };
}

namespace NSMutableString_VkExtension {

VkFormatBlock<std::string&> APPEND(std::string& text) {
    // Captures the string by reference, so the string must outlive the block.
    return VkFormatBlock<std::string&>([&text](const char* format, std::span<const pf::Value> args) -> std::string& {
        if (format) text += pf::format(format, args);
        return text;
    });
}

VkFormatBlock<std::string&> LINE(std::string& text) {
    return VkFormatBlock<std::string&>([&text](const char* format, std::span<const pf::Value> args) -> std::string& {
        if (format) text += pf::format(format, args);
        text += '\n';
        return text;
    });
}

std::function<std::string&(std::string_view, std::string_view)> REPLACE(std::string& text) {
    return [&text](std::string_view what, std::string_view with) -> std::string& {
        // An empty search text leaves the string untouched.
        if (what.empty()) return text;
        // Case-insensitive over the whole text; case folding is matched per character, so the
        // replaced spans keep their byte positions.
        const std::u32string hay = codePoints(text);
        const std::u32string needle = codePoints(what);
        // Each code point is upper-cased on its own, into one slot. A character whose upper case
        // is longer, such as "ß" becoming "SS", still fills one slot, so the text and the needle
        // stay aligned character for character.
        auto fold = [](char32_t c) -> std::string {
            std::string s;
            appendUtf8(s, c);
            return pf::unicode::toUpper(s);
        };
        std::vector<std::string> hf, nf;
        for (char32_t c : hay) hf.push_back(fold(c));
        for (char32_t c : needle) nf.push_back(fold(c));
        std::string out;
        std::size_t i = 0;
        while (i < hay.size()) {
            // Compares whole slots; on a match the replacement is written and the needle's length
            // in code points is skipped.
            if (i + nf.size() <= hay.size() && std::equal(nf.begin(), nf.end(), hf.begin() + static_cast<std::ptrdiff_t>(i))) {
                out.append(with);
                i += nf.size();
            } else {
                // Unmatched characters are re-encoded, so invalid bytes in the text come out as
                // U+FFFD.
                appendUtf8(out, hay[i++]);
            }
        }
        text = std::move(out);
        return text;
    };
}

}  // namespace NSMutableString_VkExtension

}  // namespace vk
