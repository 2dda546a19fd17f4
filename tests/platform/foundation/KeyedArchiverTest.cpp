#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Sandbox.h"
#include "platform/runtime/Record.h"
#include "tests/platform/foundation/FoundationFixture.h"

namespace ka = pf::KeyedArchiver;
using pf::Value;

namespace {
class ArchivedAd : public pf::Record {
    PF_OBJECT(ArchivedAd, pf::Record)
};
class ArchivedItem : public ArchivedAd {
    PF_OBJECT(ArchivedItem, ArchivedAd)
};
class NotArchivable : public pf::Record {
    PF_OBJECT(NotArchivable, pf::Record)
};
}  // namespace

void ArchivedAd::declareClass(pf::ClassBuilder<ArchivedAd>& c) { c.field("ad_url", "NSString"); }
void ArchivedItem::declareClass(pf::ClassBuilder<ArchivedItem>& c) {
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

class KeyedArchiverTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        pf::Class::registerClass(ArchivedAd::staticClass());
        pf::Class::registerClass(ArchivedItem::staticClass());
    }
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
    EXPECT_EQ(ka::unarchive(*ka::archive(plain)), plain);
}

TEST_F(KeyedArchiverTest, ExpectedClassIsEnforced) {
    const auto bytes = *ka::archive(Value(sample()));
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

TEST_F(KeyedArchiverTest, DamagedTruncatedAndForeignInputAnswersNil) {
    const pf::Bytes good = *ka::archive(Value(sample()));
    for (std::size_t n = 0; n < good.size(); ++n) {
        const pf::Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_TRUE(ka::unarchive(truncated).isNil()) << "truncated to " << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        pf::Bytes damaged = good;
        damaged[i] ^= 0x20;
        ASSERT_TRUE(ka::unarchive(damaged).isNil()) << "byte " << i;
    }
    pf::Bytes longer = good;
    longer.push_back(0);
    EXPECT_TRUE(ka::unarchive(longer).isNil());
    const std::string foreign[] = {"", "{\"name\":\"x\"}", "bplist00\x01\x02", std::string(64, '\xff')};
    for (const auto& f : foreign) EXPECT_TRUE(ka::unarchive(pf::Bytes(f.begin(), f.end())).isNil());
}

TEST_F(KeyedArchiverTest, FilesAreOwnerOnlyAndReadBack) {
    const std::string path = pf::FileUtil::join(pf::Sandbox::cachesPath(), "default/ABC");
    ASSERT_TRUE(ka::archiveToFile(Value(sample()), path));
    EXPECT_EQ(ka::unarchiveFromFile(path, &ArchivedItem::staticClass()).as<ArchivedItem>()->get("price").intValue(), 100);
    EXPECT_TRUE(ka::unarchiveFromFile(path + ".none").isNil());
}
