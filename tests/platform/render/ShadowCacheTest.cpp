// The blurred shadows the renderer keeps for painting again: bounded by the bytes they hold,
// however large they are, and the least recently drawn go first, so a few more distinct
// shadows than usual do not make every paint blur them all again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/ViewRenderer.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

class ShadowCacheTest : public test::UITest {
protected:
    static constexpr CGFloat kRadius = 2;
    static constexpr CGFloat kMargin = 10;

    // Paints a black box of the size casting a shadow whose colour (the `index`th shade of red)
    // tells it apart from the test's others; answers how many shadows were blurred meanwhile.
    static std::uint64_t paintShadow(CGSize size, int index, CGFloat scale = 1) {
        const double shade = 10.0 * index / 255;  // distinct still once premultiplied by 0.8
        const std::uint64_t before = render::shadowCacheUse().blurs;
        auto root = std::make_shared<UIView>(CGRect{0, 0, size.width + 2 * kMargin, size.height + 2 * kMargin});
        auto box = std::make_shared<UIView>(CGRect{kMargin, kMargin, size.width, size.height});
        box->setBackgroundColor(UIColor::blackColor());
        box->layer()->setShadowColor(UIColor::colorWithRGBA(shade, 0, 0, 1));
        box->layer()->setShadowOpacity(0.8);
        box->layer()->setShadowRadius(kRadius);
        root->addSubview(box);
        EXPECT_TRUE(render::renderView(*root, scale));
        return render::shadowCacheUse().blurs - before;
    }
};

// Shadows each taking 40% of the budget (at scale 1): eight of them never hold more than the
// budget, and when a third must make room, the one drawn least recently goes, not the first
// kept. One larger than the budget is drawn but never kept.
TEST_F(ShadowCacheTest, LargeShadowsStayWithinTheByteBudgetTheLeastRecentlyDrawnGoingFirst) {
    const CGFloat side = std::floor(std::sqrt(render::kShadowCacheBytes * 0.4 / 4)) - 2 * kRadius;
    const CGSize large{side, side};
    for (int shadow = 1; shadow <= 8; ++shadow) {
        SCOPED_TRACE("large shadow " + std::to_string(shadow));
        EXPECT_EQ(1u, paintShadow(large, shadow));
        EXPECT_LE(render::shadowCacheUse().bytes, render::kShadowCacheBytes);
    }
    constexpr int a = 11, b = 12, c = 13;
    paintShadow(large, a);
    paintShadow(large, b);
    EXPECT_EQ(0u, paintShadow(large, a)) << "both fit: the first is still kept";
    paintShadow(large, c);
    EXPECT_LE(render::shadowCacheUse().bytes, render::kShadowCacheBytes);
    EXPECT_EQ(0u, paintShadow(large, a)) << "drawn again since the second: kept";
    EXPECT_EQ(1u, paintShadow(large, b)) << "drawn least recently: gone";

    // One larger than the whole budget is drawn from a picture of its own, and not kept.
    const CGFloat beyond = std::ceil(std::sqrt(render::kShadowCacheBytes / 4.0));
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE("a shadow larger than the budget, paint " + std::to_string(paint));
        EXPECT_EQ(1u, paintShadow({beyond, beyond}, 1));
        EXPECT_LE(render::shadowCacheUse().bytes, render::kShadowCacheBytes);
    }
}

// Nine distinct toast-sized shadows at 2x, a few more than a screen usually casts, painted in
// turn again and again: each is blurred at most once.
TEST_F(ShadowCacheTest, ANinthSmallShadowEvictsNoneOfTheOthers) {
    constexpr int kShadows = 9;
    for (int shadow = 1; shadow <= kShadows; ++shadow) paintShadow({160, 40}, shadow, 2);
    for (int round = 0; round < 2; ++round)
        for (int shadow = 1; shadow <= kShadows; ++shadow) {
            SCOPED_TRACE("round " + std::to_string(round) + ", shadow " + std::to_string(shadow));
            EXPECT_EQ(0u, paintShadow({160, 40}, shadow, 2)) << "blurred again";
        }
    EXPECT_GE(render::shadowCacheUse().pictures, static_cast<std::size_t>(kShadows));
}

}  // namespace
