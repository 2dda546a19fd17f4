/*
 * Exercises the title effects attached to a segment controller (scale, underline, gradient and
 * cover) on three labels placed in the controller's title strip. The fixture builds the
 * controller, takes its title scroll view and adds labels tagged 0 to 2. Each label is 100 wide,
 * at x 10, 120 and 230. Each test turns an effect on, drives it through didScrollPages and
 * didSelectTitle, and reads back colours, transforms and frames.
 */
#include <gtest/gtest.h>

#include "tests/support/HarnessApp.h"
#include "widgets/WqSegmentController+TitleEffects.h"

namespace {

using vk::WqSegmentTitleEffects;

class TitleEffects : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        controller = pf::make<vk::WqSegmentController>();
        strip = controller->titleScrollView();
        for (int i = 0; i < 3; ++i) {
            auto label = pf::make<vk::WqDisplayTitleLabel>();
            // The middle label gets a longer text so that textWidth differs between labels 0 and
            // 1, which keeps the underline's width change during a swipe from being zero.
            label->setText(i == 1 ? "a much longer title" : "short");
            label->setTag(i);
            label->setFrame({10.0 + 110 * i, 0, 100, 44});
            strip->addSubview(label);
            labels.push_back(label);
        }
    }
    // The tests rely on a setting made through one call here being seen through the next, so every
    // call must reach the same effects object of the controller.
    WqSegmentTitleEffects& effects() { return vk::titleEffects(*controller); }
    // Channels are compared within 1e-9; on a null colour ASSERT_TRUE returns from this helper
    // before any channel is read.
    static void expectColour(const pf::UIColorPtr& c, double r, double g, double b) {
        ASSERT_TRUE(c);
        EXPECT_NEAR(c->red(), r, 1e-9);
        EXPECT_NEAR(c->green(), g, 1e-9);
        EXPECT_NEAR(c->blue(), b, 1e-9);
    }
    std::shared_ptr<vk::WqSegmentController> controller;
    pf::UIScrollView* strip = nullptr;
    std::vector<std::shared_ptr<vk::WqDisplayTitleLabel>> labels;
};

// With the underline on, setIsShowTitleScale throws and leaves scale off, while setUpTitleScale
// still turns it on. With both on, even switching the underline off throws, and an empty title
// list is refused as well.
TEST_F(TitleEffects, ScaleAndUnderlineRefuseEachOtherButConfiguratorsDoNot) {
    effects().setIsShowUnderLine(true);
    EXPECT_THROW(effects().setIsShowTitleScale(true), vk::WqSegmentControllerException);
    EXPECT_FALSE(effects().isShowTitleScale());
    vk::setUpTitleScale(*controller, [](bool* on, pf::CGFloat* scale) {
        *on = true;
        *scale = 1.5;
    });
    EXPECT_TRUE(effects().isShowTitleScale());
    EXPECT_TRUE(effects().isShowUnderLine());
    try {
        effects().setIsShowUnderLine(false);
        FAIL();
    } catch (const vk::WqSegmentControllerException& e) {
        // The message and the exception name are compared as exact texts.
        EXPECT_STREQ(e.what(), "字体放大效果和角标不能同时使用。");
        EXPECT_STREQ(e.name(), "QeDisplayViewControllerException");
    }
    EXPECT_THROW(vk::setTitleViewArrayWith(*controller, {}, {80, 44}), vk::WqSegmentControllerException);
}

// With gradient style 0 and no end colour given, setUp makes red the end colour and pins the
// selected and normal colours to red and black, so a later setSelColor has no effect. At offset 80
// of a 320 page the progress is 0.25: the incoming label reaches red 0.25 and the outgoing one
// keeps 0.75. At offset 160 both meet at 0.5.
TEST_F(TitleEffects, GradientStyleZeroAtAQuarterAndHalfway) {
    vk::setUpTitleGradient(*controller, [](bool* on, unsigned* style, pf::CGFloat*, pf::CGFloat*, pf::CGFloat*,
                                           pf::CGFloat*, pf::CGFloat*, pf::CGFloat*) {
        *on = true;
        *style = 0;
    });
    effects().setUp();
    EXPECT_EQ(effects().endR, 1) << "no end colour set: red";
    controller->setSelColor(pf::UIColor::greenColor());
    expectColour(controller->selColor(), 1, 0, 0);
    expectColour(controller->norColor(), 0, 0, 0);

    const double W = 320;
    effects().didScrollPages(*controller, 80, W, *labels[0], labels[1].get(), 0, false);
    expectColour(labels[1]->textColor(), 0.25, 0, 0);
    expectColour(labels[0]->textColor(), 0.75, 0, 0);
    effects().didScrollPages(*controller, 160, W, *labels[0], labels[1].get(), 80, false);
    expectColour(labels[1]->textColor(), 0.5, 0, 0);
    expectColour(labels[0]->textColor(), 0.5, 0, 0);
}

