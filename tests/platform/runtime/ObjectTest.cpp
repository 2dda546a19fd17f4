/*
 * Exercises dispatch on Object subclasses, whose method tables are filled by declareClass. The
 * cases cover exchanging two implementations on one class, replacing a superclass method so that
 * subclasses see it, associated values held strongly or weakly, and key observers removed by
 * token. Lifetimes are driven by pf::make and shared_ptr resets, with Tracked reporting its
 * destruction through a flag.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Object.h"

namespace {

// Sends the selector with no arguments and reads the reply as text, since every greet and
// swz_greet here returns a string.
std::string said(pf::Object& o, const char* selector) { return o.send(selector).text(); }

// Base answers "greet"; OwnSub overrides it; InheritSub and Sibling only inherit it. Each has a
// replacement "swz_greet" of its own.
class Base : public pf::Object {
    PF_OBJECT(Base, pf::Object)
};
class OwnSub : public Base {
    PF_OBJECT(OwnSub, Base)
};
class InheritSub : public Base {
    PF_OBJECT(InheritSub, Base)
};
class Sibling : public Base {
    PF_OBJECT(Sibling, Base)
};

}  // namespace

void Base::declareClass(pf::ClassBuilder<Base>& c) {
    c.method("greet", [](Base&) { return std::string("base"); });
}
void OwnSub::declareClass(pf::ClassBuilder<OwnSub>& c) {
    c.method("greet", [](OwnSub&) { return std::string("own"); });
    c.method("swz_greet", [](OwnSub&) { return std::string("own-swz"); });
}
void InheritSub::declareClass(pf::ClassBuilder<InheritSub>& c) {
    c.method("swz_greet", [](InheritSub&) { return std::string("inherit-swz"); });
}
void Sibling::declareClass(pf::ClassBuilder<Sibling>&) {}

// cls names the class whose pair is exchanged and make builds an instance of it. before is greet's
// reply before the exchange, and replacement is swz_greet's reply.
struct ExchangeCase {
    const char* name;
    pf::Class& (*cls)();
    std::shared_ptr<pf::Object> (*make)();
    const char* before;
    const char* replacement;
};

TEST(ObjectTest, ExchangingImplementationsTouchesOnlyTheClass) {
    // InheritSub has no greet of its own. The exchange must therefore give InheritSub Base's greet
    // without changing Base or Sibling.
    const ExchangeCase cases[] = {
        {"own implementation", &OwnSub::staticClass, [] { return std::static_pointer_cast<pf::Object>(pf::make<OwnSub>()); },
         "own", "own-swz"},
        {"inherited only", &InheritSub::staticClass,
         [] { return std::static_pointer_cast<pf::Object>(pf::make<InheritSub>()); }, "base", "inherit-swz"},
    };
    Base base;
    Sibling sibling;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = c.make();
        ASSERT_TRUE(c.cls().exchangeImplementations("greet", "swz_greet"));
        EXPECT_EQ(said(*obj, "greet"), c.replacement);
        EXPECT_EQ(said(*obj, "swz_greet"), c.before);
        // The superclass and the other subclasses run what they ran before.
        EXPECT_EQ(said(base, "greet"), "base");
        EXPECT_EQ(said(sibling, "greet"), "base");
        EXPECT_FALSE(sibling.respondsToSelector("swz_greet"));

        // The second exchange puts the pairing back, so each pass leaves its class as it found it.
        ASSERT_TRUE(c.cls().exchangeImplementations("greet", "swz_greet"));  // twice restores
        EXPECT_EQ(said(*obj, "greet"), c.before);
        EXPECT_EQ(said(*obj, "swz_greet"), c.replacement);
    }
    // When one selector is missing, the exchange fails and greet keeps answering as before.
    EXPECT_FALSE(Sibling::staticClass().exchangeImplementations("greet", "missing"));
    EXPECT_EQ(said(sibling, "greet"), "base");
}

TEST(ObjectTest, ReplacedSuperclassMethodIsSeenBySubclasses) {
    Sibling sibling;
    // Base's own greet is saved so it can be put back afterwards. The replacement lives on the
    // static class record and would otherwise outlast this test.
    const auto previous = Base::staticClass().ownMethod("greet");
    Base::staticClass().replaceMethod("greet", [](pf::Object&, pf::Args) { return pf::Value("patched"); });
    EXPECT_EQ(said(sibling, "greet"), "patched");
    Base::staticClass().replaceMethod("greet", previous);
    EXPECT_EQ(said(sibling, "greet"), "base");
}

namespace {
class Tracked : public pf::Object {
    PF_OBJECT(Tracked, pf::Object)
public:
    explicit Tracked(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Tracked() override {
        if (m_destroyed) *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};
}  // namespace
void Tracked::declareClass(pf::ClassBuilder<Tracked>&) {}

TEST(ObjectTest, AssociatedValuesDieWithTheOwner) {
    // Only the addresses of these chars act as keys, so the three objects give three distinct
    // keys.
    static const char strongKey = 0, weakKey = 0, valueKey = 0;
    bool strongGone = false, weakGone = false;
    auto owner = pf::make<Tracked>();
    auto weakTarget = pf::make<Tracked>(&weakGone);
    {
        auto strongTarget = pf::make<Tracked>(&strongGone);
        owner->setAssociated(&strongKey, strongTarget);
        owner->setAssociatedWeak(&weakKey, weakTarget);
        owner->setAssociated(&valueKey, pf::Array{1, 2});
    }
    EXPECT_FALSE(strongGone);  // the owner keeps it
    EXPECT_EQ(owner->associated(&valueKey).count(), 2u);
    EXPECT_EQ(owner->associated(&weakKey).object(), weakTarget);

    owner->setAssociated(&valueKey, pf::Value());  // nil removes
    EXPECT_TRUE(owner->associated(&valueKey).isNil());

    // Destroying the owner releases what it held strongly but not what it held weakly.
    owner.reset();
    EXPECT_TRUE(strongGone);
    EXPECT_FALSE(weakGone);  // held weakly, not owned

    auto owner2 = pf::make<Tracked>();
    owner2->setAssociatedWeak(&weakKey, weakTarget);
    // Once the target's last owner is gone, the weak association reads as nil.
    weakTarget.reset();
    EXPECT_TRUE(weakGone);
    EXPECT_TRUE(owner2->associated(&weakKey).isNil());
}

TEST(ObjectTest, KeyObserversSeeOldAndNewValue) {
    auto counter = std::make_shared<int>(0);
    auto t = pf::make<Tracked>();
    pf::Value seenOld, seenNew;
    // The returned token is what removeKeyObserver takes to detach this observer.
    const auto token = t->addKeyObserver("x", [&](pf::Object&, std::string_view, const pf::Value& o, const pf::Value& n) {
        seenOld = o;
        seenNew = n;
        ++*counter;
    });
    t->notifyKeyChange("x", 1, 2);
    // A change to a different key does not reach an observer of "x", so the counter stays at one.
    t->notifyKeyChange("y", 1, 2);
    EXPECT_EQ(*counter, 1);
    EXPECT_EQ(seenOld.intValue(), 1);
    EXPECT_EQ(seenNew.intValue(), 2);
    t->removeKeyObserver(token);
    t->notifyKeyChange("x", 2, 3);
    EXPECT_EQ(*counter, 1);
}
