// Stack blur: a triangle-weighted box blur (weights fall off linearly from the centre, close to
// a Gaussian) computed with running sums, so each pixel costs the same whatever the radius.
//
// For one line of samples v (positions clamped to the line) and radius r, the weighted sum
//   S(p) = sum over i in [-r, r] of (r + 1 - |i|) * v(p + i)
// moves along the line as
//   S(p + 1) = S(p) - Out(p) + In(p) + v(p + r + 1)
// where Out(p) sums v(p - r .. p) and In(p) sums v(p + 1 .. p + r). Every sample the update
// needs is read again from the unchanged input line, so no ring of recent samples is kept.
//
// The mean is S / (r + 1)^2 rounded down. Instead of a division table of 256 (r + 1)^2 entries
// (megabytes at large radii, filled on every call) it is (S + 0.5) times the single-precision
// reciprocal, truncated: for (r + 1)^2 <= 2^14 the rounding error stays below 2^-15, never more
// than the distance 0.5 / (r + 1)^2 from (S + 0.5) / (r + 1)^2 to the next whole number, so
// the result is exact (the tests check every sum at every radius).
//
// The horizontal pass writes its results, four bytes per pixel like the picture, into a ring of
// rows just ahead of the vertical pass, which walks them row by row with one set of running
// sums per column and channel: both passes read memory in order, and the rows in between stay
// in the cache. With SSE2 a pixel's channels (horizontal
// pass) or four neighbouring pixels (vertical pass) are computed together.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/ui/UIImage+Vk.h"
#include "platform/ui/ImagePixels.h"

namespace vk {

namespace {

inline std::uint8_t meanOf(std::int32_t sum, float inverse) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>((static_cast<float>(sum) + 0.5f) * inverse));
}

inline int clampIndex(int i, int max) { return i < 0 ? 0 : (i > max ? max : i); }

// One row of 4-byte pixels into the same row of the work picture (byte 3 left 0).
[[maybe_unused]] void blurRowScalar(const std::uint8_t* src, int w, int r, float inverse, std::uint8_t* dst) {
    const int wm = w - 1;
    std::int32_t s[3] = {}, in[3] = {}, out[3] = {};
    for (int i = -r; i <= r; ++i) {
        const std::uint8_t* px = src + 4 * clampIndex(i, wm);
        const std::int32_t weight = r + 1 - (i < 0 ? -i : i);
        for (int c = 0; c < 3; ++c) {
            s[c] += px[c] * weight;
            (i > 0 ? in : out)[c] += px[c];
        }
    }
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* old = src + 4 * (x - r < 0 ? 0 : x - r);
        const std::uint8_t* add = src + 4 * std::min(x + r + 1, wm);
        const std::uint8_t* mid = src + 4 * std::min(x + 1, wm);
        for (int c = 0; c < 3; ++c) {
            dst[4 * x + c] = meanOf(s[c], inverse);
            in[c] += add[c];
            s[c] += in[c] - out[c];
            out[c] += mid[c] - old[c];
            in[c] -= mid[c];
        }
        dst[4 * x + 3] = 0;
    }
}

// Columns [from, w) of one output row from the work picture's rows; sums hold S, In, Out
// for each of the 4 * w bytes of a row, one after another.
[[maybe_unused]] void blurColumnsScalar(int from, int w, const std::uint8_t* old, const std::uint8_t* add,
                                        const std::uint8_t* mid, std::int32_t* S, std::int32_t* In,
                                        std::int32_t* Out, float inverse, std::uint8_t* dst) {
    for (int j = 4 * from; j < 4 * w; ++j) {
        if ((j & 3) == 3) continue;
        dst[j] = meanOf(S[j], inverse);
        const std::int32_t in = In[j] + add[j];
        S[j] += in - Out[j];
        Out[j] += mid[j] - old[j];
        In[j] = in - mid[j];
    }
}

#if defined(__SSE2__)
inline __m128i widen(const std::uint8_t* px) {
    std::int32_t word;
    std::memcpy(&word, px, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

inline __m128i meansOf(__m128i sums, __m128 inverse) {
    const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.5f)), inverse);
    return _mm_cvttps_epi32(v);
}

