/*
 * Expands printf-style directives in a pattern into a string, reading arguments in order from a
 * span of dynamic values. Each directive's flags, width and precision are collected into a small
 * spec string and its length modifiers are dropped. The conversion character then decides how the
 * next argument is read, and snprintf formats it with a fixed 64-bit or double type. "%@" and a
 * bare "%s" append the value's text directly.
 */
#include "platform/foundation/Format.h"

#include <cstdio>

namespace pf {

std::string format(std::string_view pattern, std::span<const Value> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t next = 0;
    // Arguments past the end read as a default Value, so a short argument list never reads out of
    // range.
    auto take = [&]() -> Value { return next < args.size() ? args[next++] : Value(); };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        if (ch != '%') {
            out += ch;
            continue;
        }
        const std::size_t start = i++;
        if (i >= pattern.size()) {
            out += '%';
            break;
        }
        if (pattern[i] == '%') {
            out += '%';
            continue;
        }
        // flags, width, precision
        std::string spec = "%";
        while (i < pattern.size() && std::string_view("-+ #0'").find(pattern[i]) != std::string_view::npos) spec += pattern[i++];
        auto number = [&]() {
            if (i < pattern.size() && pattern[i] == '*') {
                // A '*' takes the width or precision from the next argument, before the value
                // itself; "%*d" with 5 and 42 gives "   42".
                spec += std::to_string(take().intValue());
                ++i;
                return;
            }
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') spec += pattern[i++];
        };
        number();
        if (i < pattern.size() && pattern[i] == '.') {
            spec += pattern[i++];
            number();
        }
        // length modifiers are read and dropped: the value decides its own width
        while (i < pattern.size() && std::string_view("hlLqjzt").find(pattern[i]) != std::string_view::npos) ++i;
        // The pattern ended inside a directive, so everything from its '%' is copied unchanged.
        if (i >= pattern.size()) {
            out.append(pattern.substr(start));
            break;
        }
        const char conv = pattern[i];
        char buf[512];
        int n = -1;
        switch (conv) {
        case '@': {
            const Value v = take();
            out += v.isNil() ? std::string("(null)") : v.description();
            continue;
        }
        case 'd':
        case 'i':
            // The value is always passed as long long, so "lld" matches it whatever length
            // modifier the pattern had.
            n = std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), take().integerValue());
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            n = std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(),
                              static_cast<unsigned long long>(take().integerValue()));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            n = std::snprintf(buf, sizeof buf, (spec + conv).c_str(), take().doubleValue());
            break;
        case 'c':
            n = std::snprintf(buf, sizeof buf, (spec + 'c').c_str(), static_cast<int>(take().integerValue()));
            break;
        case 's': {
            const Value v = take();
            const std::string text = v.isNil() ? std::string("(null)") : v.text();
            // With no flags, width or precision, the text is appended whole rather than going
            // through the 512-byte buffer.
            if (spec == "%") {
                out += text;
                continue;
            }
            n = std::snprintf(buf, sizeof buf, (spec + 's').c_str(), text.c_str());
            break;
        }
        default:
            // An unknown conversion is written as it stands and takes no argument.
            out.append(pattern.substr(start, i - start + 1));
            continue;
        }
        // snprintf answers the length it wanted; it is clamped to 511, the buffer less its
        // terminator.
        if (n > 0) out.append(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
    }
    return out;
}

}  // namespace pf
