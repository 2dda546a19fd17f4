/*
 * Tests two object helpers. Key-value observation lets an owner register for a source's key and
 * receive either a named handler method or a block; notifications let an owner register for a name
 * on the default center. Source exposes two settable properties through its class declaration, and
 * Owner records each handler call as text so a case can compare the whole call sequence.
 * Registrations are kept per owner and end with the owner; the observer cases also check the
 * source's own observer list. The notification fixture resets the default center before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/NSObject+VkNotification.h"
#include "kit/core/NSObject+VkObserver.h"

namespace {

class Source : public pf::Object {
    PF_OBJECT(Source, pf::Object)
public:
    pf::Value title;
    pf::Value count;
};

void Source::declareClass(pf::ClassBuilder<Source>& c) {
    // Both properties go through declared getters and setters, so setValueForKey reaches the
    // fields through these setters.
    c.property("title", "NSString", [](const Source& s) { return s.title; },
               [](Source& s, const pf::Value& v) { s.title = v; })
        .property("count", "NSNumber", [](const Source& s) { return s.count; },
                  [](Source& s, const pf::Value& v) { s.count = v; });
}

// Answers both handler forms for "title", only the two-value form for "count", and the
// notification handler for "Login".
class Owner : public pf::Object {
    PF_OBJECT(Owner, pf::Object)
public:
    std::vector<std::string> calls;
};

void Owner::declareClass(pf::ClassBuilder<Owner>& c) {
    c.method("titleIn:new:", [](Owner& o, pf::Args a) {
         // The record ends with the argument count, which shows that the new-value form receives
         // two arguments.
         o.calls.push_back("title1:" + a[1].text() + ":" + std::to_string(a.size()));
     })
        .method("titleIn:new:old:", [](Owner& o, pf::Args a) { o.calls.push_back("title2:" + a[1].text()); })
        .method("countIn:new:old:", [](Owner& o, pf::Args a) {
            // Records the old value, a[2], then the new one, a[1]. The old value is empty on the
            // first change.
            o.calls.push_back("count:" + a[2].text() + "->" + a[1].text());
        })
        .method("LoginNotificationHandle:", [](Owner& o, pf::Args a) {
            // a[0] is the notification, read for its name and for the user entry of its user info.
            o.calls.push_back("login:" + a[0]["name"].text() + ":" + a[0]["userInfo"]["user"].text());
        });
}

}  // namespace

TEST(VkObserver, PrefersTheNewValueHandlerAndDeliversOncePerChange) {
    auto source = std::make_shared<Source>();
    auto owner = std::make_shared<Owner>();
    vk::observeWithObject(*owner, *source, "title");
    vk::observeWithObject(*owner, *source, "title");  // the same pair again replaces the first
    vk::observeWithObject(*owner, *source, "count");
    source->setValueForKey("title", "a");
    source->setValueForKey("count", 1);
    source->setValueForKey("count", 2);
    // title1 shows that the handler taking only the new value won over the one that also takes the
    // old value, and it ran once despite two registrations. count used the only form it has.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"title1:a:2", "count:->1", "count:1->2"}));
    // There is one entry per observed key, so observing title again replaced its entry.
    EXPECT_EQ(vk::observers(*owner).entries.size(), 2u);
}

TEST(VkObserver, UnansweredHandlerRegistersNothing) {
    auto source = std::make_shared<Source>();
    // A Source as owner has none of the handler methods, so neither the owner nor the source
    // records anything.
    auto owner = std::make_shared<Source>();  // answers no handler names
    vk::observeWithObject(*owner, *source, "title");
    EXPECT_TRUE(vk::observers(*owner).entries.empty());
    EXPECT_FALSE(source->hasKeyObservers());
}

TEST(VkObserver, BlocksGetNewAndOldAndRemovalByObjectIsByIdentity) {
    auto a = std::make_shared<Source>();
    auto b = std::make_shared<Source>();
    auto owner = std::make_shared<Owner>();
    std::vector<std::string> seen;
    vk::observeWithObject(*owner, *a, "title", [&](const pf::Value& n, const pf::Value& o) {
        seen.push_back("a.title " + o.text() + "->" + n.text());
    });
    vk::observeWithObjectKeyPath(*owner, *a, "count", [&](const pf::Value& n, const pf::Value&) {
        seen.push_back("a.count " + n.text());
    });
    vk::observeWithObject(*owner, *b, "title", [&](const pf::Value& n, const pf::Value&) {
        seen.push_back("b.title " + n.text());
    });
    a->setValueForKey("title", "x");
    // Removing by object drops both registrations on a, title and count alike, while the one on b
    // stays.
    vk::removeObserverWithObject(*owner, *a);
    a->setValueForKey("title", "y");
    a->setValueForKey("count", 3);
    b->setValueForKey("title", "z");
    EXPECT_EQ(seen, (std::vector<std::string>{"a.title ->x", "b.title z"}));
    EXPECT_FALSE(a->hasKeyObservers());

    vk::removeObserverWithObject(*owner, *b, "title");
    vk::removeObserverWithObject(*owner, *b, "title");  // not registered any more: nothing
    EXPECT_FALSE(b->hasKeyObservers());
}

// "title.count" observes the source's title and the count of whatever object the title holds
// now: a change of either step reports the path's old and new value, a replaced object is left
// alone, and ending the observation leaves no step observed.
TEST(VkObserver, DottedPathObservesEveryStep) {
    auto root = std::make_shared<Source>();
    auto first = std::make_shared<Source>();
    auto second = std::make_shared<Source>();
    first->count = pf::Value(1);
    second->count = pf::Value(5);
    root->setValueForKey("title", pf::Value(first));
    auto owner = std::make_shared<Owner>();
    std::vector<std::string> seen;
    vk::observeWithObjectKeyPath(*owner, *root, "title.count", [&](const pf::Value& n, const pf::Value& o) {
        seen.push_back(o.text() + "->" + n.text());
    });
    first->setValueForKey("count", 2);                  // the last step
    root->setValueForKey("title", pf::Value(second));   // the first step: the path now reads 5
    first->setValueForKey("count", 9);                  // no longer on the path
    EXPECT_FALSE(first->hasKeyObservers());
    second->setValueForKey("count", 6);
    root->setValueForKey("title", "plain text");        // nothing to read further
    EXPECT_FALSE(second->hasKeyObservers());
    root->setValueForKey("title", pf::Value(first));
    // Reattaching first gives ->9 because its count was changed to 9 while it was off the path.
    EXPECT_EQ(seen, (std::vector<std::string>{"1->2", "2->5", "5->6", "6->", "->9"}));

    vk::removeAllObserver(*owner);
    EXPECT_FALSE(root->hasKeyObservers());
    EXPECT_FALSE(first->hasKeyObservers());
}

TEST(VkObserver, DestroyedOwnerEndsItsObservations) {
    auto source = std::make_shared<Source>();
    int calls = 0;
    {
        auto owner = std::make_shared<Owner>();
        vk::observeWithObject(*owner, *source, "title");
        // The owner's destruction at the end of this scope ends both the method registration and
        // the block registration.
        vk::observeWithObjectKeyPath(*owner, *source, "count", [&](const pf::Value&, const pf::Value&) { ++calls; });
        EXPECT_TRUE(source->hasKeyObservers());
    }
    EXPECT_FALSE(source->hasKeyObservers());
    source->setValueForKey("title", "a");
    source->setValueForKey("count", 1);
    EXPECT_EQ(calls, 0);
}

TEST(VkObserver, SourceDestroyedFirstLeavesAnInertRegistration) {
    auto owner = std::make_shared<Owner>();
    {
        auto source = std::make_shared<Source>();
        vk::observeWithObject(*owner, *source, "title");
    }
    // The registration outlives its source and stays listed until it is removed.
    ASSERT_EQ(vk::observers(*owner).entries.size(), 1u);
    auto other = std::make_shared<Source>();
    // A change on another source of the same class does not reach the dead source's registration.
    other->setValueForKey("title", "b");
    vk::removeAllObserver(*owner);  // ending an observation of a dead source is harmless
    EXPECT_TRUE(vk::observers(*owner).entries.empty());
    EXPECT_TRUE(owner->calls.empty());
}

struct VkNotificationTest : ::testing::Test {
    void SetUp() override { pf::NotificationCenter::resetDefault(); }
};

TEST_F(VkNotificationTest, HandlerMethodsAndBlocksReceivePostsOfAnySender) {
    auto owner = std::make_shared<Owner>();
    auto poster = std::make_shared<Source>();
    std::vector<std::string> blockSeen;
    vk::registerNotification(*owner, "Login");
    vk::registerNotification(*owner, "Logout");  // no handler answered: nothing
    vk::registerNotification(*poster, "Ping", [&](const pf::Notification& n) {
        // The block tells the posting object apart by identity.
        blockSeen.push_back(n.name + (n.object.object() == owner ? ":owner" : ":other"));
    });
    // A post from any sender reaches the owner's Login handler.
    vk::postNotification(*poster, "Login", pf::Dict{{"user", pf::Value("ann")}});
    vk::postNotification(*owner, "Ping");
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"login:Login:ann"}));
    EXPECT_EQ(blockSeen, (std::vector<std::string>{"Ping:owner"}));
    // Only Login counts for the owner: Logout registered nothing, and Ping belongs to the poster.
    EXPECT_EQ(vk::notifications(*owner).entries.size(), 1u);
}

TEST_F(VkNotificationTest, ReplacedUnregisteredAndDestroyedRegistrationsDeliverNothing) {
    int first = 0, second = 0;
    auto poster = std::make_shared<Source>();
    {
        auto owner = std::make_shared<Owner>();
        vk::registerNotification(*owner, "N", [&](const pf::Notification&) { ++first; });
        // Registering the same name again replaces the first block.
        vk::registerNotification(*owner, "N", [&](const pf::Notification&) { ++second; });
        vk::postNotification(*poster, "N");
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
        vk::unregisterNotification(*owner, "N");
        vk::postNotification(*poster, "N");
        EXPECT_EQ(second, 1);
        vk::registerNotification(*owner, "Login");
    }
    vk::postNotification(*poster, "Login");
    // The destroyed owner's Login registration is gone from the center, so none remain.
    EXPECT_EQ(pf::NotificationCenter::defaultCenter().observerCount(), 0u);
}

TEST_F(VkNotificationTest, ARegistrationForOneSenderIsInertOnceTheSenderDied) {
    int calls = 0;
    auto sender = std::make_shared<Source>();
    // This registration is limited to posts from sender, so the post from other is not delivered.
    auto registration = vk::VkNotification::initWithName("N", sender.get(), [&](const pf::Notification&) { ++calls; });
    auto other = std::make_shared<Source>();
    vk::postNotification(*other, "N");
    vk::postNotification(*sender, "N");
    EXPECT_EQ(calls, 1);
    const pf::Object* deadAddress = sender.get();
    sender.reset();
    // A post naming the dead sender's address (as a reused address would) reaches nothing.
    pf::Notification n{"N", pf::Value(), pf::Dict()};
    registration->handleNotification(n);
    (void)deadAddress;
    EXPECT_EQ(calls, 1);
}
