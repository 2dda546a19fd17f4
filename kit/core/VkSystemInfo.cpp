/*
 * Answers questions about the application and the device from a process-wide state: the info
 * dictionary, an optional device provider and a cached identifier, all guarded by one mutex.
 * Device answers come from the provider when one is set, otherwise from uname and the main screen.
 * Screen-size checks compare pixel sizes in either orientation. First-run flags keep the
 * application version under a per-user defaults key.
 */
#include "kit/core/VkSystemInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIScreen.h"

namespace vk {

namespace {

struct State {
    std::mutex mutex;
    // The defaults used until setInfoDictionary replaces them.
    pf::Dict info{{"CFBundleIdentifier", pf::Value(pf::Sandbox::kApplicationName)},
                  {"CFBundleName", pf::Value(pf::Sandbox::kApplicationName)},
                  {"CFBundleShortVersionString", pf::Value("1.0")},
                  {"CFBundleVersion", pf::Value("1.0")},
                  {"LSRequiresIPhoneOS", pf::Value(true)}};
    std::function<VkDeviceDescription()> provider;
    std::optional<std::string> identifier;
};

State& state() {
    // Heap-held and never freed, so the state stays usable during static destruction.
    static auto* s = new State;
    return *s;
}

VkDeviceDescription platformDevice() {
    // Only system name, version, scale and mode size are filled here; other fields keep their
    // defaults.
    VkDeviceDescription d;
    utsname u{};
    if (::uname(&u) == 0) {
        d.systemName = u.sysname;
        d.systemVersion = u.release;
    }
    // The screen the application was given (a phone-sized profile).
    if (auto screen = pf::UIScreen::mainScreen()) {
        d.scale = screen->scale();
        const pf::CGSize mode = screen->currentModeSize();
        d.currentModeSize = std::make_pair(static_cast<double>(mode.width), static_cast<double>(mode.height));
    }
    return d;
}

bool containsNoCase(std::string_view text, std::string_view part) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        // Both sides are lowercased byte by byte, so "IPAD" contains "ipad".
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

std::optional<std::string> nonEmptyText(const pf::Value& v) {
    if (!v.isString() || v.textView().empty()) return std::nullopt;
    return std::string(v.textView());
}

}  // namespace

pf::Dict VkSystemInfo::infoDictionary() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.info;
}

void VkSystemInfo::setInfoDictionary(pf::Dict info) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.info = std::move(info);
    // The cached identifier is dropped so the next appIdentifier reads the new dictionary.
    s.identifier.reset();
}

VkDeviceDescription VkSystemInfo::device() {
    std::function<VkDeviceDescription()> provider;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        provider = s.provider;
    }
    // The provider runs outside the lock, so it may call back into this class without deadlocking
    // on the non-recursive mutex.
    return provider ? provider() : platformDevice();
}

void VkSystemInfo::setDeviceProvider(std::function<VkDeviceDescription()> provider) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
}

std::string VkSystemInfo::OSVersion() {
    const auto d = device();
    return d.systemName + " " + d.systemVersion;
}

std::optional<std::string> VkSystemInfo::appVersion() {
    const pf::Dict info = infoDictionary();
    // A non-empty CFBundleVersion wins; otherwise the short version string is answered even when
    // it is empty.
    if (auto v = nonEmptyText(info.get("CFBundleVersion"))) return v;
    const pf::Value shortVersion = info.get("CFBundleShortVersionString");
    if (shortVersion.isString()) return std::string(shortVersion.textView());
    return std::nullopt;
}

std::optional<std::string> VkSystemInfo::appIdentifier() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Held once found; a missing identifier is looked up again next time.
    if (!s.identifier) s.identifier = nonEmptyText(s.info.get("CFBundleIdentifier"));
    return s.identifier;
}

std::optional<std::string> VkSystemInfo::appSchema(const std::optional<std::string>& name) {
    const pf::Value types = infoDictionary().get("CFBundleURLTypes");
    // With a name only entries whose CFBundleURLName equals it count; without one the first entry
    // with a non-empty first scheme is answered.
    for (const auto& entry : types.array()) {
        if (name) {
            const pf::Value entryName = entry["CFBundleURLName"];
            if (!entryName.isString() || entryName.textView() != *name) continue;
        }
        const pf::Value schemes = entry["CFBundleURLSchemes"];
        if (schemes.count() > 0)
            if (auto first = nonEmptyText(schemes.at(0))) return first;
    }
    return std::nullopt;
}

