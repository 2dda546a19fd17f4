// Pictures of the account forms and the game as the user sees them, written as PNGs under
// <temp>/game-snapshots (GAME_SNAPSHOT_DIR overrides) for a person to look at: the login
// screen, the registration screen, the game in the middle of a round and the result panel.
#include "app/AccountForms.h"
#include "app/RegisteredVC.h"
#include "home/HomeClasses.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/WindowPicture.h"

namespace gametest {
namespace {

class Snapshots : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        app::registerAccountScreens();
        home::registerGameClasses();
        LaunchedAppTest::SetUp();
    }
    void shoot(const std::string& name) { pictures.shoot(driver(), name, 750, 1334); }
    void type(const char* id, std::string_view text) {
        auto* f = driver().findById(id);
        ASSERT_TRUE(f) << id;
        driver().tapView(f);
        ASSERT_TRUE(driver().typeText(text));
    }
    pf::test::WindowPictures pictures{"GAME_SNAPSHOT_DIR", "game-snapshots"};
};

TEST_F(Snapshots, LoginAndRegistration) {
    tapTab(3);  // a guest's "我的" opens the login screen
    advance(0.6);
    type("login.phone", "13800138000");
    type("login.password", "secret1");
    driver().tapView(driver().findById("login.phone"));
    shoot("login");

    ASSERT_TRUE(driver().tapId("login.register"));
    advance(0.6);
    type("register.phone", "13800138000");
    ASSERT_TRUE(driver().tapId("register.getCode"));
    ASSERT_TRUE(waitForRequests());
    advance(12.0);
    type("register.code", "6666");
    type("register.pass1", "abc123");
    type("register.pass2", "abc123");
    driver().pressReturn();
    advance(0.6);
    shoot("registration");
}

TEST_F(Snapshots, GameMidRoundAndResult) {
    auto presenter = nav(0).viewControllers().front();
    auto gate = home::PlayGate::create(presenter);
    gate->playGame(true);
    advance(0.6);
    auto game = gate->presentedGame();
    ASSERT_TRUE(game);
    advance(1.4);
    ASSERT_TRUE(game->isRoundRunning());
    for (int i = 0; i < 6; ++i) {
        driver().tapView(game->spirt.get());
        advance(0.08);
    }
    advance(0.3);
    shoot("game-round");
    advance(3.0);
    ASSERT_TRUE(waitForRequests());
    advance(2.6);
    shoot("game-result");
}

}  // namespace
}  // namespace gametest
