#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kit/ui/UIImage+Vk.h"
#include "platform/ui/ImagePixels.h"

namespace {

// The blur written the plain way: for each channel a clamped, triangle-weighted mean along each
// row (rounded down), then the same along each column of those results.
std::vector<std::uint8_t> referenceBlur(const std::vector<std::uint8_t>& in, int w, int h, int r,
                                        std::size_t stride) {
    std::vector<std::uint8_t> out = in;
    const int divsum = (r + 1) * (r + 1);
    std::vector<int> rows(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) {
                    const int xx = std::clamp(x + i, 0, w - 1);
                    sum += in[y * stride + xx * 4 + c] * (r + 1 - std::abs(i));
                }
                rows[(y * w + x) * 3 + c] = sum / divsum;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) {
                    const int yy = std::clamp(y + i, 0, h - 1);
                    sum += rows[(yy * w + x) * 3 + c] * (r + 1 - std::abs(i));
                }
                out[y * stride + x * 4 + c] = static_cast<std::uint8_t>(sum / divsum);
            }
    return out;
}

std::vector<std::uint8_t> randomPicture(int h, std::size_t stride, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(stride * h);
    for (auto& b : px) b = static_cast<std::uint8_t>(rng());
    return px;
}

TEST(StackBlur, MatchesReferenceExactlyOnSmallPictures) {
    struct Case {
        int w, h, r;
    };
    const Case cases[] = {{1, 1, 1},  {7, 5, 1},  {7, 5, 2},  {16, 9, 3},  {9, 16, 5},
                          {1, 12, 3}, {12, 1, 3}, {5, 4, 20}, {33, 17, 7}, {40, 30, 60}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        auto px = randomPicture(c.h, c.w * 4, seed++);
        const auto expected = referenceBlur(px, c.w, c.h, c.r, c.w * 4);
        vk::applyStackBlurToBuffer(px.data(), c.w, c.h, static_cast<unsigned>(c.r));
        EXPECT_EQ(px, expected) << c.w << "x" << c.h << " r" << c.r;
    }
}

TEST(StackBlur, EdgeOnlyPicture) {
    // A white frame one pixel wide around black: the edge pixels are repeated outside, so the
    // corners stay brightest and the middle takes only what the window reaches.
    const int w = 12, h = 10, r = 3;
    std::vector<std::uint8_t> px(w * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            for (int c = 0; c < 3; ++c) px[(y * w + x) * 4 + c] = edge ? 255 : 0;
            px[(y * w + x) * 4 + 3] = static_cast<std::uint8_t>(x * 20 + y);
        }
    const auto expected = referenceBlur(px, w, h, r, w * 4);
    auto alphaBefore = px;
    vk::applyStackBlurToBuffer(px.data(), w, h, r);
    EXPECT_EQ(px, expected);
    for (int i = 3; i < w * h * 4; i += 4) ASSERT_EQ(px[i], alphaBefore[i]);
    EXPECT_GT(px[0], px[((h / 2) * w + w / 2) * 4]);
}

TEST(StackBlur, LoneBrightPixelRadiusOne) {
    // Weights 1, 2, 1 over 4: one row of 255 among black gives 63, 127, 63.
    std::vector<std::uint8_t> px(5 * 4, 0);
    px[2 * 4] = 255;
    vk::applyStackBlurToBuffer(px.data(), 5, 1, 1);
    EXPECT_EQ(px[1 * 4], 63);
    EXPECT_EQ(px[2 * 4], 127);
    EXPECT_EQ(px[3 * 4], 63);
    EXPECT_EQ(px[0], 0);
}

TEST(StackBlur, OneColourStaysAndAlphaIsKept) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 6 * 6; ++i) px.insert(px.end(), {200, 17, 255, static_cast<std::uint8_t>(i)});
    const auto before = px;
    vk::applyStackBlurToBuffer(px.data(), 6, 6, 4);
    EXPECT_EQ(px, before);
}

