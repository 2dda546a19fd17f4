/*
 * Exercises the vk string, data and URL helpers: digests, URL encoding and query building,
 * validators, trimming and slicing, text measurement, printf-style chaining, and conversion to
 * dates, data and resource text. Most tests are standalone, and several check a table of inputs
 * with one loop. Only the last uses the sandboxed fixture, for a temporary root where it writes a
 * resource file, and it puts back the time zone and resource root it changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CoreKitIFixture.h"
#include "kit/core/NSData+Vk.h"
#include "kit/core/NSMutableString+VkExtension.h"
#include "kit/core/NSString+Vk.h"
#include "platform/ui/Resources.h"

namespace {

TEST(Digests, MD5OfTheFirstUtf16LengthBytes) {
    const struct {
        const char* text;
        const char* md5;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"123456", "E10ADC3949BA59ABBE56E057F20F883E"},
        {"é", "D78276F56F8EC8D4F8CCA375E4534366"},    // only the byte C3
        {"a一", "435816FE7BADD445DF7839879F0F8BB4"},  // "a" and E4 only
    };
    // For ASCII the count of UTF-16 units equals the byte count, so those rows are ordinary
    // digests written in uppercase hex.
    for (const auto& c : cases) EXPECT_EQ(vk::MD5(c.text), c.md5) << c.text;
    // The play code: MD5 of an MD5 text, which is ASCII, so the standard digest of it.
    EXPECT_EQ(vk::MD5(vk::MD5("123456")), "F59BD65F7EDAFB087A81D4DCA06C4910");
    // SHA1 answers in lowercase hex while the MD5 text helpers answer in uppercase.
    EXPECT_EQ(vk::SHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(vk::MD5String(pf::Bytes{'a', 'b', 'c'}), "900150983CD24FB0D6963F7D28E17F72");
    // MD5 of raw bytes gives the 16-byte digest rather than hex text, while MD5Data given text
    // gives nil.
    EXPECT_EQ(vk::MD5(pf::Bytes{}).size(), 16u);
    EXPECT_TRUE(vk::MD5Data("abc").isNil());
}

TEST(UrlCoding, EncodingDecodingAndQueryStrings) {
    // The unreserved characters ~ - _ . pass through, while space, &, =, / and each UTF-8 byte of
    // é are percent-encoded.
    EXPECT_EQ(vk::URLEncoding("a b&c=d/é~-_."), "a%20b%26c%3Dd%2F%C3%A9~-_.");
    // Decoding turns both + and %20 into spaces. A lone %C3 is an incomplete UTF-8 sequence and
    // gives no result.
    EXPECT_EQ(*vk::URLDecoding("a+b%20c%C3%A9"), "a b cé");
    EXPECT_FALSE(vk::URLDecoding("%C3"));
    // A null value is written as (null); passing false leaves values unencoded, and an empty
    // dictionary gives empty text.
    EXPECT_EQ(vk::queryStringFromDictionary(pf::Dict{{"name", "a b"}, {"n", 3}, {"z", pf::Value::null()}}),
              "name=a%20b&n=3&z=(null)");
    EXPECT_EQ(vk::queryStringFromDictionary(pf::Dict{{"k", "a b"}}, false), "k=a b");
    EXPECT_EQ(vk::queryStringFromDictionary(pf::Dict()), "");
    // The array is read as key, value pairs. The pair of "d" and a dictionary is dropped, as is
    // the unpaired last item. Keys stay unencoded while values are encoded.
    EXPECT_EQ(vk::queryStringFromArray(pf::Array{"k y", "v w", 1, 2.5, "d", pf::Dict{{"x", 1}}, "odd"}),
              "k y=v%20w&1=2.5");
    // The pair with a null key is dropped.
    EXPECT_EQ(vk::queryStringFromKeyValues({"a", 1, "b", "x y", pf::Value(), "c"}), "a=1&b=x%20y");
    EXPECT_EQ(vk::urlByAppendingDict("http://h/p.php", pf::Dict{{"a", 1}}), "http://h/p.php?a=1");
    // A "?" already in a valid address makes the new pairs join with "&". Text that does not parse
    // as an address gets "?" appended even when it already holds one.
    EXPECT_EQ(vk::urlByAppendingDict("http://h/p.php?x=1", pf::Dict{{"a", 1}}), "http://h/p.php?x=1&a=1");
    EXPECT_EQ(vk::urlByAppendingDict("not an address?x", pf::Dict{{"a", 1}}), "not an address?x?a=1");
    EXPECT_EQ(vk::urlByAppendingArray("http://h/p", pf::Array{"a", "b c"}, false), "http://h/p?a=b c");
    EXPECT_EQ(vk::urlByAppendingKeyValues("http://h/p", {"a", 1}), "http://h/p?a=1");
    // The scheme matches regardless of case, and each URL ends at the next space.
    EXPECT_EQ(vk::allURLs("see http://a.com/x then HTTPS://b.com/y"),
              (std::vector<std::string>{"http://a.com/x", "HTTPS://b.com/y"}));
    EXPECT_TRUE(vk::allURLs("").empty());
}

TEST(StringTests, ComparisonsAndValidators) {
    EXPECT_TRUE(vk::empty(""));
    EXPECT_TRUE(vk::notEmpty("a"));
    EXPECT_TRUE(vk::eq("a", "a") && vk::equal("a", "a") && vk::is("a", "a") && vk::isNot("a", "b"));
    EXPECT_FALSE(vk::isValueOf("A", pf::Array{"a", 1}));
    EXPECT_TRUE(vk::isValueOf("A", pf::Array{"a", 1}, true));
    EXPECT_TRUE(vk::matchAnyOf("ABC", pf::Array{"x", "abc"}));
    EXPECT_TRUE(vk::match("Hello World", "world"));
    // An invalid pattern yields false rather than an error.
    EXPECT_FALSE(vk::match("abc", "(unclosed"));
    const struct {
        bool (*test)(std::string_view);
        const char* text;
        bool expect;
    } cases[] = {
        {vk::isNormal, "hello", true},          {vk::isNormal, "a&b", false},
        {vk::isUserName, "abc123", true},       {vk::isUserName, "ab", false},
        {vk::isChineseUserName, "小明abc", true}, {vk::isChineseUserName, "小明!", false},
        {vk::isPassword, "abc123", true},       {vk::isPassword, "abc12", false},
        {vk::isEmail, "a.b@c.com", true},       {vk::isEmail, "a@b", false},
        {vk::isUrl, "http://www.a.com/x?y=1", true}, {vk::isUrl, "ftp://a.com", false},
        {vk::isTelephone, "13812345678", true}, {vk::isTelephone, "01012345678", true},
        {vk::isTelephone, "12345", false},      {vk::isTelephone2, "13012345678", true},
        {vk::isTelephone2, "130123456789", false}, {vk::isNickname, "小明_a-1", true},
        {vk::isNickname, "abcdefghijklm", false}, {vk::isNickname, "", false},
        {vk::isHasCharacterAndNumber, "a1", true}, {vk::isHasCharacterAndNumber, "11", false},
        {vk::isIPAddress, "192.168.0.1", true}, {vk::isIPAddress, "192.168.0.255", false},
        {vk::isIPAddress, "1..2.3", true},      {vk::isIPAddress, "1.2.3", false},
        {vk::isIPAddress, "1.2.3.a", false},
    };
    // The sample text is streamed on failure, so a mismatch names its input.
    for (const auto& c : cases) EXPECT_EQ(c.test(c.text), c.expect) << c.text;
}

TEST(StringRewriting, TrimCutAndUnwrap) {
    // Both ASCII whitespace and the ideographic space U+3000 are trimmed from each end.
    EXPECT_EQ(vk::trim(" \t\n 你好 \u3000\n"), "你好");
    EXPECT_EQ(vk::unwrap("\"a\""), "a");
    EXPECT_EQ(vk::unwrap("'a'"), "a");
    // Only one matching pair of quotes is removed; a mismatched pair or a lone quote leaves the
    // text unchanged.
    EXPECT_EQ(vk::unwrap("\"a'"), "\"a'");
    EXPECT_EQ(vk::unwrap("\""), "\"");
    EXPECT_EQ(vk::unwrap("\"\"a\"\""), "\"a\"");
    // Three slashes become two and two become one.
    EXPECT_EQ(vk::normalize("a///b//c"), "a//b/c");
    EXPECT_EQ(vk::repeat("ab", 3), "ababab");
    EXPECT_EQ(vk::repeat("ab", 0), "");
    std::uint64_t end = 99;
    // Takes from the start index up to the delimiter. end receives the position just past it,
    // counted in characters, not bytes: 3 here.
    EXPECT_EQ(*vk::substringFromIndex("域名/key", 0, "/", &end), "域名");
    EXPECT_EQ(end, 3u);
    // The delimiter matches regardless of case, "x" against "X".
    EXPECT_EQ(*vk::substringFromIndex("abcXdef", 1, "x", &end), "bc");
    EXPECT_EQ(*vk::substringFromIndex("abc", 1, "/", &end), "bc");
    // Without a delimiter the slice runs to the end and end is the text length.
    EXPECT_EQ(end, 3u);
    end = 99;
    EXPECT_FALSE(vk::substringFromIndex("abc", 3, "/", &end));
    EXPECT_FALSE(vk::substringFromIndex("", 0, "/", &end));
    // A start at or past the end, or empty text, gives no result and leaves end untouched.
    EXPECT_EQ(end, 99u);
    EXPECT_EQ(vk::stringByInitials("hello big world"), "hbw");
    EXPECT_EQ(*vk::replaceUnicode("\\u4f60\\u597d \"q\""), "你好 \"q\"");
    EXPECT_EQ(*vk::replaceUnicode("line\\\\r\\\\nnext"), "line\nnext");
    // A trailing lone backslash gives no result; the line above shows doubled escapes becoming
    // real line breaks.
    EXPECT_FALSE(vk::replaceUnicode("dangling\\"));
    std::string secret = "password";
    vk::erasure(secret);
    // The text is overwritten in place with zero bytes and keeps its length.
    EXPECT_EQ(secret, std::string(8, '\0'));
}

TEST(StringMeasures, LengthsAndTimes) {
    // "a" and "b" count one each and 中 counts two, giving 4.
    EXPECT_EQ(vk::getLength("ab中"), 4u);
    EXPECT_EQ(vk::getLength("一"), 1u);  // U+4E00: one of its two bytes is zero
    EXPECT_EQ(vk::getLength2("a中€"), 5u);
    EXPECT_DOUBLE_EQ(vk::displayTime(""), 2.0);
    EXPECT_NEAR(vk::displayTime(std::string(30, 'x')), 5.0, 1e-6);
    const auto font = pf::UIFont::systemFontOfSize(14);
    const pf::CGSize one = vk::sizeWithFontByWidth("短", *font, 300);
    const pf::CGSize many = vk::sizeWithFontByWidth(vk::repeat("很长的文字 ", 40), *font, 100);
    EXPECT_GT(one.height, 0);
    // A 100-point width forces wrapping, so forty repeats are more than three times the height of
    // one character and no wider than the limit.
    EXPECT_GT(many.height, one.height * 3);
    EXPECT_LE(many.width, 100);
    const pf::CGSize rounded = vk::calculateSize("abc", {200, 100}, *font);
    // calculateSize rounds both sides up to whole points.
    EXPECT_EQ(rounded.width, std::ceil(rounded.width));
    EXPECT_EQ(rounded.height, std::ceil(rounded.height));
    EXPECT_GT(vk::sizeWithFontByHeight("abc def", *font, 40).width, 0);
}

TEST(StringChaining, BlocksOnNewAndMutableStrings) {
    const std::string base = "a";
    // %@ takes a string and %.1f prints 2.25 as 2.2. base is unchanged because APPEND on an
    // immutable string returns a new one.
    EXPECT_EQ(vk::APPEND(base)("%@-%d-%.1f", "x", 3, 2.25), "ax-3-2.2");
    EXPECT_EQ(base, "a");
    // A null format adds nothing beyond the newline, and a null value under %@ prints (null).
    EXPECT_EQ(vk::LINE(base)(nullptr), "a\n");
    EXPECT_EQ(vk::LINE(base)("%@", pf::Value()), "a(null)\n");
    // This REPLACE matched only lowercase "a" and left "A".
    EXPECT_EQ(vk::REPLACE("aAa")("a", "b"), "bAb");
    EXPECT_EQ(vk::APPEND(base)(nullptr), "a");

    std::string m = "Hello";
    // The mutable APPEND returns the very string it changed, so calls can be chained on it.
    std::string& same = vk::NSMutableString_VkExtension::APPEND(m)(" %@", "World");
    EXPECT_EQ(&same, &m);
    vk::NSMutableString_VkExtension::LINE(m)(nullptr);
    EXPECT_EQ(m, "Hello World\n");
    // Here "WORLD" matched "World", unlike the immutable REPLACE above.
    vk::NSMutableString_VkExtension::REPLACE(m)("WORLD", "你");
    EXPECT_EQ(m, "Hello 你\n");
}

struct StringConversions : kittest::SandboxedTest {};

TEST_F(StringConversions, DateDataAndResources) {
    setenv("TZ", "UTC", 1);
    // Read at GMT, then moved by the local offset (0 here) plus one hour.
    EXPECT_DOUBLE_EQ(vk::date("2016-06-17 08:00:00.123 trailing").date().secondsSince1970, 1466150400 + 3600);
    // A date without a time, and free text, both give nil.
    EXPECT_TRUE(vk::date("2016-06-17").isNil());
    EXPECT_TRUE(vk::date("not a date at all!!").isNil());
    unsetenv("TZ");
    // data encodes as UTF-8, so é takes two bytes.
    EXPECT_EQ(vk::data("é").size(), 2u);
    EXPECT_EQ(vk::formattingTime("x"), "");
    const auto dir = std::filesystem::path(root) / "res";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "guide.txt") << "说明";
    pf::setResourceRoot(dir.string());
    EXPECT_EQ(*vk::fromResource("guide.txt"), "说明");
    // A name without an extension, a missing file, and a path climbing out of the root all give no
    // result.
    EXPECT_FALSE(vk::fromResource("guide"));
    EXPECT_FALSE(vk::fromResource("missing.txt"));
    EXPECT_FALSE(vk::fromResource("../guide.txt"));
    // Reset so later tests do not read from this sandbox, which is deleted afterwards.
    pf::setResourceRoot("");
}

}  // namespace
