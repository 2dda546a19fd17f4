// The launched application: start-up, the tab bar with its guest gate and re-tap rule, and the
// behaviour every screen inherits (back button, tab-bar hiding, lifecycle hooks).
#include "app/PersonVC.h"
#include "app/ScreenConventions.h"
#include "app/WebVC.h"
#include "kit/core/VkSystemInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

using app::MoxTabBarController;

// A screen that notes the hooks the installed behaviour sends it.
class HookProbeVC : public pf::UIViewController {
    // Registered by name before use, so the installed screen behaviour can find the hook methods
    // that declareClass binds below.
    PF_OBJECT(HookProbeVC, pf::UIViewController)
public:
    // Not owned: it points at a vector in the test's scope, which must outlive the probe so the
    // destroy hooks, noted while the probe is destroyed, land in it. With it null, every hook
    // still runs but nothing is noted.
    std::vector<std::string>* journal = nullptr;
    void note(const char* what) {
        if (journal) journal->push_back(what);
    }
};
// Binds each of the ten hook names to a method that notes that same name, so the journal shows
// which hooks the installed behaviour calls and in what order. The lambda captures a string
// literal, which lives for the whole program.
void HookProbeVC::declareClass(pf::ClassBuilder<HookProbeVC>& c) {
    for (const char* hook : {"createFields", "createViews", "createEvents", "loadData", "destroyEvents", "destroyViews",
                             "destroyFields", "cleanData", "enterVkBackground", "enterForeground"})
        c.method(hook, [hook](HookProbeVC& vc) { vc.note(hook); });
}

// The screens of the home, task-centre and mall tabs live in modules above app; the shell's tests
// stand in for them.
#define TAB_STAND_IN(Name)                     \
    class Name : public pf::UIViewController { \
        PF_OBJECT(Name, pf::UIViewController)  \
    };                                         \
    void Name::declareClass(pf::ClassBuilder<Name>&) {}
// Empty screens under the class names that the first three tabs expect. AppShellTest registers
// them before launch.
TAB_STAND_IN(MainViewController)
TAB_STAND_IN(TaskSuperVC)
TAB_STAND_IN(MallViewController)
#undef TAB_STAND_IN

class AppShellTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        for (const pf::Class* cls :
             {&MainViewController::staticClass(), &TaskSuperVC::staticClass(), &MallViewController::staticClass()})
            pf::Class::registerClass(*cls);
        LaunchedAppTest::SetUp();
    }
};

// Checks the launched state. There are four navigation stacks, each with one root of the expected
// class, title and selected images. Tab 0 is selected, and only its root's view is loaded and
// placed in the window. The outside services are started from the keys.
TEST_F(AppShellTest, LaunchBuildsTheFourTabsAndSelectsTheFirst) {
    EXPECT_EQ(delegate->viewController(), ui().window().rootViewController());
    ASSERT_EQ(4u, tabs().viewControllers().size());
    const char* classes[] = {"MainViewController", "TaskSuperVC", "MallViewController", "MineViewController"};
    const char* titles[] = {"首页", "任务中心", "商城", "我的"};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(1u, nav(i).viewControllers().size());
        EXPECT_EQ(classes[i], nav(i).viewControllers()[0]->className());
        EXPECT_EQ(titles[i], tabs().tabBar()->items()[i]->title());
        EXPECT_TRUE(tabs().tabBar()->items()[i]->finishedSelectedImage()) << i;
        EXPECT_TRUE(tabs().tabBar()->items()[i]->backgroundSelectedImage()) << i;
    }
    EXPECT_EQ(0u, tabs().selectedIndex());
    EXPECT_EQ(tabs().tabBar()->items()[0].get(), tabs().tabBar()->selectedItem());
    EXPECT_TRUE(nav(0).viewControllers()[0]->isViewLoaded());
    // Tab roots load their views only when shown, so the second root's view is not loaded yet.
    EXPECT_FALSE(nav(1).viewControllers()[0]->isViewLoaded());
    EXPECT_EQ(ui().windowPtr().get(), nav(0).viewControllers()[0]->view()->window());
    EXPECT_FALSE(tabs().isTabBarHidden());
    // The navigation-bar look reached the first tab's bar.
    EXPECT_TRUE(nav(0).navigationBar()->backgroundImageForBarMetrics());

    // Outside services, in the order of start-up, with the keys from the settings.
    EXPECT_TRUE(analytics->started);
    // The fakes record what start-up handed them, so the app key and log flag can be compared
    // here.
    EXPECT_EQ("0123456789abcdef01234567", analytics->config.appKey);
    EXPECT_TRUE(analytics->config.logEnabled);
    EXPECT_TRUE(push->started);
    EXPECT_TRUE(push->registered);
    EXPECT_TRUE(push->logEnabled);
    EXPECT_EQ("wx0123456789abcdef", messaging->identifier());
    EXPECT_EQ("Quillmere", messaging->appDescription());
    // Start-up leaves the icon badge at zero.
    EXPECT_EQ(0, pf::UIApplication::sharedApplication()->applicationIconBadgeNumber);
}

