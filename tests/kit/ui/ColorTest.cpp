/*
 * Tests conversion between colours and hex text or packed integers, an RGBA array of a colour's
 * components, and the choice of black or white for contrast. expectColour checks each channel
 * against a byte value divided by 255, with full alpha.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/ui/UIColor+Vk.h"
#include "platform/ui/UIImage.h"

namespace {

void expectColour(const pf::UIColorPtr& c, int r, int g, int b) {
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->red(), r / 255.0);
    EXPECT_DOUBLE_EQ(c->green(), g / 255.0);
    EXPECT_DOUBLE_EQ(c->blue(), b / 255.0);
    EXPECT_DOUBLE_EQ(c->alpha(), 1);
}

TEST(HexColour, EverySpellingOfOneColour) {
    // Leading spaces, a 0x prefix in either case and mixed-case digits are accepted, '#' is
    // skipped wherever it appears, trailing non-hex characters are ignored, and with eight digits
    // the top byte is dropped, as in "80f05e4b".
    for (const char* text : {"#f05e4b", "f05e4b", "0xf05e4b", "0XF05E4B", "##f05e4b", "#F05e4B", "  #f05e4b",
                             "#f05e4bzz", "80f05e4b", "#f0#5e4b"})
        expectColour(vk::colorFromHexString(text), 0xf0, 0x5e, 0x4b);
    expectColour(vk::colorFromHexString("#F89c00"), 0xf8, 0x9c, 0x00);
    expectColour(vk::colorFromHexString("#f2f2f2"), 0xf2, 0xf2, 0xf2);
    expectColour(vk::colorFromHexString("#fcbd68"), 0xfc, 0xbd, 0x68);
}

TEST(HexColour, TextsWithoutDigitsAndOverflow) {
    // Text with no hex digits gives black; "#-1" shows that a sign is not read.
    for (const char* text : {"", "#", "zz", "#-1", "0x"}) expectColour(vk::colorFromHexString(text), 0, 0, 0);
    EXPECT_EQ(vk::scanHexInt("123456789abcdef"), 0xFFFFFFFFu);  // beyond 32 bits: the largest value
    // The clamped 0xFFFFFFFF keeps its low three bytes, giving white.
    expectColour(vk::colorFromHexString("123456789abcdef"), 255, 255, 255);
    expectColour(vk::colorFromHex(0xDEDCDF), 0xde, 0xdc, 0xdf);
    // Only the low 24 bits choose the colour.
    expectColour(vk::colorFromHex(static_cast<std::int32_t>(0x7FCA3215)), 0xca, 0x32, 0x15);  // high byte ignored
}

TEST(HexColour, HexStringRoundTripsEveryByte) {
    for (int v = 0; v < 256; ++v) {
        // Each v gives distinct red, green and blue bytes; for example, v = 1 packs 0x01, 0xfe and
        // 0x5b, and hexString writes them as lower-case "#rrggbb".
        const int packed = (v << 16) | ((255 - v) << 8) | (v ^ 0x5a);
        char expected[8];
        std::snprintf(expected, sizeof expected, "#%02x%02x%02x", v, 255 - v, v ^ 0x5a);
        EXPECT_EQ(vk::hexString(*vk::colorFromHex(packed)), expected);
    }
}

TEST(HexColour, RgbaArrayAndContrast) {
    const pf::Array rgba = vk::rgbaArray(pf::UIColor(0.25, 0.5, 1, 0.75));
    ASSERT_EQ(rgba.size(), 4u);
    EXPECT_EQ(rgba.at(0).doubleValue(), 0.25);
    EXPECT_EQ(rgba.at(3).doubleValue(), 0.75);
    // A pattern colour yields alpha 0 in its array.
    EXPECT_TRUE(vk::rgbaArray(*pf::UIColor::colorWithPatternImage(pf::UIImage::imageWithColor(pf::UIColor(1, 1, 1, 1), {2, 2}))).at(3).doubleValue() == 0);

    // Bright yellow gets black and pure blue gets white.
    EXPECT_TRUE(vk::blackOrWhiteContrastingColor(pf::UIColor(1, 1, 0, 1))->isEqualTo(*pf::UIColor::blackColor()));
    EXPECT_TRUE(vk::blackOrWhiteContrastingColor(pf::UIColor(0, 0, 1, 1))->isEqualTo(*pf::UIColor::whiteColor()));
}

}  // namespace