void blurRowSse2(const std::uint8_t* src, int w, int r, float inverseScalar, std::uint8_t* dst) {
    const int wm = w - 1;
    const __m128 inverse = _mm_set1_ps(inverseScalar);
    __m128i s = _mm_setzero_si128(), in = s, out = s;
    for (int i = -r; i <= r; ++i) {
        const __m128i v = widen(src + 4 * clampIndex(i, wm));
        // value * weight < 2^16: the 16-bit multiply-add of (value, 0) pairs is exact.
        const std::int32_t weight = r + 1 - (i < 0 ? -i : i);
        s = _mm_add_epi32(s, _mm_madd_epi16(v, _mm_set1_epi32(weight)));
        if (i > 0) in = _mm_add_epi32(in, v);
        else out = _mm_add_epi32(out, v);
    }
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i lanes = _mm_set_epi32(0, -1, -1, -1);
    auto step = [&](int x, const std::uint8_t* oldPx, const std::uint8_t* addPx, const std::uint8_t* midPx) {
        const __m128i q = meansOf(_mm_and_si128(s, lanes), inverse);
        const __m128i packed = _mm_and_si128(_mm_packus_epi16(_mm_packs_epi32(q, q), q), rgb);
        const std::int32_t word = _mm_cvtsi128_si32(packed);
        std::memcpy(dst + 4 * x, &word, 4);
        const __m128i mid = widen(midPx);
        in = _mm_add_epi32(in, widen(addPx));
        s = _mm_add_epi32(_mm_sub_epi32(s, out), in);
        out = _mm_add_epi32(_mm_sub_epi32(out, widen(oldPx)), mid);
        in = _mm_sub_epi32(in, mid);
    };
    // Clamping is needed only within r of either end; the middle walks three pointers.
    const int firstFree = std::min(r, w), lastFree = std::max(firstFree, w - r - 1);
    int x = 0;
    for (; x < firstFree; ++x)
        step(x, src, src + 4 * std::min(x + r + 1, wm), src + 4 * std::min(x + 1, wm));
    for (; x < lastFree; ++x) step(x, src + 4 * (x - r), src + 4 * (x + r + 1), src + 4 * (x + 1));
    for (; x < w; ++x) step(x, src + 4 * (x - r), src + 4 * wm, src + 4 * std::min(x + 1, wm));
}

// Four pixels (sixteen bytes) at a time; the rest by the scalar loop.
void blurColumnsSse2(int w, const std::uint8_t* old, const std::uint8_t* add, const std::uint8_t* mid,
                     std::int32_t* S, std::int32_t* In, std::int32_t* Out, float inverseScalar, std::uint8_t* dst) {
    const __m128 inverse = _mm_set1_ps(inverseScalar);
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const int j = 4 * x;
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + j));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + j));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + j));
        const __m128i oLo = _mm_unpacklo_epi8(o, zero), oHi = _mm_unpackhi_epi8(o, zero);
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        const __m128i mLo = _mm_unpacklo_epi8(m, zero), mHi = _mm_unpackhi_epi8(m, zero);
        const __m128i ov[4] = {_mm_unpacklo_epi16(oLo, zero), _mm_unpackhi_epi16(oLo, zero),
                               _mm_unpacklo_epi16(oHi, zero), _mm_unpackhi_epi16(oHi, zero)};
        const __m128i av[4] = {_mm_unpacklo_epi16(aLo, zero), _mm_unpackhi_epi16(aLo, zero),
                               _mm_unpacklo_epi16(aHi, zero), _mm_unpackhi_epi16(aHi, zero)};
        const __m128i mv[4] = {_mm_unpacklo_epi16(mLo, zero), _mm_unpackhi_epi16(mLo, zero),
                               _mm_unpacklo_epi16(mHi, zero), _mm_unpackhi_epi16(mHi, zero)};
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            __m128i* sp = reinterpret_cast<__m128i*>(S + j + 4 * k);
            __m128i* ip = reinterpret_cast<__m128i*>(In + j + 4 * k);
            __m128i* op = reinterpret_cast<__m128i*>(Out + j + 4 * k);
            const __m128i s = _mm_loadu_si128(sp), outv = _mm_loadu_si128(op);
            q[k] = meansOf(s, inverse);
            const __m128i in = _mm_add_epi32(_mm_loadu_si128(ip), av[k]);
            _mm_storeu_si128(sp, _mm_add_epi32(_mm_sub_epi32(s, outv), in));
            _mm_storeu_si128(op, _mm_add_epi32(_mm_sub_epi32(outv, ov[k]), mv[k]));
            _mm_storeu_si128(ip, _mm_sub_epi32(in, mv[k]));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        __m128i* d = reinterpret_cast<__m128i*>(dst + j);
        const __m128i kept = _mm_and_si128(_mm_loadu_si128(d), alpha);
        _mm_storeu_si128(d, _mm_or_si128(_mm_andnot_si128(alpha, bytes), kept));
    }
    blurColumnsScalar(x, w, old, add, mid, S, In, Out, inverseScalar, dst);
}
#endif

}  // namespace

