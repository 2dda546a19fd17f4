// The account screens and the web page on every screen profile, from the 3.5-inch 320 x 480 to
// the 5.5-inch 414 x 736: everything shows, or scrolls into sight.
#include "app/AccountForms.h"
#include "tests/app/LaunchedApp.h"
#include "tests/support/ScreenFit.h"

namespace apptest {
namespace {

class ScreenFitTest : public LaunchedAppTest, public ::testing::WithParamInterface<NamedProfile> {
protected:
    pf::ScreenProfile profile() const override { return GetParam().make(); }
    void SetUp() override {
        app::registerAccountScreens();
        LaunchedAppTest::SetUp();
    }
};

TEST_P(ScreenFitTest, AccountScreensAndTheWebPageShowEverythingOrScroll) {
    struct Screen {
        const char* name;
        pf::Value parameter;
    };
    for (const Screen& s : {Screen{"LoginVC", pf::Value()}, Screen{"RegisteredVC", pf::Value("0")},
                            Screen{"RegisteredVC", pf::Value("1")}, Screen{"ChangePassWordVC", pf::Value()},
                            Screen{"WebVC", pf::Value(server.baseUrl() + "/howtoplay.php")}}) {
        SCOPED_TRACE(std::string(s.name) + " " + s.parameter.text());
        auto screen = vk::pushVC(*currentNav().topViewController(), s.name, s.parameter);
        ASSERT_TRUE(screen);
        advance(0.6);
        ASSERT_TRUE(waitForRequests());
        advance(0.3);
        const auto cut = pf::test::viewsCutOff(*screen->view(), window());
        for (const auto& view : cut) ADD_FAILURE() << "cut off: " << view;
        // The form starts below the bar, not under it.
        if (s.name != std::string("WebVC")) {
            const pf::CGRect first = screen->view()->subviews().front()->convertRectToView(
                screen->view()->subviews().front()->bounds(), nullptr);
            EXPECT_GE(first.y(), profile().statusBarHeight + pf::UINavigationBar::kHeight - 0.5);
        }
        currentNav().popToRootViewControllerAnimated(false);
        advance(0.6);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ScreenFitTest,
                         ::testing::Values(NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           NamedProfile{"phone4", &pf::ScreenProfile::phone4},
                                           NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         profileName);

}  // namespace
}  // namespace apptest
