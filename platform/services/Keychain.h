#pragma once
// Generic-password items found by service and account. Stored in the Secret Service when the
// session bus offers one, else in an owner-only (0600) file in the sandbox. Values never reach
// the log.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pf {

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
    // Adds the item or replaces its value; false when the store refused.
    virtual bool write(const std::string& service, const std::string& account, const std::string& value) = 0;
    // True when no such item exists afterwards.
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    virtual const char* name() const = 0;
};

// Items in one JSON file, rewritten whole on each change (temporary file, rename), mode 0600 in
// an owner-only folder.
class FileKeychain final : public KeychainBackend {
public:
    // Empty: <library>/Keychain/items.json in the sandbox.
    explicit FileKeychain(std::string path = {});
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    bool write(const std::string& service, const std::string& account, const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    const char* name() const override { return "file"; }
    const std::string& path() const { return m_path; }

private:
    std::mutex m_mutex;
    std::string m_path;
};

// The desktop's Secret Service (through libsecret).
class SecretServiceKeychain final : public KeychainBackend {
public:
    // True when a session bus is there and a Secret Service answers on it (quick test).
    static bool isAvailable();
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    bool write(const std::string& service, const std::string& account, const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    const char* name() const override { return "secret-service"; }
};

namespace Keychain {
// The backend in use: chosen on first use (Secret Service when available, else the file).
KeychainBackend& backend();
// Tests and start-up code replace it; null returns to the automatic choice.
void setBackend(std::shared_ptr<KeychainBackend> backend);
}  // namespace Keychain

}  // namespace pf