// The keys come from environment variables. Fresh fakes are needed because the launch in SetUp
// already started the old ones. With the variables unset, the relaunch starts neither client and
// sets no messaging identifier, and the delegate refuses a share answer URL.
TEST_F(AppShellTest, WithoutKeysTheOutsideClientsStayOff) {
    unsetenv(app::kServiceKeyVariable);
    unsetenv(app::kAnalyticsSecretVariable);
    unsetenv(app::kMessagingAppIdVariable);
    analytics = std::make_shared<pf::FakeAnalyticsClient>();
    push = std::make_shared<pf::FakePushClient>();
    messaging = std::make_shared<pf::FakeMessagingApp>();
    pf::Services::setAnalytics(analytics);
    pf::Services::setPush(push);
    pf::Services::setMessaging(messaging);
    launch();
    EXPECT_FALSE(analytics->started);
    EXPECT_FALSE(push->started);
    EXPECT_EQ("", messaging->identifier());
    EXPECT_FALSE(delegate->handleOpenURL(messaging->shareResponseURL(0)));
}

// Each case installs a device reporting one system version and relaunches. 10.3 gives the
// notification centre, 9.0 and 8.4 give the user-notification settings, and 7.1 gives the
// remote-notification types.
TEST_F(AppShellTest, PermissionRequestFollowsTheSystemVersion) {
    struct Case {
        const char* version;
        app::PermissionRequest expected;
    };
    for (const Case& c : {Case{"10.3", app::PermissionRequest::NotificationCentre},
                          Case{"9.0", app::PermissionRequest::UserNotificationSettings},
                          Case{"8.4", app::PermissionRequest::UserNotificationSettings},
                          Case{"7.1", app::PermissionRequest::RemoteNotificationTypes}}) {
        // The lambda captures c by reference. This holds only because it is called during the
        // launch below, while c is alive. The provider is cleared after the loop so later cases
        // see the real device.
        vk::VkSystemInfo::setDeviceProvider([&] {
            vk::VkDeviceDescription d;
            d.systemVersion = c.version;
            return d;
        });
        launch();
        EXPECT_EQ(c.expected, delegate->permissionRequest()) << c.version;
    }
    vk::VkSystemInfo::setDeviceProvider(nullptr);
}

// With no saved user, tapping the fourth tab does not select it. The selection stays on tab 1, and
// LoginVC is pushed onto tab 1's stack instead.
TEST_F(AppShellTest, AGuestTappingMineGetsTheLoginScreenOnTheCurrentTab) {
    registerLoginStandIn();
    tapTab(1);
    ASSERT_EQ(1u, tabs().selectedIndex());
    tapTab(3);
    EXPECT_EQ(1u, tabs().selectedIndex());
    EXPECT_EQ(tabs().tabBar()->items()[1].get(), tabs().tabBar()->selectedItem());
    ASSERT_EQ(2u, nav(1).viewControllers().size());
    EXPECT_EQ("LoginVC", nav(1).topViewController()->className());
    EXPECT_TRUE(tabs().isTabBarHidden());  // a pushed screen hides the bar...
    tabs().setTabBarHidden(false);         // ...which a login screen may show again
    // Lets the bar's reappearance settle on the manual clock before the driver taps it.
    advance(0.1);
    tapTab(3);  // while the login screen is on top: no second one
    EXPECT_EQ(2u, nav(1).viewControllers().size());
}

