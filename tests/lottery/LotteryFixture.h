#pragma once
// The lottery screens' fixture: the application launched into the harness window with the
// lottery's classes registered, a signed-in user, and helpers that open a screen by name on the
// home tab's stack and wait for its requests.
#include <memory>
#include <string>

#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "lottery/LotteryClasses.h"
#include "platform/ui/UINavigationController.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/KeptEnvironment.h"

namespace lotterytest {

// Points the fake server at the source tree's fixtures before the server is made, so they are
// found whatever the working folder, and back where it was once the fixture has gone.
struct FixturesFolder {
    FixturesFolder() { setenv("FAKE_API_FIXTURES", LOTTERY_FIXTURES_DIR, 1); }
    testsupport::KeptEnvironment environment;
};

class LotteryTest : private FixturesFolder, public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        lottery::registerLotteryClasses();
        LaunchedAppTest::SetUp();
        auto user = pf::make<app::CreateguestMolde>();
        user->setToken(pf::Value("user-token"));
        app::Utility::setSaveUserInfo(user);
    }

    // Opens the screen by name on the home tab with the parameter, lets the push end and the
    // screen's requests come back.
    template <class T = pf::UIViewController>
    std::shared_ptr<T> open(const char* className, const pf::Value& parameter = pf::Value()) {
        auto* top = nav(0).topViewController();
        auto screen = top ? vk::pushVC(*top, className, parameter) : nullptr;
        settle();
        return std::dynamic_pointer_cast<T>(screen);
    }
    // Waits for the network, then lets the screen lay out and its pages load.
    void settle() {
        EXPECT_TRUE(waitForRequests());
        advance(0.5);
        EXPECT_TRUE(waitForRequests());
        ui().runUntilIdle();
        advance(0.1);
    }
    void back() {
        nav(0).popViewControllerAnimated(false);
        ui().runUntilIdle();
    }
    pf::UIViewController* top() { return nav(0).topViewController(); }
    std::string toast() { return app::ToastView::visibleText(); }
    std::string labelText(const char* identifier) {
        auto* label = dynamic_cast<pf::UILabel*>(driver().findById(identifier));
        return label ? label->text() : "<no label " + std::string(identifier) + ">";
    }
};

}  // namespace lotterytest
