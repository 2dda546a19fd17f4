/*
 * Maps a key and a domain onto a keychain item address, then reads, writes or deletes the item
 * through one backend that all stores share. address resolves the domain in this order: the prefix
 * before the key's first slash, then the domain argument, then the store's default, then
 * "VkKeychain". The cache protocol methods are these same calls with no domain. The shared backend
 * and each store's default domain sit behind separate mutexes.
 */
#include "kit/core/VkKeychain.h"

#include "kit/core/VkDebugLog.h"
#include "kit/core/VkSystemInfo.h"

namespace vk {

namespace {
struct BackendSlot {
    std::mutex mutex;
    std::shared_ptr<VkKeychainBackend> backend;
};
// Allocated once and never freed, so the slot stays usable from code that runs during static
// destruction.
BackendSlot& slot() {
    static auto* s = new BackendSlot;
    return *s;
}

// Numbers count as text through their text form. Nil and any other kind give no text, which
// callers treat as no key, no domain or an empty value.
std::optional<std::string> textOf(const pf::Value& v) {
    if (v.isString()) return std::string(v.textView());
    if (v.isNumber()) return v.text();
    return std::nullopt;
}
}  // namespace

void VkKeychain::declareClass(pf::ClassBuilder<VkKeychain>& c) {
    c.protocol(kVkCacheProtocol)
        .property("defaultDomain", "NSString", [](const VkKeychain& k) { return k.defaultDomain(); },
                  [](VkKeychain& k, const pf::Value& v) { k.setDefaultDomain(v); });
}

std::shared_ptr<VkKeychain> VkKeychain::sharedInstance() {
    static auto* instance = new std::shared_ptr<VkKeychain>(std::make_shared<VkKeychain>());
    return *instance;
}

std::shared_ptr<VkKeychainBackend> VkKeychain::backend() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    // Created lazily under the lock, so concurrent first calls share one default backend. After
    // setBackend(nullptr), the next call creates a fresh default.
    if (!s.backend) s.backend = std::make_shared<VkPlatformKeychainBackend>();
    return s.backend;
}

void VkKeychain::setBackend(std::shared_ptr<VkKeychainBackend> backend) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.backend = std::move(backend);
}

VkKeychain::VkKeychain() = default;

pf::Value VkKeychain::defaultDomain() const {
    std::lock_guard lock(m_mutex);
    return m_defaultDomain ? pf::Value(*m_defaultDomain) : pf::Value();
}

void VkKeychain::setDefaultDomain(const pf::Value& domain) {
    std::lock_guard lock(m_mutex);
    m_defaultDomain = textOf(domain);
}

std::string VkKeychain::serviceForDomain(const std::string& domain) {
    return domain + VkSystemInfo::appIdentifier().value_or("");
}

std::optional<VkKeychain::Address> VkKeychain::address(const pf::Value& key, const pf::Value& domain) const {
    auto account = textOf(key);
    if (!account) return std::nullopt;
    std::optional<std::string> dom = textOf(domain);
    // Only the first slash splits: "a/b/c" gives domain "a" and account "b/c", and "/k" gives an
    // empty domain that falls through to the default below.
    if (const auto slash = account->find('/'); slash != std::string::npos) {
        dom = account->substr(0, slash);
        account = account->substr(slash + 1);
    }
    if (!dom) {
        std::lock_guard lock(m_mutex);
        dom = m_defaultDomain;
    }
    // An empty text from any source also means the default domain, so a service is never the
    // application identifier alone.
    if (!dom || dom->empty()) dom = kDefaultDomain;
    return Address{serviceForDomain(*dom), *account};
}

pf::Value VkKeychain::readValueForKey(const pf::Value& key, const pf::Value& domain) {
    const auto a = address(key, domain);
    if (!a) return {};
    const auto value = backend()->read(a->service, a->account);
    return value ? pf::Value(*value) : pf::Value();
}

void VkKeychain::writeValue(const pf::Value& value, const pf::Value& key, const pf::Value& domain) {
    const auto a = address(key, domain);
    if (!a) return;
    const std::string text = textOf(value).value_or("");
    auto store = backend();
    const auto current = store->read(a->service, a->account);
    // Rewriting an identical text is skipped. Otherwise, whether the item exists decides between
    // update and add, and the service text is also passed as the label.
    if (current && *current == text) return;
    const int status = current ? store->update(a->service, a->account, a->service, text)
                               : store->add(a->service, a->account, a->service, text);
    // Only the status is logged and the value stays out of the log.
    if (status != VkKeychainBackend::Success) VK_DEBUG_LOG("writeValue, status = " + std::to_string(status));
}

void VkKeychain::deleteValueForKey(const pf::Value& key, const pf::Value& domain) {
    const auto a = address(key, domain);
    if (!a) return;
    backend()->remove(a->service, a->account);
}

bool VkKeychain::hasObjectForKey(const pf::Value& key) { return !readValueForKey(key).isNil(); }

pf::Value VkKeychain::objectForKey(const pf::Value& key) { return readValueForKey(key); }

void VkKeychain::setObject(const pf::Value& object, const pf::Value& key) { writeValue(object, key); }

void VkKeychain::removeObjectForKey(const pf::Value& key) { deleteValueForKey(key); }

}  // namespace vk
