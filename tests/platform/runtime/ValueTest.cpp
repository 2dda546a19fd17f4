#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "platform/runtime/Value.h"

using pf::Value;

// A JSON null (and nil) must answer every reading as the empty value of that kind: screens read
// raw reply values without testing their kind first.
TEST(ValueTest, NothingAnswersEveryReadingAsEmpty) {
    const Value cases[] = {Value(), Value::null()};
    for (const Value& v : cases) {
        SCOPED_TRACE(v.description());
        EXPECT_EQ(v.text(), "");
        EXPECT_EQ(v.textView(), "");
        EXPECT_EQ(v.length(), 0u);
        EXPECT_EQ(v.intValue(), 0);
        EXPECT_EQ(v.integerValue(), 0);
        EXPECT_EQ(v.doubleValue(), 0.0);
        EXPECT_FALSE(v.boolValue());
        EXPECT_EQ(v.count(), 0u);
        EXPECT_TRUE(v.dict().empty());
        EXPECT_TRUE(v.array().empty());
        EXPECT_TRUE(v["key"].isNil());
        EXPECT_TRUE(v.at(0).isNil());
        EXPECT_TRUE(v.valueForKeyPath("a.b").isNil());
        EXPECT_TRUE(v.bytes().empty());
        EXPECT_EQ(v.object(), nullptr);
    }
}

// A date read back from a damaged archive may hold any double: describing it must neither
// convert an out-of-range real to time_t nor print garbage.
TEST(ValueTest, DatesOutsideTheCalendarDescribeAsTheirBound) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {-0.5, "1969-12-31 23:59:59 +0000"},
        {253402300799.9, "9999-12-31 23:59:59 +0000"},
        {1e300, "9999-12-31 23:59:59 +0000"},
        {HUGE_VAL, "9999-12-31 23:59:59 +0000"},
        {-1e19, "1-01-01 00:00:00 +0000"},
        {-HUGE_VAL, "1-01-01 00:00:00 +0000"},
        {std::nan(""), "(invalid date)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Value(pf::Date{c.seconds}).description(), c.text);
    }
}

TEST(ValueTest, ReadingAnotherKindGivesAFreshEmptyContainer) {
    const Value number(5);
    pf::Dict d = number.dict();
    d.set("k", 1);  // must not write through to anything shared
    EXPECT_TRUE(number.dict().empty());
    EXPECT_TRUE(Value("text").array().empty());
}

TEST(ValueTest, IntegersAndRealsStayApart) {
    EXPECT_TRUE(Value(1).isInt());
    EXPECT_TRUE(Value(1.0).isReal());
    EXPECT_EQ(Value(1.0).text(), "1");
    EXPECT_EQ(Value(2.5).text(), "2.5");
    EXPECT_EQ(Value(1), Value(1.0));  // equal by value, as the platform compares numbers
    EXPECT_TRUE(Value(18446744073709551615ull).isReal());
}

struct TextReading {
    const char* text;
    long long integer;
    double real;
    bool boolean;
};

TEST(ValueTest, TextsReadAsNumbersLikeThePlatform) {
    const TextReading cases[] = {
        {"42", 42, 42, true},      {"  -7abc", -7, -7, true}, {"2.5", 2, 2.5, true}, {"abc", 0, 0, false},
        {"", 0, 0, false},         {"YES", 0, 0, true},       {"0", 0, 0, false},    {"99999999999999999999", 9223372036854775807LL, 1e20, true},
        {"1e309", 1, 0, true},  // beyond a double: 0, never an infinity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v(c.text);
        EXPECT_EQ(v.integerValue(), c.integer);
        EXPECT_DOUBLE_EQ(v.doubleValue(), c.real);
        EXPECT_EQ(v.boolValue(), c.boolean);
    }
}

struct Utf16Case {
    const char* text;
    std::size_t units;
};

TEST(ValueTest, LengthCountsUtf16Units) {
    const Utf16Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"商品名称", 4},           // BMP: one unit each
        {"😀", 2},                 // outside the BMP: a surrogate pair
        {"a中😀b", 5},
        {"👨‍👩‍👧", 8},             // joined emoji: three pairs and two joiners
        {"\xff\xfe", 2},           // invalid bytes count one unit each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::utf16Length(c.text), c.units);
        EXPECT_EQ(Value(c.text).length(), c.units);
    }
}

