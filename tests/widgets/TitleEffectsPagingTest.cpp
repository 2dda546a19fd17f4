// The title effects as a user meets them: a segmented page controller on screen, its pages
// dragged by a finger on the manual clock and its titles tapped.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/HarnessApp.h"
#include "widgets/WqSegmentController+TitleEffects.h"

namespace {

using vk::WqSegmentController;
using vk::WqSegmentTitleEffects;

// The screen is 320 wide and touches go straight to the window, so each drag step lands on a known
// clock time and a known page offset.
class TitleEffectsPaging : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }  // W = 320
    static constexpr double W = 320;

    // Each child becomes one title label, in the order it was added.
    static std::shared_ptr<WqSegmentController> make() {
        auto seg = pf::make<WqSegmentController>();
        for (const char* title : {"全部", "待提交", "待审核"}) {
            auto child = pf::make<pf::UIViewController>();
            child->setTitle(title);
            seg->addChildViewController(child);
        }
        return seg;
    }
    // at() throws std::out_of_range when there is no label at i, for example when custom title
    // views replace the labels.
    static vk::WqDisplayTitleLabel& label(WqSegmentController& seg, std::size_t i) { return *seg.titleLabels().at(i); }
    static void expectColour(const pf::UIColorPtr& c, double r, double g, double b) {
        ASSERT_TRUE(c);
        EXPECT_NEAR(c->red(), r, 1e-6);
        EXPECT_NEAR(c->green(), g, 1e-6);
        EXPECT_NEAR(c->blue(), b, 1e-6);
    }
    // Reads the transform's x scale, which is 1 for the identity.
    static double scaleOf(const pf::UIView& v) { return v.transform().a; }

    // A finger on the pages, held down: the first move only gets the drag recognised, later
    // moves carry the pages with the finger.
    void pressPages() {
        // The finger starts at (300, 300). The first move of 15 points only gets the drag
        // recognised, and m_recognisedAt records where the finger was at that moment.
        m_finger = {300, 300};
        window().sendTouch(pf::UITouchPhase::Began, m_finger);
        advance(pf::test::TouchDriver::kFrame);
        m_finger.x -= 15;
        window().sendTouch(pf::UITouchPhase::Moved, m_finger);
        m_recognisedAt = m_finger.x;
    }
    void dragPagesTo(WqSegmentController& seg, double offset) {
        advance(pf::test::TouchDriver::kFrame);
        // The finger goes to m_recognisedAt − offset, so the page offset should equal the travel
        // since recognition; the assertion checks that one-to-one tracking.
        m_finger.x = m_recognisedAt - offset;
        window().sendTouch(pf::UITouchPhase::Moved, m_finger);
        ASSERT_DOUBLE_EQ(seg.contentScrollView()->contentOffset().x, offset);
    }
    // Rests, then lifts without speed; the pages settle on the nearest page.
    void lift() {
        // After a 0.2 s rest, a move on the same spot makes the release speed zero, and a full
        // second lets the pages settle.
        advance(0.2);
        window().sendTouch(pf::UITouchPhase::Moved, m_finger);
        window().sendTouch(pf::UITouchPhase::Ended, m_finger);
        advance(1);
    }

    pf::CGPoint m_finger{};
    double m_recognisedAt = 0;
};

