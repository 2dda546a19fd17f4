/*
 * Unicode text helpers built on ICU: case mapping, regex tests, word and character segmentation,
 * character classes, GB18030 length, emoji detection and UTF-8 encoding. Most functions turn the
 * UTF-8 input into an ICU UnicodeString (UTF-16) and back. The boundary functions instead open ICU
 * over the UTF-8 bytes through `Boundaries`, which reuses one finder per thread and kind, so the
 * offsets they read and answer are byte offsets. Where ICU cannot make a finder, the functions
 * fall back to stepping code point by code point or to answers covering the whole text.
 * `emojiCharacters` works on UTF-16 and answers offsets and lengths in UTF-16 units.
 */
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

namespace pf::unicode {

namespace {

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// Null when the pattern does not compile; callers turn that into nullopt, so a bad pattern is told
// apart from a non-match. Callers keep the subject in a named local that outlives the matcher.
std::unique_ptr<icu::RegexMatcher> matcher(std::string_view pattern, const icu::UnicodeString& text,
                                           bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    auto m = std::make_unique<icu::RegexMatcher>(fromUtf8(pattern), text, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                                                 status);
    if (U_FAILURE(status)) return nullptr;
    return m;
}

}  // namespace

// The root locale gives a mapping that is the same in every locale. Full case mapping can change
// the length: "ß" becomes "SS".
std::string toUpper(std::string_view text) { return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot())); }

// `matches` requires the whole text to match. A matching error answers false rather than nullopt.
std::optional<bool> regexMatchesWhole(std::string_view pattern, std::string_view text, bool caseInsensitive) {
    const icu::UnicodeString subject = fromUtf8(text);
    auto m = matcher(pattern, subject, caseInsensitive);
    if (!m) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m->matches(status);
    return U_SUCCESS(status) && found;
}

std::optional<bool> regexContains(std::string_view pattern, std::string_view text, bool caseInsensitive) {
    const icu::UnicodeString subject = fromUtf8(text);
    auto m = matcher(pattern, subject, caseInsensitive);
    if (!m) return std::nullopt;
    // `find` accepts a match anywhere in the text.
    return m->find();
}

// Answers the word segments in order, using the default locale's rules. Example: "Hi, you" gives
// ["Hi", "you"], because the ", " segment has the none status.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    const icu::UnicodeString s = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !it) return out;
    it->setText(s);
    int32_t start = it->first();
    // `start` trails one boundary behind `end`, so each pass sees one segment [start, end).
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // Segments between words (spaces, punctuation) carry the "none" rule status.
        if (it->getRuleStatus() == UBRK_WORD_NONE) continue;
        out.push_back(toUtf8(s.tempSubStringBetween(start, end)));
    }
    return out;
}

// Answers the first user-perceived character, so a letter with a combining accent stays whole. If
// no finder can be made, it answers the first UTF-16 unit.
std::string firstCharacter(std::string_view text) {
    if (text.empty()) return {};
    const icu::UnicodeString s = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !it) return toUtf8(s.tempSubString(0, 1));
    it->setText(s);
    it->first();
    const int32_t end = it->next();
    return toUtf8(s.tempSubStringBetween(0, end == icu::BreakIterator::DONE ? s.length() : end));
}

// Answers how many bytes the last user-perceived character takes, so a caller can delete it from a
// UTF-8 buffer.
std::size_t lastCharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    // The code point's length, for when the boundary finder is unavailable.
    std::size_t codePoint = 1;
    // Walks back over at most three continuation bytes. Example: "a€" ends E2 82 AC; the two
    // continuation bytes are counted and the walk stops at E2, giving 3.
    while (codePoint < text.size() && codePoint < 4 &&
           (static_cast<unsigned char>(text[text.size() - codePoint]) & 0xC0) == 0x80)
        ++codePoint;
    UErrorCode status = U_ZERO_ERROR;
    // Over the UTF-8 itself, so boundaries are byte offsets (ill-formed bytes read as U+FFFD).
    std::unique_ptr<UText, decltype(&utext_close)> ut(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !ut || !it) return codePoint;
    it->setText(ut.get(), status);
    if (U_FAILURE(status)) return codePoint;
    // After `last`, `previous` lands on the start of the final character. A start outside the text
    // falls back to the code point length.
    it->last();
    const int32_t start = it->previous();
    if (start == icu::BreakIterator::DONE || start < 0 || static_cast<std::size_t>(start) >= text.size())
        return codePoint;
    return text.size() - static_cast<std::size_t>(start);
}

