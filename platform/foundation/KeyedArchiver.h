#pragma once
// Keyed archiving: a value (records included, each property coded under its own name) written
// as a self-describing file and read back. Only records of registered classes are written or
// ever instantiated, and a reader can demand the class it expects; a damaged or foreign file,
// or one naming any other class, reads as nil.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/runtime/Object.h"

namespace pf::KeyedArchiver {

// Bytes of the archive, or nothing when the value holds an object whose class cannot be
// archived (not a record, not registered or no factory) or a container or object that contains
// itself.
// Objects are written with every settable property of their class chain that is not nil.
std::optional<Bytes> archive(const Value& value);
// The value back. With `expected`, a top-level object must be of that class (or a subclass),
// otherwise nil. Nil for anything that is not an archive this module wrote.
Value unarchive(const Bytes& bytes, const Class* expected = nullptr);
// The same for the tagged value an archive carries after its header (magic, version, length,
// checksum), for readers that frame it themselves and for feeding the decoder directly.
Value unarchivePayload(std::span<const std::uint8_t> payload, const Class* expected = nullptr);

bool archiveToFile(const Value& value, const std::string& path);
Value unarchiveFromFile(const std::string& path, const Class* expected = nullptr);

}  // namespace pf::KeyedArchiver
