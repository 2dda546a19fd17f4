#pragma once
// Array conveniences. Out-of-range and nil arguments never fault: safe accessors answer nil.
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "platform/runtime/Value.h"

namespace vk {

// The index that means "not found" (the largest signed 64-bit value).
inline constexpr std::int64_t kVkNotFound = std::numeric_limits<std::int64_t>::max();

// APPEND: a callable that answers a new array holding the receiver's elements followed by the
// given object (nil is not appended). The receiver is left as it was.
std::function<pf::Array(const pf::Value&)> APPEND(const pf::Array& array);
// The receiver itself when it holds fewer than n elements, else a new array of its first n.
pf::Array head(const pf::Array& array, std::uint64_t n);
// A new array of the last n elements; the receiver itself when it holds fewer than n.
pf::Array tail(const pf::Array& array, std::uint64_t n);
// The element, or nil for a negative index or one at or past the end.
pf::Value safeObjectAtIndex(const pf::Array& array, std::int64_t index);
pf::Value safeObjectAtIndex(const pf::Value& array, std::int64_t index);
// nil for an empty receiver, a location at or past the end, or a range past the end.
pf::Value safeSubarrayWithRange(const pf::Array& array, std::uint64_t location, std::uint64_t length);
// Index of the first element equal to the text; kVkNotFound for an empty text or no match.
std::int64_t indexOfString(const pf::Array& array, std::string_view text);
// A new array with the receiver's elements.
pf::Array mutableArray(const pf::Array& array);

}  // namespace vk
