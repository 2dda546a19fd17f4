#pragma once
// Colours from hexadecimal values and descriptions of colours.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"
#include "platform/ui/UIColor.h"

namespace vk {

// Opaque colour of 0xRRGGBB (bits 24-31 ignored), each byte over 255.
pf::UIColorPtr colorFromHex(std::int32_t hex);
// Every "#" removed, the rest read as a hexadecimal number (leading white space skipped, an
// optional 0x or 0X, digits of either case up to the first other character; no digit reads 0,
// a value beyond 32 bits the largest 32-bit value), then as colorFromHex. "#f05e4b",
// "f05e4b", "0xF05E4B" and "##f05e4b" are one colour; text without digits gives black.
pf::UIColorPtr colorFromHexString(std::string_view text);
// The hexadecimal reading colorFromHexString makes of a text.
std::uint32_t scanHexInt(std::string_view text);

// Red, green, blue and alpha as four real numbers (zeros for a pattern colour).
pf::Array rgbaArray(const pf::UIColor& color);
// "#" and six lower-case hexadecimal digits of red, green and blue; alpha left out.
std::string hexString(const pf::UIColor& color);
// Black on light colours, white on dark ones (white when the luminance is exactly 0.5).
pf::UIColorPtr blackOrWhiteContrastingColor(const pf::UIColor& color);

}  // namespace vk
