// Frames on demand and what they repaint: at rest the main run loop wants no frame at all; a
// shown view that changes asks for one and marks what it covers in its window, an animation or
// a scroll that still moves asks for frames until it ends, and a view nobody sees asks for
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

bool wantsAFrame() { return RunLoop::main().timeToNextEvent() <= RunLoop::kFrameInterval; }

CGRect unionOf(const std::vector<CGRect>& rects) {
    CGRect all;
    for (const CGRect& r : rects) all = all.unionWith(r);
    return all;
}

class FrameDemandTest : public test::UITest {
protected:
    std::shared_ptr<UIViewController> root = make<UIViewController>();
    std::shared_ptr<UILabel> shown = std::make_shared<UILabel>(CGRect{20, 100, 200, 30});
    std::shared_ptr<UIView> hiddenBox = std::make_shared<UIView>(CGRect{0, 200, 375, 60});
    std::shared_ptr<UIView> clearBox = std::make_shared<UIView>(CGRect{0, 300, 375, 60});
    std::shared_ptr<UILabel> inHidden = std::make_shared<UILabel>(CGRect{10, 10, 100, 30});
    std::shared_ptr<UILabel> inClear = std::make_shared<UILabel>(CGRect{10, 10, 100, 30});
    std::shared_ptr<UILabel> hiddenItself = std::make_shared<UILabel>(CGRect{20, 400, 100, 30});
    std::shared_ptr<UILabel> nowhere = std::make_shared<UILabel>(CGRect{20, 100, 100, 30});

    void SetUp() override {
        test::UITest::SetUp();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        shown->setText("一");
        root->view()->addSubview(shown);
        hiddenBox->setHidden(true);
        hiddenBox->addSubview(inHidden);
        root->view()->addSubview(hiddenBox);
        clearBox->setAlpha(0);
        clearBox->addSubview(inClear);
        root->view()->addSubview(clearBox);
        hiddenItself->setHidden(true);
        root->view()->addSubview(hiddenItself);
        ui().setRoot(root);
        settle();
    }
    // Lets everything finish, then forgets what was marked.
    void settle() {
        advance(1);
        window().takeDirtyRects();
    }
};

TEST_F(FrameDemandTest, AtRestNoFrameIsDueAndOnlyAShownChangeAsksForOne) {
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());

    struct Case {
        const char* what;
        std::function<void()> change;
        bool shownChange;
    };
    const Case cases[] = {
        {"a shown label's text", [this] { shown->setText("二"); }, true},
        {"a shown label asked to draw again", [this] { shown->setNeedsDisplay(); }, true},
        {"a shown label hidden", [this] { shown->setHidden(true); }, true},
        {"a label in a hidden view", [this] { inHidden->setText("二"); }, false},
        {"a label in a transparent view", [this] { inClear->setText("二"); }, false},
        {"a hidden label", [this] { hiddenItself->setText("二"); }, false},
        {"a hidden label moved", [this] { hiddenItself->setCenter({100, 100}); }, false},
        {"a label in no window", [this] { nowhere->setText("二"); }, false},
        {"a label in no window laid out", [this] { nowhere->setNeedsLayout(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto generation = UIView::displayGeneration();
        c.change();
        const std::vector<CGRect> dirty = window().takeDirtyRects();
        EXPECT_EQ(c.shownChange, wantsAFrame());
        EXPECT_EQ(c.shownChange, UIView::displayGeneration() != generation);
        if (c.shownChange) {
            // What the label covers, not the window.
            EXPECT_EQ((CGRect{20, 100, 200, 30}), unionOf(dirty));
        } else {
            EXPECT_TRUE(dirty.empty());
        }
        advance(0.2);
        EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
        shown->setHidden(false);
        settle();
    }
}

// An animation asks for frames until it ends and repaints the path it moves along; a flicked
// scroll view asks for frames while it decelerates.
TEST_F(FrameDemandTest, AnimationsAndScrollsAskForFramesUntilTheyEnd) {
    UIView::animateWithDuration(0.3, [&] { shown->setCenter({120, 415}); });
    std::vector<CGRect> dirty;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(wantsAFrame()) << i;
        advance(0.05);
        for (const CGRect& r : window().takeDirtyRects()) dirty.push_back(r);
    }
    advance(0.1);
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
    const CGRect path = unionOf(dirty).unionWith(unionOf(window().takeDirtyRects()));
    EXPECT_EQ((CGRect{20, 100, 200, 330}), path);

    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 450, 375, 200});
    scroll->setContentSize({375, 4000});
    root->view()->addSubview(scroll);
    settle();
    driver().drag({187, 620}, {187, 470}, 0.1, 3000);
    EXPECT_TRUE(scroll->isDecelerating());
    int frames = 0;
    while (scroll->isDecelerating() && frames < 600) {
        EXPECT_TRUE(wantsAFrame());
        advance(RunLoop::kFrameInterval);
        ++frames;
        // On the way by whole points, so its pictures land on whole pixels.
        if (scroll->isDecelerating()) {
            EXPECT_EQ(std::round(scroll->contentOffset().y), scroll->contentOffset().y);
        }
    }
    EXPECT_GT(frames, 10);
    EXPECT_FALSE(scroll->isDecelerating());
    advance(0.1);
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());

    // Out of the window (a banner under another screen) an animated scroll arrives at once.
    scroll->removeFromSuperview();
    scroll->setContentOffset({0, 375}, true);
    advance(RunLoop::kFrameInterval);
    EXPECT_EQ((CGPoint{0, 375}), scroll->contentOffset());
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
}

