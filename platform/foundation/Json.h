#pragma once
// JSON reading and writing on the dynamic value.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace pf::json {

// Deepest nesting accepted; deeper input is refused instead of exhausting the stack.
inline constexpr std::size_t kMaxDepth = 512;

// Parses JSON text, fragments allowed (a bare string, number, true/false or null at the top
// level). Integers stay integers, numbers with a fraction or exponent are reals, null is the
// null value. Answers nil on any error: bad syntax, trailing bytes, invalid UTF-8, too deep.
Value parse(std::string_view text);
Value parse(const Bytes& bytes);

// Compact JSON text of the value. Answers nothing when the value holds something JSON cannot
// carry (nil, dates, bytes, objects, non-finite reals) or, unless fragments are allowed, when
// the top level is not an array or dictionary.
std::optional<std::string> write(const Value& value, bool allowFragments = false);

// True when `write` would succeed without fragments.
bool isValidJSONObject(const Value& value);

}  // namespace pf::json
