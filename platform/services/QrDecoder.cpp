/*
 * Turns a picture into the texts of the symbols zbar finds in it. decode lets Qt read the encoded
 * bytes and convert them to 8-bit grey, then hands the rows to decodeGray. decodeGray copies them
 * into a packed buffer, scans it with every symbol type enabled, and collects each symbol's data
 * in zbar's order.
 */
#include "platform/services/QrDecoder.h"

#include <zbar.h>

#include <QImage>
#include <cstring>
#include <limits>

namespace pf::QrDecoder {

using namespace zbar;  // the C interface lives in this namespace when compiled as C++

std::vector<std::string> decodeGray(const std::uint8_t* pixels, int width, int height, int stride) {
    std::vector<std::string> texts;
    // A stride below the width would make rows overlap, so such input yields nothing.
    if (!pixels || width <= 0 || height <= 0 || stride < width) return texts;
    // zbar wants tightly packed rows; it keeps a pointer to the buffer while scanning.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(width));

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // Y800 names zbar's 8-bit grey format, matching the packed single-byte pixels.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // No cleanup handler: the vector owns the pixels and outlives the image, which is destroyed
    // before returning.
    zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            const char* data = zbar_symbol_get_data(s);
            unsigned length = zbar_symbol_get_data_length(s);
            // A length-counted copy, so data containing zero bytes is kept whole.
            texts.emplace_back(data ? std::string(data, length) : std::string());
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

std::vector<std::string> decode(const Bytes& pictureData) {
    // Sizes beyond int cannot be passed to loadFromData.
    if (pictureData.empty() || pictureData.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    QImage picture;
    if (!picture.loadFromData(pictureData.data(), static_cast<int>(pictureData.size())) || picture.isNull()) return {};
    QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    return decodeGray(gray.constBits(), gray.width(), gray.height(), static_cast<int>(gray.bytesPerLine()));
}

}  // namespace pf::QrDecoder
