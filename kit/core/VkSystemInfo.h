#pragma once
// Questions about the device, the running application and its first runs: versions and
// identifiers, URL schemes, the kind of device, screen-mode tests, the local network address,
// and first-run records kept in the standard user defaults ("Vk_version", "Vk_version_<user>").
//
// The application's information dictionary (identifier, versions, URL types...) is set once at
// start-up; the device description (model, system, screen mode) comes from the platform and
// can be replaced by tests.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace vk {

struct VkDeviceDescription {
    std::string model = "iPhone";
    std::string systemName;
    std::string systemVersion;
    double scale = 2;
    // Pixel size of the main screen's current mode; nothing when the screen has no mode.
    std::optional<std::pair<double, double>> currentModeSize = std::make_pair(750.0, 1334.0);
};

class VkSystemInfo {
public:
    // ----- where the answers come from -----
    // The application's information dictionary ("CFBundleIdentifier", "CFBundleVersion",
    // "CFBundleShortVersionString", "CFBundleName", "CFBundleURLTypes", "LSRequiresIPhoneOS").
    static pf::Dict infoDictionary();
    static void setInfoDictionary(pf::Dict info);
    static VkDeviceDescription device();
    // Replaces the device description (null: back to the platform's).
    static void setDeviceProvider(std::function<VkDeviceDescription()> provider);

    // ----- application and system -----
    static std::string OSVersion();
    static std::optional<std::string> appVersion();
    static std::optional<std::string> appIdentifier();
    static std::optional<std::string> appSchema(const std::optional<std::string>& name = std::nullopt);
    static std::string deviceModel();
    static std::optional<std::string> deviceUUID() { return std::nullopt; }
    static float floatVersion();
    static bool requiresPhoneOS();

    // ----- device kind and screen modes -----
    static bool isRetina();
    static bool isDevicePhone();
    static bool isDevicePad();
    // The main screen's mode is width x height pixels, in either orientation.
    static bool isScreenSize(double width, double height);
    static bool isPhone35();
    static bool isPhoneRetina35();
    static bool isPhoneRetina4();
    static bool isPhone6();
    static bool isPhone6P();
    static bool isPhone();
    static bool isPad();
    static bool isPadRetina();

    // ----- network -----
    // Dotted IPv4 address of the interface ("en0" by default); "error" when there is none.
    static std::string localHost(std::string_view interfaceName = "en0");

    // ----- first-run records -----
    static std::string vkVersionKeyWithUser(std::string_view user);
    static bool isFirstRunWithUser(std::string_view user);
    static bool isFirstRunCurrentVersionWithUser(std::string_view user);
    static void setFirstRunWithUser(std::string_view user);
    static void setNotFirstRunWithUser(std::string_view user);
    static bool isFirstRun() { return isFirstRunWithUser(""); }
    static bool isFirstRunCurrentVersion() { return isFirstRunCurrentVersionWithUser(""); }
    static void setFirstRun() { setFirstRunWithUser(""); }
    static void setNotFirstRun() { setNotFirstRunWithUser(""); }
};

}  // namespace vk
