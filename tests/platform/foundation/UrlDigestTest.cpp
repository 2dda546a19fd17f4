/*
 * Checks the URL escaping helpers and the digest functions against fixed expected strings. Each
 * escape case is checked three ways: the query-component form, the whole-address form, and
 * unescaping the component form back to the original text. The unescaping cases cover malformed
 * escapes, plus signs and percent-escapes that do not form whole UTF-8 characters. The digest
 * cases compare hex output in both letter cases.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Url.h"

namespace Url = pf::Url;

struct EscapeCase {
    const char* text;
    const char* component;
    const char* address;
};

TEST(UrlTest, Escaping) {
    // Component escaping encodes the separators & = + / that address escaping keeps, and "%41" is
    // escaped again only by the component form.
    const EscapeCase cases[] = {
        {"&", "%26", "&"},
        {"=", "%3D", "="},
        {"+", "%2B", "+"},
        {"/", "%2F", "/"},
        {" ", "%20", "%20"},
        {"中文", "%E4%B8%AD%E6%96%87", "%E4%B8%AD%E6%96%87"},
        {"a-b._~Z9", "a-b._~Z9", "a-b._~Z9"},
        {"\"<>", "%22%3C%3E", "%22%3C%3E"},
        {"%41", "%2541", "%41"},
        {"http://h/a.php?x=商品 1&y=a/b#f", "http%3A%2F%2Fh%2Fa.php%3Fx%3D%E5%95%86%E5%93%81%201%26y%3Da%2Fb%23f",
         "http://h/a.php?x=%E5%95%86%E5%93%81%201&y=a/b#f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Url::escapeQueryComponent(c.text), c.component);
        EXPECT_EQ(Url::escapeAddress(c.text), c.address);
        EXPECT_EQ(Url::unescape(c.component).value_or("?"), c.text);
    }
}

TEST(UrlTest, Unescaping) {
    EXPECT_EQ(Url::unescape("%E8%AF%B7%E6%B1%82%E5%BC%82%E5%B8%B8").value_or("?"), "请求异常");
    EXPECT_EQ(Url::unescape("100%").value_or("?"), "100%");      // malformed kept
    EXPECT_EQ(Url::unescape("%zz%4").value_or("?"), "%zz%4");
    EXPECT_EQ(Url::unescape("a+b").value_or("?"), "a+b");
    EXPECT_EQ(Url::unescapeForm("a+b%2B").value_or("?"), "a b+");
    // A malformed percent sign is kept as written, but escapes that decode to bytes that are not
    // valid UTF-8 give no value.
    EXPECT_FALSE(Url::unescape("%E4%B8").has_value());          // cut in the middle of a character
    EXPECT_FALSE(Url::unescape("%FF").has_value());
}

TEST(DigestTest, KnownVectors) {
    const auto hexOf = [](const auto& d, bool upper) { return pf::Digest::hex(d.data(), d.size(), upper); };
    EXPECT_EQ(hexOf(pf::Digest::md5(""), false), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hexOf(pf::Digest::md5("abc"), true), "900150983CD24FB0D6963F7D28E17F72");
    // Only the length is checked: an MD5 digest is 16 bytes, which is 32 hex digits.
    EXPECT_EQ(hexOf(pf::Digest::md5("KEY_GAME_AD"), true).size(), 32u);
    EXPECT_EQ(hexOf(pf::Digest::sha1("abc"), false), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The string_view of length 3 makes the digest cover the embedded NUL instead of stopping at
    // it.
    EXPECT_EQ(hexOf(pf::Digest::md5(std::string_view("a\0b", 3)), false), "70350f6027bce3713f6b76473084309b");
}
