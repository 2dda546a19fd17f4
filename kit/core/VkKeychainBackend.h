#pragma once
// Where keychain items live: generic-password items found by service and account, each with a
// label and a text value. Nothing here logs an item's value.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

// Items in one owner-only (0600) file, rewritten atomically on each change and read afresh on
// each access, so they survive restarts and are shared by every process of the application.
class VkKeychainFileBackend : public VkKeychainBackend {
public:
    // <Library>/Keychain/items.json
    static std::string defaultPath();
    explicit VkKeychainFileBackend(std::string path = defaultPath());
    const std::string& path() const { return m_path; }

    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    int add(const std::string& service, const std::string& account, const std::string& label,
            const std::string& value) override;
    int update(const std::string& service, const std::string& account, const std::string& label,
               const std::string& value) override;
    int remove(const std::string& service, const std::string& account) override;

private:
    std::string m_path;
    std::mutex m_mutex;
};

}  // namespace vk
