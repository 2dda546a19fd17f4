#pragma once
// What the fuzzing targets share: turning the fuzzer's input into the project's types, and
// a check that stops the run with a message when a property does not hold (a crash the
// fuzzer records with the input that caused it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/Value.h"

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
inline pf::Bytes bytes(const std::uint8_t* data, std::size_t size) { return pf::Bytes(data, data + size); }

// Aborts with the message when `ok` is false.
void require(bool ok, const char* what);

}  // namespace fuzz
