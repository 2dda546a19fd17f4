/*
 * Checks the vk positioning helpers on a pf::UIView frame. Each setter changes one component.
 * Setting right or bottom moves the view rather than resizing it, and setting width or height
 * keeps the origin. setSize and setOrigin each write the frame once. lastSubviewOnX and
 * lastSubviewOnY pick the subview with the largest x or y, and the earliest subview wins a tie.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIView+Vk_positioning.h"

namespace {

using pf::CGRect;

TEST(ViewGeometry, SettersChangeOneComponentAndRightBottomMove) {
    auto v = pf::make<pf::UIView>(CGRect{20, 30, 100, 50});
    // Width 100 is kept, so right 300 puts x at 300 - 100 = 200; y and height are untouched.
    vk::setRight(*v, 300);
    EXPECT_EQ(v->frame(), (CGRect{200, 30, 100, 50}));
    EXPECT_EQ(vk::right(*v), 300);
    vk::setBottom(*v, 400);
    EXPECT_EQ(v->frame(), (CGRect{200, 350, 100, 50}));
    EXPECT_EQ(vk::bottom(*v), 400);

    vk::setWidth(*v, 60);  // grows or shrinks to the right: the left edge stays, the centre moves
    EXPECT_EQ(v->frame(), (CGRect{200, 350, 60, 50}));
    // The left edge stays at 200, so the centre is 200 + 60 / 2 = 230.
    EXPECT_EQ(vk::centerX(*v), 230);
    vk::setHeight(*v, 10);
    EXPECT_EQ(v->frame(), (CGRect{200, 350, 60, 10}));

    vk::setCenterX(*v, 100);
    // setCenterX moves only x: 100 - 60 / 2 = 70, while centerY stays 350 + 10 / 2 = 355.
    EXPECT_EQ(vk::centerY(*v), 355);
    EXPECT_EQ(vk::x(*v), 70);
    vk::setCenterY(*v, 0);
    EXPECT_EQ(vk::centerX(*v), 100);
    // With height 10, a centre at 0 puts y at -5, so negative origins are allowed.
    EXPECT_EQ(vk::y(*v), -5);

    vk::setX(*v, 1);
    vk::setY(*v, 2);
    EXPECT_EQ(vk::origin(*v), (pf::CGPoint{1, 2}));
    vk::setOrigin(*v, {5, 6});
    vk::setSize(*v, {7, 8});
    EXPECT_EQ(v->frame(), (CGRect{5, 6, 7, 8}));
    EXPECT_EQ(vk::size(*v), (pf::CGSize{7, 8}));
    EXPECT_EQ(vk::width(*v), 7);
    EXPECT_EQ(vk::height(*v), 8);
}

TEST(ViewGeometry, SetSizeWritesTheFrameOnce) {
    // Counts frame writes, so that setSize is shown to replace width and height in one setFrame
    // call rather than two.
    struct Counting : pf::UIView {
        int writes = 0;
        void setFrame(const CGRect& f) override {
            ++writes;
            pf::UIView::setFrame(f);
        }
    };
    auto v = std::make_shared<Counting>();
    vk::setSize(*v, {30, 40});
    vk::setOrigin(*v, {1, 1});
    // One write for setSize and one for setOrigin.
    EXPECT_EQ(v->writes, 2);
}

TEST(ViewGeometry, LastSubviewOnXAndY) {
    auto parent = pf::make<pf::UIView>(CGRect{0, 0, 300, 300});
    // A parent with no subviews gives nullptr from both lookups.
    EXPECT_EQ(vk::lastSubviewOnX(*parent), nullptr);
    EXPECT_EQ(vk::lastSubviewOnY(*parent), nullptr);

    auto a = pf::make<pf::UIView>(CGRect{0, 0, 10, 10});
    auto b = pf::make<pf::UIView>(CGRect{0, 0, 200, 10});
    parent->addSubview(a);
    parent->addSubview(b);
    EXPECT_EQ(vk::lastSubviewOnX(*parent), a);  // all at x 0: the first wins

    auto wide = pf::make<pf::UIView>(CGRect{10, 90, 500, 10});
    auto second = pf::make<pf::UIView>(CGRect{40, 5, 1, 1});
    auto third = pf::make<pf::UIView>(CGRect{40, 90, 1, 1});
    // a and b are removed so that only the three new views are compared.
    for (auto* p : {&a, &b}) (*p)->removeFromSuperview();
    parent->addSubview(wide);
    parent->addSubview(second);
    parent->addSubview(third);
    EXPECT_EQ(vk::lastSubviewOnX(*parent), second);  // 10, 40, 40: the first 40; widths do not count
    // y values 90, 5, 90: the tie at 90 goes to the earlier subview, wide.
    EXPECT_EQ(vk::lastSubviewOnY(*parent), wide);    // 90, 5, 90
}

}  // namespace
