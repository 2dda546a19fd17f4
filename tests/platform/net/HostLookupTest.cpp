#include "platform/net/HostLookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/net/NetDoubles.h"
#include "tests/support/TestSandbox.h"

using pf::detail::HostLookup;
using testsupport::ScriptedResolver;

namespace {

using Addresses = std::vector<std::string>;

std::chrono::steady_clock::time_point inSeconds(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// No server here: its threads would start while the test counts the lookups'.
class HostLookupTest : public ::testing::Test {
protected:
    void SetUp() override { pf::RunLoop::installMain(std::make_shared<pf::ManualClock>()); }
    static bool waitUntil(const std::function<bool()>& done) { return testsupport::runLoopUntil(done, 10.0); }
};

// A lookup of a name being resolved waits for that one answer, even when every lookup that
// waited before has gone (the requests a scrolled list cancelled): the name server is asked once,
// and each lookup still waiting gets the answer. Once answered, the name is asked again.
TEST_F(HostLookupTest, LookupsOfANameBeingResolvedShareOneAnswer) {
    ScriptedResolver resolver(ScriptedResolver::Table{});
    const std::string name = "shared.example.test";
    {
        HostLookup cancelled(name, 80);
        ASSERT_TRUE(waitUntil([&] { return resolver.unanswered() == 1; }));
    }
    HostLookup first(name, 80);
    HostLookup otherPort(name, 443);
    HostLookup abandoned(name, 80);
    abandoned.abandon();
    EXPECT_FALSE(abandoned.wait(inSeconds(10)));

    const Addresses addresses{"127.0.0.1", "::1"};
    resolver.answerWaiting(name, addresses);
    EXPECT_EQ(first.wait(inSeconds(10)), addresses);
    EXPECT_EQ(otherPort.wait(inSeconds(10)), addresses);
    EXPECT_EQ(resolver.timesAsked(name), 1u);

    HostLookup afterwards(name, 80);
    EXPECT_TRUE(waitUntil([&] { return resolver.timesAsked(name) == 2; }));
}

// A silent name server holds each lookup's thread; their number has a bound, and lookups past it
// wait for a thread in turn. One that nobody waits for any more by then never starts.
TEST_F(HostLookupTest, LookupThreadsHaveABoundAndALookupNobodyWaitsForNeverStarts) {
    constexpr int kNames = 5 * pf::detail::kMaxLookupThreads;
    ScriptedResolver resolver(ScriptedResolver::Table{{"first.example.test", {"127.0.0.1"}}});
    auto name = [](int i) { return "name" + std::to_string(i) + ".example.test"; };
    // A first lookup, so that what a runtime starts with the process's first threads is not
    // counted as the lookups'.
    ASSERT_TRUE(HostLookup("first.example.test", 80).wait(inSeconds(10)));
    const int threadsBefore = testsupport::threadCount();
    std::vector<std::unique_ptr<HostLookup>> lookups;
    for (int i = 0; i < kNames; ++i) lookups.push_back(std::make_unique<HostLookup>(name(i), 80));
    EXPECT_LE(testsupport::threadCount() - threadsBefore, pf::detail::kMaxLookupThreads);
    ASSERT_TRUE(waitUntil([&] { return resolver.unanswered() == pf::detail::kMaxLookupThreads; }));

    // The first name past the bound is given up; when a thread is free, the next one starts.
    const int givenUp = pf::detail::kMaxLookupThreads;
    const int next = givenUp + 1;
    lookups[givenUp].reset();
    EXPECT_FALSE(lookups[next]->wait(inSeconds(0.05)));  // it still waits for a thread
    resolver.answerWaiting(name(0), {"127.0.0.1"});
    EXPECT_EQ(lookups[0]->wait(inSeconds(10)), Addresses{"127.0.0.1"});
    ASSERT_TRUE(waitUntil([&] { return resolver.timesAsked(name(next)) == 1; }));
    EXPECT_EQ(resolver.timesAsked(name(givenUp)), 0u);
    resolver.answerWaiting(name(next), {"::1"});
    EXPECT_EQ(lookups[next]->wait(inSeconds(10)), Addresses{"::1"});
    EXPECT_LE(testsupport::threadCount() - threadsBefore, pf::detail::kMaxLookupThreads);
}

// Names that hang, once nobody waits for them (their requests were cancelled or ran out of time),
// hold back no lookup of a name that resolves: it answers while every one of them still hangs.
// Their threads have a bound of their own; at it, a new name waits only for a lookup that someone
// waits for, and finds nothing at once rather than wait behind names nobody waits for.
TEST_F(HostLookupTest, NamesThatHangHoldBackNoOtherName) {
    using pf::detail::kMaxLookupThreadsInAll;
    const std::string resolving = "localhost";
    ScriptedResolver resolver(ScriptedResolver::Table{{resolving, {"127.0.0.1"}}});
    auto name = [](int i) { return "hang" + std::to_string(i) + ".example.test"; };
    ASSERT_TRUE(HostLookup(resolving, 80).wait(inSeconds(10)));  // see the test above
    const int threadsBefore = testsupport::threadCount();

    // A lookup waiting behind names that hang would wait until they answer, which is past the
    // end of the test: it would find nothing by its deadline.
    for (int hanging = 0; hanging < kMaxLookupThreadsInAll; ++hanging) {
        SCOPED_TRACE(std::to_string(hanging) + " names hanging");
        EXPECT_EQ(HostLookup(resolving, 80).wait(inSeconds(10)), Addresses{"127.0.0.1"});
        HostLookup givenUp(name(hanging), 80);
        ASSERT_TRUE(waitUntil([&] { return resolver.timesAsked(name(hanging)) == 1; }));
    }
    // (A thread that has just answered may take a moment to end.)
    auto threadsBelow = [&](int bound) {
        return waitUntil([&] { return testsupport::threadCount() - threadsBefore < bound; });
    };
    EXPECT_TRUE(threadsBelow(kMaxLookupThreadsInAll + 1));

    const std::size_t askedBefore = resolver.timesAsked(resolving);
    EXPECT_EQ(HostLookup(resolving, 80).wait(inSeconds(10)), Addresses{});
    EXPECT_EQ(resolver.timesAsked(resolving), askedBefore);
    EXPECT_EQ(resolver.unanswered(), kMaxLookupThreadsInAll);

    // With one of them wanted again, a new name waits for its thread; once nobody waits for it
    // any more, the new name finds nothing at once. Once it answers, the new name is looked up.
    {
        auto wantedAgain = std::make_unique<HostLookup>(name(1), 80);
        HostLookup waiting(resolving, 80);
        EXPECT_FALSE(waiting.wait(inSeconds(0.05)));
        wantedAgain.reset();
        EXPECT_EQ(waiting.wait(inSeconds(10)), Addresses{});
    }
    {
        HostLookup wantedAgain(name(1), 80);
        HostLookup waiting(resolving, 80);
        resolver.answerWaiting(name(1), {"192.0.2.1"});
        EXPECT_EQ(wantedAgain.wait(inSeconds(10)), Addresses{"192.0.2.1"});
        EXPECT_EQ(waiting.wait(inSeconds(10)), Addresses{"127.0.0.1"});
    }
    EXPECT_EQ(resolver.timesAsked(resolving), askedBefore + 1);
    EXPECT_TRUE(threadsBelow(kMaxLookupThreadsInAll + 1));
}
