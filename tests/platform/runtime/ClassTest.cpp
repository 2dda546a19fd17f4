/*
 * Checks the class records that the runtime builds from declareClass. A lookup by name finds only
 * classes passed to registerClass. Declared fields become properties in declaration order, each
 * with a kind and type text. Assigning by name stores object-typed values exactly as given, while
 * scalar fields take the value's numeric reading. The last case installs a handler for undeclared
 * keys with replaceMethod.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Record.h"

namespace {

class TestGood : public pf::Record {
    PF_OBJECT(TestGood, pf::Record)
};

class NeverRegistered : public pf::Record {
    PF_OBJECT(NeverRegistered, pf::Record)
};

}  // namespace

// The order of these field calls is the order that ownProperties must report. The tags type names
// TestTag, which is never declared, and the test expects that text kept as written.
void TestGood::declareClass(pf::ClassBuilder<TestGood>& c) {
    c.field("name", "NSString")
        .field("price", "NSNumber")
        .field("tags", "NSArray<TestTag>")
        .field("isTop", "BOOL")
        .field("count", "NSInteger");
}

void NeverRegistered::declareClass(pf::ClassBuilder<NeverRegistered>&) {}

TEST(ClassTest, LookupByNameAnswersOnlyRegisteredClasses) {
    EXPECT_EQ(pf::Class::named("NoSuchClass"), nullptr);
    // Declared and used, but never registered: names from outside cannot reach it.
    EXPECT_EQ(NeverRegistered::staticClass().name(), "NeverRegistered");
    // staticClass alone does not make a class reachable by name; only registerClass does.
    EXPECT_EQ(pf::Class::named("NeverRegistered"), nullptr);

    pf::Class::registerClass(TestGood::staticClass());
    const pf::Class* found = pf::Class::named("TestGood");
    ASSERT_EQ(found, &TestGood::staticClass());
    // The test expects the chain to go from the Record subclass straight to Object's class, whose
    // name is "NSObject".
    EXPECT_EQ(found->superclass(), &pf::Object::staticClass());
    EXPECT_EQ(found->superclass()->name(), "NSObject");
    auto made = found->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->className(), "TestGood");
}

TEST(ClassTest, PropertiesInDeclaredOrderWithTypeText) {
    const auto& props = TestGood::staticClass().ownProperties();
    struct Expected {
        const char* name;
        const char* typeText;
        pf::PropertyKind kind;
    };
    const Expected expected[] = {
        {"name", "NSString", pf::PropertyKind::Object},
        {"price", "NSNumber", pf::PropertyKind::Object},
        {"tags", "NSArray<TestTag>", pf::PropertyKind::Object},
        {"isTop", "TB", pf::PropertyKind::Bool},
        {"count", "Tq", pf::PropertyKind::Integer},
    };
    ASSERT_EQ(props.size(), std::size(expected));
    for (std::size_t i = 0; i < props.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(props[i].name, expected[i].name);
        EXPECT_EQ(props[i].typeText(), expected[i].typeText);
        EXPECT_EQ(props[i].kind, expected[i].kind);
    }
    // The full attribute string starts with the type part, which typeAttribute returns on its own,
    // followed by the flags and the backing variable's name.
    EXPECT_EQ(props[0].attributes, "T@\"NSString\",C,N,V_name");
    EXPECT_EQ(props[0].typeAttribute(), "T@\"NSString\"");
}

TEST(ClassTest, AssignmentByNameConvertsNothing) {
    TestGood good;
    good.set("name", 5);  // a number in a text property stays a number
    EXPECT_TRUE(good.get("name").isInt());
    good.set("price", "100");  // and a text in a number property stays text
    EXPECT_TRUE(good.get("price").isString());
    good.set("tags", pf::Array{pf::Value::null(), "a"});
    EXPECT_TRUE(good.get("tags").at(0).isNull());

    // Scalars take the value's numeric reading, as the platform's key-value assignment does.
    EXPECT_FALSE(good.get("isTop").boolValue());  // scalar default
    // Each pair is an input and the boolean expected after storing it. The string "0" reads false,
    // 2.5 reads true and null reads false, and every stored result must be a Bool.
    const std::pair<pf::Value, bool> boolCases[] = {
        {pf::Value(1), true}, {pf::Value(0), false}, {pf::Value("1"), true}, {pf::Value("0"), false},
        {pf::Value(true), true}, {pf::Value(2.5), true}, {pf::Value::null(), false},
    };
    for (const auto& [in, out] : boolCases) {
        SCOPED_TRACE(in.description());
        good.set("isTop", in);
        EXPECT_TRUE(good.get("isTop").isBool());
        EXPECT_EQ(good.get("isTop").boolValue(), out);
    }
    // The numeric reading of "12abc" is its leading digits, so 12 is stored as an Int.
    good.set("count", "12abc");
    EXPECT_TRUE(good.get("count").isInt());
    EXPECT_EQ(good.get("count").intValue(), 12);

    // An undeclared name is ignored without complaint.
    good.set("undeclared", 1);
    // Nil here means no value at all, which differs from the null Value stored inside tags.
    EXPECT_TRUE(good.get("undeclared").isNil());
}

namespace {
class Tolerant : public pf::Record {
    PF_OBJECT(Tolerant, pf::Record)
};
}  // namespace
void Tolerant::declareClass(pf::ClassBuilder<Tolerant>&) {}

TEST(ClassTest, UndefinedKeyHandlerReceivesUndeclaredNames) {
    static std::string lastKey;
    // The lambda captures nothing, so the static lastKey is how the undeclared key, args[1], gets
    // out of it.
    Tolerant::staticClass().replaceMethod("setValue:forUndefinedKey:", [](pf::Object&, pf::Args args) {
        lastKey = std::string(args[1].textView());
        return pf::Value();
    });
    Tolerant t;
    // "hash" is not a declared field of Tolerant, so the assignment goes to the replaced handler.
    t.setValueForKey("hash", 3);
    EXPECT_EQ(lastKey, "hash");
}
