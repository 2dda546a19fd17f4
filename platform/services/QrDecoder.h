#pragma once
// Reads QR codes (and the other symbols zbar knows) in a still picture.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Value.h"

namespace pf::QrDecoder {

// The texts of the symbols found in encoded picture bytes (PNG, JPEG, ...), first first. Empty
// for no symbol or bytes that are not a picture.
std::vector<std::string> decode(const Bytes& pictureData);
// The same on 8-bit grey pixels, `stride` bytes per row.
std::vector<std::string> decodeGray(const std::uint8_t* pixels, int width, int height, int stride);

}  // namespace pf::QrDecoder
