#pragma once
// The three application keys of the outside services: the analytics and push key, the
// analytics secret and the messaging-app identifier. They come from the settings, never from
// the code: the environment (APP_SERVICE_KEY, APP_ANALYTICS_SECRET, APP_MESSAGING_APP_ID) wins,
// else the owner-only file <Library>/Preferences/application-keys.json of the sandbox
// ({"serviceKey": ..., "analyticsSecret": ..., "messagingAppId": ...}). Without them the
// stand-in clients stay off. Nothing here logs a key.
#include <string>

namespace app {

struct ApplicationKeys {
    std::string serviceKey;       // analytics and push
    std::string analyticsSecret;  // analytics
    std::string messagingAppId;   // messaging app

    bool hasAnalytics() const { return !serviceKey.empty() && !analyticsSecret.empty(); }
    bool hasPush() const { return !serviceKey.empty(); }
    bool hasMessaging() const { return !messagingAppId.empty(); }
};

ApplicationKeys loadApplicationKeys();
// The settings file's path.
std::string applicationKeysPath();

inline constexpr const char* kServiceKeyVariable = "APP_SERVICE_KEY";
inline constexpr const char* kAnalyticsSecretVariable = "APP_ANALYTICS_SECRET";
inline constexpr const char* kMessagingAppIdVariable = "APP_MESSAGING_APP_ID";

}  // namespace app
