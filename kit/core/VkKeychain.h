#pragma once
// Short text values kept as keychain items, addressed by a key and a domain. The item's
// service is the domain followed directly by the application identifier; its account is the
// key. A key holding "/" names its own domain: "d/k" is the key k in the domain d, whatever
// domain is given. A missing domain is the store's default domain, "VkKeychain" unless set.
// Values are texts; a nil value is written as "". Nothing here logs a value.
#include <memory>
#include <optional>
#include <string>

#include "kit/core/VkCacheProtocol.h"
#include "kit/core/VkKeychainBackend.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkKeychain : public pf::Object, public VkCacheProtocol {
    PF_OBJECT(VkKeychain, pf::Object)
public:
    static constexpr const char* kDefaultDomain = "VkKeychain";

    static std::shared_ptr<VkKeychain> sharedInstance();
    // Where items live, for every store (the platform's keychain unless another is set).
    static std::shared_ptr<VkKeychainBackend> backend();
    static void setBackend(std::shared_ptr<VkKeychainBackend> backend);

    VkKeychain();

    // Nil (or an empty value) sets no default: operations then use "VkKeychain".
    pf::Value defaultDomain() const;
    void setDefaultDomain(const pf::Value& domain);

    // Nil for a nil key, a missing item or any failure.
    pf::Value readValueForKey(const pf::Value& key, const pf::Value& domain = pf::Value());
    void writeValue(const pf::Value& value, const pf::Value& key, const pf::Value& domain = pf::Value());
    void deleteValueForKey(const pf::Value& key, const pf::Value& domain = pf::Value());

    // The cache protocol, without a domain. `removeAllObjects` leaves every item in place.
    bool hasObjectForKey(const pf::Value& key) override;
    pf::Value objectForKey(const pf::Value& key) override;
    void setObject(const pf::Value& object, const pf::Value& key) override;
    void removeObjectForKey(const pf::Value& key) override;
    void removeAllObjects() override {}

    // The service text of an item (domain + application identifier); exposed for tests.
    static std::string serviceForDomain(const std::string& domain);

private:
    struct Address {
        std::string service;
        std::string account;
    };
    std::optional<Address> address(const pf::Value& key, const pf::Value& domain) const;

    mutable std::mutex m_mutex;
    std::optional<std::string> m_defaultDomain{kDefaultDomain};
};

}  // namespace vk
