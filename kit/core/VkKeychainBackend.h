#pragma once
// Where keychain items live, as the keychain store speaks to it: generic-password items found
// by service and account, added or updated with a status. The default goes to the platform's
// keychain (the Secret Service where a session bus offers one, else an owner-only file).
// Nothing here logs an item's value.
#include <memory>
#include <optional>
#include <string>

namespace pf {
class KeychainBackend;
}

namespace vk {

class VkKeychainBackend {
public:
    enum Status : int { Success = 0, ItemNotFound = 1, DuplicateItem = 2, StorageFailed = 3 };

    virtual ~VkKeychainBackend() = default;
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
    // Fails with DuplicateItem when the item exists.
    virtual int add(const std::string& service, const std::string& account, const std::string& label,
                    const std::string& value) = 0;
    // Fails with ItemNotFound when the item does not exist.
    virtual int update(const std::string& service, const std::string& account, const std::string& label,
                       const std::string& value) = 0;
    virtual int remove(const std::string& service, const std::string& account) = 0;
};

// Items in a platform keychain backend: the one the platform chose (null), or a given one.
class VkPlatformKeychainBackend : public VkKeychainBackend {
public:
    explicit VkPlatformKeychainBackend(std::shared_ptr<pf::KeychainBackend> backend = nullptr);

    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    int add(const std::string& service, const std::string& account, const std::string& label,
            const std::string& value) override;
    int update(const std::string& service, const std::string& account, const std::string& label,
               const std::string& value) override;
    int remove(const std::string& service, const std::string& account) override;

private:
    pf::KeychainBackend& store();
    std::shared_ptr<pf::KeychainBackend> m_backend;
};

}  // namespace vk
