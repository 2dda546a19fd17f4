/*
 * Reads and writes the standard user defaults by the key's text. Nil keys are ignored, and nil
 * values remove the entry.
 */
#include "kit/core/VkDataLite.h"

#include "platform/foundation/UserDefaults.h"

namespace vk {

pf::Value VkDataLite::readObjectForKey(const pf::Value& key) { return readObjectForKey(key, pf::Value()); }

pf::Value VkDataLite::readObjectForKey(const pf::Value& key, const pf::Value& defaultObject) {
    // A nil key answers the default without touching the store.
    if (key.isNil()) return defaultObject;
    pf::Value v = pf::UserDefaults::standard().object(key.text());
    // A missing entry and a stored nil both fall back to the default.
    return v.isNil() ? defaultObject : v;
}

void VkDataLite::writeObject(const pf::Value& value, const pf::Value& key, bool synchronize) {
    if (key.isNil()) return;
    auto& store = pf::UserDefaults::standard();
    if (value.isNil()) store.remove(key.text());
    else store.set(key.text(), value);
    // Without synchronizing, the change is only in the store until a later synchronize.
    if (synchronize) store.synchronize();
}

// The two-argument form always synchronizes after the write.
void VkDataLite::writeObject(const pf::Value& value, const pf::Value& key) { writeObject(value, key, true); }

void VkDataLite::registerDefaults(const pf::Dict& defaults) {
    auto& store = pf::UserDefaults::standard();
    store.registerDefaults(defaults);
    store.synchronize();
}

void VkDataLite::synchronize() { pf::UserDefaults::standard().synchronize(); }

}  // namespace vk