// A quarter of the way to the next page, the left label keeps 0.75 of the 0.3 extra scale and the
// right gains 0.25, giving 1.225 and 1.075. Selecting label 2 gives it the full 1.3 and resets the
// other two to identity.
TEST_F(TitleEffects, ScaleTradesBetweenNeighboursAndSelectionEnlargesOnlyTheChosen) {
    effects().setIsShowTitleScale(true);
    effects().didScrollPages(*controller, 80, 320, *labels[0], labels[1].get(), 0, false);
    EXPECT_NEAR(labels[0]->transform().a, 1 + 0.75 * 0.3, 1e-9);
    EXPECT_NEAR(labels[1]->transform().a, 1 + 0.25 * 0.3, 1e-9);

    effects().didSelectTitle(*controller, *labels[2], labels);
    EXPECT_NEAR(labels[2]->transform().a, 1.3, 1e-9);
    EXPECT_TRUE(labels[0]->transform().isIdentity());
    EXPECT_TRUE(labels[1]->transform().isIdentity());
}

// The first selection places the underline at once: 2 high at y 42 of the 44-high strip, as wide
// as the text of label 0, centred on it, and red by default.
TEST_F(TitleEffects, UnderlineFirstPlacedAtOnceThenMovesWithSwipesButNotPastTheLast) {
    effects().setIsShowUnderLine(true);
    effects().didSelectTitle(*controller, *labels[0], labels);
    pf::UIView* line = effects().underLine(*controller);
    ASSERT_NE(line, nullptr);
    const double w0 = WqSegmentTitleEffects::textWidth(*controller, *labels[0]);
    const double w1 = WqSegmentTitleEffects::textWidth(*controller, *labels[1]);
    EXPECT_DOUBLE_EQ(line->frame().height(), 2);
    EXPECT_DOUBLE_EQ(line->frame().y(), 42);
    EXPECT_NEAR(line->frame().width(), w0, 1e-9);
    EXPECT_NEAR(line->frame().midX(), labels[0]->center().x, 1e-9);
    EXPECT_TRUE(line->backgroundColor()->isEqualTo(*pf::UIColor::redColor()));

    // Halfway to the next page: half the distance and half the width change.
    effects().didScrollPages(*controller, 160, 320, *labels[0], labels[1].get(), 0, false);
    // The label centres are 110 apart, so halfway the underline has moved 55.
    EXPECT_NEAR(line->frame().midX(), labels[0]->center().x + 55, 1e-9);
    EXPECT_NEAR(line->frame().width(), w0 + (w1 - w0) / 2, 1e-9);

    const pf::CGRect before = line->frame();
    // On the last page there is no right neighbour, so the frame is left as it was; with
    // isDelayScroll set, a swipe does not move it either.
    effects().didScrollPages(*controller, 650, 320, *labels[2], nullptr, 640, false);
    EXPECT_EQ(line->frame(), before) << "no title to the right: the underline stays";
    effects().isDelayScroll = true;
    effects().didScrollPages(*controller, 200, 320, *labels[0], labels[1].get(), 160, false);
    EXPECT_EQ(line->frame(), before);
}

// The cover starts 5 points left of the label and is 10 wider than its text. It is inserted as the
// strip's first subview so that it draws behind the titles.
TEST_F(TitleEffects, CoverStartsFivePointsLeftOfTheLabel) {
    effects().isShowTitleCover = true;
    effects().didSelectTitle(*controller, *labels[1], labels);
    pf::UIView* cover = effects().coverView(*controller);
    ASSERT_NE(cover, nullptr);
    EXPECT_DOUBLE_EQ(cover->frame().x(), labels[1]->frame().x() - 5);
    EXPECT_NEAR(cover->frame().width(), WqSegmentTitleEffects::textWidth(*controller, *labels[1]) + 10, 1e-9);
    EXPECT_EQ(strip->subviews().front().get(), cover) << "behind the titles";
}

}  // namespace
