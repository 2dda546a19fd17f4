#pragma once
// The platform's string formatting: printf-style directives over dynamic values, with "%@"
// for any value (its description; "(null)" for nil). Numbers and texts are read from each
// argument as the directive asks (%d/%ld/%lld/%u/%lu/%x/%X/%o integers, %f/%e/%g reals, %s
// text, %c a character, %% a percent sign); flags, width and precision are honoured. Missing
// arguments read as nil; a directive it does not know is written as it stands.
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace pf {

std::string format(std::string_view pattern, std::span<const Value> args);

template <class... A>
std::string formatValues(std::string_view pattern, A&&... args) {
    const Value values[] = {Value(), Value(std::forward<A>(args))...};
    return format(pattern, std::span<const Value>(values + 1, sizeof...(A)));
}

}  // namespace pf
