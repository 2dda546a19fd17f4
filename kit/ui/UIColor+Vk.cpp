/*
 * Converts between hexadecimal numbers or texts and platform colours, and describes colours as
 * component arrays, hex text or a contrasting black or white. colorFromHexString strips every "#"
 * and passes scanHexInt's reading to colorFromHex, while hexString and
 * blackOrWhiteContrastingColor both read their components through rgbaArray.
 */
#include "kit/ui/UIColor+Vk.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace vk {

pf::UIColorPtr colorFromHex(std::int32_t hex) {
    const auto v = static_cast<std::uint32_t>(hex);
    // Each byte is taken from the unsigned bits, so a negative int gives the colour of its 32-bit
    // pattern; 0xF05E4B gives red 240/255, green 94/255 and blue 75/255.
    return pf::UIColor::colorWithRGBA(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1);
}

std::uint32_t scanHexInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    // A character must follow the "0", so a lone "0" is read as the digit zero rather than as a
    // prefix.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Saturates: nine digits such as "123456789" exceed 32 bits and give 0xFFFFFFFF.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            value = std::numeric_limits<std::uint32_t>::max();
            // The rest of the digits are read over but change nothing.
            while (i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
            break;
        }
    }
    return static_cast<std::uint32_t>(value);
}

pf::UIColorPtr colorFromHexString(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (c != '#') digits.push_back(c);
    return colorFromHex(static_cast<std::int32_t>(scanHexInt(digits)));
}

pf::Array rgbaArray(const pf::UIColor& color) {
    double r = 0, g = 0, b = 0, a = 0;
    if (!color.getRed(&r, &g, &b, &a)) r = g = b = a = 0;
    return pf::Array{pf::Value(r), pf::Value(g), pf::Value(b), pf::Value(a)};
}

std::string hexString(const pf::UIColor& color) {
    const pf::Array rgba = rgbaArray(color);
    auto byte = [&](std::size_t i) {
        const float component = static_cast<float>(rgba.at(i).doubleValue());
        // Truncates rather than rounds: a component of 0.5 becomes 127, written "7f".
        return static_cast<int>(component * 255.0f);
    };
    char out[32];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", byte(0), byte(1), byte(2));
    return out;
}

pf::UIColorPtr blackOrWhiteContrastingColor(const pf::UIColor& color) {
    const pf::Array rgba = rgbaArray(color);
    const double l = 0.299 * rgba.at(0).doubleValue() + 0.587 * rgba.at(1).doubleValue() +
                     0.114 * rgba.at(2).doubleValue();
    // Weights red, green and blue by 0.299, 0.587 and 0.114 and ignores alpha; mid gray gives 1 -
    // 0.5 = 0.5, which is not below 0.5, so the answer is white.
    return 1 - l < 0.5 ? pf::UIColor::blackColor() : pf::UIColor::whiteColor();
}

}  // namespace vk
