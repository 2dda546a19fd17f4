#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "tests/platform/net/NetDoubles.h"
#include "tests/platform/net/NetFixture.h"

using testsupport::ScriptedResolver;

// Every change of state, by the switch or by a probe, is posted once, on the main thread.
TEST_F(NetTest, ReachabilityPostsEachChange) {
    auto& reachability = pf::Reachability::shared();
    reachability.setForced(true);  // a known starting state, whatever earlier tests left
    pf::RunLoop::main().runUntilIdle();

    std::vector<bool> heard;
    bool onMain = true;
    auto observer = std::make_shared<pf::Object>();
    pf::NotificationCenter::defaultCenter().addObserver(
        observer, pf::kReachabilityChangedNotification, nullptr, [&](const pf::Notification& n) {
            onMain = onMain && pf::RunLoop::isMainThread();
            heard.push_back(n.userInfo.get(pf::kReachabilityReachableKey).boolValue());
        });

    reachability.setForced(false);
    reachability.setForced(false);         // no change, no post
    reachability.setForced(std::nullopt);  // nothing learnt yet
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<bool>{false}));

    auto probe = [&] {
        bool done = false;
        reachability.check(server.url("/"), [&](bool) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        pf::RunLoop::main().runUntilIdle();
    };
    probe();  // the server answers
    probe();  // still up: no post
    server.stop();
    probe();
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(onMain);
    pf::NotificationCenter::defaultCenter().removeObserver(observer.get());
}

// The test looks the host's name up as requests do, so a name server that never answers ends
// it at its own time-out, as unreachable. A stop (the request that asked was cancelled) ends it
// at once, whether it waits for the name or for a connect, and says nothing about the network.
TEST_F(NetTest, AReachabilityTestEndsAtItsTimeOutOrAtOnceWhenStopped) {
    constexpr double kTimeout = 0.5;
    // A stopped test is given this long to run: one that ignored the stop would take all of it.
    constexpr double kStoppedTestTimeout = 20;
    // Slack for a loaded machine, far below what a test that missed its stop or its time-out
    // would take (the rest of kStoppedTestTimeout, or for ever: nothing here ever answers).
    constexpr double kSlack = 5;
    auto& reachability = pf::Reachability::shared();
    testsupport::SilentListener unanswering;
    ASSERT_TRUE(unanswering.listening());
    ScriptedResolver resolver(ScriptedResolver::Table{{"unanswering.example.test", {"127.0.0.1"}}});
    const std::string unansweringPort = ":" + std::to_string(unanswering.port()) + "/";
    struct Case {
        const char* name;
        std::string timingOut;  // an address whose test runs out of time
        std::string stopped;    // and one that is stopped
        std::function<bool()> waiting;  // whether the stopped test waits now
    };
    const int connectsBefore = unanswering.waitingConnects();
    const std::vector<Case> cases = {
        {"a silent name server", "http://silent-1.example.test/", "http://silent-2.example.test/",
         [&] { return resolver.timesAsked("silent-2.example.test") == 1; }},
        {"a connect never answered", "http://unanswering.example.test" + unansweringPort,
         "http://unanswering.example.test" + unansweringPort,
         [&] { return unanswering.waitingConnects() > connectsBefore; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reachability.setForced(true);  // known as reachable
        reachability.setForced(std::nullopt);

        std::stop_source stop;
        std::atomic<bool> stoppedAnswer{true};
        std::thread worker([&] { stoppedAnswer = reachability.isReachable(c.stopped, kStoppedTestTimeout, stop.get_token()); });
        ASSERT_TRUE(waitUntil(c.waiting));
        auto before = std::chrono::steady_clock::now();
        stop.request_stop();
        worker.join();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), kSlack);
        EXPECT_FALSE(stoppedAnswer);
        EXPECT_EQ(reachability.lastKnown(), true);

        before = std::chrono::steady_clock::now();
        EXPECT_FALSE(reachability.isReachable(c.timingOut, kTimeout));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), kTimeout + kSlack);
        EXPECT_EQ(reachability.lastKnown(), false);
    }
}
