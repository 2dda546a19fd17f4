/*
 * Computes MD5 and SHA-1 with Qt's QCryptographicHash and copies each result into a fixed-size
 * array. hex writes any run of bytes as two digits per byte, high nibble first.
 */
#include "platform/foundation/Digest.h"

#include <QCryptographicHash>
#include <algorithm>

namespace pf::Digest {

namespace {
template <std::size_t N>
std::array<std::uint8_t, N> digest(std::string_view bytes, QCryptographicHash::Algorithm algorithm) {
    QCryptographicHash hash(algorithm);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray result = hash.result();
    std::array<std::uint8_t, N> out{};
    // At most N bytes are copied. Should the hash give fewer, the rest stays zero from out{}.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(result.constData()),
                std::min<std::size_t>(N, static_cast<std::size_t>(result.size())), out.begin());
    return out;
}
}  // namespace

std::array<std::uint8_t, 16> md5(std::string_view bytes) { return digest<16>(bytes, QCryptographicHash::Md5); }

std::array<std::uint8_t, 20> sha1(std::string_view bytes) { return digest<20>(bytes, QCryptographicHash::Sha1); }

std::string hex(const std::uint8_t* bytes, std::size_t size, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte 0xA7 gives 'a' and then '7' in lower case.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace pf::Digest
