// The application's main flows under the window host's partial repaint: after every step, and
// at the end of every frame on the way, the picture the host would keep equals a fresh render
// of the whole tree, pixel for pixel. Whatever a flow changes on screen without marking it
// (a screen sliding in, a sheet, an alert fading, the banner turning, a scrolled list, typing)
// would stay stale on the desktop; here it shows as a difference and where it lies.
#include <functional>
#include <vector>

#include "app/AccountForms.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "app/UIViewController+Vk.h"
#include "platform/ui/UITableView.h"
#include "app/program/ProgramClasses.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/KeptPicture.h"

namespace apptest {
namespace {

using C = pf::TextCommand;

class RepaintIntegrityTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        program::registerAllClasses();
        LaunchedAppTest::SetUp();
        kept = std::make_unique<pf::test::KeptPicture>(window());
    }
    void TearDown() override {
        kept.reset();
        gate.reset();
        pf::TextInput::setWindowFocused(false);
        LaunchedAppTest::TearDown();
    }
    // Lets replies land and the screens settle, checking every frame on the way.
    void settle(double seconds = 0.6) {
        ASSERT_TRUE(waitForRequestsAndPictures());
        advance(seconds);
        ASSERT_TRUE(waitForRequestsAndPictures());
        ui().runUntilIdle();
    }
    void check(const std::string& step) { kept->expectNoStalePixels(step); }
    pf::UITextField* field(const char* id) { return dynamic_cast<pf::UITextField*>(driver().findById(id)); }

    std::unique_ptr<pf::test::KeptPicture> kept;
    std::shared_ptr<home::PlayGate> gate;
};

struct Step {
    const char* what;
    std::function<void()> act;
};

TEST_F(RepaintIntegrityTest, MainFlowsLeaveNoStalePixels) {
    auto tab = [this](int i) { return [this, i] { tapTab(i); settle(); }; };
    const std::vector<Step> steps = {
        {"the launch advertisement counts down and goes", [&] { settle(7); }},
        {"the home tab's banner turns", [&] { advance(4); settle(); }},
        {"the tasks tab", tab(1)},
        {"the mall tab", tab(2)},
        {"back home", tab(0)},
        {"the daily draw opened from its icon", [&] { ASSERT_TRUE(driver().tapText("每日抽奖")); settle(1); }},
        {"and left", [&] { nav(0).popViewControllerAnimated(true); settle(); }},
        {"the notices opened", [&] { ASSERT_TRUE(driver().tapText("中奖公告")); settle(1); }},
        {"and left", [&] { nav(0).popViewControllerAnimated(true); settle(); }},
        {"the home list scrolls", [&] { driver().drag({180, 500}, {180, 250}, 0.4); settle(1); }},
        {"and is flung back", [&] { driver().drag({180, 250}, {180, 500}, 0.2, 1500); settle(2); }},
        {"a toast shows", [&] { app::ToastView::showMessage("请求异常"); advance(0.1); }},
        {"and fades", [&] { settle(3); }},
        {"a guest tapping 我的 gets the login screen pushed", [&] { tapTab(3); settle(); }},
        {"the phone field", [&] {
             ASSERT_TRUE(field("login.phone"));
             driver().tapView(field("login.phone"));
         }},
        {"typed", [&] { driver().typeText("13800138000"); }},
        {"the caret moves", [&] { field("login.phone")->perform(C::MoveLeft); }},
        {"selected with Shift", [&] { field("login.phone")->perform(C::MoveLineStart, true); }},
        {"Tab to the password", [&] { pf::moveEditingToNextField(window(), false); }},
        {"a secret typed", [&] { driver().typeText("secret1"); }},
        {"the caret blinks", [&] { pf::TextInput::setWindowFocused(true); advance(0.5); }},
        {"and shows again", [&] { advance(0.5); }},
        {"the login screen popped", [&] {
             pf::TextInput::setWindowFocused(false);
             currentNav().popViewControllerAnimated(true);
             settle();
         }},
        {"signed in, 我的 shows", [&] {
             app::Utility::saveUsername(pf::Value("13800138000"));
             app::Utility::savePassword(pf::Value("secret1"));
             nav(0).pushViewController(pf::make<pf::UIViewController>(), true);
             settle();
             nav(0).popViewControllerAnimated(true);
             settle();
             tapTab(3);
             settle();
         }},
        {"the avatar's action sheet slides up", [&] { ASSERT_TRUE(driver().tapId("mine.avatar")); settle(); }},
        {"and down", [&] { ASSERT_TRUE(driver().tapText("取消")); settle(); }},
        {"the list scrolled to the logout button", [&] {
             auto* table = dynamic_cast<pf::UITableView*>(driver().findById("mine.table"));
             ASSERT_TRUE(table);
             table->scrollToRowAtIndexPath({5, 0}, pf::UITableViewScrollPosition::Bottom, true);
             settle();
         }},
        {"the logout alert shows", [&] {
             ASSERT_TRUE(driver().tapId("mine.logout"));
             ASSERT_EQ(1u, pf::UIAlertView::visibleAlerts().size());
             advance(0.1);
         }},
        {"and fades", [&] { ASSERT_TRUE(driver().tapText("取消")); settle(); }},
        {"a screen pushed from the list", [&] {
             vk::pushVC(*nav(3).topViewController(), "PerfectInfo");
             settle();
             ASSERT_EQ(2u, nav(3).viewControllers().size());
         }},
        {"and popped", [&] { nav(3).popViewControllerAnimated(true); settle(); }},
        {"the game presented", [&] {
             tapTab(0);
             settle();
             app::Utility::setPlayGameOverDay(pf::Value(3));
             gate = home::PlayGate::create(nav(0).viewControllers().front());
             gate->playGame(false);
             ui().runUntilIdle();
             ASSERT_TRUE(gate->presentedGame());
             advance(1.8);
         }},
        {"a round played", [&] { advance(home::PalyGameVC::kRoundSeconds); settle(2.5); }},
        {"the game dismissed", [&] {
             gate->presentedGame()->dismissViewControllerAnimated(true);
             settle();
         }},
    };
    for (const Step& s : steps) {
        s.act();
        check(s.what);
    }
}