namespace {

// A boundary finder of the kind over `text` (UTF-8, so its boundaries are byte offsets), made
// once per thread and kind; null when ICU cannot make one.
class Boundaries {
public:
    // A finder is made the first time it is needed on a thread and then kept. If making it fails,
    // the next construction tries again, because `cached` is still null.
    Boundaries(bool words, std::string_view text) {
        thread_local std::unique_ptr<icu::BreakIterator> characters, wordIterator;
        auto& cached = words ? wordIterator : characters;
        UErrorCode status = U_ZERO_ERROR;
        if (!cached)
            cached.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status)
                               : icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status) || !cached) return;
        // The UText is a member, so the text handle lives exactly as long as this object and is
        // closed in the destructor.
        utext_openUTF8(&m_text, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) return;
        cached->setText(&m_text, status);
        if (U_SUCCESS(status)) m_it = cached.get();
    }
    // The cached finder keeps a copy of the text's handle, never read again before its next
    // setText.
    ~Boundaries() {
        utext_close(&m_text);
    }
    Boundaries(const Boundaries&) = delete;
    Boundaries& operator=(const Boundaries&) = delete;
    // The pointer is usable only while this object is alive and before another `Boundaries` of the
    // same kind re-targets the shared finder.
    icu::BreakIterator* operator->() const { return m_it; }
    explicit operator bool() const { return m_it != nullptr; }

private:
    UText m_text = UTEXT_INITIALIZER;
    icu::BreakIterator* m_it = nullptr;
};

// A boundary as an offset, or `fallback` when there is none.
std::size_t offsetOr(int32_t boundary, std::size_t fallback) {
    return boundary == icu::BreakIterator::DONE || boundary < 0 ? fallback : static_cast<std::size_t>(boundary);
}

// Bytes of the code point starting at `at`, at least 1 (ill-formed bytes one at a time).
std::size_t codePointLength(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: below C2 (ASCII, stray continuation bytes, overlong C0/C1)
    // is 1, C2–DF is 2, E0–EF is 3, F0–F4 is 4, and anything higher is 1. Example: "é" = C3 A9
    // gives 2. A truncated or broken sequence gives 1.
    const std::size_t len = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c <= 0xF4 ? 4 : 1;
    if (at + len > text.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return len;
}

}  // namespace

// The answer always lies in [at + code point length, size]. Example: at "e" followed by a
// combining acute (CC 81), `step` is at + 1 and ICU's answer at + 3 is kept.
std::size_t nextCharacterBoundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    Boundaries it(false, text);
    const std::size_t step = at + codePointLength(text, at);
    if (!it) return step;
    // ICU reads an ill-formed byte as one character; never stay put whatever it answers.
    return std::clamp(offsetOr(it->following(static_cast<int32_t>(at)), text.size()), step, text.size());
}

std::size_t previousCharacterBoundary(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    if (at == 0) return 0;
    Boundaries it(false, text);
    std::size_t step = at - 1;
    while (step > 0 && at - step < 4 && (static_cast<unsigned char>(text[step]) & 0xC0) == 0x80) --step;
    if (!it) return step;
    // The cap at `at - 1` makes sure the answer always moves back by at least one byte.
    return std::min(offsetOr(it->preceding(static_cast<int32_t>(at)), 0), at - 1);
}

// An offset inside a character moves back to that character's start. Ends of the text and offsets
// already on a boundary are answered as they are.
std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    if (at == 0) return 0;
    Boundaries it(false, text);
    if (!it || it->isBoundary(static_cast<int32_t>(at))) return at;
    return previousCharacterBoundary(text, at);
}

// The answer is strictly increasing, starts with 0 and ends with the text's size; empty text gives
// {0}. The fallback's steps land exactly on the size, because `codePointLength` never reaches past
// the end.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> out{0};
    Boundaries it(false, text);
    if (it) {
        it->first();
        for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
            if (b > 0 && static_cast<std::size_t>(b) > out.back() && static_cast<std::size_t>(b) <= text.size())
                out.push_back(static_cast<std::size_t>(b));
    }
    // Without the boundary finder (or what it left), code point by code point.
    for (std::size_t at = out.back(); at < text.size();) out.push_back(at += codePointLength(text, at));
    return out;
}

// Skips boundaries that end spaces or punctuation. Example: "ab  cd" at 2: `following` gives 4,
// which ends the spaces and is skipped, then 6, which ends "cd" and is answered.
std::size_t nextWordEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    Boundaries it(true, text);
    if (!it) return text.size();
    for (int32_t b = it->following(static_cast<int32_t>(at)); b != icu::BreakIterator::DONE; b = it->next())
        if (it->getRuleStatus() != UBRK_WORD_NONE) return static_cast<std::size_t>(b);
    return text.size();
}

// Example: "ab  cd" at 6: `preceding` gives 4, and the segment starting there ("cd") is a word, so
// the answer is 4. From 4 the search goes back to 2 (spaces), then to 0, which ends the loop and
// answers 0.
std::size_t previousWordStart(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    Boundaries it(true, text);
    if (!it) return 0;
    for (int32_t b = it->preceding(static_cast<int32_t>(at)); b != icu::BreakIterator::DONE && b > 0;) {
        // The rule status tells what the segment ending at a boundary is: look at the one
        // starting at `b`.
        it->following(b);
        if (it->getRuleStatus() != UBRK_WORD_NONE) return static_cast<std::size_t>(b);
        // `following` moved the finder, so the next `preceding` is given `b` explicitly.
        b = it->preceding(b);
    }
    return 0;
}

