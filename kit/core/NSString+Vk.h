#pragma once
// The kit's string vocabulary: digests, URL coding and query strings, comparisons and
// validators, trimming and cutting, measuring, conversions and chaining blocks. Texts are
// UTF-8; indexes and lengths count UTF-16 units, as the platform's strings do. Nothing here
// keeps state, and everything may run on any thread.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIFont.h"

namespace vk {

// ----- digests -----
// 32 upper-case hexadecimal digits of the MD5 of the first N bytes of the UTF-8 form, N being
// the text's length in UTF-16 units. For ASCII that is the standard digest; for other text a
// prefix ("é" digests the byte C3 only). Digests stored by the server were made this way.
std::string MD5(std::string_view text);
// Always nil.
pf::Value MD5Data(std::string_view text);
// 40 lower-case hexadecimal digits of the SHA-1 of the whole UTF-8 form.
std::string SHA1(std::string_view text);

// ----- URL coding and query strings -----
// Percent-escapes every byte except ASCII letters, digits and "-", "_", ".", "~".
std::string URLEncoding(std::string_view text);
// "+" as space, then percent escapes as UTF-8; nothing when an escape does not decode.
std::optional<std::string> URLDecoding(std::string_view text);
// "k=v&k2=v2" in the dictionary's order; values turned into text (asNSString, a null as
// "(null)") and escaped when asked; keys never escaped.
std::string queryStringFromDictionary(const pf::Dict& dict, bool encoding);
std::string queryStringFromDictionary(const pf::Dict& dict);
// Pairs from alternating keys and values; numbers by their text, texts as they are, other
// pairs left out. A last key without a value is left out.
std::string queryStringFromArray(const pf::Array& array, bool encoding);
std::string queryStringFromArray(const pf::Array& array);
// Key, value, key, value...: collection stops at the first nil; escaped.
std::string queryStringFromKeyValues(std::initializer_list<pf::Value> keyValues);
// The address, "?" (or "&" when it already has a query) and the query string.
std::string urlByAppendingDict(std::string_view url, const pf::Dict& dict, bool encoding);
std::string urlByAppendingDict(std::string_view url, const pf::Dict& dict);
std::string urlByAppendingArray(std::string_view url, const pf::Array& array, bool encoding);
std::string urlByAppendingArray(std::string_view url, const pf::Array& array);
std::string urlByAppendingKeyValues(std::string_view url, std::initializer_list<pf::Value> keyValues);
// The web addresses in the text: each from "http://" or "https://" (any case) to the next space.
std::vector<std::string> allURLs(std::string_view text);

// ----- comparisons and tests -----
bool empty(std::string_view text);
bool notEmpty(std::string_view text);
bool eq(std::string_view text, std::string_view other);
bool equal(std::string_view text, std::string_view other);
bool is(std::string_view text, std::string_view other);
bool isNot(std::string_view text, std::string_view other);
// Some text element of the array equals the text (ignoring case when asked).
bool isValueOf(std::string_view text, const pf::Array& array);
bool isValueOf(std::string_view text, const pf::Array& array, bool caseInsensitive);
// The pattern, as a case-insensitive regular expression, matches somewhere; no for a pattern
// that does not compile.
bool match(std::string_view text, std::string_view pattern);
// Equal, ignoring case, to some text element of the array.
bool matchAnyOf(std::string_view text, const pf::Array& array);

// ----- validators (whole-text patterns) -----
bool isNormal(std::string_view text);
bool isUserName(std::string_view text);
bool isChineseUserName(std::string_view text);
bool isPassword(std::string_view text);
bool isEmail(std::string_view text);
bool isUrl(std::string_view text);
bool isTelephone(std::string_view text);
bool isTelephone2(std::string_view text);
bool isNickname(std::string_view text);
bool isHasCharacterAndNumber(std::string_view text);
// Four digit-only parts, each below 255 (an empty part passes; 255 does not).
bool isIPAddress(std::string_view text);

// ----- trimming, cutting and rewriting -----
std::string trim(std::string_view text);
// Removes one enclosing pair of double quotes, else of single quotes.
std::string unwrap(std::string_view text);
// Every "//" replaced by "/" in one left-to-right pass.
std::string normalize(std::string_view text);
std::string repeat(std::string_view text, std::uint64_t count);
// The text from `index` up to the first character of `charset` (whose characters are given as
// a text; case ignored), or to the end. `endOffset`, when given, receives the position just
// after that character (the length when none). Nothing, and `endOffset` untouched, for an
// empty text or an index at or beyond the length.
std::optional<std::string> substringFromIndex(std::string_view text, std::uint64_t index, std::string_view charset,
                                              std::uint64_t* endOffset);
std::optional<std::string> substringFromIndex(std::string_view text, std::uint64_t index, std::string_view charset);
// The first character of each word.
std::string stringByInitials(std::string_view text);
// "\u" escapes turned into characters; nothing when the text does not read.
std::optional<std::string> replaceUnicode(std::string_view text);
// Overwrites a buffer the caller owns with zero bytes (its length stays), so a secret does not
// linger in memory.
void erasure(std::string& buffer);
void erasure(std::span<char> buffer);

// ----- measures -----
// The size of the text in the font, wrapped at words within the width (height limit 999999).
pf::CGSize sizeWithFontByWidth(std::string_view text, const pf::UIFont& font, double width);
// The same within the height (width limit 999999).
pf::CGSize sizeWithFontByHeight(std::string_view text, const pf::UIFont& font, double height);
// The size wrapped within the given size, both dimensions rounded up to whole points.
pf::CGSize calculateSize(std::string_view text, pf::CGSize size, const pf::UIFont& font);
// Non-zero bytes of the UTF-16 form: ASCII counts 1, most CJK characters 2.
std::uint64_t getLength(std::string_view text);
// Bytes in GB 18030; 0 when the text cannot be converted.
std::uint64_t getLength2(std::string_view text);
// Seconds to show the text: 2 + 0.1 per UTF-16 unit, never below 2.
double displayTime(std::string_view text);

// ----- conversions -----
pf::Bytes data(std::string_view text);
// The first 19 characters read as "yyyy-MM-dd HH:mm:ss" at GMT, moved by the local zone's
// current offset plus one hour. nil for a shorter text or one that does not read.
pf::Value date(std::string_view text);
// Always "".
std::string formattingTime(std::string_view text);
// UTF-8 contents of the named resource file (a name with an extension); nothing when missing.
std::optional<std::string> fromResource(std::string_view fileName);

// ----- chaining blocks -----
// A callable taking a printf-style format ("%@" for any value) and its arguments. A null
// format appends nothing (LINE still appends its "\n").
template <class R>
class VkFormatBlock {
public:
    using Fn = std::function<R(const char* format, std::span<const pf::Value> args)>;
    explicit VkFormatBlock(Fn fn) : m_fn(std::move(fn)) {}
    template <class... A>
    R operator()(const char* format, A&&... args) const {
        const pf::Value values[] = {pf::Value(), pf::Value(std::forward<A>(args))...};
        return m_fn(format, std::span<const pf::Value>(values + 1, sizeof...(A)));
    }

private:
    Fn m_fn;
};

// A new string: the text with the formatted text appended; the text stays as it was.
VkFormatBlock<std::string> APPEND(std::string_view text);
// A new string: the text, the formatted text when given, then "\n".
VkFormatBlock<std::string> LINE(std::string_view text);
// A new string with every occurrence replaced, matching case exactly.
std::function<std::string(std::string_view, std::string_view)> REPLACE(std::string_view text);

namespace NSMutableString_VkExtension {
// The same three on a string changed in place; each answers the string. REPLACE here ignores
// case.
VkFormatBlock<std::string&> APPEND(std::string& text);
VkFormatBlock<std::string&> LINE(std::string& text);
std::function<std::string&(std::string_view, std::string_view)> REPLACE(std::string& text);
}  // namespace NSMutableString_VkExtension

}  // namespace vk