// A saved username is enough to count as signed in, so the same tap selects tab 3 and its root
// stays MineViewController.
TEST_F(AppShellTest, ASignedInUserSelectsMine) {
    app::Utility::saveUsername(pf::Value("13800138000"));
    tapTab(3);
    EXPECT_EQ(3u, tabs().selectedIndex());
    EXPECT_EQ("MineViewController", nav(3).viewControllers().front()->className());
    EXPECT_EQ(tabs().tabBar()->items()[3].get(), tabs().tabBar()->selectedItem());
}

// Pushing onto a root screen gives the pushed screen a back item and hides the tab bar. The
// content then takes the full 667-point height. Going back restores the 49-point bar across the
// 375-point width at y 618.
TEST_F(AppShellTest, PushedScreensGetBackAndHideTheBarRootScreensShowIt) {
    auto root = nav(0).viewControllers()[0];
    auto pushed = vk::pushVC(*root, "EarnDetailVC");
    ASSERT_TRUE(pushed);
    advance(0.5);
    ASSERT_TRUE(pushed->navigationItem()->leftBarButtonItem());
    EXPECT_EQ("返回", pushed->navigationItem()->leftBarButtonItem()->title);
    {
        // Drawn white, as its item is tinted.
        pf::UIView* v = driver().findByText("返回");
        while (v && !dynamic_cast<pf::UIButton*>(v)) v = v->superview();
        // The loop above climbs from the label holding the text to the button that encloses it. It
        // ends null if no button does.
        ASSERT_TRUE(v);
        EXPECT_TRUE(static_cast<pf::UIButton*>(v)->titleLabel()->textColor()->isEqualTo(*pf::UIColor::whiteColor()));
    }
    EXPECT_FALSE(root->navigationItem()->leftBarButtonItem());
    EXPECT_TRUE(tabs().isTabBarHidden());
    EXPECT_TRUE(tabs().tabBar()->isHidden());
    // 667 is the whole screen height. With the bar hidden, both the content view and the stack's
    // view fill it.
    EXPECT_DOUBLE_EQ(667, tabs().contentView()->frame().height());
    EXPECT_DOUBLE_EQ(667, nav(0).view()->frame().height());

    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.5);
    EXPECT_EQ(1u, nav(0).viewControllers().size());
    EXPECT_FALSE(tabs().isTabBarHidden());
    EXPECT_FALSE(tabs().tabBar()->isHidden());
    // At the root, the content ends 49 points higher, at 618, exactly where the bar's frame
    // begins.
    EXPECT_DOUBLE_EQ(667 - 49, tabs().contentView()->frame().height());
    EXPECT_EQ(pf::CGRect(0, 667 - 49, 375, 49), tabs().tabBar()->frame());
}

// With three screens stacked, tapping the selected tab pops back to its root. A second tap at the
// root changes nothing.
TEST_F(AppShellTest, RetappingTheSelectedTabPopsToItsRoot) {
    auto root = nav(0).viewControllers()[0];
    vk::pushVC(*root, "EarnDetailVC");
    advance(0.5);
    vk::pushVC(*nav(0).topViewController(), "WebVC", pf::Value(server.url("/howtoplay.php")));
    advance(0.5);
    ASSERT_EQ(3u, nav(0).viewControllers().size());
    tabs().setTabBarHidden(false);  // the bar must be on screen to be tapped
    advance(0.1);
    tapTab(0);
    EXPECT_EQ(1u, nav(0).viewControllers().size());
    EXPECT_EQ(0u, tabs().selectedIndex());
    tapTab(0);  // again at the root: nothing
    EXPECT_EQ(1u, nav(0).viewControllers().size());
    EXPECT_EQ(0u, tabs().selectedIndex());

    // Tabs are numbered 0 to 3, so index 4 is ignored and the selection stays 0.
    tabs().setSelectedIndex(4);
    EXPECT_EQ(0u, tabs().selectedIndex());
}

