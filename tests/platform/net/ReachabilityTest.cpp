#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "tests/platform/net/NetFixture.h"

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
