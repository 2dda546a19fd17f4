// The keyed-archive reader on raw bytes (a damaged cache file): nil or a value, never a crash.
#include "app/AppClasses.h"
#include "app/UserRecords.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/KeyedArchiver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAppClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pf::Bytes input = fuzz::bytes(data, size);
    (void)pf::KeyedArchiver::unarchive(input).description();
    (void)pf::KeyedArchiver::unarchive(input, &app::GameADModel::staticClass());
    return 0;
}