TEST_F(TitleEffectsPaging, GradientAndScaleFollowTheSwipeAtAQuarterAndHalfway) {
    auto seg = make();
    // Green is set as the selected colour but is replaced by the gradient's end colour, which is
    // red here.
    seg->setSelColor(pf::UIColor::greenColor());  // the gradient's colours stand instead
    // Only `on` and the style are set; all the colour slots are left untouched.
    vk::setUpTitleGradient(*seg, [](bool* on, unsigned* style, pf::CGFloat*, pf::CGFloat*, pf::CGFloat*, pf::CGFloat*,
                                    pf::CGFloat*, pf::CGFloat*) {
        *on = true;
        *style = 0;
    });
    vk::setUpTitleScale(*seg, [](bool* on, pf::CGFloat*) { *on = true; });
    ui().setRoot(seg);
    // First appearance: no end colour set, so the selected colour is red.
    expectColour(seg->selColor(), 1, 0, 0);
    expectColour(label(*seg, 0).textColor(), 1, 0, 0);
    expectColour(label(*seg, 1).textColor(), 0, 0, 0);
    EXPECT_NEAR(scaleOf(label(*seg, 0)), 1.3, 1e-9);

    pressPages();
    dragPagesTo(*seg, 0.25 * W);
    // At a quarter page (80 of 320) the next title moves from black toward red by 0.25, and the
    // current one keeps 0.75 of its red.
    expectColour(label(*seg, 1).textColor(), 0.25, 0, 0);
    expectColour(label(*seg, 0).textColor(), 0.75, 0, 0);
    // Scale = 1 + progress·0.3, the default extra for a full 1.3. The current title gets 1 +
    // 0.75·0.3 = 1.225 and the next 1.075.
    EXPECT_NEAR(scaleOf(label(*seg, 0)), 1 + 0.75 * 0.3, 1e-9);
    EXPECT_NEAR(scaleOf(label(*seg, 1)), 1 + 0.25 * 0.3, 1e-9);
    dragPagesTo(*seg, 0.5 * W);
    expectColour(label(*seg, 1).textColor(), 0.5, 0, 0);
    expectColour(label(*seg, 0).textColor(), 0.5, 0, 0);
    // Halfway, both titles sit at 1 + 0.5·0.3 = 1.15.
    EXPECT_NEAR(scaleOf(label(*seg, 0)), 1.15, 1e-9);
    EXPECT_NEAR(scaleOf(label(*seg, 1)), 1.15, 1e-9);

    lift();
    // Lifted exactly halfway with no speed, the pages settle forward on page 1 at offset 320.
    EXPECT_EQ(seg->contentScrollView()->contentOffset().x, W);
    EXPECT_EQ(seg->selIndex(), 1);
    expectColour(label(*seg, 1).textColor(), 1, 0, 0);
    expectColour(label(*seg, 0).textColor(), 0, 0, 0);
    expectColour(label(*seg, 2).textColor(), 0, 0, 0);
    EXPECT_NEAR(scaleOf(label(*seg, 1)), 1.3, 1e-9);
    // Titles that are not selected drop back to the identity transform.
    EXPECT_TRUE(label(*seg, 0).transform().isIdentity());
    EXPECT_TRUE(label(*seg, 2).transform().isIdentity());
}

TEST_F(TitleEffectsPaging, UnderlineAndCoverSlideWithTheSwipe) {
    auto seg = make();
    vk::setUpUnderLineEffect(*seg, [](bool* on, bool*, pf::CGFloat*, pf::CGFloat*, pf::UIColorPtr&) { *on = true; });
    vk::setUpCoverEffect(*seg, [](bool* on, pf::UIColorPtr&, pf::CGFloat*) { *on = true; });
    ui().setRoot(seg);
    auto& effects = vk::titleEffects(*seg);
    pf::UIView* line = effects.underLine(*seg);
    pf::UIView* cover = effects.coverView(*seg);
    ASSERT_TRUE(line && cover);
    // The effects object and the controller share one underline view rather than adding a second.
    EXPECT_EQ(line, seg->underLineView()) << "one underline in the strip";
    // The titles fit with room: equal widths W / 3, and the underline takes that width too.
    const auto& l0 = label(*seg, 0);
    const auto& l1 = label(*seg, 1);
    const double c0 = l0.center().x, c1 = l1.center().x;
    // The two text widths differ, so the cover's change in width is measurable while the underline
    // keeps a fixed W / 3.
    const double tw0 = WqSegmentTitleEffects::textWidth(*seg, l0), tw1 = WqSegmentTitleEffects::textWidth(*seg, l1);
    ASSERT_NE(tw0, tw1);
    EXPECT_NEAR(line->frame().width(), W / 3, 1e-9);
    EXPECT_NEAR(line->frame().midX(), c0, 1e-9);
    EXPECT_EQ(line->frame().y(), 42);
    EXPECT_TRUE(line->backgroundColor()->isEqualTo(*pf::UIColor::redColor()));
    // The cover starts 5 points left of the title and is its text width plus 10, so it pads 5
    // points on each side.
    EXPECT_NEAR(cover->frame().x(), l0.frame().x() - 5, 1e-9);

    pressPages();
    for (const double r : {0.25, 0.5}) {
        dragPagesTo(*seg, r * W);
        // Title frames are kept in single precision, so compare to a thousandth of a point.
        EXPECT_NEAR(line->frame().midX(), c0 + r * (c1 - c0), 1e-3) << r;
        EXPECT_NEAR(line->frame().width(), W / 3, 1e-3) << "a fixed width does not morph";
        EXPECT_NEAR(cover->frame().x(), l0.frame().x() - 5 + r * (l1.frame().x() - l0.frame().x()), 1e-3) << r;
        EXPECT_NEAR(cover->frame().width(), tw0 + 10 + r * (tw1 - tw0), 1e-3) << r;
    }
    // Halfway and lifted, the pages settle on page 1, and the underline and cover finish on title
    // 1.
    lift();
    EXPECT_NEAR(line->frame().midX(), c1, 1e-3);
    EXPECT_NEAR(cover->frame().x(), l1.frame().x() - 5, 1e-3);
    EXPECT_NEAR(cover->frame().width(), tw1 + 10, 1e-3);
}

