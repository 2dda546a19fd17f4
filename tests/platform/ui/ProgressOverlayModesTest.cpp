// The progress overlay's custom-view mode and its dimmed background.
#include <gtest/gtest.h>

#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UIImageView.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// Every overlay is added to a 375 x 667 host placed in the window.
class ProgressOverlayModesTest : public test::UITest {
protected:
    std::shared_ptr<UIView> host;
    void SetUp() override {
        UITest::SetUp();
        host = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
        window().addSubview(host);
    }
    // An image view holding a solid red picture of the given size.
    static std::shared_ptr<UIImageView> picture(CGSize size) {
        return std::make_shared<UIImageView>(UIImage::imageWithColor(*UIColor::redColor(), size));
    }
    // Channels of a 32-bit ARGB pixel: alpha in the top byte, red in the next; 0xFFFF0000 gives
    // alpha 255 and red 255.
    static int alphaOf(unsigned argb) { return static_cast<int>(argb >> 24); }
    static int redOf(unsigned argb) { return static_cast<int>((argb >> 16) & 0xff); }
};

TEST_F(ProgressOverlayModesTest, CustomViewTakesTheSpinnersPlaceWithTheLabelBelow) {
    auto overlay = ProgressOverlay::showAddedTo(host.get(), false);
    auto image = picture({60, 40});
    overlay->setCustomView(image);
    overlay->setMode(ProgressOverlayMode::CustomView);
    overlay->setLabelText("已保存");
    // Lets the overlay lay out before anything is measured.
    advance(0.1);

    auto* spinner = driver().findByClass<UIActivityIndicatorView>();
    // Passes whether the spinner is gone altogether or just off screen.
    EXPECT_FALSE(spinner && driver().isOnScreen(spinner)) << "no spinner in custom-view mode";
    ASSERT_TRUE(driver().isOnScreen(image.get()));
    EXPECT_EQ(image->superview(), overlay.get());
    EXPECT_EQ(image->frame().size, (CGSize{60, 40})) << "shown at its own size";
    // Centred on the host's middle, x 187.5.
    EXPECT_DOUBLE_EQ(image->center().x, host->bounds().midX());
    auto* label = driver().findByText("已保存");
    ASSERT_TRUE(label);
    EXPECT_GE(label->frame().minY(), image->frame().maxY()) << "the label sits below the picture";
    EXPECT_DOUBLE_EQ(label->center().x, image->center().x);

    // Back to the spinner: the custom view is kept but hidden; back again shows it.
    overlay->setMode(ProgressOverlayMode::Indeterminate);
    // Lets the overlay lay out again in the new mode before the custom view's state is checked.
    advance(0.1);
    EXPECT_TRUE(image->isHidden());
    EXPECT_EQ(overlay->customView(), image);
    ASSERT_TRUE(driver().findByClass<UIActivityIndicatorView>());
    overlay->setMode(ProgressOverlayMode::CustomView);
    advance(0.1);
    EXPECT_FALSE(image->isHidden());
}

TEST_F(ProgressOverlayModesTest, ANewCustomViewReplacesTheOldOne) {
    auto overlay = ProgressOverlay::showAddedTo(host.get(), false);
    auto first = picture({30, 30});
    auto second = picture({50, 50});
    overlay->setCustomView(first);
    // Setting a second custom view takes the first out of the overlay; setting nullptr below takes
    // out the second and leaves none.
    overlay->setCustomView(second);
    overlay->setMode(ProgressOverlayMode::CustomView);
    advance(0.1);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), overlay.get());
    overlay->setCustomView(nullptr);
    advance(0.1);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(overlay->customView(), nullptr);
}

// Pictures too big for the room shrink keeping their shape: 590 x 100 by 295 / 590 = 0.5 to 295 x
// 50, and 100 x 1174 by 587 / 1174 = 0.5 to 50 x 587; one that fits keeps its size, and an empty
// image view stays 0 x 0.
TEST_F(ProgressOverlayModesTest, OversizedOrEmptyCustomViewsStayInsideTheOverlay) {
    struct Case {
        const char* name;
        CGSize size;
        CGSize expected;
    };
    // The room is the host less 40 points on each side: 295 x 587.
    for (const Case c : {Case{"wide picture", {590, 100}, {295, 50}},
                         Case{"tall picture", {100, 1174}, {50, 587}},
                         Case{"fits", {120, 80}, {120, 80}},
                         Case{"no picture", {0, 0}, {0, 0}}}) {
        SCOPED_TRACE(c.name);
        auto overlay = ProgressOverlay::showAddedTo(host.get(), false);
        // A zero width stands for the case with no picture: an image view without an image.
        auto view = c.size.width > 0 ? picture(c.size) : std::make_shared<UIImageView>();
        overlay->setCustomView(view);
        overlay->setMode(ProgressOverlayMode::CustomView);
        overlay->setLabelText("x");
        advance(0.1);
        EXPECT_NEAR(view->frame().width(), c.expected.width, 0.01);
        EXPECT_NEAR(view->frame().height(), c.expected.height, 0.01);
        const CGRect f = view->frame(), b = overlay->bounds();
        EXPECT_TRUE(f.minX() >= b.minX() && f.maxX() <= b.maxX() && f.minY() >= b.minY() && f.maxY() <= b.maxY());
        // Each overlay is hidden so that none is left on the host when the next case shows its
        // own.
        overlay->hide(false);
    }
}

TEST_F(ProgressOverlayModesTest, DimmingDarkensTheHostAroundTheBoxAndFadesWithTheOverlay) {
    host->setBackgroundColor(UIColor::whiteColor());
    auto overlay = ProgressOverlay::showAddedTo(host.get(), false);
    overlay->setMode(ProgressOverlayMode::Text);
    overlay->setLabelText("加载中");
    advance(0.1);
    // Renders the window at scale 1 and reads the pixel at (5, 5), near the corner and outside the
    // overlay's box.
    const auto corner = [&] { return driver().render(&window(), 1)->pixel(5, 5); };
    EXPECT_EQ(redOf(corner()), 255) << "undimmed: the host shows through around the box";

    overlay->setDimBackground(true);
    advance(0.1);
    EXPECT_TRUE(overlay->dimBackground());
    const int dimmed = redOf(corner());
    // Over the white host, red falls to about 255 x (1 - kDimAlpha), within 3; the pixel stays
    // fully opaque.
    EXPECT_NEAR(dimmed, 255 * (1 - ProgressOverlay::kDimAlpha), 3);
    EXPECT_EQ(alphaOf(corner()), 255);

    overlay->hide(true);
    // The hide is animated, so the check waits the whole fade plus a margin; by then the corner is
    // white again.
    advance(ProgressOverlay::kFadeDuration + 0.05);
    EXPECT_EQ(redOf(corner()), 255) << "the dimming goes with the overlay";
}

}  // namespace
