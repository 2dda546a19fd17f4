/*
 * Builds the service keys from the settings file in the sandbox's preferences, then lets each
 * non-empty environment variable replace the file's value.
 */
#include "app/ApplicationKeys.h"

#include <cstdlib>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"

namespace app {

std::string applicationKeysPath() {
    return pf::FileUtil::join(pf::Sandbox::preferencesPath(), "application-keys.json");
}

ApplicationKeys loadApplicationKeys() {
    ApplicationKeys keys;
    // A missing file, or one that is not a JSON object, leaves all three keys empty before the
    // environment is read.
    if (auto bytes = pf::FileUtil::readFile(applicationKeysPath())) {
        const pf::Value settings = pf::json::parse(*bytes);
        if (settings.isDict()) {
            keys.serviceKey = settings["serviceKey"].textView();
            keys.analyticsSecret = settings["analyticsSecret"].textView();
            keys.messagingAppId = settings["messagingAppId"].textView();
        }
    }
    auto fromEnvironment = [](const char* name, std::string& out) {
        // An unset or empty variable changes nothing, so it cannot blank a key the file supplied.
        if (const char* v = std::getenv(name); v && *v) out = v;
    };
    fromEnvironment(kServiceKeyVariable, keys.serviceKey);
    fromEnvironment(kAnalyticsSecretVariable, keys.analyticsSecret);
    fromEnvironment(kMessagingAppIdVariable, keys.messagingAppId);
    return keys;
}

}  // namespace app
