// The keyed-archive decoder behind a valid header: the input is the payload, framed with the
// magic, version, length and checksum the reader checks first, so mutations reach the decoder.
// What decodes must archive again, and that archive must read back and archive to the same
// bytes (records are compared through their archives: their descriptions carry addresses).
#include <cstring>

#include "app/AppClasses.h"
#include "app/UserRecords.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/KeyedArchiver.h"

namespace {

// The header of an archive: taken from one the archiver writes, so the framing stays right
// whatever it becomes.
struct Framing {
    pf::Bytes header;
    std::size_t lengthAt = 5, checksumAt = 9;
};

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void put32(pf::Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

const Framing& framing() {
    static const Framing f = [] {
        Framing f;
        const auto sample = pf::KeyedArchiver::archive(pf::Value(std::string("x")));
        fuzz::require(sample && sample->size() >= 13, "the archiver writes a header");
        f.header.assign(sample->begin(), sample->begin() + 13);
        return f;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAppClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    pf::Bytes framed = framing().header;
    framed.insert(framed.end(), data, data + size);
    put32(framed, framing().lengthAt, static_cast<std::uint32_t>(size));
    put32(framed, framing().checksumAt, crc32(data, size));
    const pf::Value value = pf::KeyedArchiver::unarchive(framed);
    if (value.isNil()) return 0;
    const auto again = pf::KeyedArchiver::archive(value);
    fuzz::require(again.has_value(), "a decoded value archives again");
    const auto third = pf::KeyedArchiver::archive(pf::KeyedArchiver::unarchive(*again));
    fuzz::require(third && *third == *again, "a decoded value survives a second round");
    return 0;
}