// Answers the segment that holds the byte at `at`; it may be spaces or punctuation rather than a
// word. An offset past the end is clamped to the last byte. Example: "ab cd" at 1 gives {0, 2}.
std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t at) {
    if (text.empty()) return {0, 0};
    at = std::min(at, text.size() - 1);
    Boundaries it(true, text);
    if (!it) return {0, text.size()};
    const std::size_t end = offsetOr(it->following(static_cast<int32_t>(at)), text.size());
    const std::size_t start = offsetOr(it->preceding(static_cast<int32_t>(end)), 0);
    return {start, end};
}

bool isWhitespaceOrNewline(char32_t c) {
    // U+0085 (next line) is named explicitly, alongside the White_Space property and the space
    // separator category.
    return u_isUWhiteSpace(static_cast<UChar32>(c)) || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR ||
           c == 0x85;
}

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

bool isLetter(char32_t c) {
    // The platform's letter set: the letter and mark categories.
    const auto mask = U_MASK(u_charType(static_cast<UChar32>(c)));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Answers how many bytes the text takes in GB18030. The stop callback makes any character the
// converter cannot map a failure, which answers nullopt.
std::optional<std::size_t> gb18030Length(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString s = fromUtf8(text);
    // ICU functions do nothing when handed a status that already holds a failure, so extraction
    // starts from a cleared one.
    status = U_ZERO_ERROR;
    // Called with no buffer, `extract` only measures the output, and it reports
    // U_BUFFER_OVERFLOW_ERROR when the output is not empty; that status counts as success here.
    const int32_t needed = s.extract(nullptr, 0, cnv, status);
    ucnv_close(cnv);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    return static_cast<std::size_t>(needed);
}

// A quick screen: false rules emoji out, while true only means `emojiCharacters` must look closer.
// A high surrogate counts as a match, since it starts a character outside the Basic Multilingual
// Plane.
bool mayHoldEmoji(std::u16string_view text) {
    for (const char16_t unit : text) {
        if (unit < 0x200D) continue;  // nothing below shows as an emoji without a U+FE0F after it
        if (unit == 0x200D || unit == 0xFE0F || (unit >= 0xD800 && unit <= 0xDBFF)) return true;
        // Every character of the Basic Multilingual Plane with emoji presentation lies here.
        if (unit >= 0x231A && unit <= 0x2B55 && u_hasBinaryProperty(unit, UCHAR_EMOJI_PRESENTATION)) return true;
    }
    return false;
}

namespace {

bool has(UChar32 c, UProperty property) { return c >= 0 && u_hasBinaryProperty(c, property); }

// Whether one user-perceived character shows as an emoji (see Unicode.h).
bool showsAsEmoji(std::u16string_view character) {
    const auto* units = character.data();
    const auto length = static_cast<int32_t>(character.size());
    UChar32 previous = -1;
    int32_t i = 0;
    UChar32 c = -1;
    if (length > 0) U16_NEXT(units, i, length, c);
    // A code point shows as an emoji in three cases: it has emoji presentation and is not followed
    // by U+FE0E; it is U+FE0F after an Emoji code point; or it is U+200D between two
    // Extended_Pictographic code points. The value -1 marks a missing neighbour, which `has`
    // rejects.
    while (c >= 0) {
        UChar32 next = -1;
        if (i < length) U16_NEXT(units, i, length, next);
        if (has(c, UCHAR_EMOJI_PRESENTATION) && next != 0xFE0E) return true;
        if (c == 0xFE0F && has(previous, UCHAR_EMOJI)) return true;
        if (c == 0x200D && has(previous, UCHAR_EXTENDED_PICTOGRAPHIC) && has(next, UCHAR_EXTENDED_PICTOGRAPHIC))
            return true;
        previous = c;
        c = next;
    }
    return false;
}

}  // namespace

// Answers (offset, length) pairs in UTF-16 units for each character that shows as an emoji.
// Characters are found with the root locale, unlike the UTF-8 helpers, which use the default
// locale.
std::vector<std::pair<std::size_t, std::size_t>> emojiCharacters(std::u16string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    if (!mayHoldEmoji(text)) return found;
    // One boundary finder per thread: making one costs more than finding a short text's
    // characters.
    thread_local std::unique_ptr<icu::BreakIterator> characters;
    UErrorCode status = U_ZERO_ERROR;
    if (!characters) characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return found;
    UText ut = UTEXT_INITIALIZER;
    // Once the UText is opened, every path out closes it.
    utext_openUChars(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    characters->setText(&ut, status);
    if (U_FAILURE(status)) {
        utext_close(&ut);
        return found;
    }
    std::size_t start = static_cast<std::size_t>(characters->first());
    for (int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE; boundary = characters->next()) {
        const auto end = static_cast<std::size_t>(boundary);
        if (showsAsEmoji(text.substr(start, end - start))) found.emplace_back(start, end - start);
        start = end;
    }
    utext_close(&ut);
    return found;
}

// Writes the 1- to 4-byte UTF-8 form. Example: U+20AC gives E0|2 = E2, 80|02 = 82, 80|2C = AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace pf::unicode
