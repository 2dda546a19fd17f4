#pragma once
// Unicode text services over UTF-8: case mapping, regular expressions with the platform's
// syntax (possessive repeats and \p{...} classes included), word and character boundaries,
// character classes, where text shows as emoji and the GB 18030 byte length.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf::unicode {

// Upper case by the root locale's rules ("é" -> "É").
std::string toUpper(std::string_view text);

// Whether the pattern matches the whole text; nothing when the pattern does not compile.
std::optional<bool> regexMatchesWhole(std::string_view pattern, std::string_view text, bool caseInsensitive = false);
// Whether the pattern matches anywhere in the text; nothing when the pattern does not compile.
std::optional<bool> regexContains(std::string_view pattern, std::string_view text, bool caseInsensitive = false);
// Every non-overlapping match of the pattern over the whole text, in order, each as (UTF-8 byte
// offset, byte length) of the whole match; nothing when the pattern does not compile.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> regexMatchRanges(std::string_view pattern,
                                                                                  std::string_view text);

// The words of the text in order, as the default locale's word boundaries give them
// (punctuation and spaces between words are not words).
std::vector<std::string> words(std::string_view text);
// The first user-perceived character (grapheme cluster) of the text; "" for "".
std::string firstCharacter(std::string_view text);
// Bytes of the last user-perceived character (extended grapheme cluster: a base with its
// marks, skin tone, joined emoji and variation selectors, a flag's pair) of UTF-8 text; 0 for
// "". An ill-formed byte sequence counts as one character.
std::size_t lastCharacterLength(std::string_view text);

// Boundaries for moving a caret through UTF-8 text, as byte offsets, by ICU's extended grapheme
// clusters and word breaks. Each looks only near `at` (not from the text's start), so a caret
// step costs the same in a long text as in a short one. Ill-formed bytes count one character
// each; `at` past the end counts as the end.
//   the next / previous boundary between user-perceived characters (the text's end / start
//   when there is none);
std::size_t nextCharacterBoundary(std::string_view text, std::size_t at);
std::size_t previousCharacterBoundary(std::string_view text, std::size_t at);
//   `at` itself when it lies between characters, else the boundary before it;
std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t at);
//   every boundary of the text in order, 0 and its end included, found in one pass;
std::vector<std::size_t> characterBoundaries(std::string_view text);
//   the end of the next word after `at` (spaces and punctuation skipped), and the start of the
//   word before it, as desktop editors move by word; the text's end / start when there is none;
std::size_t nextWordEnd(std::string_view text, std::size_t at);
std::size_t previousWordStart(std::string_view text, std::size_t at);
//   the word (or run of spaces or punctuation) holding the character that starts at `at`, as a
//   double click selects it.
std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t at);

// Emoji. A user-perceived character shows as an emoji when it holds a character with emoji
// presentation of its own (most emoji; flags' regional indicators and skin tones included)
// that no U+FE0E asks to show as text, an emoji character followed by U+FE0F (❤️, 1️⃣), or a
// zero-width joiner between pictographs. Offsets and lengths count UTF-16 units, as the text
// drawing's strings do.
//
// One quick pass over the text: false when no character of it can show as an emoji, so text
// without emoji costs no more than this.
bool mayHoldEmoji(std::u16string_view text);
// Each character of the text that shows as an emoji, in order, as (offset, length).
std::vector<std::pair<std::size_t, std::size_t>> emojiCharacters(std::u16string_view text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);
bool isWhitespaceOrNewline(char32_t c);
bool isDecimalDigit(char32_t c);
bool isLetter(char32_t c);

// Bytes of the text in GB 18030; nothing when it cannot be converted.
std::optional<std::size_t> gb18030Length(std::string_view text);

}  // namespace pf::unicode
