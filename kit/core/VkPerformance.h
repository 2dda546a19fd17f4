#pragma once
// Named time marks and the interval between two of them, a timing log line, the API server's
// base address, a saved address and a saved login value.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/runtime/Object.h"

namespace vk {

class VkPerformance : public pf::Object {
    PF_OBJECT(VkPerformance, pf::Object)
public:
    // The environment variable that points the application at another API server.
    static constexpr const char* kApiBaseVariable = "APP_API_BASE_URL";
    static constexpr const char* kBuiltInApiBase = "http://127.0.0.1:8080";
    static constexpr const char* kLoginValueKey = "NOTH--QNFOZ-YQTZHC-KQDMLJGTS-ELUAIYWK-NFN-XNYDTSAJ-WOL-YI";
    static constexpr const char* kSavedUrlKey = "httphttphttp";

    static std::shared_ptr<VkPerformance> sharedInstance();

    // Monotonic seconds (the main run loop's clock).
    static double timestamp();
    // Marks the tag with the current wall-clock time and answers it.
    static double markTag(std::string_view tag);
    // The distance in seconds between two marked tags (both forgotten when `remove`); 0 when
    // either is missing.
    static double betweenTag(std::string_view a, std::string_view b, bool remove = true);
    static void watchClass(const pf::Class*, std::string_view = {}) {}
    // Logs "<function> '<name>' = <seconds with 6 decimals>(s)".
    static void recordName(std::string_view name, double seconds);

    // The login value is a secret: it lives in the keychain store, never in the defaults file.
    static void setloginValue(const pf::Value& value);
    static pf::Value getMyLoginValue();
    static void setSaveHttpUrl(std::string_view url);
    // The API server's base address (scheme and host, no trailing "/"); the saved address does
    // not change it.
    static std::string getHttpUrl();

    pf::Dict tags;
    const pf::Dict& records() const { return m_records; }

private:
    std::mutex m_mutex;
    pf::Dict m_records;
};

}  // namespace vk
