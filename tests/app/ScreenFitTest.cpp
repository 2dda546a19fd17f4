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

// The login header's picture fills a frame that widens with the screen: the tagline drawn along
// its bottom must still show whole, not be cut by the bottom of the frame.
TEST_P(ScreenFitTest, TheLoginHeaderShowsTheWholeTagline) {
    // "天天抢红包 日日有大奖" in the header picture (375 x 170 points), measured from its pixels
    // with a point to spare on every side.
    const pf::CGSize kPictureSize{375, 170};
    const pf::CGRect kTaglineInPicture{119, 149, 138, 14};
    auto screen = vk::pushVC(*currentNav().topViewController(), "LoginVC", pf::Value());
    ASSERT_TRUE(screen);
    advance(0.6);
    auto* header = dynamic_cast<pf::UIImageView*>(driver().findById("login.header"));
    ASSERT_TRUE(header && header->image());
    ASSERT_EQ(kPictureSize, header->image()->size()) << "a new picture: measure its tagline again";
    const pf::CGRect shown = pf::test::pictureShownInWindow(*header);
    const pf::CGRect tagline = pf::test::pictureAreaInWindow(*header, kTaglineInPicture);
    EXPECT_TRUE(pf::test::liesInside(tagline, shown))
        << "tagline at (" << tagline.x() << ", " << tagline.y() << ", " << tagline.width() << ", " << tagline.height()
        << "), picture shown at (" << shown.x() << ", " << shown.y() << ", " << shown.width() << ", "
        << shown.height() << ")";
    EXPECT_TRUE(pf::test::viewsCutOff(*screen->view(), window()).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ScreenFitTest,
                         ::testing::Values(NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           NamedProfile{"phone4", &pf::ScreenProfile::phone4},
                                           NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         profileName);

}  // namespace
}  // namespace apptest
