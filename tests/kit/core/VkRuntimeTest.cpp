/*
 * Checks two runtime tools on small test classes: exchanging the implementations of two selectors
 * on one class, and attaching before, instead and after blocks to a class's selector through the
 * shared VkAOP instance. Each swizzle test uses its own class family from ANIMAL_FAMILY, so
 * exchanged tables stay within that test, and ScopedSwizzle undoes an exchange by repeating it.
 * The interception tests register blocks through AopTest, whose keep() records identifiers that
 * TearDown removes, so the shared instance carries no blocks into the next test. Counter's "add:"
 * and recursive "countDown:" count real executions and journal them, which shows where the own
 * call runs relative to the blocks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/core/VkAOP.h"
#include "kit/core/VkRuntime.h"

using vk::VkAOP;
using vk::VkAOPInvocation;
using vk::VkRuntime;

namespace {

// A small family per test, so changes to selector tables never leak between tests run in one
// process.
#define ANIMAL_FAMILY(Base, Child, Sibling)                                                    \
    class Base : public pf::Object {                                                           \
        PF_OBJECT(Base, pf::Object)                                                            \
    };                                                                                         \
    class Child : public Base {                                                                \
        PF_OBJECT(Child, Base)                                                                 \
    };                                                                                         \
    class Sibling : public Base {                                                              \
        PF_OBJECT(Sibling, Base)                                                               \
    };                                                                                         \
    void Base::declareClass(pf::ClassBuilder<Base>& c) {                                       \
        c.method("speak", [](Base&) { return pf::Value("base"); });                            \
        c.method("shout", [](Base&) { return pf::Value("BASE"); });                            \
    }                                                                                          \
    void Child::declareClass(pf::ClassBuilder<Child>& c) {                                     \
        c.method("mumble", [](Child&) { return pf::Value("child-mumble"); });                  \
        c.method("shout", [](Child&) { return pf::Value("CHILD"); });                          \
    }                                                                                          \
    void Sibling::declareClass(pf::ClassBuilder<Sibling>&) {}

// Two separate families, A and B. In each, the base answers "speak" and "shout", the child adds
// "mumble" and overrides "shout", and the sibling declares nothing of its own.
ANIMAL_FAMILY(SwzBaseA, SwzChildA, SwzSiblingA)
ANIMAL_FAMILY(SwzBaseB, SwzChildB, SwzSiblingB)

std::string say(pf::Object& o, std::string_view sel) { return o.send(sel).text(); }

// Exchanges two selectors of a class for the scope: class records live as long as the process,
// and exchanging the same pair again puts the first arrangement back.
class ScopedSwizzle {
public:
    // The exchange happens here and its result is kept. A false result, such as for a selector the
    // class cannot answer, leaves the destructor idle, so a failed exchange is never repeated.
    ScopedSwizzle(pf::Class& cls, std::string_view original, std::string_view replacement)
        : m_cls(cls), m_original(original), m_replacement(replacement),
          m_exchanged(VkRuntime::swizzleInstanceMethodWithClass(cls, m_original, m_replacement)) {}
    ~ScopedSwizzle() {
        // Repeating the same pair swaps the two implementations back, so the class returns to the
        // arrangement it had before construction.
        if (m_exchanged) VkRuntime::swizzleInstanceMethodWithClass(m_cls, m_original, m_replacement);
    }
    // A copy would run the destructor's exchange a second time, which would leave the selectors
    // swapped once both guards are gone.
    ScopedSwizzle(const ScopedSwizzle&) = delete;
    ScopedSwizzle& operator=(const ScopedSwizzle&) = delete;
    bool exchanged() const { return m_exchanged; }

private:
    pf::Class& m_cls;
    // Owned strings rather than views, because the constructor's string_view arguments need not
    // outlive the guard.
    std::string m_original;
    std::string m_replacement;
    bool m_exchanged;
};

}  // namespace

// SwzChildA only inherits "speak". Exchanging it with the child's own "mumble" changes only the
// child: its "speak" gives "child-mumble" and its "mumble" gives the inherited "base". The base
// and the sibling keep answering "base" through the base class's entry.
TEST(VkRuntime, SwizzlingAnInheritedSelectorLeavesTheSuperclassAndSiblingsAlone) {
    auto child = std::make_shared<SwzChildA>();
    auto sibling = std::make_shared<SwzSiblingA>();
    auto base = std::make_shared<SwzBaseA>();
    ASSERT_TRUE(VkRuntime::swizzleInstanceMethodWithClass(SwzChildA::staticClass(), "speak", "mumble"));
    EXPECT_EQ(say(*child, "speak"), "child-mumble");
    EXPECT_EQ(say(*child, "mumble"), "base");
    EXPECT_EQ(say(*sibling, "speak"), "base");
    EXPECT_EQ(say(*base, "speak"), "base");
    // The same pair again restores the first arrangement.
    ASSERT_TRUE(VkRuntime::swizzleInstanceMethodWithClass(SwzChildA::staticClass(), "speak", "mumble"));
    // After the second exchange each selector answers as declared again.
    EXPECT_EQ(say(*child, "speak"), "base");
    EXPECT_EQ(say(*child, "mumble"), "child-mumble");
}

// Both selectors belong to SwzChildB, so they swap outright while SwzBaseB's "shout" still answers
// "BASE". An exchange with "nothing", which no class in the chain declares, returns false and
// leaves the earlier exchange in place.
TEST(VkRuntime, SwizzlingOwnSelectorsExchangesThem) {
    auto child = std::make_shared<SwzChildB>();
    // The guard swaps back when the test ends, even after a failed assertion, so SwzChildB's table
    // is as declared afterwards.
    const ScopedSwizzle swizzled(SwzChildB::staticClass(), "shout", "mumble");
    ASSERT_TRUE(swizzled.exchanged());
    EXPECT_EQ(say(*child, "shout"), "child-mumble");
    EXPECT_EQ(say(*child, "mumble"), "CHILD");
    EXPECT_EQ(say(*std::make_shared<SwzBaseB>(), "shout"), "BASE");
    EXPECT_FALSE(VkRuntime::swizzleInstanceMethodWithClass(SwzChildB::staticClass(), "shout", "nothing"));
    EXPECT_EQ(say(*child, "shout"), "child-mumble");
}

namespace {

// Test subject whose methods bump calls on every real execution. When journal is set, they also
// record "own", so tests can see where the plain implementation ran between the blocks.
class Counter : public pf::Object {
    PF_OBJECT(Counter, pf::Object)
public:
    // Not owned: tests point it at a local vector that outlives every call, and null skips
    // journaling.
    std::vector<std::string>* journal = nullptr;
    int calls = 0;
};

void Counter::declareClass(pf::ClassBuilder<Counter>& c) {
    // Answers its first argument plus one, so 41 gives 42.
    c.method("add:", [](Counter& self, pf::Args args) {
        ++self.calls;
        if (self.journal) self.journal->push_back("own");
        return pf::Value(args[0].intValue() + 1);
    });
    // Counts down through its own selector, so every level is a real (recursive) call.
    c.method("countDown:", [](Counter& self, pf::Args args) {
        ++self.calls;
        const int n = args[0].intValue();
        // With 3 the levels are 3, 2, 1 and 0, so calls grows by 4; the level at zero stops the
        // recursion.
        if (n > 0) self.call("countDown:", n - 1);
        return pf::Value(n);
    });
}

// Declares no methods, so "add:" reaches it only by inheritance from Counter, which the
// inherited-interception test depends on.
class SubCounter : public Counter {
    PF_OBJECT(SubCounter, Counter)
};
void SubCounter::declareClass(pf::ClassBuilder<SubCounter>&) {}

// Fixture over the process-wide VkAOP instance. Blocks registered through keep() are removed in
// TearDown, so they cannot fire in later tests. Identifiers a test removes itself are not kept.
struct AopTest : ::testing::Test {
    std::shared_ptr<VkAOP> aop = VkAOP::sharedInstance();
    std::vector<std::string> ids;
    void TearDown() override {
        for (const auto& id : ids) aop->removeInterceptorWithIdentifier(id);
    }
    // Returns its argument unchanged so that a registration call can be wrapped inline.
    std::string keep(std::string id) {
        ids.push_back(id);
        return id;
    }
};

}  // namespace

// The after block is registered first, yet the journal reads before, own, after, so the kind of
// block sets the order, not registration. Inside the before block, the invocation's target and
// VkAOP::currentObject() are both the called object. currentObject() is null again once the call
// returns.
TEST_F(AopTest, BeforeAndAfterRunAroundOneOwnCall) {
    std::vector<std::string> journal;
    auto c = std::make_shared<Counter>();
    c->journal = &journal;
    keep(aop->interceptClassAfterExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation& call) {
        journal.push_back("after:" + call.returnValue().text());
    }));
    keep(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation& call) {
        EXPECT_EQ(&call.target(), c.get());
        EXPECT_EQ(VkAOP::currentObject(), c.get());
        EXPECT_EQ(VkAOP::currentClass(), &Counter::staticClass());
        journal.push_back("before:" + call.arguments().at(0).text());
    }));
    EXPECT_EQ(c->call("add:", 41).intValue(), 42);
    // 41 reaches the own call unchanged, and its result 42 is what the after block reads through
    // returnValue().
    EXPECT_EQ(journal, (std::vector<std::string>{"before:41", "own", "after:42"}));
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(VkAOP::currentObject(), nullptr);
}

// Two instead blocks run in registration order, between before and after. The first only sets -1
// as the return value. "own" appears only after the second block, which changes argument 0 from 1
// to 9 and calls invoke(). The own call then returns 10, and that replaces the earlier -1.
TEST_F(AopTest, InsteadBlocksDecideWhetherTheOwnCallRuns) {
    std::vector<std::string> journal;
    auto c = std::make_shared<Counter>();
    c->journal = &journal;
    keep(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:",
                                                    [&](VkAOPInvocation&) { journal.push_back("before"); }));
    keep(aop->interceptClassAfterExecutingSelector(Counter::staticClass(), "add:",
                                                   [&](VkAOPInvocation&) { journal.push_back("after"); }));
    // Not passed to keep(), since the test removes these two itself partway through.
    const auto skip = aop->interceptClassInsteadExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation& call) {
        journal.push_back("instead1");
        call.setReturnValue(pf::Value(-1));
    });
    const auto run = aop->interceptClassInsteadExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation& call) {
        journal.push_back("instead2");
        call.setArgument(0, pf::Value(9));
        call.invoke();
    });
    EXPECT_EQ(c->call("add:", 1).intValue(), 10);
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "instead1", "instead2", "own", "after"}));

    // Without own "instead" blocks the plain call comes back between the others.
    aop->removeInterceptorWithIdentifier(skip);
    aop->removeInterceptorWithIdentifier(run);
    journal.clear();
    // With only before and after left, argument 1 reaches the own method unchanged and returns 2.
    EXPECT_EQ(c->call("add:", 1).intValue(), 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "own", "after"}));
}

// Two blocks on one selector get distinct identifiers, and the selector stays intercepted until
// both are gone. Only then is Counter's own "add:" entry the very implementation captured at the
// start.
TEST_F(AopTest, RemovingTheLastBlockRestoresThePlainMethod) {
    auto c = std::make_shared<Counter>();
    // Captured before any interception, so the final check compares the class table itself, not
    // just call results.
    const pf::ImpRef plain = Counter::staticClass().ownMethod("add:");
    int seen = 0;
    const auto a = aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation&) { ++seen; });
    const auto b = aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation&) { ++seen; });
    EXPECT_NE(a, b);
    EXPECT_TRUE(aop->isIntercepted(Counter::staticClass(), "add:"));
    aop->removeInterceptorWithIdentifier("Counter | add: | 0x1");  // matches nothing
    aop->removeInterceptorWithIdentifier(a);
    // With a removed, this call runs only b, so seen becomes 1.
    c->call("add:", 1);
    EXPECT_EQ(seen, 1);
    aop->removeInterceptorWithIdentifier(b);
    EXPECT_FALSE(aop->isIntercepted(Counter::staticClass(), "add:"));
    EXPECT_EQ(Counter::staticClass().ownMethod("add:"), plain);
    // No block remains, so seen stays 1.
    c->call("add:", 1);
    EXPECT_EQ(seen, 1);
}

// "add:" is intercepted on SubCounter, which only inherits it. One call on each object gives seen
// 1, so Counter instances are unaffected. Removing the block leaves SubCounter with no own "add:"
// entry, and the inherited method still answers 1 + 1 = 2.
TEST_F(AopTest, InterceptingAnInheritedMethodLeavesTheSuperclassAloneAndIsUndone) {
    auto sub = std::make_shared<SubCounter>();
    auto base = std::make_shared<Counter>();
    int seen = 0;
    const auto id = aop->interceptClassBeforeExecutingSelector(SubCounter::staticClass(), "add:",
                                                               [&](VkAOPInvocation&) { ++seen; });
    sub->call("add:", 1);
    base->call("add:", 1);
    EXPECT_EQ(seen, 1);
    aop->removeInterceptorWithIdentifier(id);
    EXPECT_EQ(SubCounter::staticClass().ownMethod("add:"), nullptr);
    EXPECT_EQ(sub->call("add:", 1).intValue(), 2);
}

// Blocks fire only for the outermost intercepted call. Recursion inside the own method, and calls
// a block makes on another object, both run without blocks.
TEST_F(AopTest, CallsMadeWhileAnInterceptedCallRunsArePlain) {
    auto c = std::make_shared<Counter>();
    std::vector<int> seen;
    keep(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "countDown:", [&](VkAOPInvocation& call) {
        seen.push_back(call.arguments()[0].intValue());
    }));
    // The implementation recursing: only the outer call meets the block, every level runs.
    c->call("countDown:", 3);
    EXPECT_EQ(seen, (std::vector<int>{3}));
    // 4 because every level from 3 down to 0 executed the own method, although only the outer one
    // met the block.
    EXPECT_EQ(c->calls, 4);
    // The mark goes with the call: the next one is intercepted again.
    c->call("countDown:", 0);
    EXPECT_EQ(seen, (std::vector<int>{3, 0}));

    // A block calling the selector on another object: that call runs plainly too.
    auto other = std::make_shared<Counter>();
    int before = 0;
    keep(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:", [&](VkAOPInvocation& call) {
        ++before;
        // The check keeps the block from calling other again if it ever received other's nested
        // call, which would otherwise recurse without end.
        if (&call.target() != other.get()) {
            EXPECT_EQ(other->call("add:", 1).intValue(), 2);
        }
    }));
    // c's call gives 5 + 1 = 6. before is 1 because other's nested call skipped the block, and
    // other->calls is 1 because that nested call still ran its own method.
    EXPECT_EQ(c->call("add:", 5).intValue(), 6);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(other->calls, 1);
}

// Four threads, each with its own Counter, make 500 calls apiece. The before block must count 4 ×
// 500 = 2000, so a call in progress on one thread cannot hide calls on other threads from the
// blocks.
TEST_F(AopTest, ConcurrentCallsAreAllIntercepted) {
    std::atomic<int> before{0};
    keep(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "add:",
                                                    [&](VkAOPInvocation&) { before.fetch_add(1); }));
    constexpr int kThreads = 4, kCalls = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            auto c = std::make_shared<Counter>();
            for (int i = 0; i < kCalls; ++i) c->call("add:", i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(before.load(), kThreads * kCalls);
}

// A selector Counter cannot answer is refused with an empty identifier and nothing is installed,
// so the class still does not respond to "fly".
TEST_F(AopTest, RefusesSelectorsTheClassDoesNotImplement) {
    EXPECT_EQ(aop->interceptClassBeforeExecutingSelector(Counter::staticClass(), "fly", [](VkAOPInvocation&) {}), "");
    EXPECT_FALSE(aop->isIntercepted(Counter::staticClass(), "fly"));
    EXPECT_FALSE(Counter::staticClass().respondsTo("fly"));
}
