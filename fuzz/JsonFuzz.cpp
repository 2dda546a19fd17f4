// The JSON reader on any bytes: it answers a value or nil, never crashes, and what it read
// writes back to text that reads again to the same value (compared through its text).
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pf::Value value = pf::json::parse(fuzz::text(data, size));
    if (value.isNil()) return 0;
    (void)value.description();
    const auto written = pf::json::write(value, /*allowFragments=*/true);
    // Reals that are not finite cannot come out of the reader, so everything it read writes.
    fuzz::require(written.has_value(), "a value read from JSON writes back");
    const pf::Value again = pf::json::parse(*written);
    fuzz::require(!again.isNil(), "written JSON reads again");
    const auto rewritten = pf::json::write(again, true);
    fuzz::require(rewritten && *rewritten == *written, "written JSON reads back to the same value");
    return 0;
}
