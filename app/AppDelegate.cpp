/*
 * Runs the application's start-up and answers the callbacks that arrive afterwards. Launch loads
 * the service keys first, because the push, analytics and messaging steps each run only when their
 * keys are present. It then builds the window and the four-tab root from `kTabs`, applies the bar
 * look, and clears the badge. Push payloads, incoming URLs and the messaging app's responses and
 * requests come back through weakly held handlers, or through `this` handed to the messaging
 * client. A confirmed share is then credited by a request to the API server.
 */
#include "app/AppDelegate.h"

#include <cstdio>

#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/RequestHelper.h"
#include "kit/core/VkSystemInfo.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Services.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace app {

namespace {

// Each tab is a screen class made by name, its title, and its tab image. The order here is the
// order of the tabs and of the tab-bar items styled below.
const TabDescription kTabs[kTabCount] = {
    {"MainViewController", "首页", "标签栏抢红包.png"},
    {"TaskSuperVC", "任务中心", "标签栏中大奖.png"},
    {"MallViewController", "商城", "标签栏赚金币.png"},
    {"MineViewController", "我的", "标签栏我的.png"},
};

// Example: ("openID: %@", {"abc"}) gives "openID: abc". A placeholder with no value left is
// dropped. Values left over are ignored, and any other "%" is copied unchanged.
std::string format(const char* pattern, std::initializer_list<std::string> values) {
    // Fills each "%@" / "%lu" in order; the texts here come from the messaging app, so they
    // are only ever data, never a format.
    std::string out;
    auto it = values.begin();
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && (p[1] == '@' || (p[1] == 'l' && p[2] == 'u'))) {
            if (it != values.end()) out += *it++;
            // Skips past the placeholder's letters: one for "%@", two for "%lu". The loop's own
            // ++p then steps over the last one.
            p += p[1] == '@' ? 1 : 2;
            continue;
        }
        out += *p;
    }
    return out;
}

}  // namespace

const TabDescription* tabDescriptions() { return kTabs; }

void AppDelegate::declareClass(pf::ClassBuilder<AppDelegate>& c) {
    c.property("window", "UIWindow", [](const AppDelegate& d) { return pf::Value(d.window); },
               [](AppDelegate& d, const pf::Value& v) { d.window = v.as<pf::UIWindow>(); })
        .property("viewController", "MoxTabBarController",
                  [](const AppDelegate& d) { return pf::Value(d.m_viewController); }, nullptr)
        .protocol("UIApplicationDelegate")
        .protocol("WXApiDelegate");
}

AppDelegate* AppDelegate::shared() {
    auto application = pf::UIApplication::sharedApplication();
    // Null when there is no application yet or its delegate is some other class.
    return application ? dynamic_cast<AppDelegate*>(application->delegate.get()) : nullptr;
}

