#pragma once
// The kit's bag of class methods that belong to no other module. It has no instances.
//
// Date formatters: each thread keeps its own three, created on first request and never shared
// between threads, so date texts never build a formatter per call. All three have fixed
// formats, so they use the POSIX locale and the Gregorian calendar: user settings cannot change
// what they write or read. Each call hands the formatter back with its initial settings, so
// one call site that reconfigures it (the working formatter's format and time zone, say) does
// not leak those settings to the next.
#include <string>

#include "platform/foundation/DateFormatter.h"

namespace vk {

class VkCommon {
public:
    VkCommon() = delete;

    // "yyyy-MM-dd HH:mm:ss" in the device's time zone.
    static pf::DateFormatter& dateFormatter();
    // The working formatter call sites reconfigure: "yyyy-MM-dd HH:mm:ss" in the device's time
    // zone when handed out.
    static pf::DateFormatter& dateFormatterTemp();
    // "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" in UTC.
    static pf::DateFormatter& dateFormatterByUTC();

    // ----- identifiers -----
    // A new random (version 4) UUID: 36 characters, upper-case hexadecimal digits in groups of
    // 8, 4, 4, 4 and 12 joined by "-".
    static std::string UUID();
    // The same without the "-": 32 hexadecimal digits.
    static std::string UUIDWithoutMinus();
};

}  // namespace vk