std::string VkSystemInfo::deviceModel() { return device().model; }

float VkSystemInfo::floatVersion() {
    const pf::Value v = infoDictionary().get("CFBundleVersion");
    if (!v.isString() && !v.isNumber()) return 0;
    // The version value is converted as a double: "1.0" gives 1.0; other types give 0.
    return static_cast<float>(v.doubleValue());
}

bool VkSystemInfo::requiresPhoneOS() { return infoDictionary().get("LSRequiresIPhoneOS").boolValue(); }

// Exact comparison: only a scale of exactly 2.0 counts.
bool VkSystemInfo::isRetina() { return device().scale == 2.0; }

bool VkSystemInfo::isDevicePhone() {
    const std::string model = deviceModel();
    // Any of the three phone model names, matched case-insensitively, counts as a phone.
    return containsNoCase(model, "iPhone") || containsNoCase(model, "iPod") || containsNoCase(model, "iTouch");
}

bool VkSystemInfo::isDevicePad() { return containsNoCase(deviceModel(), "iPad"); }

bool VkSystemInfo::isScreenSize(double width, double height) {
    const auto mode = device().currentModeSize;
    if (!mode) return false;
    // Either orientation matches: a 480x320 mode satisfies isScreenSize(320, 480).
    return (width == mode->first && height == mode->second) || (width == mode->second && height == mode->first);
}

bool VkSystemInfo::isPhone35() {
    // On a pad device the answer is true only when the application requires the phone system and
    // runs at the pad screen size.
    if (isDevicePad()) return requiresPhoneOS() && isPad();
    return isScreenSize(320, 480);
}

bool VkSystemInfo::isPhoneRetina35() {
    if (isDevicePad()) return requiresPhoneOS() && isPadRetina();
    return isScreenSize(640, 960);
}

bool VkSystemInfo::isPhoneRetina4() { return !isDevicePad() && isScreenSize(640, 1136); }
bool VkSystemInfo::isPhone6() { return !isDevicePad() && isScreenSize(750, 1334); }
bool VkSystemInfo::isPhone6P() { return !isDevicePad() && isScreenSize(1080, 1920); }
// The 750x1334 and 1080x1920 sizes are not included here.
bool VkSystemInfo::isPhone() { return isPhone35() || isPhoneRetina35() || isPhoneRetina4(); }
bool VkSystemInfo::isPad() { return isScreenSize(768, 1024); }
bool VkSystemInfo::isPadRetina() { return isScreenSize(1536, 2048); }

std::string VkSystemInfo::localHost(std::string_view interfaceName) {
    // "error" is answered when the list cannot be read or no IPv4 address is on the named
    // interface.
    std::string address = "error";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return address;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        if (interfaceName != a->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) address = text;  // the last one wins
    }
    ::freeifaddrs(list);
    return address;
}

std::string VkSystemInfo::vkVersionKeyWithUser(std::string_view user) {
    // An empty user gives "Vk_version"; user "bob" gives "Vk_version_bob".
    return user.empty() ? std::string("Vk_version") : "Vk_version_" + std::string(user);
}

bool VkSystemInfo::isFirstRunWithUser(std::string_view user) {
    return pf::UserDefaults::standard().object(vkVersionKeyWithUser(user)).isNil();
}

bool VkSystemInfo::isFirstRunCurrentVersionWithUser(std::string_view user) {
    if (isFirstRun()) return true;
    const pf::Value stored = pf::UserDefaults::standard().object(vkVersionKeyWithUser(user));
    const auto version = appVersion();
    // Anything but stored text equal to the current appVersion counts as a first run of this
    // version; a missing version always does.
    return !(stored.isString() && version && stored.textView() == *version);
}

void VkSystemInfo::setFirstRunWithUser(std::string_view user) {
    auto& defaults = pf::UserDefaults::standard();
    // Removing the key makes isFirstRunWithUser answer true again for this user.
    defaults.remove(vkVersionKeyWithUser(user));
    defaults.synchronize();
}

void VkSystemInfo::setNotFirstRunWithUser(std::string_view user) {
    auto& defaults = pf::UserDefaults::standard();
    const auto version = appVersion();
    // The current version is stored, so isFirstRunCurrentVersionWithUser answers false until the
    // version changes.
    defaults.set(vkVersionKeyWithUser(user), version ? pf::Value(*version) : pf::Value());
    defaults.synchronize();
}

}  // namespace vk
