/*
 * Checks delivery through the default notification centre, which the fixture resets before each
 * test. Observers are held without keeping them alive, and a non-null sender or non-empty name
 * narrows what an observer receives. Removals made during a post apply immediately, while
 * additions wait until the next post.
 */
#include "tests/platform/foundation/FoundationFixture.h"

using pf::NotificationCenter;

namespace {
class Listener : public pf::Object {
    PF_OBJECT(Listener, pf::Object)
};
}  // namespace
void Listener::declareClass(pf::ClassBuilder<Listener>&) {}

using NotificationCenterTest = FoundationTest;

// The centre does not keep the listener alive. Once it is destroyed, posts skip it and its entry
// is dropped.
TEST_F(NotificationCenterTest, DestroyedObserverIsNeverCalled) {
    auto& center = NotificationCenter::defaultCenter();
    int calls = 0;
    auto listener = pf::make<Listener>();
    center.addObserver(listener, "SHARE_OK", nullptr, [&](const pf::Notification&) { ++calls; });
    center.post("SHARE_OK");
    EXPECT_EQ(calls, 1);
    listener.reset();  // gone without removing itself
    center.post("SHARE_OK");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, SenderFilterAndNameFilter) {
    auto& center = NotificationCenter::defaultCenter();
    auto listener = pf::make<Listener>();
    auto senderA = pf::make<Listener>();
    auto senderB = pf::make<Listener>();
    std::vector<std::string> seen;
    // Delivery follows registration order. Tracing the posts: N from A reaches both observers
    // ("fromA:1", "any:N"), N from B and N with no sender reach only the catch-all, and "Other"
    // from A reaches only the catch-all.
    center.addObserver(listener, "N", senderA.get(), [&](const pf::Notification& n) {
        seen.push_back("fromA:" + n.userInfo["k"].text());
    });
    center.addObserver(listener, "", nullptr, [&](const pf::Notification& n) { seen.push_back("any:" + n.name); });

    center.post("N", senderA, pf::Dict{{"k", 1}});
    center.post("N", senderB);
    center.post("N");
    center.post("Other", senderA);
    EXPECT_EQ(seen, (std::vector<std::string>{"fromA:1", "any:N", "any:N", "any:N", "any:Other"}));
}

// `second` was removed inside the first post, so it is skipped even within that post. The second
// post reaches nobody.
TEST_F(NotificationCenterTest, RemovalDuringDeliveryTakesEffectAtOnce) {
    auto& center = NotificationCenter::defaultCenter();
    auto first = pf::make<Listener>();
    auto second = pf::make<Listener>();
    int firstCalls = 0, secondCalls = 0;
    center.addObserver(first, "N", nullptr, [&](const pf::Notification&) {
        ++firstCalls;
        center.removeObserver(second.get());
        center.removeObserver(first.get(), "N");
    });
    center.addObserver(second, "N", nullptr, [&](const pf::Notification&) { ++secondCalls; });
    center.post("N");
    center.post("N");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

// `first` is removed before the second post so that `late` is not registered a second time. That
// post therefore calls `late` exactly once.
TEST_F(NotificationCenterTest, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
    auto& center = NotificationCenter::defaultCenter();
    auto first = pf::make<Listener>();
    auto late = pf::make<Listener>();
    int lateCalls = 0;
    center.addObserver(first, "N", nullptr, [&](const pf::Notification&) {
        center.addObserver(late, "N", nullptr, [&](const pf::Notification&) { ++lateCalls; });
    });
    center.post("N");
    EXPECT_EQ(lateCalls, 0);
    center.removeObserver(first.get());
    center.post("N");
    EXPECT_EQ(lateCalls, 1);
}
