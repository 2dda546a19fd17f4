// The game's instruction on every screen profile: where its two lines fit, the label keeps its
// place under the envelope; on a narrow screen it needs three and grows upwards instead of off
// the screen. White on the cloud, which is drawn dark enough for white text.
#include "home/HomeClasses.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include <cmath>

#include "app/Utility.h"
#include "kit/core/VkObjectCache.h"
#include "platform/ui/UIFont.h"
#include "tests/app/LaunchedApp.h"

namespace home {
namespace {

class GameFitTest : public apptest::LaunchedAppTest, public ::testing::WithParamInterface<apptest::NamedProfile> {
protected:
    pf::ScreenProfile profile() const override { return GetParam().make(); }
    void SetUp() override {
        registerGameClasses();
        LaunchedAppTest::SetUp();
    }
    void TearDown() override {
        gate.reset();
        LaunchedAppTest::TearDown();
    }
    // Runs the gate as the home tab's game row does; the game it presents.
    std::shared_ptr<PalyGameVC> start() {
        gate = PlayGate::create(presenter());
        gate->playGame(false);
        ui().runUntilIdle();
        return gate->presentedGame();
    }
    std::shared_ptr<pf::UIViewController> presenter() { return nav(0).viewControllers().front(); }

    std::shared_ptr<PlayGate> gate;
};

TEST_P(GameFitTest, TheInstructionKeepsItsPlaceWhereItFitsAndGrowsUpwardsWhereItDoesNot) {
    auto game = start();
    ASSERT_TRUE(game);
    advance(0.2);
    const pf::CGRect screen = window().bounds();
    const pf::CGRect sprite = game->spirt->frame();
    const pf::CGRect label = game->instructionLabel->frame();
    const pf::CGFloat needed =
        pf::measureText(PalyGameVC::kInstruction, *game->instructionLabel->font(), label.width()).height;
    EXPECT_LE(needed, label.height()) << "every line of the text inside the label";
    EXPECT_LE(label.maxY(), screen.maxY());
    EXPECT_EQ(sprite.maxY() - 15 + 50, label.maxY()) << "the bottom edge stays where it is placed";
    if (screen.width() >= 375) {
        const pf::CGRect placed{50, sprite.maxY() - 15, screen.width() - 100, 50};
        EXPECT_EQ(placed, label);
    }
    ASSERT_TRUE(gate->presentedGame());
    game->dismissViewControllerAnimated(false, nullptr);
    advance(0.5);
}

// After a round the panel's parts all lie on the screen, above the game advertisement when one
// is shown, none on another; "离开" takes the tap and closes the game.
TEST_P(GameFitTest, TheResultPanelFitsAndLeaveClosesTheGame) {
    for (bool withAd : {false, true}) {
        SCOPED_TRACE(withAd ? "with the game advertisement" : "without it");
        if (withAd) {
            auto ad = pf::make<app::GameADModel>();
            ad->set("ad_url", pf::Value(server.url("/images/banner1.jpg")));
            app::Utility::saveGameAd(ad);
        }
        auto game = start();
        ASSERT_TRUE(game);
        advance(1.8 + PalyGameVC::kRoundSeconds);
        ASSERT_TRUE(game->gameOver);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        advance(2.5);
        ASSERT_EQ(1, game->footerView->alpha());
        ASSERT_EQ(withAd, game->gameAdButton != nullptr);

        const pf::CGFloat bottom = withAd ? game->gameAdButton->frame().y() : window().bounds().maxY();
        const GameOverView& panel = *game->footerView;
        std::vector<pf::CGRect> parts;
        const std::shared_ptr<pf::UIView> shown[] = {panel.titileLable.lock(), panel.detailLabel.lock(),
                                                     panel.shareButton.lock(),  panel.ageButton.lock(),
                                                     panel.outPlayButton.lock(), panel.tipsLabel.lock()};
        for (const auto& part : shown) {
            const pf::CGRect r = part->convertRectToView(part->bounds(), nullptr);
            SCOPED_TRACE(r.y());
            EXPECT_GE(r.minY(), 0);
            EXPECT_LE(r.maxY(), bottom);
            EXPECT_LE(r.maxX(), window().bounds().maxX());
            for (const pf::CGRect& other : parts) EXPECT_FALSE(r.intersects(other)) << "parts overlap";
            parts.push_back(r);
        }
        EXPECT_TRUE(game->instructionLabel->isHidden());

        ASSERT_TRUE(driver().tapId("game.leave"));
        advance(0.5);
        EXPECT_FALSE(presenter()->presentedViewController());
    }
    vk::VkObjectCache::sharedInstance()->deleteObjectForKey(pf::Value(app::Utility::kGameAdKey));
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, GameFitTest,
                         ::testing::Values(apptest::NamedProfile{"phone35", &pf::ScreenProfile::phone35},
                                           apptest::NamedProfile{"phone47", &pf::ScreenProfile::phone47},
                                           apptest::NamedProfile{"phone55", &pf::ScreenProfile::phone55}),
                         apptest::profileName);

// The cloud under the text is dark: white text on it has a contrast of at least 4.5 : 1.
TEST(GameCloudPicture, IsDarkEnoughForWhiteText) {
    auto cloud = pf::UIImage::imageNamed("云.png");
    ASSERT_TRUE(cloud);
    auto luminance = [](unsigned argb) {
        auto lin = [](double c) {
            c /= 255;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin((argb >> 16) & 0xFF) + 0.7152 * lin((argb >> 8) & 0xFF) + 0.0722 * lin(argb & 0xFF);
    };
    // The band the text's lower lines cross: the lower half of the picture, across its width.
    const int w = cloud->pixelWidth(), h = cloud->pixelHeight();
    for (int y = h / 2; y < h; y += 7)
        for (int x = w / 8; x < w * 7 / 8; x += 11) {
            const unsigned px = cloud->pixel(x, y);
            if ((px >> 24) < 200) continue;
            const double contrast = 1.05 / (luminance(px) + 0.05);
            ASSERT_GE(contrast, 4.5) << "at (" << x << ", " << y << ")";
        }
}

}  // namespace
}  // namespace home
