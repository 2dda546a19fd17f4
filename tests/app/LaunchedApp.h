#pragma once
// A fixture with the application launched into the harness window: the application delegate
// made by name, its keys from the environment, the tab container as the window's root.
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/UIViewController+Vk.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "tests/app/AppFixture.h"

namespace apptest {

// A screen profile by name, the parameter of tests run on several profiles.
struct NamedProfile {
    const char* name;
    pf::ScreenProfile (*make)();
};
inline std::string profileName(const ::testing::TestParamInfo<NamedProfile>& info) { return info.param.name; }

// The login screen's stand-in for the gate's tests (the real one comes with the account
// screens). Registered by the tests that need it.
class LoginVC : public pf::UIViewController {
    PF_OBJECT(LoginVC, pf::UIViewController)
};

class LaunchedAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setenv(app::kServiceKeyVariable, "0123456789abcdef01234567", 1);
        setenv(app::kAnalyticsSecretVariable, "abcdefghijklmnopqrstuvwxyz012345", 1);
        setenv(app::kMessagingAppIdVariable, "wx0123456789abcdef", 1);
        launch();
    }
    void TearDown() override {
        if (auto application = pf::UIApplication::sharedApplication()) application->delegate.reset();
        delegate.reset();
        AppTest::TearDown();
    }
    void launch() {
        auto cls = pf::Class::named("AppDelegate");
        ASSERT_TRUE(cls);
        delegate = std::dynamic_pointer_cast<app::AppDelegate>(cls->create());
        ASSERT_TRUE(delegate);
        pf::UIApplication::sharedApplication()->delegate = delegate;
        delegate->window = ui().windowPtr();
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(pf::Dict()));
        ui().runUntilIdle();
        advance(0.1);
    }

    app::MoxTabBarController& tabs() { return *delegate->viewController(); }
    pf::UINavigationController& nav(std::size_t i) {
        return static_cast<pf::UINavigationController&>(*tabs().viewControllers().at(i));
    }
    pf::UINavigationController& currentNav() { return nav(tabs().selectedIndex()); }
    void tapTab(int index) {
        ASSERT_TRUE(driver().tapId("tabbar.item." + std::to_string(index)));
        advance(0.5);
    }
    static void registerLoginStandIn() { pf::Class::registerClass(LoginVC::staticClass()); }
    // Replies with two records of the list under `key` and a total of 50, so a list offers more
    // after its first page.
    void serveLongList(const char* path, const char* action, const char* key, const char* record) {
        server.setReply(path, action,
                        std::string(R"({"count":50,")") + key + R"(":[)" + record + "," + record + "]}");
    }

    std::shared_ptr<app::AppDelegate> delegate;
};

inline void LoginVC::declareClass(pf::ClassBuilder<LoginVC>&) {}

}  // namespace apptest