TEST_F(TitleEffectsPaging, SelectingATitleMovesTheEffectsToIt) {
    auto seg = make();
    // Sets an underline 3 points high and blue.
    vk::setUpUnderLineEffect(*seg, [](bool* on, bool*, pf::CGFloat* h, pf::CGFloat*, pf::UIColorPtr& colour) {
        *on = true;
        *h = 3;
        colour = pf::UIColor::blueColor();
    });
    // The configurators let scale and underline run together.
    vk::setUpTitleScale(*seg, [](bool* on, pf::CGFloat* scale) {
        *on = true;
        *scale = 1.5;
    });
    // Only the start green and end blue slots are set. Below, the selected title shows (0, 0, 1)
    // and the others show (0, 0.5, 0).
    vk::setUpTitleGradient(*seg, [](bool* on, unsigned*, pf::CGFloat*, pf::CGFloat* startG, pf::CGFloat*,
                                    pf::CGFloat*, pf::CGFloat*, pf::CGFloat* endB) {
        *on = true;
        *startG = 0.5;
        *endB = 1;
    });
    ui().setRoot(seg);
    pf::UIView* line = seg->underLineView();
    EXPECT_TRUE(line->backgroundColor()->isEqualTo(*pf::UIColor::blueColor()));

    // A tap jumps the pages to page 2 at once. The underline's frame is already at its target,
    // while its presentation frame is still moving.
    ASSERT_TRUE(driver().tapText("待审核"));
    const auto& l2 = label(*seg, 2);
    EXPECT_EQ(seg->contentScrollView()->contentOffset().x, 2 * W);
    EXPECT_NEAR(line->frame().midX(), l2.center().x, 1e-9);
    EXPECT_EQ(line->frame().height(), 3);
    EXPECT_TRUE(line->hasRunningAnimations()) << "a later selection moves the underline in 0.25 s";
    EXPECT_LT(line->presentationFrame().midX(), l2.center().x);
    advance(0.3);
    EXPECT_FALSE(line->hasRunningAnimations());
    EXPECT_NEAR(line->presentationFrame().midX(), l2.center().x, 1e-9);

    // The custom scale of 1.5 applies only to the selected title.
    EXPECT_NEAR(scaleOf(l2), 1.5, 1e-9);
    EXPECT_TRUE(label(*seg, 0).transform().isIdentity());
    EXPECT_TRUE(label(*seg, 1).transform().isIdentity());
    expectColour(l2.textColor(), 0, 0, 1);
    expectColour(label(*seg, 0).textColor(), 0, 0.5, 0);
    expectColour(label(*seg, 1).textColor(), 0, 0.5, 0);
}

TEST_F(TitleEffectsPaging, NothingHappensWhenNoEffectWasSetUp) {
    auto seg = make();
    ui().setRoot(seg);
    auto* strip = seg->titleScrollView();
    // The strip holds three labels and the underline, which has an empty frame while idle; no
    // cover view is added.
    EXPECT_EQ(strip->subviews().size(), 4u) << "three titles and the idle underline; no cover";
    pressPages();
    dragPagesTo(*seg, 0.25 * W);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(label(*seg, i).transform().isIdentity());
    // Without a gradient, colours do not blend during the drag: title 0 stays red and title 1
    // stays black.
    expectColour(label(*seg, 0).textColor(), 1, 0, 0);
    expectColour(label(*seg, 1).textColor(), 0, 0, 0);
    // At 0.6 of a page, the lift settles on page 1.
    dragPagesTo(*seg, 0.6 * W);
    lift();
    EXPECT_EQ(seg->selIndex(), 1);
    expectColour(label(*seg, 1).textColor(), 1, 0, 0);
    ASSERT_TRUE(driver().tapText("待审核"));
    advance(0.3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(label(*seg, i).transform().isIdentity());
        // Progress stays 0 when no effect is set up.
        EXPECT_EQ(label(*seg, i).progress(), 0);
    }
    EXPECT_EQ(seg->underLineView()->frame(), pf::CGRect{});
    EXPECT_EQ(strip->subviews().size(), 4u);
    // No effects object is ever created for this controller.
    EXPECT_EQ(vk::titleEffectsIfSetUp(*seg), nullptr);
}