void applyStackBlurToBuffer(std::uint8_t* buffer, std::int32_t width, std::int32_t height, unsigned radius,
                            std::size_t bytesPerRow) {
    if (!buffer || width <= 0 || height <= 0 || radius == 0) return;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (bytesPerRow == 0) bytesPerRow = w * 4;
    if (bytesPerRow / 4 < w) return;
    const int r = static_cast<int>(std::min(radius, kStackBlurMaxRadius));
    const float inverse = 1.0f / static_cast<float>((r + 1) * (r + 1));

    // Work memory: the rows of horizontal results that the vertical window still needs (a ring
    // of 2r + 2 rows, or the whole height when that is less) and three running sums per column
    // and channel. It stays small enough for the cache and is reused row after row. Work memory
    // that cannot be had leaves the buffer as it is.
    const std::size_t rowBytes = w * 4;
    const std::size_t ringRows = std::min<std::size_t>(2 * static_cast<std::size_t>(r) + 2, h);
    std::unique_ptr<std::uint8_t[]> ring(new (std::nothrow) std::uint8_t[rowBytes * ringRows]);
    std::unique_ptr<std::int32_t[]> sums(new (std::nothrow) std::int32_t[rowBytes * 3]);
    if (!ring || !sums) return;

    // Row k of the horizontal results; it is made from row k of the buffer before the vertical
    // pass writes that row (it always writes rows above the ones still to be read).
    int made = -1;
    auto rowOf = [&](int k) -> const std::uint8_t* {
        std::uint8_t* slot = ring.get() + (static_cast<std::size_t>(k) % ringRows) * rowBytes;
        while (made < k) {
            ++made;
            std::uint8_t* to = ring.get() + (static_cast<std::size_t>(made) % ringRows) * rowBytes;
            const std::uint8_t* from = buffer + static_cast<std::size_t>(made) * bytesPerRow;
#if defined(__SSE2__)
            blurRowSse2(from, width, r, inverse, to);
#else
            blurRowScalar(from, width, r, inverse, to);
#endif
        }
        return slot;
    };

    const int hm = height - 1;
    std::int32_t* S = sums.get();
    std::int32_t* In = S + rowBytes;
    std::int32_t* Out = In + rowBytes;
    std::fill(S, S + 3 * rowBytes, 0);
    for (int i = -r; i <= r; ++i) {
        const std::uint8_t* row = rowOf(clampIndex(i, hm));
        const std::int32_t weight = r + 1 - (i < 0 ? -i : i);
        std::int32_t* side = i > 0 ? In : Out;
        for (std::size_t j = 0; j < rowBytes; ++j) {
            S[j] += row[j] * weight;
            side[j] += row[j];
        }
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* add = rowOf(std::min(y + r + 1, hm));
        const std::uint8_t* old = rowOf(y - r < 0 ? 0 : y - r);
        const std::uint8_t* mid = rowOf(std::min(y + 1, hm));
        std::uint8_t* dst = buffer + static_cast<std::size_t>(y) * bytesPerRow;
#if defined(__SSE2__)
        blurColumnsSse2(width, old, add, mid, S, In, Out, inverse, dst);
#else
        blurColumnsScalar(0, width, old, add, mid, S, In, Out, inverse, dst);
#endif
    }
}

pf::UIImagePtr normalize(const pf::UIImagePtr& image) {
    if (!image) return nullptr;
    const pf::CGSize size = image->size();
    const double w = static_cast<double>(static_cast<long>(size.width));
    const double h = static_cast<double>(static_cast<long>(size.height));
    if (w <= 0 || h <= 0) return nullptr;
    pf::UIGraphicsBeginImageContextWithOptions({w, h}, false, 1);
    image->drawInRect({0, 0, w, h});
    pf::UIImagePtr out = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    return out;
}

pf::UIImagePtr stackBlur(const pf::UIImagePtr& image, unsigned radius) {
    if (!image) return nullptr;
    if (radius == 0) return image;
    const pf::CGSize size = image->size();
    if (size.width == 0 && size.height == 0) return image;
    pf::ImagePixels pixels = pf::copyImagePixels(*image);
    if (pixels.bitsPerPixel != 32) {
        pf::UIImagePtr normal = normalize(image);
        if (!normal) return image;
        pixels = pf::copyImagePixels(*normal);
    }
    if (pixels.width <= 0 || pixels.height <= 0) return image;
    applyStackBlurToBuffer(pixels.bytes.data(), pixels.width, pixels.height, radius, pixels.bytesPerRow);
    return pf::imageWithPixels(pixels, 1);
}

}  // namespace vk