// The window shows exactly what a whole paint of its picture shows after every frame of the
// app's scrolling, a fling, the banner turning and a push, in desktop windows where the screen
// is scaled by a fraction, between margins above and below or at the sides, at a device scale
// of one and of 1.25.
// A window of another shape than the phone's, and its device scale.
struct WindowShape {
    pf::CGSize size;
    double ratio;
};

class WindowAtAnySizeTest : public RepaintIntegrityTest, public ::testing::WithParamInterface<WindowShape> {};

TEST_P(WindowAtAnySizeTest, TheWindowEqualsAWholePaintOfItsPicture) {
    auto tab = [this](int i) { return [this, i] { tapTab(i); settle(); }; };
    const std::vector<Step> steps = {
        {"the home tab's banner turns", [&] { advance(4); settle(); }},
        {"the home list scrolls", [&] { driver().drag({180, 500}, {180, 250}, 0.4); settle(1); }},
        {"the wheel scrolls it on", [&] { driver().wheel({180, 400}, {0, 120}); settle(); }},
        {"and it is flung back", [&] { driver().drag({180, 250}, {180, 500}, 0.2, 1500); settle(2); }},
        {"the daily draw pushed", [&] { ASSERT_TRUE(driver().tapText("每日抽奖")); settle(1); }},
        {"and popped", [&] { nav(0).popViewControllerAnimated(true); settle(); }},
        {"the tasks tab", tab(1)},
        {"its list scrolls", [&] { driver().drag({180, 550}, {180, 250}, 0.4); settle(1); }},
        {"the wheel scrolls it back", [&] { driver().wheel({180, 400}, {0, -180}); settle(); }},
        {"and it is flung", [&] { driver().drag({180, 500}, {180, 200}, 0.2, 1500); settle(2); }},
        {"back home", tab(0)},
    };
    settle(7);  // the launch advertisement counts down and goes
    kept = std::make_unique<pf::test::KeptPicture>(window(), GetParam().size, GetParam().ratio);
    for (const Step& s : steps) {
        s.act();
        check(s.what);
    }
}

// Margins above and below at fractional scales (one at a device scale of 1.25), and at the sides.
INSTANTIATE_TEST_SUITE_P(Shapes, WindowAtAnySizeTest,
                         ::testing::Values(WindowShape{{514, 1100}, 1}, WindowShape{{600, 1200}, 1},
                                           WindowShape{{600, 1200}, 1.25}, WindowShape{{800, 700}, 1},
                                           WindowShape{{700, 500}, 1.25}),
                         [](const ::testing::TestParamInfo<WindowShape>& info) {
                             const WindowShape& w = info.param;
                             return std::to_string(static_cast<int>(w.size.width)) + "x" +
                                    std::to_string(static_cast<int>(w.size.height)) + "at" +
                                    std::to_string(static_cast<int>(w.ratio * 100));
                         });

}  // namespace
}  // namespace apptest
