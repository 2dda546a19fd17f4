#pragma once
// URL escaping helpers.
#include <optional>
#include <string>
#include <string_view>

namespace pf::Url {

// Percent-escapes a query component (UTF-8 bytes): everything but the unreserved characters
// A-Z a-z 0-9 - . _ ~ is escaped, so "&", "=", "+" and "/" arrive as data.
std::string escapeQueryComponent(std::string_view text);
// Escapes a whole address, leaving its separators (: / ? # [ ] @ ! $ & ' ( ) * + , ; = %) and
// unreserved characters alone: spaces, quotes, angle brackets and non-ASCII bytes are escaped.
std::string escapeAddress(std::string_view address);
// Decodes %XX sequences; a malformed sequence is kept as it is. Answers nothing when the
// decoded bytes are not valid UTF-8 (the caller decides what to show then).
std::optional<std::string> unescape(std::string_view text);
// "+" as space too (form encoding).
std::optional<std::string> unescapeForm(std::string_view text);

}  // namespace pf::Url
