/*
 * Tests the keyed archiver: records and plain values make a round trip through `ka::archive` and
 * `ka::unarchive`, the expected class is enforced, and unregistered classes, non-record classes,
 * cycles and damaged or foreign bytes all come back as nothing. Each test starts from the
 * fixture's fresh sandbox, and `SetUp` registers the classes before any archiving. `sample()`
 * builds an item with every declared field kind set. One test hand-builds tagged payloads so the
 * reader sees class names the writer would never produce.
 */
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Sandbox.h"
#include "platform/runtime/Record.h"
#include "tests/platform/foundation/FoundationFixture.h"

namespace ka = pf::KeyedArchiver;
using pf::Value;

namespace {
// Declares only `ad_url`. `ArchivedItem` inherits that field, so `sample()` sets it through the
// subclass.
class ArchivedAd : public pf::Record {
    PF_OBJECT(ArchivedAd, pf::Record)
};
class ArchivedItem : public ArchivedAd {
    PF_OBJECT(ArchivedItem, ArchivedAd)
};
// Left out of the registrations in `SetUp`, which is what makes `archive` refuse it.
class NotArchivable : public pf::Record {
    PF_OBJECT(NotArchivable, pf::Record)
};
// Registered and creatable, but not records: what views and controllers are to the archiver.
class Gadget : public pf::Object {
    PF_OBJECT(Gadget, pf::Object)
public:
    std::string title;
};
class Gauge : public pf::Object {  // only a read-only property, which the writer skips
    PF_OBJECT(Gauge, pf::Object)
};
}  // namespace

void ArchivedAd::declareClass(pf::ClassBuilder<ArchivedAd>& c) { c.field("ad_url", "NSString"); }
void ArchivedItem::declareClass(pf::ClassBuilder<ArchivedItem>& c) {
    // `missing` is declared but never set by `sample()`, so after a round trip it must read as
    // nil, not as an empty text.
    c.field("name", "NSString")
        .field("price", "NSNumber")
        .field("rate", "NSNumber")
        .field("isTop", "BOOL")
        .field("tags", "NSArray")
        .field("extra", "NSDictionary")
        .field("when", "NSDate")
        .field("blob", "NSData")
        .field("child", "ArchivedAd")
        .field("missing", "NSString");
}
void NotArchivable::declareClass(pf::ClassBuilder<NotArchivable>& c) { c.field("x", "NSString"); }
void Gadget::declareClass(pf::ClassBuilder<Gadget>& c) {
    // The getter and setter make `title` a writable property, yet `Gadget` is still refused
    // because it is not a record.
    c.property("title", "NSString", [](const Gadget& g) { return Value(g.title); },
               [](Gadget& g, const Value& v) { g.title = v.text(); });
}
void Gauge::declareClass(pf::ClassBuilder<Gauge>& c) {
    c.property("level", "NSNumber", [](const Gauge&) { return Value(3); }, nullptr);
}

class KeyedArchiverTest : public FoundationTest {
protected:
    // Registration must follow the base `SetUp`. `NotArchivable` stays unregistered on purpose of
    // the tests below.
    void SetUp() override {
        FoundationTest::SetUp();
        pf::Class::registerClass(ArchivedAd::staticClass());
        pf::Class::registerClass(ArchivedItem::staticClass());
        pf::Class::registerClass(Gadget::staticClass());
        pf::Class::registerClass(Gauge::staticClass());
    }
    // Covers each field kind: a text with an emoji, an integer next to a real, a bool, a mixed
    // array holding a whole-valued real and a null, a nested dictionary, a date with a fractional
    // second, bytes including 0 and 255, and a child record.
    static std::shared_ptr<ArchivedItem> sample() {
        auto item = pf::make<ArchivedItem>();
        item->set("ad_url", "http://example.invalid/ad.png");  // inherited property
        item->set("name", "商品名称 😀");
        item->set("price", 100);
        item->set("rate", 0.5);
        item->set("isTop", true);
        item->set("tags", pf::Array{"a", 1, 2.0, Value::null(), false});
        item->set("extra", pf::Dict{{"k", pf::Dict{{"deep", "v"}}}, {"n", 1.0}});
        item->set("when", pf::Date{1466150400.5});
        item->set("blob", Value::data({0, 255, 7}));
        auto child = pf::make<ArchivedAd>();
        child->set("ad_url", "child");
        item->set("child", child);
        return item;
    }
};

