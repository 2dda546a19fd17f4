#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Json.h"

namespace json = pf::json;
using pf::Value;

struct KindCase {
    const char* text;
    Value::Kind kind;
    const char* asText;
};

TEST(JsonTest, FragmentsAndNumberKinds) {
    const KindCase cases[] = {
        {"1", Value::Kind::Int, "1"},
        {"1.0", Value::Kind::Real, "1"},
        {"1e2", Value::Kind::Real, "100"},
        {"-0", Value::Kind::Int, "0"},
        {" 2.5 ", Value::Kind::Real, "2.5"},
        {"\"商品\"", Value::Kind::String, "商品"},
        {"\"\\u0041\\ud83d\\ude00\"", Value::Kind::String, "A😀"},
        {"true", Value::Kind::Bool, "1"},
        {"null", Value::Kind::Null, ""},
        {"9223372036854775807", Value::Kind::Int, "9223372036854775807"},
        {"-9223372036854775808", Value::Kind::Int, "-9223372036854775808"},
        // Integers past 64 bits are kept as (approximate) reals rather than losing the reply.
        {"18446744073709551615", Value::Kind::Real, "18446744073709551616"},
        {"123456789012345678901234567890", Value::Kind::Real, "1.2345678901234568e+29"},
        {"-9223372036854775809", Value::Kind::Real, "-9223372036854775808"},
        // Reals are read to the nearest double, however they are written.
        {"0.1", Value::Kind::Real, "0.1"},
        {"-12.75", Value::Kind::Real, "-12.75"},
        {"123456789012345.6", Value::Kind::Real, "123456789012345.6"},
        {"0.30000000000000004", Value::Kind::Real, "0.30000000000000004"},
        {"1e-400", Value::Kind::Real, "0"},  // too small for a double: zero, not a lost reply
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"", Value::Kind::String, "\"\\/\b\f\n\r\t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = json::parse(c.text);
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.text(), std::string_view(c.asText));
    }
}

TEST(JsonTest, HugeIntegersInsideAReplyKeepTheRest) {
    const Value v = json::parse(R"({"id":123456789012345678901234567890,"s":"99999999999999999999999","n":[1,2.5e1]})");
    ASSERT_TRUE(v.isDict());
    EXPECT_TRUE(v["id"].isReal());
    EXPECT_EQ(v["s"].text(), "99999999999999999999999");  // strings are never rewritten
    EXPECT_TRUE(v["n"].at(0).isInt());
    EXPECT_TRUE(v["n"].at(1).isReal());
}

TEST(JsonTest, InvalidInputAnswersNil) {
    const std::string cases[] = {
        "",
        "   ",
        "[1,2] x",             // trailing garbage
        "{\"a\":1}}",
        "{\"a\":1,}",
        "{'a':1}",
        "[",
        "nul",
        "01",
        "\"\xff\xfe\"",        // bad UTF-8
        "\"\xc0\xaf\"",        // overlong encoding
        "\"\xed\xa0\x80\"",    // encoded surrogate
        "[1e400]",
        std::string("[1,\0 2]", 7),
        "\"a\tb\"",             // a control character must be escaped
        "\"\\ud800\"",            // a lone high surrogate
        "\"\\udc00\\ud800\"",      // the pair the wrong way round
        "\"\\ud83d\\u0041\"",      // a high surrogate followed by no low one
        "\"\\x41\"",             // no such escape
        "\"\\u12\"",             // a short \\u escape
        "\"abc",
        "[-]",
        "[1.]",
        "[.5]",
        "[1e+]",
        "{\"a\"}",
        "{\"a\":1 \"b\":2}",
        "[1,\f2]",              // form feed and other control characters are no white space
        "[1,\x0b" "2]",
        "{\"a\":1,\x01\"b\":2}",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(json::parse(c).isNil());
    }
}

