/*
 * Finds every match of an ICU regular expression in UTF-8 text and reports each as a byte offset
 * and a length. The pattern is compiled from a UText over its bytes. A matcher is then reset onto
 * a second UText over the subject, so positions come back as UTF-8 indices. Both UTexts are closed
 * before returning, and a failure status at any step gives nothing.
 */
#include <memory>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "platform/foundation/Unicode.h"

namespace pf::unicode {

std::optional<std::vector<std::pair<std::size_t, std::size_t>>> regexMatchRanges(std::string_view pattern,
                                                                                  std::string_view text) {
    // UTF-8 texts straight through UText, so match positions come back as byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    UText* patternText = utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status);
    std::unique_ptr<icu::RegexPattern> compiled;
    if (U_SUCCESS(status)) {
        UParseError parseError{};
        compiled.reset(icu::RegexPattern::compile(patternText, 0, parseError, status));
    }
    utext_close(patternText);
    // A pattern that does not compile gives nothing rather than an empty list, so callers can tell
    // a bad pattern from one that found no match.
    if (U_FAILURE(status) || !compiled) return std::nullopt;

    UText* subject = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (U_SUCCESS(status) && matcher) {
        matcher->reset(subject);
        // Each find resumes after the previous match, so ranges come out in order and never
        // overlap; for example "a+" over "aa-a" gives (0,2) and (3,1).
        while (matcher->find(status) && U_SUCCESS(status)) {
            const int64_t start = matcher->start64(status);
            const int64_t end = matcher->end64(status);
            if (U_FAILURE(status) || start < 0 || end < start) break;
            out.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        }
    }
    // The matcher is released before its subject UText is closed, because it reads through that
    // UText.
    matcher.reset();
    utext_close(subject);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

}  // namespace pf::unicode
