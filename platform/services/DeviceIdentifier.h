#pragma once
// The device identifier sent as `devicetoken`: a random UUID made on first use and kept in an
// owner-only file in the sandbox, so it stays the same across runs.
#include <string>

namespace pf::DeviceIdentifier {

// Upper-case UUID text, 36 characters.
std::string value();
// The file that holds it.
std::string storagePath();
// Forgets the value held in memory (tests use it to simulate a new run).
void resetCached();

}  // namespace pf::DeviceIdentifier