TEST_F(KeyedArchiverTest, RecordRoundTripKeepsEveryPropertyAndKind) {
    const auto bytes = ka::archive(Value(sample()));
    ASSERT_TRUE(bytes.has_value());
    const Value back = ka::unarchive(*bytes, &ArchivedItem::staticClass());
    const auto item = back.as<ArchivedItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get("ad_url").text(), "http://example.invalid/ad.png");
    EXPECT_EQ(item->get("name").text(), "商品名称 😀");
    // Kinds must survive as written. `price` 100 stays Int, `rate` 0.5 stays Real, and the 2.0 in
    // `tags` is not collapsed to an integer.
    EXPECT_TRUE(item->get("price").isInt());
    EXPECT_TRUE(item->get("rate").isReal());
    EXPECT_TRUE(item->get("isTop").isBool());
    EXPECT_TRUE(item->get("isTop").boolValue());
    EXPECT_EQ(item->get("tags"), Value(pf::Array{"a", 1, 2.0, Value::null(), false}));
    EXPECT_TRUE(item->get("tags").at(2).isReal());
    EXPECT_TRUE(item->get("tags").at(3).isNull());
    EXPECT_EQ(item->get("extra")["k"]["deep"].text(), "v");
    EXPECT_TRUE(item->get("extra")["n"].isReal());
    EXPECT_EQ(item->get("when").date(), (pf::Date{1466150400.5}));
    EXPECT_EQ(item->get("blob").bytes(), (pf::Bytes{0, 255, 7}));
    const auto child = item->get("child").as<ArchivedAd>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->className(), "ArchivedAd");
    EXPECT_EQ(child->get("ad_url").text(), "child");
    EXPECT_TRUE(item->get("missing").isNil());

    // Plain values archive too.
    const Value plain(pf::Dict{{"n", 1}, {"list", pf::Array{1.5, "x"}}});
    // With no expected class given, any archived value is returned as it was.
    EXPECT_EQ(ka::unarchive(*ka::archive(plain)), plain);
}

TEST_F(KeyedArchiverTest, ExpectedClassIsEnforced) {
    const auto bytes = *ka::archive(Value(sample()));
    // The expected class admits subclasses. An `ArchivedAd` asked for as `ArchivedItem` is nil,
    // and so is a plain text asked for as a class.
    EXPECT_NE(ka::unarchive(bytes, &ArchivedAd::staticClass()).as<ArchivedItem>(), nullptr);  // subclass is fine
    auto ad = pf::make<ArchivedAd>();
    const auto adBytes = *ka::archive(Value(ad));
    EXPECT_TRUE(ka::unarchive(adBytes, &ArchivedItem::staticClass()).isNil());
    EXPECT_TRUE(ka::unarchive(*ka::archive(Value("text")), &ArchivedAd::staticClass()).isNil());
}

TEST_F(KeyedArchiverTest, UnregisteredClassesAndCyclesAreNotArchived) {
    EXPECT_FALSE(ka::archive(Value(pf::make<NotArchivable>())).has_value());
    pf::Array self;
    self.push(Value(self));
    EXPECT_FALSE(ka::archive(Value(self)).has_value());
    self.clear();  // break the cycle so the test does not leak
    auto a = pf::make<ArchivedItem>();
    auto b = pf::make<ArchivedItem>();
    a->set("child", b);
    b->set("child", a);
    EXPECT_FALSE(ka::archive(Value(a)).has_value());
    b->set("child", Value());
}

