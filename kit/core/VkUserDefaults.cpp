/*
 * Passes cache-protocol calls straight to the standard preferences store, and builds per-class
 * keys for the free helpers. The helpers all go through the shared instance, so every write and
 * removal is synchronised. The store methods ignore nil keys and nil values, and the helpers that
 * take no key use the class's bare slot.
 */
#include "kit/core/VkUserDefaults.h"

#include "kit/core/NSObject+VkUserDefaults.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"

namespace vk {

void VkUserDefaults::declareClass(pf::ClassBuilder<VkUserDefaults>& c) { c.protocol(kVkCacheProtocol); }

std::shared_ptr<VkUserDefaults> VkUserDefaults::sharedInstance() {
    static const auto instance = std::make_shared<VkUserDefaults>();
    return instance;
}

bool VkUserDefaults::hasObjectForKey(const pf::Value& key) {
    // A nil key counts as absent; no text is looked up.
    if (key.isNil()) return false;
    return pf::UserDefaults::standard().contains(key.text());
}

pf::Value VkUserDefaults::objectForKey(const pf::Value& key) {
    if (key.isNil()) return {};
    return pf::UserDefaults::standard().object(key.text());
}

void VkUserDefaults::setObject(const pf::Value& object, const pf::Value& key) {
    if (object.isNil() || key.isNil()) return;
    auto& store = pf::UserDefaults::standard();
    store.set(key.text(), object);
    // Synchronising after each change makes the stored value durable without a later flush.
    store.synchronize();
}

void VkUserDefaults::removeObjectForKey(const pf::Value& key) {
    if (key.isNil()) return;
    auto& store = pf::UserDefaults::standard();
    store.remove(key.text());
    store.synchronize();
}

void VkUserDefaults::removeAllObjects() { pf::UserDefaults::resetStandard(); }

std::string VkUserDefaults::persistenceKey(const pf::Value& key) { return vk::persistenceKey(staticClass(), key); }
pf::Value VkUserDefaults::userDefaultsRead(const pf::Value& key) { return vk::userDefaultsRead(staticClass(), key); }
void VkUserDefaults::userDefaultsWrite(const pf::Value& value, const pf::Value& key) {
    vk::userDefaultsWrite(staticClass(), value, key);
}
void VkUserDefaults::userDefaultsRemove(const pf::Value& key) { vk::userDefaultsRemove(staticClass(), key); }
pf::Value VkUserDefaults::readObjectForKey(const pf::Value& key) { return vk::readObjectForKey(staticClass(), key); }

// ===== NSObject(VkUserDefaults) =====

std::string persistenceKey(const pf::Class& cls, const pf::Value& key) {
    // Example: class VkUserDefaults with key "last-run.at" becomes "VkUserDefaults.last-run.at",
    // then "VkUserDefaults_last_run_at", then "VKUSERDEFAULTS_LAST_RUN_AT". A nil key leaves the
    // class name on its own.
    std::string raw = key.isNil() ? cls.name() : cls.name() + "." + key.text();
    for (char& ch : raw)
        if (ch == '.' || ch == '-' || ch == '/') ch = '_';
    return pf::unicode::toUpper(raw);
}

pf::Value userDefaultsRead(const pf::Class& cls, const pf::Value& key) {
    // Unlike readObjectForKey, a nil key reads nothing here instead of the class's bare slot.
    if (key.isNil()) return {};
    return VkUserDefaults::sharedInstance()->objectForKey(pf::Value(persistenceKey(cls, key)));
}

void userDefaultsWrite(const pf::Class& cls, const pf::Value& value, const pf::Value& key) {
    if (value.isNil() || key.isNil()) return;
    VkUserDefaults::sharedInstance()->setObject(value, pf::Value(persistenceKey(cls, key)));
}

void userDefaultsRemove(const pf::Class& cls, const pf::Value& key) {
    if (key.isNil()) return;
    VkUserDefaults::sharedInstance()->removeObjectForKey(pf::Value(persistenceKey(cls, key)));
}

// A nil key reads the slot named by the class alone, which readObject relies on.
pf::Value readObjectForKey(const pf::Class& cls, const pf::Value& key) {
    return VkUserDefaults::sharedInstance()->objectForKey(pf::Value(persistenceKey(cls, key)));
}

void saveObject(const pf::Class& cls, const pf::Value& value, const pf::Value& key) {
    // Only the value is checked, so a nil key saves into the class's bare slot.
    if (value.isNil()) return;
    VkUserDefaults::sharedInstance()->setObject(value, pf::Value(persistenceKey(cls, key)));
}

void removeObjectForKey(const pf::Class& cls, const pf::Value& key) {
    VkUserDefaults::sharedInstance()->removeObjectForKey(pf::Value(persistenceKey(cls, key)));
}

pf::Value readObject(const pf::Class& cls) { return readObjectForKey(cls, pf::Value()); }
void saveObject(const pf::Class& cls, const pf::Value& value) { saveObject(cls, value, pf::Value()); }
void removeObject(const pf::Class& cls) { removeObjectForKey(cls, pf::Value()); }

pf::Value userDefaultsRead(const pf::Object& object, const pf::Value& key) {
    // These overloads use the object's runtime class, so a subclass instance gets its own key
    // namespace. The VkUserDefaults statics, by contrast, always use that one class.
    return userDefaultsRead(object.getClass(), key);
}
void userDefaultsWrite(const pf::Object& object, const pf::Value& value, const pf::Value& key) {
    userDefaultsWrite(object.getClass(), value, key);
}
void userDefaultsRemove(const pf::Object& object, const pf::Value& key) { userDefaultsRemove(object.getClass(), key); }

}  // namespace vk