TEST_F(TitleEffectsPaging, CustomTitleViewsArePlacedAndTappedOncePerTap) {
    auto seg = make();
    vk::setUpUnderLineEffect(*seg, [](bool* on, bool*, pf::CGFloat*, pf::CGFloat*, pf::UIColorPtr&) { *on = true; });
    std::vector<std::shared_ptr<pf::UIView>> views;
    // Four views for three children, so the last one should never be placed.
    for (const char* id : {"v0", "v1", "v2", "spare"}) {
        auto v = std::make_shared<pf::UIView>(pf::CGRect{});
        v->setAccessibilityIdentifier(id);
        views.push_back(v);
    }
    // Each view is 80 wide and 40 high; three views of 80 leave room, so they are widened to W /
    // 3.
    vk::setTitleViewArrayWith(*seg, views, {80, 40});
    ui().setRoot(seg);
    // Three views of 80 fit with room: each becomes W / 3 wide, and so does the underline.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(views[i]->superview(), seg->titleScrollView());
        // Each view's tag is its index, which the tap uses to pick the page.
        EXPECT_EQ(views[i]->tag(), static_cast<pf::NSInteger>(i));
        EXPECT_NEAR(views[i]->frame().x(), static_cast<double>(i) * W / 3, 1e-9);
        EXPECT_NEAR(views[i]->frame().width(), W / 3, 1e-9);
        EXPECT_EQ(views[i]->frame().height(), 40);
    }
    EXPECT_EQ(views[3]->superview(), nullptr) << "one view per child";
    EXPECT_TRUE(seg->titleLabels().empty());
    pf::UIView* line = seg->underLineView();
    // The underline sits at y 38 in the 40-high strip.
    EXPECT_EQ(line->frame().y(), 38);
    EXPECT_NEAR(line->frame().width(), W / 3, 1e-9);
    EXPECT_NEAR(line->frame().midX(), views[0]->center().x, 1e-9);

    auto observer = pf::make<pf::Object>();
    std::vector<pf::UIViewController*> finished;
    // Records the object carried by each finished note, which is the child controller that was
    // selected.
    pf::NotificationCenter::defaultCenter().addObserver(
        observer, vk::kWqDisplayViewClickOrScrollDidFinshNote, nullptr,
        [&](const pf::Notification& n) { finished.push_back(n.object.as<pf::UIViewController>().get()); });
    ASSERT_TRUE(driver().tapId("v2"));
    advance(0.3);
    // A single tap on v2 gives exactly one note, for child 2, and the pages move to offset 2·W.
    EXPECT_EQ(finished, std::vector<pf::UIViewController*>{seg->childViewControllers()[2].get()});
    EXPECT_EQ(seg->contentScrollView()->contentOffset().x, 2 * W);
    EXPECT_NEAR(line->frame().midX(), views[2]->center().x, 1e-9);

    // A rebuild keeps the views in the strip and still selects once per tap.
    seg->refreshDisplay();
    finished.clear();
    ASSERT_TRUE(driver().tapId("v1"));
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(seg->selIndex(), 1);
    // With custom views, selecting by index is ignored and the selection stays at 1.
    seg->setSelectIndex(0);  // custom views are not selected by index
    EXPECT_EQ(seg->selIndex(), 1);
}

TEST_F(TitleEffectsPaging, TitleLookConfiguratorStoresTheStripColourWithoutRepainting) {
    auto seg = make();
    // The strip already exists with red, so the later stored colour can be seen to differ from the
    // painted one.
    seg->setTitleScrollViewColor(pf::UIColor::redColor());
    vk::setUpTitleEffect(*seg, [](pf::UIColorPtr& strip, pf::UIColorPtr&, pf::UIColorPtr& sel, pf::UIFontPtr&,
                                  pf::CGFloat* height, pf::CGFloat*) {
        strip = pf::UIColor::blueColor();
        sel = pf::UIColor::greenColor();
        *height = 50;
    });
    // The configurator's strip colour is stored, but the strip keeps its red.
    EXPECT_TRUE(seg->titleScrollViewColor()->isEqualTo(*pf::UIColor::blueColor()));
    EXPECT_TRUE(seg->titleScrollView()->backgroundColor()->isEqualTo(*pf::UIColor::redColor()));
    EXPECT_TRUE(seg->norColor()->isEqualTo(*pf::UIColor::blackColor())) << "an untouched slot brings the default";
    EXPECT_TRUE(seg->selColor()->isEqualTo(*pf::UIColor::greenColor()));
    EXPECT_EQ(vk::titleEffectsIfSetUp(*seg), nullptr) << "the title look is no effect";

    // Before the strip exists the stored colour is the one it is made with.
    auto fresh = make();
    // Configured before the strip exists, the strip is made in the stored green.
    vk::setUpTitleEffect(*fresh, [](pf::UIColorPtr& strip, pf::UIColorPtr&, pf::UIColorPtr&, pf::UIFontPtr&,
                                    pf::CGFloat*, pf::CGFloat*) { strip = pf::UIColor::greenColor(); });
    ui().setRoot(fresh);
    EXPECT_TRUE(fresh->titleScrollView()->backgroundColor()->isEqualTo(*pf::UIColor::greenColor()));
    // This configurator leaves the height slot untouched, so the strip keeps its default height of
    // 44.
    EXPECT_EQ(fresh->titleScrollView()->frame().height(), 44);
}

}  // namespace