bool AppDelegate::didFinishLaunchingWithOptions(const pf::Dict& launchOptions) {
    m_keys = loadApplicationKeys();
    requestNotificationPermission();
    startAnalytics();

    pf::PushClient& push = pf::Services::push();
    // The payload handler holds the delegate weakly and is set even without push keys. It then
    // does nothing once the delegate is gone.
    std::weak_ptr<AppDelegate> weak = self<AppDelegate>();
    push.setPayloadHandler([weak](const pf::Dict& payload) {
        if (auto d = weak.lock()) d->didReceiveRemoteNotification(payload);
    });
    if (m_keys.hasPush()) {
        push.start(m_keys.serviceKey, launchOptions);
        push.registerForRemoteNotifications();
        push.setLogEnabled(true);
    }

    vk::VkHttpEngine::setDefaultImageEngine(vk::RequestHelper::webImageEngine());

    // A window handed in before launch is kept; only without one is a full-screen window made.
    if (!window) window = pf::make<pf::UIWindow>(pf::UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(pf::UIColor::whiteColor());

    // The tab container must exist before it becomes the root, and before `customizeInterface`
    // styles the tabs' navigation stacks.
    setupViewControllers();
    window->setRootViewController(m_viewController);
    window->makeKeyAndVisible();

    customizeInterface();
    initShareAppKey();
    pf::UIApplication::sharedApplication()->applicationIconBadgeNumber = 0;
    return true;
}

void AppDelegate::requestNotificationPermission() {
    // The system version decides which interface asks for badge, sound and alert together.
    const double version = pf::Value(vk::VkSystemInfo::device().systemVersion).doubleValue();
    if (version >= 10) {
        m_permission = PermissionRequest::NotificationCentre;
        // The authorisation answer arrives later; granted, it registers for remote
        // notifications (the desktop grants it).
        pf::RunLoop::main().post([] { pf::Services::push().registerForRemoteNotifications(); });
    } else if (version >= 8) {
        m_permission = PermissionRequest::UserNotificationSettings;
    } else {
        m_permission = PermissionRequest::RemoteNotificationTypes;
    }
}

void AppDelegate::startAnalytics() {
    // Analytics needs both the service key and the secret; push alone needs only the key.
    if (!m_keys.hasAnalytics()) return;
    pf::AnalyticsConfig config;
    config.appKey = m_keys.serviceKey;
    config.secret = m_keys.analyticsSecret;
    config.logEnabled = true;
    pf::Services::analytics().start(config);
}

void AppDelegate::setupViewControllers() {
    std::vector<std::shared_ptr<pf::UIViewController>> tabs;
    for (const TabDescription& tab : kTabs) {
        auto screen = vk::makeControllerNamed(tab.screenClass, pf::Value());
        // A class name that makes no controller still gets a plain one, so the container always
        // holds four navigation stacks.
        if (!screen) screen = pf::make<pf::UIViewController>();
        tabs.push_back(pf::make<pf::UINavigationController>(screen));
    }
    m_viewController = pf::make<MoxTabBarController>();
    m_viewController->setViewControllers(std::move(tabs));
    customizeTabBarForController(*m_viewController);
}

void AppDelegate::customizeTabBarForController(MoxTabBarController& controller) {
    const auto& items = controller.tabBar()->items();
    const auto selectedBackground = vk::image("tabbar_selected_background");
    const auto normalBackground = vk::image("tabbar_normal_background");
    // Bounded by both the item count and `kTabCount`: extra items stay unstyled, and fewer items
    // end the loop early.
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(kTabCount); ++i) {
        items[i]->setBackgroundSelectedImage(selectedBackground, normalBackground);
        items[i]->setFinishedSelectedImage(vk::image(kTabs[i].image), pf::Value(kTabs[i].title));
    }
}

void AppDelegate::customizeInterface() {
    NavigationBarLook look;
    look.backgroundImage = vk::image("导航条背景");
    look.titleTextAttributes.font = pf::UIFont::boldSystemFontOfSize(18);
    look.titleTextAttributes.foregroundColor = pf::UIColor::blackColor();
    setNavigationBarLook(std::move(look));
    // The tabs' bars are on screen already; later stacks take the look when they appear.
    if (m_viewController)
        for (auto& tab : m_viewController->viewControllers())
            if (auto* nav = dynamic_cast<pf::UINavigationController*>(tab.get())) applyNavigationBarLook(*nav);
}

void AppDelegate::initShareAppKey() {
    // Without a messaging identifier the app is not registered and no URL opener is set.
    if (!m_keys.hasMessaging()) return;
    pf::MessagingApp& messaging = pf::Services::messaging();
    messaging.registerApp(m_keys.messagingAppId, kMessagingDescription);
    std::weak_ptr<AppDelegate> weak = self<AppDelegate>();
    messaging.setURLOpener([weak](const std::string& url) {
        auto d = weak.lock();
        // Once the delegate is gone, incoming URLs are reported as not handled.
        return d && d->handleOpenURL(url);
    });
}