TEST(JsonTest, OneLeadingByteOrderMarkIsSkipped) {
    const Value reply = json::parse("\xEF\xBB\xBF{\"err_code\":0,\"name\":\"\xE5\x95\x86\"}");
    ASSERT_TRUE(reply.isDict());
    EXPECT_EQ(reply["name"].text(), "商");
    EXPECT_EQ(json::parse(pf::Bytes{0xEF, 0xBB, 0xBF, '[', '1', ']'}).at(0).integerValue(), 1);

    const char* refused[] = {
        "\xEF\xBB\xBF",                       // a mark and nothing else
        "\xEF\xBB\xBF\xEF\xBB\xBF[1]",         // only one mark is skipped
        "[1]\xEF\xBB\xBF",                    // a mark elsewhere is trailing garbage
        " \xEF\xBB\xBF[1]",                   // the mark must come first
        "\xEF\xBB[1]",                       // half a mark
    };
    for (const char* c : refused) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(json::parse(c).isNil());
    }
}

TEST(JsonTest, DeepNestingIsRefusedWithoutCrashing) {
    for (std::size_t depth : {std::size_t(10000), json::kMaxDepth + 10}) {
        SCOPED_TRACE(depth);
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_TRUE(json::parse(deep).isNil());
        const std::string deepObjects = [&] {
            std::string s;
            for (std::size_t i = 0; i < depth; ++i) s += "{\"a\":";
            s += "1";
            s += std::string(depth, '}');
            return s;
        }();
        EXPECT_TRUE(json::parse(deepObjects).isNil());
    }
    const std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(json::parse(fine).isArray());
}

TEST(JsonTest, WhiteSpaceMayStandBetweenAnyTokens) {
    const Value v = json::parse(" \t\r\n{ \"a\" :\t[ 1 ,\r\n\"x\" , true\n] ,\n\"b\"\r:\n{ } , \"c\" : [ ] }\n ");
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.dict().keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(v["a"].at(1).text(), "x");
    EXPECT_TRUE(v["a"].at(2).boolValue());
    EXPECT_TRUE(v["b"].isDict());
    EXPECT_EQ(v["c"].count(), 0u);
}

TEST(JsonTest, ObjectsKeepOrderAndNullsAnswerEmpty) {
    const Value v = json::parse(R"({"b":1,"a":null,"list":[null,"x"],"b":2})");
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.dict().keys(), (std::vector<std::string>{"b", "a", "list"}));
    EXPECT_EQ(v["b"].intValue(), 2);  // a repeated key keeps the last value
    EXPECT_TRUE(v["a"].isNull());
    EXPECT_EQ(v["a"].text(), "");
    EXPECT_EQ(v["a"].count(), 0u);
    EXPECT_EQ(v["list"].at(0).length(), 0u);

    // A repeated key whose first value was a container or a text of the reply.
    const Value again = json::parse(R"({"t":["a",{"x":"y"}],"u":"first","t":"second","u":{"k":"v"}})");
    EXPECT_EQ(again.dict().keys(), (std::vector<std::string>{"t", "u"}));
    EXPECT_EQ(again["t"].text(), "second");
    EXPECT_EQ(again["u"]["k"].text(), "v");
}

TEST(JsonTest, WriteIsCompactAndRefusesWhatJsonCannotCarry) {
    pf::Dict d{{"name", "商品\n\"x\""}, {"n", 1}, {"r", 2.5}, {"whole", 3.0}, {"t", true}, {"z", Value::null()}};
    d.set("list", pf::Array{1, "a"});
    EXPECT_EQ(json::write(Value(d)).value_or("?"),
              R"({"name":"商品\n\"x\"","n":1,"r":2.5,"whole":3,"t":true,"z":null,"list":[1,"a"]})");
    EXPECT_FALSE(json::write(Value("fragment")).has_value());
    EXPECT_EQ(json::write(Value("fragment"), true).value_or("?"), "\"fragment\"");
    EXPECT_FALSE(json::write(Value(pf::Array{Value(pf::Date{0})})).has_value());
    EXPECT_FALSE(json::write(Value(pf::Array{Value(1.0 / 0.0)})).has_value());
    EXPECT_FALSE(json::isValidJSONObject(Value(pf::Array{Value::data({1})})));

    // What was written reads back the same.
    const Value back = json::parse(*json::write(Value(d)));
    EXPECT_EQ(back, Value(d));
}

