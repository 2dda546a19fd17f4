#pragma once
// Small file operations with the guarantees the rest of the system leans on.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace pf::FileUtil {

// Whole file, or nothing when it cannot be read.
std::optional<Bytes> readFile(const std::string& path);
std::optional<std::string> readText(const std::string& path);
// Writes to a temporary file beside the target, flushes it to disk and renames it over the
// target, so a reader sees the old file or the new one, never half of one. `mode` is applied
// to the new file (owner-only by default). Creates missing parent folders.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);
bool writeFileAtomically(const std::string& path, const Bytes& bytes, unsigned mode = 0600);
bool exists(const std::string& path);
bool removeFile(const std::string& path);  // true when the file is gone afterwards
// Joins with exactly one "/" between the parts.
std::string join(std::string_view folder, std::string_view name);
// Longest file name, in bytes, the file systems we run on accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// True for a single path component that stays inside its folder and fits the file system: not
// empty, no "/", not "." or "..", no NUL, at most kMaxFileNameBytes bytes.
bool isSafeFileName(std::string_view name);

}  // namespace pf::FileUtil