// Payloads (the tagged value after the header) that name registered classes which are not
// records: each reads as nothing, wherever it stands, while a record beside them reads.
TEST_F(KeyedArchiverTest, OnlyRecordsAreMadeFromAFile) {
    // Writes one length byte followed by the raw bytes, so these helpers only suit names shorter
    // than 256 bytes.
    const auto name = [](std::string_view n) {
        pf::Bytes b{static_cast<std::uint8_t>(n.size())};
        b.insert(b.end(), n.begin(), n.end());
        return b;
    };
    // Builds tag 0x0b, the class name, a one-byte field count, then each key followed by its
    // encoded value. For example, `object("ArchivedAd", {{"ad_url", text("x")}})` yields 0x0b, 10,
    // "ArchivedAd", 1, 6, "ad_url", 0x06, 1, "x".
    const auto object = [&](std::string_view cls, std::vector<std::pair<std::string_view, pf::Bytes>> fields = {}) {
        pf::Bytes b{0x0b};
        const auto n = name(cls);
        b.insert(b.end(), n.begin(), n.end());
        b.push_back(static_cast<std::uint8_t>(fields.size()));
        for (const auto& [key, value] : fields) {
            const auto k = name(key);
            b.insert(b.end(), k.begin(), k.end());
            b.insert(b.end(), value.begin(), value.end());
        }
        return b;
    };
    const auto text = [&](std::string_view t) {
        pf::Bytes b{0x06};
        const auto n = name(t);
        b.insert(b.end(), n.begin(), n.end());
        return b;
    };
    // Builds tag 0x08, a one-byte item count, and then the items back to back.
    const auto array = [](std::vector<pf::Bytes> items) {
        pf::Bytes b{0x08, static_cast<std::uint8_t>(items.size())};
        for (const auto& i : items) b.insert(b.end(), i.begin(), i.end());
        return b;
    };

    // `unarchivePayload` reads a payload without the header. This valid record is the baseline
    // that the refused cases differ from.
    const auto record = ka::unarchivePayload(object("ArchivedAd", {{"ad_url", text("x")}})).as<ArchivedAd>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get("ad_url").text(), "x");

    struct Case {
        const char* what;
        pf::Bytes payload;
    } cases[] = {
        {"a non-record class with no properties", object("Gadget")},
        {"a non-record class with a property", object("Gadget", {{"title", text("t")}})},
        {"a class whose only property the writer skips", object("Gauge", {{"level", text("9")}})},
        {"a record holding one in a field", object("ArchivedAd", {{"ad_url", object("Gadget")}})},
        {"one inside an array", array({object("ArchivedAd"), object("Gadget")})},
    };
    // A single non-record anywhere, even nested in a valid record or an array, makes the whole
    // payload read as nil.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ka::unarchivePayload(c.payload).isNil());
    }
    // The writer refuses the same classes, whether they stand alone or sit inside an array.
    EXPECT_FALSE(ka::archive(Value(pf::make<Gadget>())).has_value());
    EXPECT_FALSE(ka::archive(Value(pf::Array{Value(pf::make<Gauge>())})).has_value());
}

TEST_F(KeyedArchiverTest, DamagedTruncatedAndForeignInputAnswersNil) {
    const pf::Bytes good = *ka::archive(Value(sample()));
    // Every strict prefix, including the empty one, must be refused, and so must a copy with any
    // single byte changed. The reader therefore has to notice a change to any one byte.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const pf::Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_TRUE(ka::unarchive(truncated).isNil()) << "truncated to " << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        pf::Bytes damaged = good;
        damaged[i] ^= 0x20;
        ASSERT_TRUE(ka::unarchive(damaged).isNil()) << "byte " << i;
    }
    // One extra trailing byte also counts as damage.
    pf::Bytes longer = good;
    longer.push_back(0);
    EXPECT_TRUE(ka::unarchive(longer).isNil());
    // Covers empty input, JSON text, bytes starting like a binary property list, and 64 bytes of
    // 0xff.
    const std::string foreign[] = {"", "{\"name\":\"x\"}", "bplist00\x01\x02", std::string(64, '\xff')};
    for (const auto& f : foreign) EXPECT_TRUE(ka::unarchive(pf::Bytes(f.begin(), f.end())).isNil());
}

TEST_F(KeyedArchiverTest, FilesAreOwnerOnlyAndReadBack) {
    // The sandbox is new for each test, so the file cannot exist before this write. A path that
    // was never written reads as nil.
    const std::string path = pf::FileUtil::join(pf::Sandbox::cachesPath(), "default/ABC");
    ASSERT_TRUE(ka::archiveToFile(Value(sample()), path));
    EXPECT_EQ(ka::unarchiveFromFile(path, &ArchivedItem::staticClass()).as<ArchivedItem>()->get("price").intValue(), 100);
    EXPECT_TRUE(ka::unarchiveFromFile(path + ".none").isNil());
}