// A modally presented screen is not pushed, so it gets no back item and the tab bar stays shown.
// It is dismissed again and the clock advanced so the transition ends inside the case.
TEST_F(AppShellTest, ModallyPresentedScreensGetNoBackButtonAndLeaveTheBar) {
    auto presented = vk::modalVC(*nav(0).viewControllers()[0], "EarnDetailVC", "");
    ASSERT_TRUE(presented);
    advance(0.6);
    EXPECT_FALSE(presented->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(tabs().isTabBarHidden());
    vk::dismissModalVC(*presented);
    advance(0.6);
}

// The presented stack's root gets no back item, but the second screen pushed on it does. Tapping
// that back item pops it and also dismisses the whole stack: nothing is left presented over tab 0,
// and the stack keeps its one root.
TEST_F(AppShellTest, BackInAPresentedStackPopsAndDismissesTheStack) {
    auto presentedNav = vk::modalVC(*nav(0).viewControllers()[0], "EarnDetailVC", "UINavigationController");
    ASSERT_TRUE(presentedNav);
    advance(0.6);
    auto& stack = static_cast<pf::UINavigationController&>(*presentedNav);
    auto second = vk::pushVC(*stack.topViewController(), "EarnDetailVC");
    advance(0.6);
    ASSERT_TRUE(second->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(driver().tapText("返回"));
    advance(1.0);
    EXPECT_EQ(nullptr, nav(0).viewControllers()[0]->presentedViewController());
    EXPECT_EQ(1u, stack.viewControllers().size());
}

TEST_F(AppShellTest, LifecycleHooksRunInTheirOrder) {
    pf::Class::registerClass(HookProbeVC::staticClass());
    std::vector<std::string> journal;
    {
        // The scope bounds the probe's life, so leaving it runs the destroy hooks while the
        // journal is still alive. Loading the view runs the four create hooks in order.
        auto probe = pf::make<HookProbeVC>();
        probe->journal = &journal;
        probe->view();
        EXPECT_EQ((std::vector<std::string>{"createFields", "createViews", "createEvents", "loadData"}), journal);
        journal.clear();
        pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);
        pf::NotificationCenter::defaultCenter().post(pf::kWillEnterForegroundNotification);
        EXPECT_EQ((std::vector<std::string>{"enterVkBackground", "enterForeground"}), journal);
        journal.clear();
        // The memory warning runs cleanData because the view is in no window.
        probe->didReceiveMemoryWarning();  // its view is in no window
        EXPECT_EQ((std::vector<std::string>{"cleanData"}), journal);
        journal.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"destroyEvents", "destroyViews", "destroyFields"}), journal);
    journal.clear();
    // With the probe gone, its observers are gone too, so a background notification notes nothing.
    pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(app::screenConventionsInstalled());
}