TEST(StackBlur, PaddedRowsAreHonouredAndPaddingUntouched) {
    const int w = 9, h = 7, r = 2;
    const std::size_t stride = w * 4 + 12;
    auto px = randomPicture(h, stride, 42);
    auto expected = referenceBlur(px, w, h, r, stride);
    vk::applyStackBlurToBuffer(px.data(), w, h, r, stride);
    EXPECT_EQ(px, expected);  // the reference leaves the padding as it was too
}

TEST(StackBlur, DegenerateArgumentsChangeNothing) {
    auto px = randomPicture(4, 16, 7);
    const auto before = px;
    vk::applyStackBlurToBuffer(px.data(), 0, 4, 3);
    vk::applyStackBlurToBuffer(px.data(), 4, 0, 3);
    vk::applyStackBlurToBuffer(px.data(), -1, 4, 3);
    vk::applyStackBlurToBuffer(px.data(), 4, 4, 0);
    vk::applyStackBlurToBuffer(px.data(), 4, 4, 3, 8);  // rows shorter than the width
    vk::applyStackBlurToBuffer(nullptr, 4, 4, 3);
    EXPECT_EQ(px, before);
}

TEST(StackBlur, HugeRadiusIsBoundedAndStaysInside) {
    // Beyond the bound the blur is the bound's blur; on a small picture it tends to the mean of
    // the clamped edges and never reads outside the buffer.
    auto a = randomPicture(5, 24, 3);
    auto b = a;
    vk::applyStackBlurToBuffer(a.data(), 6, 5, 100000);
    vk::applyStackBlurToBuffer(b.data(), 6, 5, vk::kStackBlurMaxRadius);
    EXPECT_EQ(a, b);
}

TEST(StackBlur, ImageBlurKeepsSizeAndAlphaAndRadiusZeroIsSameObject) {
    pf::ImagePixels pixels;
    pixels.width = 8;
    pixels.height = 6;
    pixels.bytesPerRow = 32;
    pixels.bytes = randomPicture(6, 32, 9);
    for (std::size_t i = 0; i < pixels.bytes.size(); i += 4) {
        pixels.bytes[i + 3] = 255;  // opaque, so premultiplication keeps the bytes as given
    }
    auto image = pf::imageWithPixels(pixels, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(vk::stackBlur(image, 0), image);
    auto blurred = vk::stackBlur(image, 2);
    ASSERT_TRUE(blurred);
    EXPECT_NE(blurred, image);
    EXPECT_EQ(blurred->pixelWidth(), 8);
    EXPECT_EQ(blurred->pixelHeight(), 6);
    EXPECT_EQ(blurred->scale(), 1);
    const auto out = pf::copyImagePixels(*blurred);
    const auto expected = referenceBlur(pixels.bytes, 8, 6, 2, 32);
    EXPECT_EQ(out.bytes, expected);
}

TEST(StackBlur, NormalizeRedrawsAtScaleOne) {
    auto img = pf::UIImage::imageWithColor(pf::UIColor(1, 0, 0, 1), {10.7, 4.2}, 2);
    ASSERT_TRUE(img);
    auto n = vk::normalize(img);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->scale(), 1);
    EXPECT_EQ(n->pixelWidth(), 10);
    EXPECT_EQ(n->pixelHeight(), 4);
    EXPECT_EQ(n->pixel(3, 2), 0xFFFF0000u);
}

}  // namespace

namespace {

// The blur divides by (r + 1)^2 through a single-precision reciprocal; this is the claim that
// makes it exact: for every radius up to the bound and every weighted sum a channel can reach,
// (sum + 0.5) * (1 / d) truncated equals sum / d rounded down.
TEST(StackBlur, ReciprocalMeanIsExactForEveryReachableSum) {
    long wrong = 0;
    for (unsigned r = 1; r <= vk::kStackBlurMaxRadius; ++r) {
        const int d = static_cast<int>((r + 1) * (r + 1));
        const float inverse = 1.0f / static_cast<float>(d);
        for (int sum = 0; sum <= 255 * d; ++sum)
            wrong += static_cast<int>((static_cast<float>(sum) + 0.5f) * inverse) != sum / d;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
