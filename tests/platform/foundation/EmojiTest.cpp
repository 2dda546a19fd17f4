// Which characters of a text show as emoji, and the quick pass that lets text without any skip
// looking for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "platform/foundation/Unicode.h"

namespace unicode = pf::unicode;

namespace {

std::vector<std::u16string> shownAsEmoji(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (const auto& [start, length] : unicode::emojiCharacters(text)) out.emplace_back(text.substr(start, length));
    return out;
}

TEST(EmojiTest, CharactersShownAsEmoji) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> emoji;
    };
    const Case cases[] = {
        {u"阿明👍🏽❤️😀🇨🇳", {u"👍🏽", u"❤️", u"😀", u"🇨🇳"}},
        {u"家 👨‍👩‍👧 🎉!", {u"👨‍👩‍👧", u"🎉"}},
        // Text by default; an emoji only with U+FE0F (a keycap's too).
        {u"❤ © 1 # ☺", {}},
        {u"❤️ ©️ 1️⃣ #️⃣", {u"❤️", u"©️", u"1️⃣", u"#️⃣"}},
        // U+FE0E asks for text; U+FE0F after a character that is no emoji changes nothing.
        {u"😀︎ 中️ a️", {}},
        // A skin tone on a text-default hand; a lone tone (one character with the space before
        // it); a flag and a lone regional indicator.
        {u"☝🏽 🏽 🇨🇳🇺", {u"☝🏽", u" 🏽", u"🇨🇳", u"🇺"}},
        // A joiner between pictographs that are text by default; one inside a word of an Indic
        // script is no emoji.
        {u"🕵‍♂ क्‍ष", {u"🕵‍♂"}},
        {u"中文，。「」★→—…", {}},
        {u"\xD83D", {}},  // a lone surrogate
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(c.emoji, shownAsEmoji(c.text));
    }
}

// Text that the quick pass finds free of emoji is not looked at again, so no character that
// shows as an emoji on its own may pass it; ordinary Chinese text and punctuation do.
TEST(EmojiTest, QuickPassFindsEveryEmojiAndPassesPlainText) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) continue;
        std::u16string text;
        if (c < 0x10000) {
            text = {char16_t(c)};
        } else {
            text = {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
        }
        ASSERT_TRUE(unicode::mayHoldEmoji(text)) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(unicode::mayHoldEmoji(u"❤️"));
    EXPECT_TRUE(unicode::mayHoldEmoji(u"🕵‍♂"));
    EXPECT_FALSE(unicode::mayHoldEmoji(u"任务说明：按步骤完成，截图上传（7日内）★☆→—“”…©®™ abc 123 #*"));
}

}  // namespace