TEST(JsonTest, TextsOutliveTheReplyTheyCameFrom) {
    Value shortText, longText;
    {
        std::string reply = R"({"data":[)";
        for (int i = 0; i < 500; ++i) reply += (i ? "," : "") + std::string(R"({"name":"商品)") + std::to_string(i) + "\"}";
        reply += R"(],"long":")" + std::string(5000, 'x') + "\"}";
        const Value v = json::parse(reply);
        shortText = v["data"].at(321)["name"];
        longText = v["long"];
    }
    EXPECT_EQ(shortText.text(), "商品321");
    EXPECT_EQ(longText.textView(), std::string(5000, 'x'));
}

TEST(JsonTest, LargeObjectsKeepTheLastOfARepeatedKey) {
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":\"again\"}";
    const Value v = json::parse(text);
    ASSERT_EQ(v.count(), 40u);
    EXPECT_EQ(v["k7"].text(), "again");
    EXPECT_EQ(v.dict().entries()[7].first, "k7");
    EXPECT_EQ(v["k39"].intValue(), 39);
}

TEST(JsonTest, EscapedNulStaysInTheText) {
    EXPECT_EQ(json::parse(R"(["a\u0000b"])").at(0).textView(), std::string_view("a\0b", 3));
    EXPECT_EQ(json::parse(R"({"k\u00e9y":1})")["k\xC3\xA9y"].intValue(), 1);  // keys are unescaped too
}

// The containers of a reply live in memory of the reply's own (see ValueArena.h). Whatever is
// done with them afterwards -- kept apart from the reply, grown, emptied, moved out, copied, or
// dropped on another thread -- must behave as any container does; the sanitizer build checks
// that no memory is used after it went back.
TEST(JsonTest, ContainersOfAReplyBehaveAsAnyOtherOnceTheReplyIsGone) {
    std::string reply = R"({"data":[)";
    for (int i = 0; i < 2000; ++i)
        reply += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"商品)" + std::to_string(i) +
                 R"(","tags":["a","b"]})";
    reply += "]}";

    pf::Array kept;
    pf::Dict record;
    pf::ValueVector movedOut;
    Value name;
    {
        const Value v = json::parse(reply);
        kept = v["data"].array();
        record = kept.at(1999).dict();
        movedOut = std::move(v["data"].at(5)["tags"].array().items());
        name = v["data"].at(7)["name"];
    }
    // Grown past what the reply made room for.
    for (int i = 0; i < 3000; ++i) kept.push(Value(i));
    for (int i = 0; i < 50; ++i) record.set("extra" + std::to_string(i), Value(i));
    for (int i = 0; i < 100; ++i) movedOut.push_back(Value("x"));
    EXPECT_EQ(kept.size(), 5000u);
    EXPECT_EQ(kept.at(1999)["name"].text(), "商品1999");
    EXPECT_EQ(kept.at(4999).intValue(), 2999);
    EXPECT_EQ(record["extra49"].intValue(), 49);
    EXPECT_EQ(record["tags"].at(1).text(), "b");
    ASSERT_EQ(movedOut.size(), 102u);
    EXPECT_EQ(movedOut.front().text(), "a");
    EXPECT_EQ(name.text(), "商品7");

    // A copy is independent of the reply's memory.
    const pf::Array copy = kept.shallowCopy();
    kept.clear();
    record.remove("tags");
    EXPECT_EQ(copy.size(), 5000u);
    EXPECT_EQ(copy.at(1999)["id"].intValue(), 1999);

    // Read on one thread, dropped on another, as replies are.
    Value fromWorker;
    std::thread([&] { fromWorker = json::parse(reply); }).join();
    const Value item = fromWorker["data"].at(3);
    std::thread([moved = std::move(fromWorker)]() mutable { moved = Value(); }).join();
    EXPECT_EQ(item["tags"].at(0).text(), "a");
}

