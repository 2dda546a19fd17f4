/*
 * Tests the segment controller's title layout, strip centring, selection notifications, page
 * snapping, refresh and frame handling on a 320-point phone screen. MeasuredSegments replaces
 * title measuring with a lookup table so that the width pass works on exact numbers. The fixture's
 * make builds a controller with one titled child per entry. listen subscribes to the two
 * notifications and records each name with the child sent along. Tests set the controller as root
 * and advance the harness clock so that animations settle before frames and offsets are read.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UINavigationController.h"
#include "tests/support/HarnessApp.h"
#include "widgets/WqSegmentController.h"

namespace {

using vk::WqSegmentController;

// Titles measure as the table says, so the width passes can be checked with exact numbers.
class MeasuredSegments : public WqSegmentController {
public:
    // Maps a title text to its measured width; any text missing here falls back to the base class
    // measure.
    std::map<std::string, pf::CGFloat> widths;

protected:
    pf::CGFloat measureTitle(const std::string& title) override {
        auto it = widths.find(title);
        return it == widths.end() ? WqSegmentController::measureTitle(title) : it->second;
    }
};

class SegmentTest : public pf::test::UITest {
protected:
    // Every expected position and offset in these tests is derived from this screen width.
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }  // W = 320

    // Each width is registered before its child is added, so the width pass of the first layout
    // already finds it.
    std::shared_ptr<MeasuredSegments> make(const std::vector<std::pair<std::string, pf::CGFloat>>& titles) {
        auto seg = pf::make<MeasuredSegments>();
        for (const auto& [title, width] : titles) {
            seg->widths[title] = width;
            auto child = pf::make<pf::UIViewController>();
            child->setTitle(title);
            seg->addChildViewController(child);
        }
        return seg;
    }
    // The left edges of the title labels, in title order.
    std::vector<pf::CGFloat> xs(const WqSegmentController& seg) {
        std::vector<pf::CGFloat> out;
        for (const auto& l : seg.titleLabels()) out.push_back(l->frame().x());
        return out;
    }
    struct Note {
        std::string name;
        pf::UIViewController* child;
    };
    // Both notifications are observed from any sender; each note keeps the name and the child
    // passed as the notification's object. The observer is held as a field so that it lives as
    // long as the test.
    void listen() {
        observer = pf::make<pf::Object>();
        for (const char* name : {vk::kWqDisplayViewClickOrScrollDidFinshNote, vk::kWqDisplayViewRepeatClickTitleNote})
            pf::NotificationCenter::defaultCenter().addObserver(observer, name, nullptr, [this](const pf::Notification& n) {
                notes.push_back({n.name, n.object.as<pf::UIViewController>().get()});
            });
    }
    std::shared_ptr<pf::Object> observer;
    std::vector<Note> notes;
};

// Widths 60 + 80 + 100 = 240 fit within 320, so the margin is zero and each title gets 320 / 3
// (about 106.67), placed back to back with no right inset. Title 0 starts in selColor and the rest
// in norColor.
TEST_F(SegmentTest, TitlesThatFitWithRoomBecomeEqual) {
    auto seg = make({{"a", 60}, {"b", 80}, {"c", 100}});
    ui().setRoot(seg);
    ASSERT_EQ(seg->titleLabels().size(), 3u);
    EXPECT_EQ(seg->titleMargin, 0);
    EXPECT_DOUBLE_EQ(seg->titleWidth, 320.0 / 3);
    const auto x = xs(*seg);
    EXPECT_NEAR(x[0], 0, 1e-4);
    EXPECT_NEAR(x[1], 106.6667, 1e-3);
    EXPECT_NEAR(x[2], 213.3333, 1e-3);
    EXPECT_EQ(seg->titleScrollView()->contentInset().right, 0);
    EXPECT_EQ(seg->titleWidths().size(), 3u);
    EXPECT_EQ(seg->titleLabels()[0]->textColor(), seg->selColor());
    EXPECT_EQ(seg->titleLabels()[1]->textColor(), seg->norColor());
}

// Three titles of 100 get margin 10, so they step by 110 from x 10; the content ends at 330 and
// the inset of 10 holds the last margin. Five titles of 80 overflow and step by 90, giving 450 = 5
// × 80 + 5 × 10, while the pages stay 5 × 320 wide.
TEST_F(SegmentTest, TightAndOverflowingTitlesKeepTheirWidthsWithMargins) {
    auto tight = make({{"a", 100}, {"b", 100}, {"c", 100}});
    ui().setRoot(tight);
    EXPECT_EQ(tight->titleMargin, 10);
    EXPECT_EQ(xs(*tight), (std::vector<pf::CGFloat>{10, 120, 230}));
    EXPECT_EQ(tight->titleScrollView()->contentSize().width, 330);
    EXPECT_EQ(tight->titleScrollView()->contentInset().right, 10);

    auto wide = make({{"a", 80}, {"b", 80}, {"c", 80}, {"d", 80}, {"e", 80}});
    ui().setRoot(wide);
    EXPECT_EQ(xs(*wide), (std::vector<pf::CGFloat>{10, 100, 190, 280, 370}));
    EXPECT_EQ(wide->titleScrollView()->contentSize().width, 450);
    EXPECT_EQ(wide->titleScrollView()->contentInset().right, 10);
    EXPECT_EQ(wide->contentScrollView()->contentSize().width, 5 * 320);
}

// The strip offset is the selected title's centre minus half the screen (160), clamped between 0
// and content 450 + inset 10 − 320 = 140.
TEST_F(SegmentTest, CentringClampsAtBothEnds) {
    auto seg = make({{"a", 80}, {"b", 80}, {"c", 80}, {"d", 80}, {"e", 80}});
    ui().setRoot(seg);
    auto* strip = seg->titleScrollView();
    seg->setSelectIndex(4);  // off screen to the right
    advance(0.5);
    EXPECT_EQ(strip->contentOffset().x, 140);  // 410 - 160 = 250, limit 450 - 320 + 10
    seg->setSelectIndex(3);                    // centre 320 gives 160, clamped too
    advance(0.5);
    EXPECT_EQ(strip->contentOffset().x, 140);
    seg->setSelectIndex(1);  // centre 140 gives 0
    advance(0.5);
    EXPECT_EQ(strip->contentOffset().x, 0);
    // Selecting a title also moves the pages, here to page 1 at 320.
    EXPECT_EQ(seg->contentScrollView()->contentOffset().x, 320);
    seg->setSelectIndex(9);  // outside the titles: stored, nothing selected
    EXPECT_EQ(seg->selectIndex(), 9);
    EXPECT_EQ(seg->selIndex(), 1);
}

// The first tap on another title posts only the finish note, carrying that title's child, and
// scrolls the pages to 2 × 320. A tap on the title already selected posts two notes, the second
// being the repeat note.
TEST_F(SegmentTest, TapsPostNotificationsAndRepeatTaps) {
    auto seg = make({{"全部", 60}, {"待提交", 60}, {"待审核", 60}});
    listen();
    ui().setRoot(seg);
    // The build's own selection of title 0 (selIndex still 0) posts both.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].name, vk::kWqDisplayViewRepeatClickTitleNote);
    notes.clear();
    // tapText finds the label by its text; the assert stops the test when no such text is shown.
    ASSERT_TRUE(driver().tapText("待审核"));
    advance(0.5);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, vk::kWqDisplayViewClickOrScrollDidFinshNote);
    EXPECT_EQ(notes[0].child, seg->childViewControllers()[2].get());
    EXPECT_EQ(seg->contentScrollView()->contentOffset().x, 640);
    notes.clear();
    driver().tapText("待审核");
    advance(0.5);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].name, vk::kWqDisplayViewRepeatClickTitleNote);
}

// Where a swipe comes to rest, the pages snap to a multiple of 320 and the title at that index
// turns selected: 500 goes to 640 (index 2) and 400 to 320. The case 480 is expected to stay at
// 480 with index 1, and 0 stays at 0. Each rest posts one note, four in all.
TEST_F(SegmentTest, SwipeRestSnapsToTheNearestPage) {
    auto seg = make({{"a", 60}, {"b", 60}, {"c", 60}});
    listen();
    ui().setRoot(seg);
    notes.clear();
    auto* pages = seg->contentScrollView();
    struct Case {
        double rest, snapped;
        long index;
    };
    for (const Case c : {Case{500, 640, 2}, Case{400, 320, 1}, Case{480, 480, 1}, Case{0, 0, 0}}) {
        pages->setContentOffset({c.rest, 0});
        seg->scrollViewDidEndDecelerating(*pages);
        advance(0.5);
        EXPECT_EQ(pages->contentOffset().x, c.snapped) << c.rest;
        EXPECT_EQ(seg->selIndex(), c.index) << c.rest;
        EXPECT_EQ(seg->titleLabels()[static_cast<std::size_t>(c.index)]->textColor(), seg->selColor());
    }
    EXPECT_EQ(notes.size(), 4u);
}

// With no children there are still frames: the content view below a 20-point bar, a 44-point
// strip, and pages filling the remaining 504 of 548. refreshDisplay builds labels for children
// added later. The test zeroes titleWidth and titleMargin before the second refresh, after which
// the new title is measured at 250.
TEST_F(SegmentTest, RefreshAfterNewChildrenAndFrames) {
    auto seg = make({});
    seg->setTitleScrollViewColor(pf::UIColor::redColor());
    ui().setRoot(seg);
    EXPECT_TRUE(seg->titleLabels().empty());  // no children: no width pass
    EXPECT_EQ(seg->contentView()->frame(), (pf::CGRect{0, 20, 320, 548}));
    EXPECT_EQ(seg->titleScrollView()->frame(), (pf::CGRect{0, 0, 320, 44}));
    EXPECT_EQ(seg->contentScrollView()->frame(), (pf::CGRect{0, 44, 320, 504}));
    for (const char* t : {"one", "two"}) {
        seg->widths[t] = 50;
        auto child = pf::make<pf::UIViewController>();
        child->setTitle(t);
        seg->addChildViewController(child);
    }
    seg->refreshDisplay();
    ASSERT_EQ(seg->titleLabels().size(), 2u);
    seg->childViewControllers()[0]->setTitle("longer title");
    seg->widths["longer title"] = 250;
    seg->titleWidth = 0;
    seg->titleMargin = 0;
    seg->refreshDisplay();
    EXPECT_EQ(seg->titleWidths(), (std::vector<pf::CGFloat>{250, 50}));
    EXPECT_EQ(seg->titleLabels()[0]->text(), "longer title");
    EXPECT_EQ(seg->titleScrollView()->subviews().size(), 3u);  // two titles and the underline

    // Under a navigation controller the content starts at the top.
    auto nested = make({{"x", 50}});
    auto nav = pf::make<pf::UINavigationController>(nested);
    ui().setRoot(nav);
    advance(0.1);
    EXPECT_EQ(nested->contentView()->frame().y(), 0);
}

// The screen's view grows after its pages were built (the tab bar below it hidden) and shrinks
// again: the page area, the page shown and its neighbour's cell follow it to its bottom.
TEST_F(SegmentTest, PagesFollowTheViewsHeight) {
    auto seg = make({{"a", 60}, {"b", 60}});
    auto holder = pf::make<pf::UIViewController>();
    ui().setRoot(holder);
    holder->addChildViewController(seg);
    holder->view()->addSubview(seg->view());
    // The view starts 519 high so the pages are built for that height; the loop then grows it to
    // 568 and shrinks it back to 519.
    seg->view()->setFrame({0, 0, 320, 519});
    // The view is added to another view by hand rather than set as root, so the appearance
    // transition is driven here as well.
    seg->beginAppearanceTransition(true, false);
    seg->endAppearanceTransition();
    advance(0.1);
    auto pages = seg->contentScrollView();
    ASSERT_TRUE(pages->cellForItemAtIndexPath({0, 0}));
    // Bottoms are compared in window coordinates, so each must equal the full view height.
    auto bottomOf = [](pf::UIView& v) { return v.convertRectToView(v.bounds(), nullptr).maxY(); };
    for (double height : {568.0, 519.0}) {
        SCOPED_TRACE(height);
        seg->view()->setFrame({0, 0, 320, height});
        advance(0.1);
        EXPECT_EQ(height, bottomOf(*pages));
        EXPECT_EQ(height, bottomOf(*seg->childViewControllers()[0]->view()));
        // Scrolling to page 1 makes the collection create that cell, whose child view must also
        // reach the new bottom.
        pages->setContentOffset({320, 0});
        advance(0.1);
        ASSERT_TRUE(pages->cellForItemAtIndexPath({0, 1}));
        EXPECT_EQ(height, bottomOf(*seg->childViewControllers()[1]->view()));
        pages->setContentOffset({0, 0});
    }
}

// Setting a frame block and then clearing it with null is expected to leave the block's frame in
// place: the content view at y 200 with height 328, and the pages 44 below its top with 284 of
// height. Turning full screen off gives the content the whole 568 screen, and a null normal colour
// falls back to black.
TEST_F(SegmentTest, ContentFrameBlockAndFullScreen) {
    auto seg = make({{"a", 60}});
    seg->setUpContentViewFrame([](pf::UIView& content) { content.setFrame({0, 200, 320, 328}); });
    seg->setUpContentViewFrame(nullptr);
    ui().setRoot(seg);
    EXPECT_EQ(seg->contentView()->frame(), (pf::CGRect{0, 200, 320, 328}));
    EXPECT_EQ(seg->contentScrollView()->frame(), (pf::CGRect{0, 44, 320, 284}));
    seg->setIsfullScreen(false);
    EXPECT_EQ(seg->contentView()->frame(), (pf::CGRect{0, 0, 320, 568}));
    seg->setNorColor(nullptr);
    EXPECT_TRUE(seg->norColor()->isEqualTo(*pf::UIColor::blackColor()));
}

// A title that is the empty text counts as set and shows as an empty label, but a child whose
// title was never set makes refreshDisplay throw from inside the width pass.
TEST_F(SegmentTest, AnUntitledChildIsMisuseWhileAnEmptyTitleIsAText) {
    // A title the server left null arrives as the empty text: shown as an empty title.
    auto seg = make({{"a", 60}});
    auto fromServer = pf::make<pf::UIViewController>();
    fromServer->setTitle(pf::Value().text());
    seg->addChildViewController(fromServer);
    ui().setRoot(seg);
    ASSERT_EQ(seg->titleLabels().size(), 2u);
    EXPECT_EQ(seg->titleLabels()[1]->text(), "");

    // A child nobody titled is the caller's mistake: the width pass refuses it at once.
    seg->addChildViewController(pf::make<pf::UIViewController>());
    try {
        seg->refreshDisplay();
        FAIL() << "no exception";
    } catch (const vk::WqSegmentControllerException& e) {
        EXPECT_STREQ(e.name(), "QeDisplayViewControllerException");
        EXPECT_STREQ(e.what(), "没有设置Controller.title属性，应该把子标题保存到对应子控制器中");
    }
    EXPECT_EQ(2u, seg->titleWidths().size());  // the pass stopped at the untitled child
}

}  // namespace