// Covers the ways the web screen takes its address. A plain string gets the title 活动详情. A
// dictionary under isGotoUrl gets 领取奖品. A dictionary without that key gets no title and no
// address. The odd strings in the loop keep the default title but reach neither the web view nor
// the server.
TEST_F(AppShellTest, WebPageTitlesAddressesAndItsBackButtonOnlyPops) {
    auto root = nav(0).viewControllers()[0];
    const std::string address = server.url("/howtoplay.php?b=1");
    auto byText = std::dynamic_pointer_cast<app::WebVC>(vk::pushVC(*root, "WebVC", pf::Value(address)));
    ASSERT_TRUE(byText);
    advance(0.5);
    EXPECT_EQ("活动详情", byText->title());
    EXPECT_EQ(address, byText->loadedAddress());
    ASSERT_TRUE(byText->webview.lock());
    EXPECT_EQ(address, byText->webview.lock()->currentURL()) << "the address goes to the web view unchanged";
    ASSERT_TRUE(byText->navigationItem()->rightBarButtonItem());
    EXPECT_EQ("刷新", byText->navigationItem()->rightBarButtonItem()->title);
    // Waits in real time, because the page comes from the loopback server rather than the manual
    // clock.
    ASSERT_TRUE(waitUntil([&] { return !byText->webview.lock()->isLoading(); }));
    // Something it presents stays: its back button only pops.
    auto shown = vk::modalVC(*byText, "EarnDetailVC", "");
    advance(0.6);
    // bakcVC: is the selector the screen's back button sends. It pops the web screen, but the
    // screen it presented stays presented on the tab controller.
    byText->send("bakcVC:");
    advance(0.6);
    EXPECT_EQ(1u, nav(0).viewControllers().size());
    EXPECT_EQ(shown, tabs().presentedViewController());
    vk::dismissModalVC(*shown);
    advance(0.6);

    const std::string prize = server.url("/howtoplay.php?prize=1");
    auto byDict = std::dynamic_pointer_cast<app::WebVC>(
        vk::pushVC(*root, "WebVC", pf::Value(pf::Dict{{"isGotoUrl", prize}})));
    advance(0.5);
    EXPECT_EQ("领取奖品", byDict->title());
    EXPECT_EQ(prize, byDict->loadedAddress());
    ASSERT_TRUE(waitUntil([&] { return !byDict->webview.lock()->isLoading(); }));
    vk::popVC(*byDict);
    advance(0.5);

    auto noKey = std::dynamic_pointer_cast<app::WebVC>(vk::pushVC(*root, "WebVC", pf::Value(pf::Dict{{"x", 1}})));
    advance(0.5);
    EXPECT_EQ("", noKey->title());
    EXPECT_EQ("", noKey->loadedAddress());
    vk::popVC(*noKey);
    advance(0.5);

    // The count taken before the loop shows that none of these addresses caused a request to the
    // server.
    const std::size_t before = server.requestCount();
    for (const char* other : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/", "example.com", ""}) {
        auto page = std::dynamic_pointer_cast<app::WebVC>(vk::pushVC(*root, "WebVC", pf::Value(other)));
        advance(0.5);
        EXPECT_EQ("活动详情", page->title()) << other;
        EXPECT_EQ("", page->loadedAddress()) << other;
        EXPECT_EQ("", page->webview.lock()->currentURL()) << other;
        EXPECT_FALSE(page->webview.lock()->isLoading()) << other;
        // Refresh with nothing loaded starts no load, so loadCount stays 0.
        ASSERT_TRUE(driver().tapText("刷新"));  // nothing loaded, nothing to reload
        EXPECT_EQ(0, page->loadCount()) << other;
        vk::popVC(*page);
        advance(0.5);
    }
    EXPECT_EQ(before, server.requestCount());
}

namespace {
// Collects non-empty label texts depth-first, a view's own text before its subviews' texts. The
// rendered page is checked through these labels.
std::vector<std::string> labelTexts(const pf::UIView& view) {
    std::vector<std::string> out;
    if (auto* label = dynamic_cast<const pf::UILabel*>(&view); label && !label->text().empty())
        out.push_back(label->text());
    for (const auto& sub : view.subviews())
        for (auto& t : labelTexts(*sub)) out.push_back(std::move(t));
    return out;
}
// Matches substrings of single labels: a label with more than the text matches, but text split
// over two labels does not.
bool shows(const pf::UIView& view, const std::string& text) {
    for (const auto& t : labelTexts(view))
        if (t.find(text) != std::string::npos) return true;
    return false;
}
}  // namespace