// Passing `this` makes the messaging client deliver its responses and requests to `onResponse` and
// `onRequest`.
bool AppDelegate::handleOpenURL(const std::string& url) { return pf::Services::messaging().handleOpenURL(url, this); }

bool AppDelegate::openURL(const std::string& url, const std::string&, const pf::Value&) { return handleOpenURL(url); }

void AppDelegate::didReceiveRemoteNotification(const pf::Dict& payload) {
    // Observers get the delegate as the object, and the payload only as its description text under
    // "userinfo". The push client sees the payload after them.
    pf::NotificationCenter::defaultCenter().post(kUserInfoNotification, pf::Value(self()),
                                                 pf::Dict{{"userinfo", pf::Value(payload).description()}});
    pf::Services::push().handleRemoteNotification(payload);
}

void AppDelegate::onResponse(const pf::MessagingResponse& response) {
    if (const auto* share = std::get_if<pf::ShareResponse>(&response)) {
        // Only a share that reports success is credited. Any error code shows the share-failed
        // toast.
        if (share->errorCode == pf::kMessagingSuccess) creditShare();
        else ToastView::showMessage(kShareFailedText);
    } else if (std::holds_alternative<pf::AuthResponse>(response)) {
        // An authorisation response always shows the share-failed text here; other response kinds
        // do nothing.
        ToastView::showMessage(kShareFailedText);
    }
}

void AppDelegate::creditShare() {
    ApiCall call;
    call.path = formatApiPath("/user.php?action=doshare&token=%@", {Utility::getToken()});
    // Crediting changes the server's state, so the stored reply is never used.
    call.cacheOption = 0;
    // The overlay covers the whole window, since the share can finish while any screen is shown.
    call.overlayView = window;
    // An empty reply carries no record: a failure, not a credit.
    call.arrived = [](const pf::HttpResponse&, const pf::Bytes& body) {
        if (body.empty()) ToastView::showMessage(kRequestFailedText);
    };
    // The mapped record is saved before the toast and the SHARE_OK notice, so observers of the
    // notice read the updated user.
    call.succeeded = expectUserRecord(false, [](const std::shared_ptr<CreateguestMolde>& record) {
        Utility::setSaveUserInfo(record);
        ToastView::showMessage(kShareCreditedText);
        pf::NotificationCenter::defaultCenter().post(kShareOkNotification);
    });
    sendApiRequest(std::move(call));
}

void AppDelegate::onRequest(const pf::MessagingRequest& request) {
    std::shared_ptr<pf::UIAlertView> alert;
    // The alerts' delegate is this object, so their button answers come back here.
    auto delegate = std::static_pointer_cast<AppDelegate>(shared_from_this());
    if (const auto* content = std::get_if<pf::ContentRequest>(&request)) {
        alert = pf::make<pf::UIAlertView>("微信请求App提供内容", format("openID: %@", {content->openID}), delegate,
                                          "OK", std::vector<std::string>{});
        // Only the content-request alert carries tag 1000, which tells it apart from the other
        // two.
        alert->setTag(1000);
    } else if (const auto* show = std::get_if<pf::ShowContentRequest>(&request)) {
        alert = pf::make<pf::UIAlertView>(
            "微信请求App显示内容",
            format("openID: %@, 标题：%@ \n内容：%@ \n附带信息：%@ \n缩略图:%lu bytes\n附加消息:%@\n",
                   {show->openID, show->title, show->description, show->extInfo, std::to_string(show->thumbSize),
                    show->messageExt}),
            delegate, "OK", std::vector<std::string>{});
    } else if (const auto* launch = std::get_if<pf::LaunchRequest>(&request)) {
        alert = pf::make<pf::UIAlertView>("从微信启动",
                                          format("openID: %@, messageExt:%@", {launch->openID, launch->messageExt}),
                                          delegate, "OK", std::vector<std::string>{});
    }
    // A request of any other kind leaves `alert` null, and nothing is shown.
    if (alert) alert->show();
}

}  // namespace app
