/*
 * Stores generic-password items keyed by service and account in one of two backends and picks one
 * backend process-wide. The file backend reloads the whole JSON array on every call, changes it in
 * memory and rewrites it, all under its own mutex. The Secret Service backend makes blocking
 * libsecret calls with a fixed two-attribute schema. Keychain::backend makes its choice lazily
 * under a separate mutex, probing the bus once. setBackend swaps the backend, and a null backend
 * makes the next call probe again.
 */
#include "platform/services/Keychain.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"

namespace pf {

// ----- file backend -----

namespace {

// A missing file and content that does not parse to a JSON array both yield an empty list. A
// corrupt file therefore reads as no items, and the next write replaces it.
Array loadItems(const std::string& path) {
    auto text = FileUtil::readText(path);
    if (!text) return Array();
    Value v = json::parse(*text);
    return v.isArray() ? v.array() : Array();
}

// Linear search for the first item whose service and account both match exactly, or -1 when none
// does. write only replaces that match or appends when none exists, so this class never creates
// duplicates.
std::ptrdiff_t findItem(const Array& items, const std::string& service, const std::string& account) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value item = items.at(i);
        if (item["service"].textView() == service && item["account"].textView() == account)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

bool saveItems(const std::string& path, const Array& items) {
    auto text = json::write(Value(items));
    if (!text) return false;
    // Creates the parent folder before writing when the path contains a slash; if that fails, the
    // save stops with false.
    auto slash = path.rfind('/');
    if (slash != std::string::npos && !Sandbox::ensureDirectory(path.substr(0, slash))) return false;
    return FileUtil::writeFileAtomically(path, *text, 0600);
}

}  // namespace

FileKeychain::FileKeychain(std::string path)
    : m_path(path.empty() ? FileUtil::join(FileUtil::join(Sandbox::libraryPath(), "Keychain"), "items.json")
                          : std::move(path)) {}

std::optional<std::string> FileKeychain::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(m_mutex);
    Array items = loadItems(m_path);
    auto i = findItem(items, service, account);
    if (i < 0) return std::nullopt;
    return items.at(static_cast<std::size_t>(i))["value"].text();
}

bool FileKeychain::write(const std::string& service, const std::string& account, const std::string& value) {
    std::lock_guard lock(m_mutex);
    Array items = loadItems(m_path);
    auto i = findItem(items, service, account);
    Dict item{{"service", service}, {"account", account}, {"value", value}};
    // A new pair is appended and an existing one is overwritten in place, so item order stays
    // stable across rewrites.
    if (i < 0) items.push(Value(item));
    else items.set(static_cast<std::size_t>(i), Value(item));
    return saveItems(m_path, items);
}

bool FileKeychain::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(m_mutex);
    Array items = loadItems(m_path);
    auto i = findItem(items, service, account);
    // Nothing to delete counts as success and leaves the file untouched, matching the rule that
    // remove reports whether the item is absent afterwards.
    if (i < 0) return true;
    items.removeAt(static_cast<std::size_t>(i));
    return saveItems(m_path, items);
}

// ----- Secret Service backend -----

namespace {

// Built once as a function-local static and shared by every libsecret call, so read and remove
// find what write stored through the same name and the two string attributes. The null-named entry
// ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.rewardapp.GenericPassword",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

}  // namespace

bool SecretServiceKeychain::isAvailable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        if (error) g_error_free(error);
        return false;
    }
    // Only a service that is running now counts: starting one on demand can stall for long.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr,
        &error);
    bool owned = false;
    if (reply) {
        gboolean value = FALSE;
        g_variant_get(reply, "(b)", &value);
        owned = value;
        g_variant_unref(reply);
    }
    if (error) g_error_free(error);
    g_object_unref(connection);
    return owned;
}

std::optional<std::string> SecretServiceKeychain::read(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    // Lookup errors and a missing item both end as nothing; the error is only freed, so callers
    // cannot tell the two apart.
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
    if (error) g_error_free(error);
    if (!value) return std::nullopt;
    std::string out(value);
    secret_password_free(value);
    return out;
}

bool SecretServiceKeychain::write(const std::string& service, const std::string& account, const std::string& value) {
    GError* error = nullptr;
    std::string label = service + " " + account;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                             &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error) g_error_free(error);
    return ok;
}

bool SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                               nullptr);
    // The call's return value is ignored; only an error makes remove fail.
    bool ok = error == nullptr;
    if (error) g_error_free(error);
    return ok;
}

// ----- choice -----

namespace {
std::mutex& backendMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<KeychainBackend>& backendSlot() {
    static std::shared_ptr<KeychainBackend> slot;
    return slot;
}
}  // namespace

KeychainBackend& Keychain::backend() {
    std::lock_guard lock(backendMutex());
    auto& slot = backendSlot();
    if (!slot) {
        // The probe runs under the lock, so concurrent first callers wait for a single choice.
        // That choice stays until setBackend replaces it.
        if (SecretServiceKeychain::isAvailable()) slot = std::make_shared<SecretServiceKeychain>();
        else slot = std::make_shared<FileKeychain>();
    }
    return *slot;
}

void Keychain::setBackend(std::shared_ptr<KeychainBackend> backend) {
    std::lock_guard lock(backendMutex());
    backendSlot() = std::move(backend);
}

}  // namespace pf
