// The keyed-archive decoder fed directly, past the header (magic, version, length, checksum)
// that would otherwise turn nearly every mutation away. Every registered class of the
// application is findable by name, as in the program, so a payload can name any of them.
// What decodes must archive again, and that archive must read back and archive to the same
// bytes (records are compared through their archives: their descriptions carry addresses).
#include "app/AppClasses.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/KeyedArchiver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAppClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pf::Value value = pf::KeyedArchiver::unarchivePayload({data, size});
    if (value.isNil()) return 0;
    const auto again = pf::KeyedArchiver::archive(value);
    fuzz::require(again.has_value(), "a decoded value archives again");
    const auto third = pf::KeyedArchiver::archive(pf::KeyedArchiver::unarchive(*again));
    fuzz::require(third && *third == *again, "a decoded value survives a second round");
    return 0;
}
