// View geometry, hierarchy, coordinate conversion, hit testing and the layout pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// A plain harness fixture. window() is the 375 by 667 window of the default profile.
class ViewTest : public test::UITest {};

// Creates a tagged view, adds it to `parent` and returns it so the test can inspect it.
std::shared_ptr<UIView> addView(UIView& parent, CGRect frame, NSInteger tag) {
    auto v = std::make_shared<UIView>(frame);
    v->setTag(tag);
    parent.addSubview(v);
    return v;
}

TEST_F(ViewTest, FrameBoundsAndCenterStayConsistentUnderTransform) {
    auto v = std::make_shared<UIView>(CGRect{10, 20, 100, 50});
    // The center is the origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
    EXPECT_EQ(v->center(), (CGPoint{60, 45}));
    EXPECT_EQ(v->bounds(), (CGRect{0, 0, 100, 50}));
    v->setTransform(CGAffineTransform::makeScale(2, 2));
    // Scaling by 2 about the center (60, 45) gives 200 by 100, with origin 60 - 100 = -40 and 45 -
    // 50 = -5. The bounds keep the untransformed size.
    EXPECT_EQ(v->frame(), (CGRect{-40, -5, 200, 100}));
    EXPECT_EQ(v->bounds().size, (CGSize{100, 50}));
    v->setTransform(CGAffineTransform::identity());
    CGRect b = v->bounds();
    b.origin = {0, 30};  // a scroll offset moves what the view holds, not the view
    v->setBounds(b);
    // Moving the bounds origin leaves the frame where it was.
    EXPECT_EQ(v->frame(), (CGRect{10, 20, 100, 50}));
}

TEST_F(ViewTest, TagLookupIsDepthFirstAndIncludesTheViewItself) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
    root->setTag(7);
    auto a = addView(*root, {0, 0, 10, 10}, 1);
    auto deep = addView(*a, {0, 0, 5, 5}, 2);
    auto b = addView(*root, {0, 0, 10, 10}, 2);
    EXPECT_EQ(root->viewWithTag(7), root.get());
    // Both `deep` and `b` carry tag 2. The search goes into `a`'s subtree before reaching the
    // later sibling `b`, so `deep` is found. Tag 7 matches the root itself.
    EXPECT_EQ(root->viewWithTag(2), deep.get());
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST_F(ViewTest, AddingAnAncestorAsSubviewIsRefused) {
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    a->addSubview(b);
    // b is already a's child, so making a a child of b would form a cycle. The call leaves both
    // views as they were.
    b->addSubview(a);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->subviews().size(), 0u);
}