// A UTF-16 offset maps to the byte where that many units end, counted as the length counts them:
// none past the end or between the halves of a pair.
TEST(ValueTest, Utf16OffsetsMapToBytesAsTheLengthCounts) {
    struct Case {
        const char* text;
        std::size_t units;
        std::optional<std::size_t> bytes;
    };
    for (const Case& c : {Case{"", 0, 0}, Case{"", 1, std::nullopt}, Case{"a中😀b", 2, 4}, Case{"a中😀b", 3, std::nullopt},
                          Case{"a中😀b", 4, 8}, Case{"a中😀b", 5, 9}, Case{"a中😀b", 6, std::nullopt},
                          Case{"a\xE4\xBD", 2, 2}, Case{"a\xE4\xBD", 3, 3}}) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.units));
        EXPECT_EQ(c.bytes, pf::utf8OffsetOfUtf16(c.text, c.units));
    }
}

// Keys of up to seven bytes live in the key itself, longer ones in a block: both forms must
// read, compare and be found alike, in small dictionaries and in indexed ones.
TEST(ValueTest, KeysOfEveryLengthReadCompareAndAreFound) {
    const std::string keys[] = {"", "a", "abcdefg", "abcdefgh", std::string("a\0b", 3), "商品", "描述文字很长的键名",
                                std::string("abcdef\0", 7)};
    for (const int filler : {0, 30}) {
        pf::Dict d;
        for (int i = 0; i < filler; ++i) d.set("f" + std::to_string(i), i);
        for (std::size_t i = 0; i < std::size(keys); ++i) d.set(keys[i], static_cast<int>(i));
        const Value v(d);
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            SCOPED_TRACE(keys[i] + " after " + std::to_string(filler));
            const pf::Key key(keys[i]);
            pf::Key copy = key;
            EXPECT_EQ(copy.view(), keys[i]);
            EXPECT_EQ(copy.size(), keys[i].size());
            EXPECT_TRUE(copy == keys[i]);
            EXPECT_EQ(v[keys[i]].intValue(), static_cast<int>(i));
            EXPECT_TRUE(d.contains(keys[i]));
            EXPECT_EQ(d.keys()[static_cast<std::size_t>(filler) + i], keys[i]);
        }
        // A key one byte longer or shorter is another key.
        EXPECT_FALSE(d.contains("abcdef"));
        EXPECT_FALSE(d.contains("abcdefghi"));
        EXPECT_FALSE(d.contains(std::string_view("a\0", 2)));
    }
    // A reader's one-load form of a short key is the same key, whatever follows it in the reply.
    for (std::size_t size = 0; size <= pf::Key::kInlineBytes; ++size) {
        const std::string reply = std::string("\"abcdefg", size + 1) + "\":\x01\xff{[";
        std::uint64_t word;
        std::memcpy(&word, reply.data() + 1, sizeof word);
        EXPECT_EQ(pf::Key::inlineBitsOfWord(word, size), pf::Key::inlineBits(std::string_view(reply).substr(1, size)));
    }
    pf::Key moved("a key longer than seven");
    const pf::Key taken = std::move(moved);
    EXPECT_EQ(taken.view(), "a key longer than seven");
    EXPECT_TRUE(moved.empty());
}

// A value whose constructor sets fewer than eight bytes of its scalar (an empty text, a
// boolean) must still read as having no block, whatever the memory held before.
TEST(ValueTest, ScalarsAndEmptyTextsBuiltOverOldMemoryPointNowhere) {
    alignas(Value) unsigned char memory[sizeof(Value)];
    for (int which = 0; which < 3; ++which) {
        std::memset(memory, 0xAB, sizeof memory);
        Value* v = which == 0   ? new (memory) Value(std::string_view())
                   : which == 1 ? new (memory) Value(true)
                                : new (memory) Value();
        const Value copy = *v;  // copying a value with a stray pointer would count on it
        EXPECT_EQ(copy.textView(), "");
        EXPECT_EQ(v->text(), which == 1 ? "1" : "");
        v->~Value();
    }
}

TEST(ValueTest, ContainersAreSharedAndKeepOrder) {
    pf::Dict d;
    const Value v(d);
    for (int i = 0; i < 40; ++i) d.set("k" + std::to_string(i), i);  // past the indexed size
    EXPECT_EQ(v.count(), 40u);
    EXPECT_EQ(v["k33"].intValue(), 33);
    d.remove("k3");
    EXPECT_TRUE(v["k3"].isNil());
    EXPECT_EQ(v["k39"].intValue(), 39);
    EXPECT_EQ(d.entries().front().first, "k0");
    EXPECT_EQ(d.entries().back().first, "k39");
    d.set("k5", Value());  // a nil value removes
    EXPECT_FALSE(d.contains("k5"));
}
