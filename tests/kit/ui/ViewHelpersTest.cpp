/*
 * Tests for the kit's view helpers: gesture blocks, shade and blur overlays, corner rounding,
 * rotation, subview removal, transitions, snapshots, an activity indicator and dictionary binding.
 * Each test works inside a root controller's view, taps through the driver and advances the clock
 * so fades and animations finish. tapRecognizers counts only tap recognisers, so a test can tell a
 * tap from a long press attached to the same view.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIView+Vk.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "tests/support/HarnessApp.h"

namespace {

class ViewHelpers : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        host = root->view();
    }
    // isKindOf gives a bool, added as 0 or 1.
    std::size_t tapRecognizers(const pf::UIView& v) {
        std::size_t n = 0;
        for (const auto& g : v.gestureRecognizers()) n += g->isKindOf(pf::UITapGestureRecognizer::staticClass());
        return n;
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<pf::UIView> host;
};

// A second addTapGestureWithBlock replaces the block on the one recogniser instead of adding
// another; blocks may take the view or nothing. After removeTapGesture taps do nothing, and a new
// block installs again.
TEST_F(ViewHelpers, TapBlockTwiceKeepsOneRecogniserRunningTheLatestBlock) {
    auto v = pf::make<pf::UIView>(pf::CGRect{10, 100, 100, 100});
    host->addSubview(v);
    int first = 0, second = 0;
    vk::addTapGestureWithBlock(*v, [&] { ++first; });
    vk::addTapGestureWithBlock(*v, [&](pf::UIView& self) {
        EXPECT_EQ(&self, v.get());
        ++second;
    });
    EXPECT_EQ(tapRecognizers(*v), 1u);
    driver().tapView(v.get());
    advance(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    vk::removeTapGesture(*v);
    driver().tapView(v.get());
    advance(0.5);
    EXPECT_EQ(second, 1);
    vk::addTapGestureWithBlock(*v, [&] { ++first; });
    driver().tapView(v.get());
    advance(0.5);
    EXPECT_EQ(first, 1);
}

TEST_F(ViewHelpers, TapAndLongPressBlocksAreSeparateAndInteractionIsUntouched) {
    auto label = pf::make<pf::UILabel>(pf::CGRect{10, 100, 200, 100});
    label->setText("press");
    host->addSubview(label);
    int taps = 0, presses = 0;
    vk::addTapGestureWithBlock(*label, [&] { ++taps; });
    vk::addLongPressGestureWithBlock(*label, [&](pf::UIView&) { ++presses; });
    // Adding gesture blocks does not turn on user interaction for a label.
    EXPECT_FALSE(label->isUserInteractionEnabled());
    driver().tapView(label.get());
    advance(0.5);
    EXPECT_EQ(taps, 0);  // labels take no touches until their owner enables it
    label->setUserInteractionEnabled(true);
    driver().tapView(label.get());
    advance(0.5);
    EXPECT_EQ(taps, 1);
    // A long press fires only the press block, and removing it leaves the tap recogniser as the
    // only one.
    driver().longPress(driver().centerOf(label.get()));
    advance(0.5);
    EXPECT_GE(presses, 1);
    EXPECT_EQ(taps, 1);
    vk::removeLongPressGesture(*label);
    EXPECT_EQ(tapRecognizers(*label), 1u);
    EXPECT_EQ(label->gestureRecognizers().size(), 1u);
}

TEST_F(ViewHelpers, ShadeIsOneViewAndFadesAway) {
    vk::removeShade(*host);  // nothing to remove
    int taps = 0;
    vk::addShadeWithBlock(*host, [&](pf::UIView&) { ++taps; }, nullptr, 0.4f);
    vk::addShadeWithBlock(*host, nullptr, pf::UIColor::redColor(), 0.5f);
    // The shade is found by kVkShadeViewTag, so the second call restyles the same view instead of
    // adding one; it sits on top and covers the host's bounds.
    std::size_t shades = 0;
    for (const auto& s : host->subviews()) shades += s->tag() == vk::kVkShadeViewTag;
    EXPECT_EQ(shades, 1u);
    auto shade = vk::shadeView(*host);
    EXPECT_EQ(host->subviews().back(), shade);
    EXPECT_EQ(shade->frame(), host->bounds());
    EXPECT_TRUE(shade->backgroundColor()->isEqualTo(*pf::UIColor::redColor()));
    EXPECT_FLOAT_EQ(static_cast<float>(shade->alpha()), 0.5f);
    driver().tapView(shade.get());
    advance(0.5);
    EXPECT_EQ(taps, 1);  // the first block stays; a nil block attaches nothing

    // removeShade fades out: at 0.1 s the shade is still attached, by 0.3 s it is gone, and
    // shadeView then builds a new one.
    vk::removeShade(*host);
    advance(0.1);
    EXPECT_EQ(shade->superview(), host.get());
    advance(0.2);
    EXPECT_EQ(shade->superview(), nullptr);
    EXPECT_NE(vk::shadeView(*host), shade);  // the next call makes a new one
}

// The overlay's layer contents are a snapshot as wide in pixels as the host; at x 100 the red
// square meets white, and the blur leaves neither pure red nor pure white there.
TEST_F(ViewHelpers, BlurOverlayShowsABlurredSnapshot) {
    host->setBackgroundColor(pf::UIColor::whiteColor());
    auto red = pf::make<pf::UIView>(pf::CGRect{0, 0, 100, 100});
    red->setBackgroundColor(pf::UIColor::redColor());
    host->addSubview(red);
    vk::addBlurWithBlock(*host, nullptr);
    auto shade = vk::shadeView(*host);
    ASSERT_EQ(shade->superview(), host.get());
    const auto& picture = shade->layer()->contents();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), static_cast<int>(host->bounds().size.width));
    const unsigned edge = picture->pixel(100, 50);  // the red edge is smeared
    EXPECT_NE(edge, 0xFFFF0000u);
    EXPECT_NE(edge, 0xFFFFFFFFu);
}

// roundedRectWith and borderWidth return the view so calls chain; a nil colour still sets the
// width. A corner mask of 1 | 2 is stored as 3 in maskedCorners.
TEST_F(ViewHelpers, LookRemovalAndLookup) {
    auto v = pf::make<pf::UIView>(pf::CGRect{0, 0, 80, 40});
    host->addSubview(v);
    vk::borderWidth(vk::roundedRectWith(vk::rounded(*v), 6), 2, nullptr);
    EXPECT_TRUE(v->clipsToBounds());
    EXPECT_EQ(v->layer()->cornerRadius(), 6);
    EXPECT_EQ(v->layer()->borderWidth(), 2);
    vk::roundedRectWith(*v, 4, 1 | 2);
    EXPECT_EQ(v->layer()->maskedCorners(), 3u);

    // rotate with 1 gives a transform whose a is -1; rotate with 0 restores the identity.
    vk::rotate(*v, 1);
    EXPECT_NEAR(v->transform().a, -1, 1e-12);
    vk::rotate(*v, 0);
    EXPECT_TRUE(v->transform().isIdentity());

    auto child = pf::make<pf::UIView>();
    auto grandchild = pf::make<pf::UIView>();
    grandchild->setTag(7);
    child->addSubview(grandchild);
    v->addSubview(child);
    // Removal by tag looks only at direct subviews, so the tag-7 grandchild stays, and
    // removeSubviewExceptTag with 0 leaves child attached.
    vk::removeSubviewWithTag(*v, 7);
    EXPECT_EQ(grandchild->superview(), child.get());
    vk::removeSubviewExceptTag(*v, 0);
    EXPECT_EQ(child->superview(), v.get());
    vk::removeAllSubviews(*v);
    EXPECT_TRUE(v->subviews().empty());

    // After removeAllSubviews the grandchild's chain no longer reaches the root view, so no
    // controller is found.
    EXPECT_EQ(vk::currentViewController(*grandchild), nullptr);
    EXPECT_EQ(vk::currentViewController(*v), root.get());
}

// Rounding some corners masks the view: a subview covering it is cut at the rounded corners
// only, so the picture shows no square corner there.
TEST_F(ViewHelpers, RoundingSomeCornersCutsContentAndSubviews) {
    auto v = pf::make<pf::UIView>(pf::CGRect{0, 0, 40, 40});
    host->addSubview(v);
    auto cover = pf::make<pf::UIView>(pf::CGRect{0, 0, 40, 40});
    cover->setBackgroundColor(pf::UIColor::redColor());
    v->addSubview(cover);
    vk::roundedRectWith(*v, 12, 1 | 8);  // top left and bottom right
    // The pixels at 0,0 and 39,39 fall inside the 12-point rounding and are cut; the other two
    // corners and the centre keep the cover's red.
    const auto shot = vk::snapshot(*v);
    ASSERT_TRUE(shot);
    const unsigned red = 0xFFFF0000u;
    EXPECT_NE(shot->pixel(0, 0), red);    // rounded: cut away
    EXPECT_NE(shot->pixel(39, 39), red);  // rounded: cut away
    EXPECT_EQ(shot->pixel(39, 0), red);   // square corners stay
    EXPECT_EQ(shot->pixel(0, 39), red);
    EXPECT_EQ(shot->pixel(20, 20), red);
}

// The completion runs only after 0.25 s: not at 0.2, once by 0.3. The move-in and shake helpers
// register layer animations under the keys checked below.
TEST_F(ViewHelpers, TransitionCompletionRunsAfterTheDuration) {
    int done = 0;
    vk::animationCrossfadeWithDuration(*host, 0.25, [&] { ++done; });
    advance(0.2);
    EXPECT_EQ(done, 0);
    advance(0.1);
    EXPECT_EQ(done, 1);
    vk::animationMoveInWithDuration(*host, 0.1, "fromLeft");
    EXPECT_TRUE(host->layer()->animationForKey("transtionKey"));
    vk::animationShake(*host);
    EXPECT_TRUE(host->layer()->animationForKey("VkShake"));

    auto fading = pf::make<pf::UIView>(pf::CGRect{0, 0, 10, 10});
    host->addSubview(fading);
    // Only a weak pointer is kept, so the view lives while its superview holds it: alpha is 0 at
    // once, and after 0.35 s it has been removed and released.
    std::weak_ptr<pf::UIView> weak = fading;
    vk::removeFromSuperviewWithCrossfade(*fading);
    fading.reset();
    EXPECT_EQ(weak.lock()->alpha(), 0);
    advance(0.35);
    EXPECT_TRUE(weak.expired());
}

// One pixel per point: a 100 by 50 view gives 100 by 50 pixels, and the centre is opaque blue.
TEST_F(ViewHelpers, SnapshotIsOnePixelPerPointAndBinding) {
    auto v = pf::make<pf::UIView>(pf::CGRect{0, 0, 100, 50});
    v->setBackgroundColor(pf::UIColor::blueColor());
    host->addSubview(v);
    auto shot = vk::snapshot(*v);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 100);
    EXPECT_EQ(shot->pixelHeight(), 50);
    EXPECT_EQ(shot->pixel(50, 25), 0xFF0000FFu);

    // Showing twice returns the same indicator, centred at 50,25; hiding removes it after its
    // fade.
    auto indicator = vk::activityIndicatorViewShow(*v);
    EXPECT_EQ(vk::activityIndicatorViewShow(*v), indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->center(), (pf::CGPoint{50, 25}));
    vk::activityIndicatorViewHidden(*v);
    advance(0.4);
    EXPECT_EQ(indicator->superview(), nullptr);

    // An empty value is ignored; a dictionary's tag key sets the view's tag.
    vk::showDataWithDic(*v, pf::Value());  // nothing
    vk::showDataWithDic(*v, pf::Value(pf::Dict{{"tag", pf::Value(42)}}));
    EXPECT_EQ(v->tag(), 42);
}

}  // namespace
