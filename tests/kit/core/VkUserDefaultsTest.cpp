/*
 * Tests the class-scoped key-value store built over the platform's standard user defaults, inside
 * a sandboxed fixture. A stored key is the class name and the given key joined by an underscore
 * and upper-cased, with '-', '/' and '.' turned into underscores. Values are read, written and
 * removed through the store's static methods, through free functions that take a class or an
 * instance, or through the cache protocol and the lite wrapper, and those last two use keys
 * unchanged. Nil values and nil keys never write anything through the store.
 */
#include <gtest/gtest.h>

#include "CoreKitIFixture.h"
#include "kit/core/NSObject+VkUserDefaults.h"
#include "kit/core/VkDataLite.h"
#include "kit/core/VkUserDefaults.h"
#include "platform/runtime/Record.h"

namespace {

// A Record subclass with no members of its own, used only for its class name, which gives its keys
// a "SESSIONTHING" prefix.
class SessionThing : public pf::Record {
    PF_OBJECT(SessionThing, pf::Record)
};
void SessionThing::declareClass(pf::ClassBuilder<SessionThing>&) {}

using UserDefaults = kittest::SandboxedTest;
using vk::VkUserDefaults;

TEST_F(UserDefaults, KeyForm) {
    // For example, "messageNum" becomes "VKUSERDEFAULTS_MESSAGENUM": the class prefix, an
    // underscore, then upper case, while a non-ASCII letter such as é is upper-cased rather than
    // replaced.
    const struct {
        const char* key;
        const char* stored;
    } cases[] = {
        {"KEY_USER_NAME", "VKUSERDEFAULTS_KEY_USER_NAME"},
        {"KEY_PASS_WORK", "VKUSERDEFAULTS_KEY_PASS_WORK"},
        {"messageNum", "VKUSERDEFAULTS_MESSAGENUM"},
        {"KEY_playCode", "VKUSERDEFAULTS_KEY_PLAYCODE"},
        {"2016-06-170", "VKUSERDEFAULTS_2016_06_170"},
        {"a/b.c", "VKUSERDEFAULTS_A_B_C"},
        {"é", "VKUSERDEFAULTS_É"},
    };
    // Each case checks the computed key, that a write lands under that key in the standard
    // defaults, and that a read through the store gets the value back.
    for (const auto& c : cases) {
        EXPECT_EQ(VkUserDefaults::persistenceKey(c.key), c.stored) << c.key;
        VkUserDefaults::userDefaultsWrite(c.key, c.key);
        EXPECT_EQ(pf::UserDefaults::standard().object(c.stored).text(), c.key);
        EXPECT_EQ(VkUserDefaults::userDefaultsRead(c.key).text(), c.key);
    }
    // A nil key gives the bare class prefix, with no trailing underscore.
    EXPECT_EQ(VkUserDefaults::persistenceKey(pf::Value()), "VKUSERDEFAULTS");
}

TEST_F(UserDefaults, EachClassHasItsOwnNamespace) {
    // Arguments are the value, then the key; the same key "k" under two classes makes two separate
    // stored entries.
    vk::userDefaultsWrite(VkUserDefaults::staticClass(), "a", "k");
    vk::userDefaultsWrite(SessionThing::staticClass(), "b", "k");
    EXPECT_EQ(pf::UserDefaults::standard().object("VKUSERDEFAULTS_K").text(), "a");
    EXPECT_EQ(pf::UserDefaults::standard().object("SESSIONTHING_K").text(), "b");
    SessionThing thing;
    // An instance reads through its class's prefix.
    EXPECT_EQ(vk::userDefaultsRead(thing, "k").text(), "b");
    vk::userDefaultsRemove(thing, "k");
    // Removing under SessionThing leaves the VkUserDefaults entry for "k" in place, as the next
    // line shows.
    EXPECT_TRUE(vk::userDefaultsRead(SessionThing::staticClass(), "k").isNil());
    EXPECT_EQ(VkUserDefaults::userDefaultsRead("k").text(), "a");
}

TEST_F(UserDefaults, NilValuesAndKeysStoreNothing) {
    VkUserDefaults::userDefaultsWrite("13800000000", "KEY_USER_NAME");
    // A nil value neither overwrites nor removes what is stored.
    VkUserDefaults::userDefaultsWrite(pf::Value(), "KEY_USER_NAME");
    EXPECT_EQ(VkUserDefaults::userDefaultsRead("KEY_USER_NAME").text(), "13800000000");
    VkUserDefaults::userDefaultsWrite("x", pf::Value());
    // A nil key writes nothing, not even under the bare prefix.
    EXPECT_TRUE(pf::UserDefaults::standard().object("VKUSERDEFAULTS").isNil());
    EXPECT_TRUE(VkUserDefaults::userDefaultsRead(pf::Value()).isNil());
    vk::saveObject(VkUserDefaults::staticClass(), pf::Value());
    EXPECT_TRUE(vk::readObject(VkUserDefaults::staticClass()).isNil());
}

TEST_F(UserDefaults, BareClassKeyAndReadObjectForKey) {
    // With no key, saveObject stores under the bare class name, which readObjectForKey with a nil
    // key reaches too.
    vk::saveObject(VkUserDefaults::staticClass(), 7);
    EXPECT_EQ(pf::UserDefaults::standard().object("VKUSERDEFAULTS").intValue(), 7);
    EXPECT_EQ(VkUserDefaults::readObjectForKey(pf::Value()).intValue(), 7);
    EXPECT_EQ(vk::readObject(VkUserDefaults::staticClass()).intValue(), 7);
    vk::removeObject(VkUserDefaults::staticClass());
    EXPECT_TRUE(vk::readObject(VkUserDefaults::staticClass()).isNil());
    // The free-round count under today's key, read back as the session store does.
    VkUserDefaults::userDefaultsWrite(3, "2016-06-170");
    // The date-like key is stored under its normalized form and read back through the same
    // normalization.
    EXPECT_EQ(VkUserDefaults::readObjectForKey("2016-06-170").intValue(), 3);
    vk::saveObject(VkUserDefaults::staticClass(), 4, "n");
    // saveObject with a key writes the prefixed key, so the class-level removal and the store's
    // read both see the same entry.
    vk::removeObjectForKey(VkUserDefaults::staticClass(), "n");
    EXPECT_TRUE(VkUserDefaults::readObjectForKey("n").isNil());
}

TEST_F(UserDefaults, ValuesSurviveARestartOfTheStore) {
    VkUserDefaults::userDefaultsWrite("name", "KEY_USER_NAME");
    VkUserDefaults::sharedInstance()->removeAllObjects();  // drops the in-memory copy only
    // With both the kit's and the platform's in-memory copies dropped, the value still reads back.
    pf::UserDefaults::resetStandard();
    EXPECT_EQ(VkUserDefaults::userDefaultsRead("KEY_USER_NAME").text(), "name");
}

TEST_F(UserDefaults, CacheProtocolUsesTheKeyAsGiven) {
    auto store = VkUserDefaults::sharedInstance();
    // Through the cache protocol, keys are used as given, with no class prefix or upper-casing.
    vk::VkCacheProtocol& cache = *store;
    EXPECT_FALSE(cache.hasObjectForKey("plain"));
    cache.setObject("v", "plain");
    EXPECT_TRUE(cache.hasObjectForKey("plain"));
    EXPECT_EQ((*store)["plain"].text(), "v");
    // Setting nil leaves the old value in place.
    cache.setObject(pf::Value(), "plain");
    EXPECT_EQ(cache.objectForKey("plain").text(), "v");
    cache.removeObjectForKey("plain");
    EXPECT_FALSE(cache.hasObjectForKey("plain"));
    EXPECT_TRUE(cache.objectForKey(pf::Value()).isNil());
    EXPECT_TRUE(VkUserDefaults::staticClass().conformsTo(vk::kVkCacheProtocol));
}

TEST_F(UserDefaults, DataLiteUsesKeysUnchanged) {
    vk::VkDataLite::writeObject("v", "raw-key");
    EXPECT_EQ(pf::UserDefaults::standard().object("raw-key").text(), "v");
    EXPECT_EQ(vk::VkDataLite::readObjectForKey("raw-key").text(), "v");
    // Writing nil through the lite wrapper clears the entry, unlike a nil write through the store.
    vk::VkDataLite::writeObject(pf::Value(), "raw-key");
    EXPECT_TRUE(vk::VkDataLite::readObjectForKey("raw-key").isNil());
    // The second argument is returned when nothing is stored.
    EXPECT_EQ(vk::VkDataLite::readObjectForKey("raw-key", "fallback").text(), "fallback");
    // Registered defaults are seen by reads without any write.
    vk::VkDataLite::registerDefaults(pf::Dict{{"reg", 1}});
    EXPECT_EQ(vk::VkDataLite::readObjectForKey("reg").intValue(), 1);
}

}  // namespace
