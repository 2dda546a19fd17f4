/*
 * Adapts a platform keychain backend to the status-returning interface that the keychain store
 * uses, emulating add and update as a read followed by a write.
 */
#include "kit/core/VkKeychainBackend.h"

#include "platform/services/Keychain.h"

namespace vk {

VkPlatformKeychainBackend::VkPlatformKeychainBackend(std::shared_ptr<pf::KeychainBackend> backend)
    : m_backend(std::move(backend)) {}

// A null given backend defers to whatever pf::Keychain::backend() returns at each call, not one
// captured at construction.
pf::KeychainBackend& VkPlatformKeychainBackend::store() { return m_backend ? *m_backend : pf::Keychain::backend(); }

std::optional<std::string> VkPlatformKeychainBackend::read(const std::string& service, const std::string& account) {
    return store().read(service, account);
}

// The label argument is unnamed and ignored, so only service, account and value reach the platform
// store.
int VkPlatformKeychainBackend::add(const std::string& service, const std::string& account, const std::string&,
                                   const std::string& value) {
    if (store().read(service, account)) return DuplicateItem;
    return store().write(service, account, value) ? Success : StorageFailed;
}

int VkPlatformKeychainBackend::update(const std::string& service, const std::string& account, const std::string&,
                                      const std::string& value) {
    if (!store().read(service, account)) return ItemNotFound;
    return store().write(service, account, value) ? Success : StorageFailed;
}

int VkPlatformKeychainBackend::remove(const std::string& service, const std::string& account) {
    return store().remove(service, account) ? Success : StorageFailed;
}

}  // namespace vk
