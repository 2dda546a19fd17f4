#pragma once
// Message digests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf::Digest {

std::array<std::uint8_t, 16> md5(std::string_view bytes);
std::array<std::uint8_t, 20> sha1(std::string_view bytes);
// Hexadecimal text of a digest, upper or lower case.
std::string hex(const std::uint8_t* bytes, std::size_t size, bool upper);

}  // namespace pf::Digest
