#pragma once
// Raw pixel access for picture algorithms that live outside platform/ (blurs, gray conversion):
// a copy of a picture's bitmap as bytes, and a picture made back from such bytes.
//
// Every picture of this platform is 32 bits per pixel: each pixel is one native-endian word
// 0xAARRGGBB, so on the little-endian machines we run on the bytes of a pixel are blue, green,
// red, alpha. Colour components of pictures with alpha are premultiplied.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/UIImage.h"

namespace pf {

struct ImagePixels {
    int width = 0;   // pixels
    int height = 0;  // pixels
    std::size_t bytesPerRow = 0;  // at least width * 4; rows may be padded beyond that
    int bitsPerPixel = 32;
    bool hasAlpha = true;  // false: byte 3 is unused and reads as 255
    std::vector<std::uint8_t> bytes;  // height rows, bytesPerRow apart
};

// A copy of the picture's bitmap; empty (width and height 0) for a null picture.
ImagePixels copyImagePixels(const UIImage& image);
// A new picture of the pixels at the given scale; null when the sizes do not fit the bytes.
UIImagePtr imageWithPixels(const ImagePixels& pixels, CGFloat scale = 1);

}  // namespace pf
