/*
 * Keeps one random upper-case UUID per installation. value returns the copy held in memory;
 * failing that it reads the file at storagePath, and failing that it generates a new one and
 * writes it there. One mutex guards the in-memory copy, so concurrent first calls all receive the
 * same identifier. resetCached drops only that copy, so the next call rereads the file.
 */
#include "platform/services/DeviceIdentifier.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <random>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Sandbox.h"

namespace pf::DeviceIdentifier {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_cached;

// Accepts only the exact form generate writes: 36 characters, dashes at 8, 13, 18 and 23, and
// upper-case hex elsewhere. Lower-case or garbled content makes value generate a new identifier
// and overwrite the file.
bool looksValid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string generate() {
    std::random_device rd;
    unsigned char b[16];
    // Only the low byte of each random_device draw is kept, which gives 16 random bytes.
    for (auto& byte : b) byte = static_cast<unsigned char>(rd() & 0xff);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}  // namespace

std::string storagePath() { return FileUtil::join(Sandbox::libraryPath(), "device-identifier"); }

std::string value() {
    std::lock_guard lock(g_mutex);
    if (g_cached) return *g_cached;
    std::string path = storagePath();
    if (auto stored = FileUtil::readText(path)) {
        std::string text = *stored;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (looksValid(text)) {
            g_cached = text;
            return text;
        }
    }
    std::string fresh = generate();
    Sandbox::ensureDirectory(Sandbox::libraryPath());
    FileUtil::writeFileAtomically(path, fresh + "\n", 0600);
    g_cached = fresh;
    return fresh;
}

void resetCached() {
    std::lock_guard lock(g_mutex);
    g_cached.reset();
}

}  // namespace pf::DeviceIdentifier
