#pragma once
// The application delegate: start-up (notification permission, the analytics and push
// clients, the image engine, the window with the four-tab root container, the navigation-bar
// look, registration with the messaging app, the badge), and the callbacks that arrive later:
// incoming URLs for the messaging app, its share and authorisation answers (a confirmed share
// is credited by the API server and announced with "SHARE_OK"), its requests (each an alert)
// and push payloads (re-posted as "userInfoNotification").
#include <memory>
#include <string>

#include "app/ApplicationKeys.h"
#include "app/MoxTabBarController.h"
#include "platform/services/MessagingApp.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIWindow.h"

namespace app {

// How the launch asked for notification permission (the path depends on the system version).
enum class PermissionRequest { None, NotificationCentre, UserNotificationSettings, RemoteNotificationTypes };

class AppDelegate : public pf::UIResponder, public pf::MessagingAppDelegate, public pf::UIAlertViewDelegate {
    PF_OBJECT(AppDelegate, pf::UIResponder)
public:
    // The application's delegate, when it is an AppDelegate.
    static AppDelegate* shared();

    // The only window. Set before launch (tests hand in theirs), it is used instead of a new one.
    std::shared_ptr<pf::UIWindow> window;
    const std::shared_ptr<MoxTabBarController>& viewController() const { return m_viewController; }

    // application:didFinishLaunchingWithOptions:
    bool didFinishLaunchingWithOptions(const pf::Dict& launchOptions);
    // application:handleOpenURL: and application:openURL:sourceApplication:annotation:
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const pf::Value& annotation);
    // application:didReceiveRemoteNotification:
    void didReceiveRemoteNotification(const pf::Dict& payload);
    // The life-cycle callbacks that do nothing here.
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationDidBecomeActive() {}
    void applicationWillTerminate() {}

    // The messaging app's answers and requests.
    void onResponse(const pf::MessagingResponse& response) override;
    void onRequest(const pf::MessagingRequest& request) override;

    // Start-up steps of their own.
    void startAnalytics();
    void setupViewControllers();
    void customizeTabBarForController(MoxTabBarController& controller);
    void customizeInterface();
    void initShareAppKey();

    PermissionRequest permissionRequest() const { return m_permission; }
    const ApplicationKeys& keys() const { return m_keys; }

    static constexpr const char* kShareOkNotification = "SHARE_OK";
    static constexpr const char* kUserInfoNotification = "userInfoNotification";
    static constexpr const char* kShareCreditedText = "分享成功，10枚金币已存入您的钱包中";
    static constexpr const char* kShareFailedText = "分享失败";
    static constexpr const char* kMessagingDescription = "Quillmere";

private:
    void requestNotificationPermission();
    void creditShare();

    std::shared_ptr<MoxTabBarController> m_viewController;
    ApplicationKeys m_keys;
    PermissionRequest m_permission = PermissionRequest::None;
};

// One tab of the root container as start-up builds it.
struct TabDescription {
    const char* screenClass;
    const char* title;
    const char* image;
};
const TabDescription* tabDescriptions();  // four entries
inline constexpr int kTabCount = 4;

}  // namespace app