// The page comes from the server through the platform's web view, sits below the translucent
// bar, and "刷新" fetches it again.
TEST_F(AppShellTest, WebPageLoadsFromTheServerAndRefreshFetchesItAgain) {
    // The first version of the page. The reply is swapped later so the test can tell a refetch
    // from a stale page.
    server.setReply("/page.html", "", "<html><body><p><b>第一版</b></p><p>活动规则</p></body></html>", 200,
                    "text/html; charset=utf-8");
    auto root = nav(0).viewControllers()[0];
    auto page = std::dynamic_pointer_cast<app::WebVC>(vk::pushVC(*root, "WebVC", pf::Value(server.url("/page.html"))));
    ASSERT_TRUE(page);
    advance(0.5);
    auto web = page->webview.lock();
    ASSERT_TRUE(web);
    EXPECT_EQ("WebVC.webview", web->accessibilityIdentifier()) << "the web view comes from the interface file";
    EXPECT_TRUE(web->scalesPageToFit);
    // Waits in real time for both the load to end and the text to render.
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading() && shows(*web, "第一版"); }));
    EXPECT_EQ(1u, server.requestCount("/page.html"));
    EXPECT_TRUE(shows(*web, "活动规则"));
    advance(0.1);
    // The status bar height plus the navigation bar height gives the bar's bottom edge. The scroll
    // view's top inset must equal it.
    const pf::CGFloat barBottom = pf::UIScreen::mainScreen()->profile().statusBarHeight + pf::UINavigationBar::kHeight;
    EXPECT_DOUBLE_EQ(barBottom, web->scrollView()->contentInset().top) << "the page starts below the bar";

    server.setReply("/page.html", "", "<html><body><p>第二版</p></body></html>", 200, "text/html; charset=utf-8");
    ASSERT_TRUE(driver().tapText("刷新"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/page.html") == 2 && !web->isLoading() && shows(*web, "第二版"); }));
    EXPECT_FALSE(shows(*web, "第一版"));
    // Two loads: the one on push and the refresh.
    EXPECT_EQ(2, page->loadCount());
    EXPECT_EQ(page->loadedAddress(), web->currentURL());

    // A page that cannot be fetched leaves the screen as it is: no crash, no toast of its own.
    server.stop();
    // With the server stopped, the refresh fails. The wait only needs loading to end, and the
    // title stays as it was.
    ASSERT_TRUE(driver().tapText("刷新"));
    ASSERT_TRUE(waitUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ("活动详情", page->title());
}

// Scales to the target width and keeps the 2:1 ratio; the target height is not used. A 1000 by 500
// picture at width 320 gives 320 by 160, and at width 100 gives 100 by 50. A null picture gives
// null.
TEST_F(AppShellTest, PictureScalingKeepsTheAspectRatioByWidth) {
    // An opaque context at scale 1, so the picture measures 1000 by 500 in both points and pixels.
    pf::UIGraphicsBeginImageContextWithOptions({1000, 500}, true, 1);
    auto picture = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    auto screenshot = app::PersonVC::imageWithImageSimple(picture, {320, 480});
    ASSERT_TRUE(screenshot);
    EXPECT_EQ((pf::CGSize{320, 160}), screenshot->size());
    EXPECT_EQ(1, screenshot->scale());
    auto avatar = app::PersonVC::imageWithImageSimple(picture, {100, 100});
    EXPECT_EQ((pf::CGSize{100, 50}), avatar->size());
    EXPECT_FALSE(app::PersonVC::imageWithImageSimple(nullptr, {100, 100}));
}

class NarrowScreenTest : public LaunchedAppTest {
protected:
    // The phone4 profile gives a 320-point-wide screen.
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
};

// Four items over 320 points are 80 wide each, at x 0, 80, 160 and 240. The 30-point picture sits
// at x 25, which is (80 − 30) / 2. The title starts at the picture's bottom, picture and title are
// centred vertically in 49 points as one block, and the title is centred at x 40.
TEST_F(NarrowScreenTest, FourItemsOnA320PointScreenAre80By49AndDrawAsOneBlock) {
    const auto& items = tabs().tabBar()->items();
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(pf::CGRect(80.0 * i, 0, 80, 49), items[i]->frame()) << i;
    // A 30 x 30 picture over the title "首页" in 12-point type, centred vertically as a block.
    auto layout = items[0]->layoutForDrawing();
    EXPECT_EQ((pf::CGSize{30, 30}), layout.image.size);
    EXPECT_DOUBLE_EQ(25, layout.image.x());
    EXPECT_DOUBLE_EQ(layout.image.maxY(), layout.title.y());
    const double block = layout.image.height() + layout.title.height();
    EXPECT_NEAR((49 - block) / 2, layout.image.y(), 0.5);
    EXPECT_NEAR(40, layout.title.midX(), 0.5);
}

}  // namespace
}  // namespace apptest
