#include "kit/core/VkKeychainBackend.h"

#include <filesystem>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"

namespace vk {

namespace {

pf::Array loadItems(const std::string& path) {
    const auto text = pf::FileUtil::readText(path);
    if (!text) return pf::Array();
    const pf::Value root = pf::json::parse(*text);
    return root["items"].isArray() ? root["items"].array() : pf::Array();
}

bool saveItems(const std::string& path, const pf::Array& items) {
    const auto folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !pf::Sandbox::ensureDirectory(folder)) return false;
    const auto text = pf::json::write(pf::Value(pf::Dict{{"items", pf::Value(items)}}));
    return text && pf::FileUtil::writeFileAtomically(path, *text, 0600);
}

std::ptrdiff_t find(const pf::Array& items, const std::string& service, const std::string& account) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const pf::Value item = items.at(i);
        if (item["service"].textView() == service && item["account"].textView() == account)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

pf::Value makeItem(const std::string& service, const std::string& account, const std::string& label,
                   const std::string& value) {
    return pf::Value(pf::Dict{{"service", pf::Value(service)},
                              {"account", pf::Value(account)},
                              {"label", pf::Value(label)},
                              {"value", pf::Value(value)}});
}

}  // namespace

std::string VkKeychainFileBackend::defaultPath() { return pf::Sandbox::libraryPath() + "/Keychain/items.json"; }

VkKeychainFileBackend::VkKeychainFileBackend(std::string path) : m_path(std::move(path)) {}

std::optional<std::string> VkKeychainFileBackend::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(m_mutex);
    const pf::Array items = loadItems(m_path);
    const auto i = find(items, service, account);
    if (i < 0) return std::nullopt;
    return std::string(items.at(static_cast<std::size_t>(i))["value"].textView());
}

int VkKeychainFileBackend::add(const std::string& service, const std::string& account, const std::string& label,
                               const std::string& value) {
    std::lock_guard lock(m_mutex);
    pf::Array items = loadItems(m_path);
    if (find(items, service, account) >= 0) return DuplicateItem;
    items.push(makeItem(service, account, label, value));
    return saveItems(m_path, items) ? Success : StorageFailed;
}

int VkKeychainFileBackend::update(const std::string& service, const std::string& account, const std::string& label,
                                  const std::string& value) {
    std::lock_guard lock(m_mutex);
    pf::Array items = loadItems(m_path);
    const auto i = find(items, service, account);
    if (i < 0) return ItemNotFound;
    items.set(static_cast<std::size_t>(i), makeItem(service, account, label, value));
    return saveItems(m_path, items) ? Success : StorageFailed;
}

int VkKeychainFileBackend::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(m_mutex);
    pf::Array items = loadItems(m_path);
    const auto i = find(items, service, account);
    if (i < 0) return ItemNotFound;
    items.removeAt(static_cast<std::size_t>(i));
    return saveItems(m_path, items) ? Success : StorageFailed;
}

}  // namespace vk