TEST_F(ViewTest, ConvertsPointsThroughOffsetsAndTransforms) {
    auto parent = addView(window(), {100, 100, 200, 200}, 0);
    auto scroller = addView(*parent, {0, 0, 200, 200}, 0);
    scroller->setBounds({0, 50, 200, 200});  // scrolled down by 50
    auto child = addView(*scroller, {10, 60, 20, 20}, 0);
    // The child is at (10, 60) in the scroller, whose bounds start at y 50. In the window that is
    // (100 + 10, 100 + 60 - 50) = (110, 110).
    EXPECT_EQ(child->convertPointToView({0, 0}, nullptr), (CGPoint{110, 110}));
    EXPECT_EQ(child->convertPointFromView({110, 110}, nullptr), (CGPoint{0, 0}));
    parent->setTransform(CGAffineTransform::makeScale(2, 2));  // about the centre (200, 200)
    // The point (110, 110) lies (-90, -90) from the centre. Doubled, that is (-180, -180), so it
    // lands at (20, 20).
    EXPECT_EQ(child->convertPointToView({0, 0}, nullptr), (CGPoint{20, 20}));
    // The reverse conversion goes through the inverse transform, which may leave tiny rounding;
    // hence the near comparison.
    const CGPoint back = child->convertPointFromView({20, 20}, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

// One hit-test case. `configure` changes the front view before the test point is hit-tested.
struct HitCase {
    const char* name;
    void (*configure)(UIView& front);
    CGPoint point;
    NSInteger expectedTag;  // 0: nothing but the window
};

// Back covers 0..200 in the window and front covers 40..100. Child starts at window 90 and reaches
// far past front. Alpha 0.01 is skipped while 0.02 takes touches, so the cutoff lies between them.
// At (250, 250) only the child's frame holds the point, but it is outside front, so the window
// itself is hit. At (95, 95) the point is inside both front and child.
TEST_F(ViewTest, HitTestingSkipsViewsThatCannotTakeTouches) {
    const HitCase cases[] = {
        {"plain front view wins", [](UIView&) {}, {50, 50}, 2},
        {"hidden is skipped", [](UIView& v) { v.setHidden(true); }, {50, 50}, 1},
        {"alpha 0.01 is skipped", [](UIView& v) { v.setAlpha(0.01); }, {50, 50}, 1},
        {"alpha 0.02 takes touches", [](UIView& v) { v.setAlpha(0.02); }, {50, 50}, 2},
        {"interaction off is skipped", [](UIView& v) { v.setUserInteractionEnabled(false); }, {50, 50}, 1},
        {"overlap only where they overlap", [](UIView&) {}, {15, 15}, 1},
        {"child outside its parent is not reached", [](UIView&) {}, {250, 250}, 0},
        {"child inside its parent is reached", [](UIView&) {}, {95, 95}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = std::make_shared<UIView>(CGRect{0, 0, 200, 200});
        back->setTag(1);
        auto front = std::make_shared<UIView>(CGRect{40, 40, 60, 60});
        front->setTag(2);
        auto child = std::make_shared<UIView>(CGRect{50, 50, 200, 200});  // pokes out of `front`
        child->setTag(3);
        front->addSubview(child);
        window().addSubview(back);
        window().addSubview(front);
        c.configure(*front);
        UIView* hit = window().hitTest(c.point, nullptr);
        ASSERT_NE(hit, nullptr);
        // hitTest returns the window itself when no subview takes the point, and that case is
        // mapped to 0.
        EXPECT_EQ(hit == &window() ? 0 : hit->tag(), c.expectedTag);
        // Both views are removed, so each case starts from an empty window.
        back->removeFromSuperview();
        front->removeFromSuperview();
    }
}

// Counts calls to layoutSubviews and lays out nothing.
class CountingView : public UIView {
public:
    using UIView::UIView;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

TEST_F(ViewTest, LayoutRunsOncePerFrameForManyRequests) {
    auto v = std::make_shared<CountingView>(CGRect{0, 0, 100, 100});
    window().addSubview(v);
    // The first frame runs the layout that adding the view requested, so `before` starts from a
    // settled view.
    advance(1.0 / 60);
    const int before = v->layouts;
    // Five requests before the next frame are merged into one layout.
    for (int i = 0; i < 5; ++i) v->setNeedsLayout();
    EXPECT_EQ(v->layouts, before);
    advance(1.0 / 60);
    EXPECT_EQ(v->layouts, before + 1);
    advance(0.5);
    EXPECT_EQ(v->layouts, before + 1);  // nothing asked, nothing laid out
    v->setNeedsLayout();
    // layoutIfNeeded runs the pending layout at once, without waiting for a frame.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, before + 2);
}

TEST_F(ViewTest, ResizingASuperviewAutoresizesFlexibleSubviews) {
    auto parent = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
    auto fill = addView(*parent, {10, 10, 80, 80}, 0);
    fill->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto pinnedRight = addView(*parent, {80, 0, 20, 20}, 0);
    pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // The parent grows by 100 in width and 50 in height. fill keeps its 10-point margins: 80 + 100
    // = 180 wide and 80 + 50 = 130 high. pinnedRight moves its left margin: x 80 + 100 = 180, with
    // its size unchanged.
    parent->setFrame({0, 0, 200, 150});
    EXPECT_EQ(fill->frame(), (CGRect{10, 10, 180, 130}));
    EXPECT_EQ(pinnedRight->frame(), (CGRect{180, 0, 20, 20}));
}

TEST_F(ViewTest, ScreenProfilesSizeTheWindow) {
    EXPECT_EQ(window().bounds(), (CGRect{0, 0, 375, 667}));
    EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);
    // 375 by 667 points at scale 2 gives 750 by 1334 pixels.
    EXPECT_EQ(UIScreen::mainScreen()->currentModeSize(), (CGSize{750, 1334}));
}

// Records what a view hears about its window: "will+" / "will-" for a move into or out of a
// window, "did+" / "did-" with whether window() is set when the move is done. `onWill` runs
// inside willMoveToWindow, where screens build or drop content.
class WindowRecorder : public UIView {
public:
    std::vector<std::string> events;
    std::function<void(UIWindow*)> onWill;
    void willMoveToWindow(UIWindow* w) override {
        events.push_back(w ? "will+" : "will-");
        // onWill is cleared before it is called, so a reaction runs only once and a later move
        // finds no leftover reaction.
        if (auto f = std::exchange(onWill, nullptr)) f(w);
    }
    void didMoveToWindow() override { events.push_back(window() ? "did+" : "did-"); }
};

// container holds first, builder and doomed, in that order. When it enters the window, builder's
// reaction adds own (with nested) to builder, adds early to first (which was told already) and
// removes doomed (not yet told).
TEST_F(ViewTest, ViewsAddedWhileTheirTreeMovesIntoAWindowLearnTheWindow) {
    auto container = std::make_shared<UIView>();
    auto first = std::make_shared<WindowRecorder>();
    auto builder = std::make_shared<WindowRecorder>();
    auto doomed = std::make_shared<WindowRecorder>();
    container->addSubview(first);
    container->addSubview(builder);
    container->addSubview(doomed);
    auto own = std::make_shared<WindowRecorder>();     // added to the reacting view itself
    auto nested = std::make_shared<WindowRecorder>();  // inside the added view
    auto early = std::make_shared<WindowRecorder>();   // added to a view told before the reaction
    own->addSubview(nested);
    builder->onWill = [&](UIWindow*) {
        builder->addSubview(own);
        first->addSubview(early);
        doomed->removeFromSuperview();
    };
    window().addSubview(container);

    // Every view that ends up in the tree hears exactly one will+ and one did+, including early,
    // which was added to a view already told, and nested, which sits two levels down.
    for (auto* v : {first.get(), builder.get(), own.get(), nested.get(), early.get()}) {
        EXPECT_EQ(v->window(), &window());
        EXPECT_EQ(static_cast<WindowRecorder*>(v)->events, (std::vector<std::string>{"will+", "did+"}));
    }
    // Taken out before its turn came: it hears nothing and never reaches the window.
    EXPECT_EQ(doomed->window(), nullptr);
    EXPECT_TRUE(doomed->events.empty());

    // Leaving the window: what a reaction adds leaves with the tree.
    auto latecomer = std::make_shared<WindowRecorder>();
    // This time the reaction runs as the tree leaves the window. It adds latecomer to the
    // container being removed, and latecomer still ends outside the window, with did- as its last
    // event.
    builder->onWill = [&](UIWindow*) { container->addSubview(latecomer); };
    container->removeFromSuperview();
    EXPECT_EQ(builder->window(), nullptr);
    EXPECT_EQ(latecomer->window(), nullptr);
    EXPECT_EQ(latecomer->events.back(), "did-");
    EXPECT_EQ(own->events.back(), "did-");
}

// The common case behind it: a controller whose view enters the window builds its content in
// viewWillAppear.
class BuildsOnAppear : public UIViewController {
public:
    // Created along with the controller, and only put into the view by viewWillAppear.
    std::shared_ptr<WindowRecorder> content = std::make_shared<WindowRecorder>();
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        view()->addSubview(content);
    }
};

TEST_F(ViewTest, ContentBuiltInViewWillAppearIsInTheWindow) {
    auto vc = std::make_shared<BuildsOnAppear>();
    // Adding the controller's view to the window brings viewWillAppear. The content added there
    // hears one will+ and one did+.
    window().addSubview(vc->view());
    EXPECT_EQ(vc->content->window(), &window());
    EXPECT_EQ(vc->content->events, (std::vector<std::string>{"will+", "did+"}));
}

class SmallScreenTest : public test::UITest {
    // The phone35 profile gives a 320 by 480 window instead of the default 375 by 667.
    ScreenProfile profile() const override { return ScreenProfile::phone35(); }
};

TEST_F(SmallScreenTest, UsesTheChosenProfile) { EXPECT_EQ(window().bounds(), (CGRect{0, 0, 320, 480})); }

}  // namespace