// An animated picture marks its view at each change of picture while it is shown. Hidden (itself
// or through an ancestor), transparent or out of the window it wakes nothing, not even a timer
// (a hidden sprite woke the program ten times a second for ever); shown again, it shows the
// picture of the clock, as if it had played all along, and goes on marking its view. Unseen, an
// animation of a few repeats still ends on time.
TEST_F(FrameDemandTest, AnAnimatedPictureNobodySeesWakesNothing) {
    auto box = std::make_shared<UIView>(CGRect{0, 450, 375, 100});
    auto sparkle = std::make_shared<UIImageView>(CGRect{10, 10, 50, 50});
    for (const auto& color : {UIColor::redColor(), UIColor::greenColor()})
        sparkle->animationImages.push_back(UIImage::imageWithColor(*color, {50, 50}));
    sparkle->animationDuration = 0.2;  // a tenth of a second a picture, for ever
    box->addSubview(sparkle);
    root->view()->addSubview(box);
    sparkle->startAnimating();
    settle();
    const CGRect sparkleInWindow{10, 460, 50, 50};

    struct Case {
        const char* what;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"its box hidden", [&] { box->setHidden(true); }, [&] { box->setHidden(false); }},
        {"hidden itself", [&] { sparkle->setHidden(true); }, [&] { sparkle->setHidden(false); }},
        {"its box transparent", [&] { box->setAlpha(0); }, [&] { box->setAlpha(1); }},
        {"out of the window", [&] { box->removeFromSuperview(); }, [&] { root->view()->addSubview(box); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(RunLoop::main().timeToNextEvent(), 0.1 + 1e-3);
        c.hide();
        advance(0.25);
        window().takeDirtyRects();
        EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
        advance(10);
        EXPECT_TRUE(window().takeDirtyRects().empty());
        EXPECT_TRUE(sparkle->isAnimating());

        c.show();
        advance(RunLoop::kFrameInterval);  // the frame that shows it again
        window().takeDirtyRects();
        EXPECT_LE(RunLoop::main().timeToNextEvent(), 0.1 + 1e-3);
        const UIImagePtr before = sparkle->currentImage();
        advance(0.1);
        EXPECT_NE(before, sparkle->currentImage());
        EXPECT_TRUE(unionOf(window().takeDirtyRects()).containsRect(sparkleInWindow));
        settle();
    }

    // Played once over three seconds, hidden all the while: one timer, at the end.
    sparkle->setHidden(true);
    settle();
    sparkle->animationDuration = 3;
    sparkle->animationRepeatCount = 1;
    sparkle->startAnimating();
    EXPECT_NEAR(3.0, RunLoop::main().timeToNextEvent(), 1e-9);
    advance(2.9);
    EXPECT_TRUE(sparkle->isAnimating());
    advance(0.2);
    EXPECT_FALSE(sparkle->isAnimating());
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
}

// A table whose section headers stay in view keeps them where they are as it lays out: taking
// them out and putting them back asked for another layout, and so a frame and a repaint, at
// every frame for as long as the table was shown.
TEST_F(FrameDemandTest, ATableWithSectionHeadersComesToRest) {
    class Sections : public UITableViewDataSource {
    public:
        NSInteger numberOfSectionsInTableView(UITableView&) override { return 3; }
        NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 2; }
        std::string titleForHeaderInSection(UITableView&, NSInteger section) override {
            return "组 " + std::to_string(section);
        }
        UITableViewCellPtr cellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            return std::make_shared<UITableViewCell>();
        }
    };
    auto sections = std::make_shared<Sections>();
    auto table = std::make_shared<UITableView>(CGRect{0, 0, 375, 600}, UITableViewStyle::Plain);
    table->dataSource = sections;
    root->view()->addSubview(table);
    advance(0.5);
    EXPECT_FALSE(table->needsLayout());
    EXPECT_EQ(kForever, RunLoop::main().timeToNextEvent());
}

}  // namespace
