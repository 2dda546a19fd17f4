/*
 * Exercises the JSON-to-model mapping: a parser made for a key and a class is run over a reply,
 * and each case checks which models, raw values or nils it leaves as its result. Before every case
 * the fixture registers the core kit and each test record class, and the parse helper wraps the
 * create, run and read steps for one parser. The mapping caches one key table per class for the
 * process, so the cases that bind or move keys guard that table with KeyTableRestorer. Later cases
 * cover serialising models back to dictionaries and text, and the data, text and array helpers.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/core/CoreKit.h"
#include "kit/core/NSArray+VkJSONHelper.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/NSDictionary+VkJSONHelper.h"
#include "kit/core/NSNull+Vk_InternalNullExtention.h"
#include "kit/core/NSObject+Properties.h"
#include "kit/core/NSObject+VkJSONHelper.h"
#include "kit/core/NSString+VkJSONHelper.h"
#include "kit/core/VkJSONParser.h"
#include "platform/runtime/Record.h"

namespace {

// Flat model with text, collection and BOOL fields. Its fields include description and hash, so
// the test can check how those names are treated by the key table.
class JGood : public pf::Record {
    PF_OBJECT(JGood, pf::Record)
};
void JGood::declareClass(pf::ClassBuilder<JGood>& c) {
    c.field("name", "NSString")
        .field("price", "NSString")
        .field("descriptionIphone", "NSString")
        .field("description", "NSString")
        .field("hash", "NSString")
        .field("tags", "NSArray")
        .field("info", "NSDictionary")
        .field("err_des", "NSString")
        .field("isTop", "BOOL");
}

// A class adopting the marker protocol, and one whose properties name it and an element class.
class JShop : public pf::Record {
    PF_OBJECT(JShop, pf::Record)
};
void JShop::declareClass(pf::ClassBuilder<JShop>& c) {
    // Adopting the protocol lets a dictionary under a property typed JShop be mapped into a JShop,
    // as the nested-models case checks.
    c.field("title", "NSString").protocol(vk::kVkJSONHelperProtocol);
}
class JOrder : public pf::Record {
    PF_OBJECT(JOrder, pf::Record)
};
void JOrder::declareClass(pf::ClassBuilder<JOrder>& c) {
    // The goods type names its element class in angle brackets, so dictionaries in that array
    // become JGood models.
    c.field("shop", "JShop").field("goods", "NSArray<JGood>").field("created", "NSDate");
}

// A subclass that takes in its superclass's keys, and one that does not.
class JBase : public pf::Record {
    PF_OBJECT(JBase, pf::Record)
};
void JBase::declareClass(pf::ClassBuilder<JBase>& c) { c.field("baseId", "NSString"); }
class JWithSuper : public JBase {
    PF_OBJECT(JWithSuper, JBase)
};
void JWithSuper::declareClass(pf::ClassBuilder<JWithSuper>& c) {
    // Answering hasSuperProperties with true makes the mapping include JBase's baseId for this
    // class. JWithoutSuper below differs only in lacking this method.
    c.field("own", "NSString").method("hasSuperProperties", [](JWithSuper&) { return true; });
}
class JWithoutSuper : public JBase {
    PF_OBJECT(JWithoutSuper, JBase)
};
void JWithoutSuper::declareClass(pf::ClassBuilder<JWithoutSuper>& c) { c.field("own", "NSString"); }

// Used only by the binding test, so no other test has touched its key table.
class JBound : public pf::Record {
    PF_OBJECT(JBound, pf::Record)
};
void JBound::declareClass(pf::ClassBuilder<JBound>& c) { c.field("title", "NSString").field("nick", "NSString"); }

// Puts a class's key table back as it was when the guard was made. The table is cached for the
// process and a binding changes it in place, so without this a later case (or the next pass of a
// repeated run) would map and serialise the class by the bound table, in its changed key order.
class KeyTableRestorer {
public:
    // Holds the live cached table itself, not a copy, together with a shallow copy of its entries
    // as they are now. The destructor can then restore the contents inside the same object that
    // other code already holds.
    explicit KeyTableRestorer(const pf::Class& cls)
        : m_table(vk::VkJSONKeyDict(cls)), m_saved(m_table.shallowCopy()) {}
    // Clearing first drops keys that a binding added. Re-adding the saved pairs then rebuilds the
    // original key order.
    ~KeyTableRestorer() {
        m_table.clear();
        for (const auto& [key, target] : m_saved) m_table.set(key, target);
    }
    // Copying is disabled so that only one guard restores a given table, and only once.
    KeyTableRestorer(const KeyTableRestorer&) = delete;
    KeyTableRestorer& operator=(const KeyTableRestorer&) = delete;

private:
    pf::Dict m_table;  // the cached table itself
    // Entries captured at construction. A shallow copy is enough because only the key-to-property
    // pairs need restoring.
    pf::Dict m_saved;
};

struct Mapping : ::testing::Test {
    void SetUp() override {
        // Registers the core kit and the seven test classes before each case. Lookups by name can
        // then find them, such as classForString and the JGood element class of JOrder.goods.
        vk::registerCoreKitClasses();
        for (const pf::Class* c : {&JGood::staticClass(), &JShop::staticClass(), &JOrder::staticClass(),
                                   &JBase::staticClass(), &JWithSuper::staticClass(), &JWithoutSuper::staticClass(),
                                   &JBound::staticClass()})
            pf::Class::registerClass(*c);
    }
    // Copies the characters byte for byte, so non-ASCII text in a reply stays as its encoded
    // bytes.
    static pf::Bytes bytes(std::string_view s) { return pf::Bytes(s.begin(), s.end()); }
    // One parser of `cls` under `key`, run over `reply`; answers its result.
    static pf::Value parse(std::string_view reply, pf::Value key, const pf::Class* cls = &JGood::staticClass()) {
        // The parser holds its own result, and parseToObjectWithParsers fills it in place. That is
        // why the helper reads the result back from the same parser after the run.
        auto parser = vk::VkJSONParser::objectWithKey(std::move(key), cls);
        vk::parseToObjectWithParsers(bytes(reply), {parser});
        return parser->result();
    }
    static std::shared_ptr<JGood> good(const pf::Value& v) { return v.as<JGood>(); }
};

TEST_F(Mapping, ParserUnderDataKey) {
    struct Case {
        const char* reply;
        int models;  // -1: nil result, -2: one model (not an array)
    };
    // An array maps element by element and drops elements that are not dictionaries, so the fourth
    // row keeps 1 of 4. An empty array, an empty string and scalars give nil. A string holding
    // JSON is parsed first: the text of an array gives an array, the text of an object gives one
    // model, and the text of an empty array gives an empty array.
    const Case cases[] = {
        {R"({"data":[{"name":"a"},{"name":"b"},{"name":"c"}]})", 3},
        {R"({"data":[]})", -1},
        {R"({"data":["x","y"]})", 0},
        {R"({"data":[{"name":"a"},"x",3,null]})", 1},
        {R"({"data":"[{\"name\":\"a\"}]"})", 1},
        {R"({"data":"{\"name\":\"a\"}"})", -2},
        {R"({"data":"[]"})", 0},
        {R"({"data":""})", -1},
        {R"({"data":{}})", -2},
        {R"({"data":5})", -1},
        {R"({"data":true})", -1},
        {R"({"data":null})", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const pf::Value r = parse(c.reply, "data");
        if (c.models == -1) {
            EXPECT_TRUE(r.isNil());
        } else if (c.models == -2) {
            ASSERT_TRUE(good(r));
        } else {
            ASSERT_TRUE(r.isArray());
            ASSERT_EQ(r.count(), static_cast<std::size_t>(c.models));
            for (const auto& m : r.array()) EXPECT_TRUE(good(m));
        }
    }
    const pf::Value three = parse(R"({"data":[{"name":"a"},{"name":"b"},{"name":"c"}]})", "data");
    // The reply's array order is kept, so index 2 is the third element, "c".
    EXPECT_EQ(good(three.at(2))->get("name").text(), "c");
    // An empty object still yields a model, only with every property unset.
    EXPECT_TRUE(good(parse(R"({"data":{}})", "data"))->get("name").isNil());
}

TEST_F(Mapping, EmptyNilAndAbsentKeysMapTheWholeReply) {
    const char* reply = R"({"err_des":"登录失败","name":"n","data":[1]})";
    // An empty key, a nil key and a key absent from the reply all fall back to mapping the whole
    // top-level object into one model. That is why err_des and name, which sit at the top level,
    // are set.
    for (const pf::Value& key : {pf::Value(""), pf::Value(), pf::Value("missing")}) {
        SCOPED_TRACE(key.description());
        const auto m = good(parse(reply, key));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get("err_des").text(), "登录失败");
        EXPECT_EQ(m->get("name").text(), "n");
    }
}

TEST_F(Mapping, ParserWithoutClassHandsTheRawValueOver) {
    // Without a class the parser hands over the value under the key untouched. A JSON null stays a
    // null value rather than nil, a number stays a number, and an empty key gives the whole
    // dictionary.
    EXPECT_TRUE(parse(R"({"count":null})", "count", nullptr).isNull());
    EXPECT_EQ(parse(R"({"count":12})", "count", nullptr).intValue(), 12);
    EXPECT_TRUE(parse(R"({"count":12})", "", nullptr).isDict());
}

TEST_F(Mapping, RepliesThatAreNoObjectLeaveEveryParserAlone) {
    // A top-level array, a number, truncated JSON, empty input and a bare string are all not
    // objects. Each parser must be left as it was: the fresh one stays nil and the used one keeps
    // its earlier result.
    for (const char* reply : {"[{\"name\":\"a\"}]", "42", "{\"data\":", "", "\"text\""}) {
        SCOPED_TRACE(reply);
        auto fresh = vk::VkJSONParser::objectWithKey("data", &JGood::staticClass());
        auto used = vk::VkJSONParser::objectWithKey("data", &JGood::staticClass());
        used->setResult("earlier");
        vk::parseToObjectWithParsers(bytes(reply), {fresh, used});
        EXPECT_TRUE(fresh->result().isNil());
        EXPECT_EQ(used->result().text(), "earlier");
    }
}

TEST_F(Mapping, SeveralParsersReadOneReply) {
    auto goods = vk::VkJSONParser::objectWithKey("goods", &JGood::staticClass());
    auto ad = vk::VkJSONParser::objectWithKey("ad", &JGood::staticClass());
    auto count = vk::VkJSONParser::objectWithKey("count", nullptr);
    // One reply serves three keys, and each parser reads only its own key, so a single run fills
    // all three.
    vk::parseToObjectWithParsers(bytes(R"({"goods":[{"name":"g"}],"ad":{"name":"a"},"count":7})"), {goods, ad, count});
    EXPECT_EQ(goods->result().count(), 1u);
    // smartResult turns the one-element array into its element as a model, while result kept the
    // array. single stays false because the value under goods was an array.
    EXPECT_EQ(good(goods->smartResult())->get("name").text(), "g");
    EXPECT_EQ(good(ad->result())->get("name").text(), "a");
    EXPECT_EQ(count->result().intValue(), 7);
    EXPECT_FALSE(goods->single());
}

TEST_F(Mapping, DescriptionFillsDescriptionIphoneAndIntrospectionKeysAreNeverRead) {
    // descriptionIphone is filled from the reply's description, not from its own key. description
    // and hash stay unset because the key table leaves out introspection names.
    const auto m = good(parse(
        R"({"description":"详情","descriptionIphone":"no","hash":"h","superclass":"s","debugDescription":"d"})", ""));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->get("descriptionIphone").text(), "详情");
    EXPECT_TRUE(m->get("description").isNil());
    EXPECT_TRUE(m->get("hash").isNil());
    const pf::Dict table = vk::VkJSONKeyDict(JGood::staticClass());
    for (const char* k : {"hash", "superclass", "description", "debugDescription"}) EXPECT_FALSE(table.contains(k)) << k;
    // The table maps reply keys to property names, and an ordinary field maps to itself.
    EXPECT_EQ(table.get("name").text(), "name");
}

TEST_F(Mapping, ValuesAreStoredAsTheyComeWithoutConversion) {
    // The reply mixes a null, a number under a text field, an array and a dictionary that hold
    // nulls, and text under a BOOL.
    const auto m = good(parse(R"({"name":null,"price":12,"tags":["a",null,3],"info":{"k":null},"isTop":"1"})", ""));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->get("price").isInt());  // a number under a text property stays a number
    EXPECT_EQ(m->get("price").intValue(), 12);
    EXPECT_TRUE(m->get("name").isNil());   // a null leaves the property unset
    const pf::Value tags = m->get("tags");
    ASSERT_TRUE(tags.isArray());
    ASSERT_EQ(tags.count(), 3u);
    // The null inside a raw array answers as the empty values do.
    const pf::Value null = tags.at(1);
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.length(), 0u);
    EXPECT_EQ(null.count(), 0u);
    EXPECT_EQ(null.text(), "");
    EXPECT_EQ(null.intValue(), 0);
    // Subscripting and indexing the null also answer nil instead of failing.
    EXPECT_TRUE(null["key"].isNil());
    EXPECT_TRUE(null.at(0).isNil());
    // A null nested inside a dictionary value is kept as null, not dropped.
    EXPECT_TRUE(m->get("info")["k"].isNull());
    EXPECT_TRUE(m->get("isTop").boolValue());  // a scalar property takes the value's reading
}

TEST_F(Mapping, KeyTableIsBuiltOnceAndBindingChangesLaterMappings) {
    const KeyTableRestorer restore(JBound::staticClass());
    const pf::Dict first = vk::VkJSONKeyDict(JBound::staticClass());
    // Asking twice answers the very same table object, so the table is built once and then cached.
    EXPECT_TRUE(first.sameAs(vk::VkJSONKeyDict(JBound::staticClass())));
    const char* reply = R"({"title":"t","nick_name":"小明"})";
    auto before = parse(reply, "", &JBound::staticClass()).as<JBound>();
    EXPECT_EQ(before->get("title").text(), "t");
    // Before the binding, nick_name matches no property, so nick stays nil.
    EXPECT_TRUE(before->get("nick").isNil());

    // Both calls change the cached table. The next mapping therefore reads nick from nick_name and
    // ignores title.
    vk::bindVkJSONKey(JBound::staticClass(), "nick_name", "nick");
    vk::removeVkJSONKeyWithProperty(JBound::staticClass(), "title");
    auto after = parse(reply, "", &JBound::staticClass()).as<JBound>();
    EXPECT_EQ(after->get("nick").text(), "小明");
    EXPECT_TRUE(after->get("title").isNil());
    EXPECT_TRUE(first.sameAs(vk::VkJSONKeyDict(JBound::staticClass())));  // changed in place
    EXPECT_EQ(first.get("nick_name").text(), "nick");
}

TEST_F(Mapping, NestedModelsThroughTheProtocolAndTheElementClass) {
    // shop maps through JShop's protocol and goods through its element class. The plain string in
    // goods is dropped, which leaves 2 models, so index 1 is b.
    const auto order = parse(R"({"shop":{"title":"店"},"goods":[{"name":"a"},"x",{"name":"b"}]})", "",
                             &JOrder::staticClass())
                           .as<JOrder>();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->get("shop").as<JShop>()->get("title").text(), "店");
    const pf::Value goods = order->get("goods");
    ASSERT_EQ(goods.count(), 2u);
    EXPECT_EQ(good(goods.at(1))->get("name").text(), "b");
    // An array without dictionaries leaves the property untouched.
    EXPECT_TRUE(parse(R"({"goods":["x"]})", "", &JOrder::staticClass()).as<JOrder>()->get("goods").isNil());
    // Answers the class the mapping would use for a property: the element class for a typed array,
    // the property's own class for a protocol adopter, and nothing for a plain text property.
    EXPECT_EQ(*vk::propertyConformsToProtocol(JOrder::staticClass(), vk::kVkJSONHelperProtocol, "goods"), "JGood");
    EXPECT_EQ(*vk::propertyConformsToProtocol(JOrder::staticClass(), vk::kVkJSONHelperProtocol, "shop"), "JShop");
    EXPECT_FALSE(vk::propertyConformsToProtocol(JGood::staticClass(), vk::kVkJSONHelperProtocol, "name"));
    // The type string has the encoded property-attribute form, with the class name in quotes.
    EXPECT_EQ(*vk::typeOfPropertyNamed(JGood::staticClass(), "name"), "T@\"NSString\"");
}

TEST_F(Mapping, SuperclassKeysOnlyWhenTheClassAsks) {
    const char* reply = R"({"baseId":"b","own":"o"})";
    // Both results are read through JBase, since both classes derive from it.
    const auto with = parse(reply, "", &JWithSuper::staticClass()).as<JBase>();
    const auto without = parse(reply, "", &JWithoutSuper::staticClass()).as<JBase>();
    EXPECT_EQ(with->get("baseId").text(), "b");
    EXPECT_EQ(with->get("own").text(), "o");
    EXPECT_TRUE(without->get("baseId").isNil());
    EXPECT_EQ(without->get("own").text(), "o");
    // The list holds only own, even for the class that takes in its superclass's keys.
    EXPECT_EQ(vk::vkPropertiesOfClass(JWithSuper::staticClass()), std::vector<std::string>{"own"});
}

TEST_F(Mapping, UndefinedKeysAreSilentOnceTheClassIsMapped) {
    // Building the key table is the step after which JGood answers setValue:forUndefinedKey:.
    // Setting an unknown key afterwards then stores nothing and raises nothing.
    vk::VkJSONKeyDict(JGood::staticClass());
    auto m = std::make_shared<JGood>();
    m->setValueForKey("nothing", "x");
    EXPECT_TRUE(m->valueForKey("nothing").isNil());
    EXPECT_TRUE(JGood::staticClass().respondsTo("setValue:forUndefinedKey:"));
}

TEST_F(Mapping, SerialisingWritesDatesInUtcWithMilliseconds) {
    auto order = std::make_shared<JOrder>();
    // The quarter second shows up as 250 milliseconds, and the written form ends in Z for UTC.
    order->set("created", pf::Value(pf::Date{1466150400.25}));
    auto shop = std::make_shared<JShop>();
    shop->set("title", "店");
    order->set("shop", shop);
    auto g = std::make_shared<JGood>();
    g->set("name", "a");
    order->set("goods", pf::Array{pf::Value(g)});
    // A nested model becomes a nested dictionary, while a model array is written as JSON text. The
    // unset BOOL isTop still appears as false, and unset text fields are left out.
    const pf::Dict d = vk::VkJSONDictionary(*order);
    EXPECT_EQ(d.get("created").text(), "2016-06-17T08:00:00.250Z");
    EXPECT_EQ(d.get("shop")["title"].text(), "店");
    EXPECT_EQ(d.get("goods").text(), R"([{"name":"a","isTop":false}])");
    const auto text = vk::VkJSONString(pf::Value(order));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"created\":\"2016-06-17T08:00:00.250Z\""), std::string::npos);
    // Round trip through the mapping.
    const auto back = vk::toModel(pf::Value(*text), &JOrder::staticClass()).as<JOrder>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get("shop").as<JShop>()->get("title").text(), "店");
}

TEST_F(Mapping, DataTextAndArrayHelpers) {
    const pf::Bytes data = bytes(R"({"a":{"b":[1,2]},"list":[{"name":"x"},{"name":"y"}],"one":{"name":"z"}})");
    // A dotted key walks nested objects, so a.b reaches the two-element array.
    EXPECT_EQ(vk::valueForJsonKey(data, "a.b").count(), 2u);
    EXPECT_TRUE(vk::VkJSONObjectForKey(data, pf::Value()).isDict());
    // A key that resolves to nothing is left out, so two keys give one entry.
    EXPECT_EQ(vk::dictForJsonKeys(data, {"a.b", "nope"}).count(), 1u);
    // toModels accepts an array, or a single object that gives one model. toModel refuses an
    // array, and toModels without a class answers nil.
    EXPECT_EQ(vk::toModels(data, &JGood::staticClass(), "list").count(), 2u);
    EXPECT_TRUE(good(vk::toModels(data, &JGood::staticClass(), "one")));
    EXPECT_TRUE(good(vk::toModel(data, &JGood::staticClass(), "one")));
    EXPECT_TRUE(vk::toModel(data, &JGood::staticClass(), "list").isNil());
    EXPECT_TRUE(vk::toModels(data, nullptr, "list").isNil());
    EXPECT_TRUE(vk::toModels(bytes("[]"), &JGood::staticClass()).isArray());  // data: empty gives empty
    EXPECT_TRUE(vk::toModels(pf::Array(), &JGood::staticClass()).isNil());   // array: empty gives nil
    EXPECT_EQ(vk::toModels(pf::Array{pf::Value("x")}, &JGood::staticClass()).count(), 0u);
    // Given as a Value, a dictionary maps to nil here, unlike the JSON text in the round trip
    // above.
    EXPECT_TRUE(vk::toModel(pf::Value(pf::Dict{{"name", "x"}}), &JGood::staticClass()).isNil());
    EXPECT_TRUE(vk::toModel(pf::Value(3), &JGood::staticClass()).isNil());
    // A bare string fragment is accepted, while text that is not JSON gives nil.
    EXPECT_TRUE(vk::JSONValue("\"fragment\"").isString());
    EXPECT_TRUE(vk::JSONValue(bytes("nope")).isNil());
    // A lone lead byte is not valid UTF-8, so no text comes back, whereas the whole two-byte
    // character converts.
    EXPECT_FALSE(vk::VkJSONString(pf::Bytes{0xC3}));
    EXPECT_EQ(*vk::VkJSONString(bytes("é")), "é");
    EXPECT_EQ(*vk::VkJSONString(pf::Dict{{"k", 1}}), R"({"k":1})");
    // A nil key reads nothing, even from a dictionary that has entries.
    EXPECT_TRUE(vk::_objectForKey(pf::Dict{{"k", 1}}, pf::Value()).isNil());
    std::string valueKey;
    // A dotted string splits into the value key before the dot and the class after it, and the
    // class must be registered.
    EXPECT_EQ(vk::classForString("goods.JGood", &valueKey), &JGood::staticClass());
    EXPECT_EQ(valueKey, "goods");
    EXPECT_EQ(vk::classForString("JGood"), &JGood::staticClass());
    EXPECT_EQ(vk::classForString(""), nullptr);
    EXPECT_EQ(vk::classForString("NotRegistered"), nullptr);
}

TEST_F(Mapping, MappingIsSafeFromSeveralThreads) {
    const KeyTableRestorer restore(JGood::staticClass());  // the binding moves "name" to the end
    std::vector<std::thread> threads;
    // Four threads each map the same reply 200 times while thread 0 rebinds name to itself on
    // every pass. Every mapping must still see two models while the cached table is being written.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                const auto r = parse(R"({"data":[{"name":"a"},{"name":"b"}]})", "data");
                EXPECT_EQ(r.count(), 2u);
                if (t == 0) vk::bindVkJSONKey(JGood::staticClass(), "name", "name");
            }
        });
    for (auto& th : threads) th.join();
}

}  // namespace