// A reply's texts count on the chunk they lie in; dropping a record gives its texts' references
// back in one step. A text or a long key kept from a record must outlive all of that.
TEST(JsonTest, TextsAndKeysKeptFromARecordOutliveTheReply) {
    std::string reply = "[";
    for (int i = 0; i < 3000; ++i)
        reply += (i ? "," : "") + std::string(R"({"description":"第)") + std::to_string(i) + R"(条描述","n":"x"})";
    reply += "]";
    Value text, sameText;
    pf::Dict::Entry entry;
    {
        Value v = json::parse(reply);
        // The records share one block for a long key.
        EXPECT_EQ(v.at(0).dict().entries()[0].first.data(), v.at(2999).dict().entries()[0].first.data());
        text = v.at(2500)["description"];
        sameText = text;
        entry = v.at(10).dict().entries()[0];
        v.at(2500).dict().set("description", Value("replaced"));  // the record lets go of its own
    }
    std::thread([&] { sameText = Value(); }).join();
    EXPECT_EQ(text.text(), "第2500条描述");
    EXPECT_EQ(entry.first.view(), "description");
    EXPECT_EQ(entry.second.text(), "第10条描述");
}

// Dropping a container gathers the references its texts give back, per reply memory. Texts of
// two replies interleaved in one list must each go back to their own, on whatever thread; the
// sanitizer build reports memory used after it went back, or never given back.
TEST(JsonTest, TextsOfSeveralRepliesDroppedTogetherGoBackToTheirOwnReply) {
    pf::Array mixed;
    Value kept;
    {
        const Value a = json::parse(R"(["a0","a1","a2"])");
        const Value b = json::parse(R"({"k":"b0","records":[{"a longer key":"b1"}]})");
        for (int i = 0; i < 3; ++i) {
            mixed.push(a.at(i));
            mixed.push(b["k"]);
            mixed.push(b["records"].at(0));
        }
        kept = a.at(2);
    }
    std::thread([dropped = std::move(mixed)]() mutable { dropped = pf::Array(); }).join();
    EXPECT_EQ(kept.text(), "a2");
}

TEST(JsonTest, AReadThatFailsHalfwayLeavesNothingBehind) {
    // The reader's stacks hold half-built members when it gives up; the next read starts clean.
    EXPECT_TRUE(json::parse(R"({"a":[1,2,{"b":"x","c":[)").isNil());
    // A member refused where it was being built: in an array, in an object, as a repeated key.
    for (const char* refused : {R"([1,"a",tru])", R"({"a":"x","b":"\q"})", R"({"a":[1],"a":tru})"}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(json::parse(refused).isNil());
    }
    const Value v = json::parse(R"({"a":[3]})");
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.count(), 1u);
    EXPECT_EQ(v["a"].count(), 1u);
}

namespace {
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A goods list of at least `bytes` of text.
std::string goodsList(std::size_t bytes) {
    std::string reply = R"({"data":[)";
    for (int i = 0; reply.size() < bytes; ++i)
        reply += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","name":"商品名称 限时兑换","count":7})";
    return reply + "]}";
}
}  // namespace

// Memory the program freed stays with it for what it allocates next (the models a reply is
// mapped into). Reading a large reply once gave all of it back to the system, so the next
// models were faulted in again page by page: mapping cost per record grew with the reply.
TEST(JsonTest, ALargeReplyLeavesMemoryFreedElsewhereWithTheProgram) {
    const std::string reply = goodsList(std::size_t(6) << 20);
    constexpr std::size_t kBlocks = 100000, kBlockBytes = 256;  // about 25 MB of records' size
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlockBytes]);
        std::memset(blocks.back().get(), 1, kBlockBytes);
    }
    const auto pin = std::make_unique<char[]>(kBlockBytes);  // the freed blocks are not the heap's end
    blocks.clear();

    const long before = residentBytes();
    EXPECT_TRUE(json::parse(reply).isDict());
    EXPECT_GT(residentBytes(), before - (long(8) << 20));
}

// A reply's memory is kept for the next replies once it is gone. A large reply leaves many pieces
// of it; they must not take the place of what the usual replies after it need, which would then
// be taken from the system afresh (a page fault per page) every time.
TEST(JsonTest, RepliesAfterALargeOneReuseTheirMemory) {
    const std::string usual = goodsList(std::size_t(300) << 10);
    EXPECT_TRUE(json::parse(goodsList(std::size_t(6) << 20)).isDict());
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(json::parse(usual).isDict());
    const long before = pageFaults();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(json::parse(usual).isDict());
    EXPECT_LT(pageFaults() - before, 64);  // a fresh copy of its memory each time: about 1,000
}
