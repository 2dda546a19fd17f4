// Table and collection views: geometry, reuse, selection, and the refresh header and footer.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/RefreshControl.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UITableView.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// Acts as both data source and delegate. counts holds one row count per section, and by default
// there is a single section of 10000 rows. created keeps weak pointers to every cell made here, so
// alive() counts only the cells that something still owns.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    std::vector<NSInteger> counts{10000};
    std::vector<std::weak_ptr<UITableViewCell>> created;
    std::vector<NSIndexPath> selected;
    // A positive value gives row 0 of each section that height; the -1 returned otherwise leaves
    // the table's 44-point default, as the geometry test shows.
    CGFloat tallRowHeight = -1;
    NSInteger numberOfSectionsInTableView(UITableView&) override { return static_cast<NSInteger>(counts.size()); }
    NSInteger numberOfRowsInSection(UITableView&, NSInteger s) override { return counts[static_cast<std::size_t>(s)]; }
    std::string titleForHeaderInSection(UITableView&, NSInteger s) override { return "Section " + std::to_string(s); }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        // A new cell is made only when the table has none to reuse, so created grows only with
        // fresh cells.
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
            created.push_back(cell);
        }
        // The text is set on every call, new or reused, so a reused cell never shows its old row.
        cell->textLabel()->setText("Row " + std::to_string(p.section) + "." + std::to_string(p.row));
        return cell;
    }
    CGFloat heightForRowAtIndexPath(UITableView&, NSIndexPath p) override {
        return p.row == 0 && tallRowHeight > 0 ? tallRowHeight : -1;
    }
    void didSelectRowAtIndexPath(UITableView&, NSIndexPath p) override { selected.push_back(p); }
    std::size_t alive() const {
        return static_cast<std::size_t>(std::count_if(created.begin(), created.end(), [](auto& w) { return !w.expired(); }));
    }
};

class TableTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        rows = std::make_shared<Rows>();
        table = std::make_shared<UITableView>(CGRect{0, 0, 375, 667}, UITableViewStyle::Plain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window().addSubview(table);
        // The first layout fills visibleCells before any test reads it.
        table->layoutIfNeeded();
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<UITableView> table;
};

TEST_F(TableTest, TenThousandRowsKeepOnlyTheVisibleCellsAlive) {
    // The header takes 22 points and 14 rows end at 22 + 14 * 44 = 638; the 15th row starts there
    // and is cut off at 667.
    const std::size_t onScreen = table->visibleCells().size();
    EXPECT_EQ(onScreen, 15u);  // a 22-point header, then 44-point rows down to 667
    for (int i = 0; i < 40; ++i) {
        // Forty flings of 500 points at speed 3000, each followed by half a second of
        // deceleration, carry the table deep into the 10000 rows.
        driver().drag({180, 600}, {180, 100}, 0.2, 3000);
        advance(0.5);
    }
    EXPECT_GT(table->contentOffset().y, 20000);
    // A few cells above the visible set are allowed; anything near the number of rows scrolled
    // past would mean cells are not being reused.
    EXPECT_LE(rows->alive(), onScreen + 3) << "cells are reused, never piled up";
    EXPECT_LE(table->visibleCells().size(), onScreen + 1);
    for (auto& cell : table->visibleCells()) {
        NSIndexPath p;
        ASSERT_TRUE(table->indexPathForCell(cell.get(), &p));
        // With a single section, every visible cell must belong to section 0.
        EXPECT_EQ(cell->textLabel()->text(), "Row 0." + std::to_string(p.row)) << "a reused cell shows its new row";
    }
}

TEST_F(TableTest, SectionsHeadersAndRowHeightsPlaceRows) {
    // Row 0 of each section is 100 tall and the others 44: header 0 covers 0 to 22, rows 22 to 122
    // and 122 to 166, header 1 covers 166 to 188, then rows from 188.
    rows->counts = {2, 3};
    rows->tallRowHeight = 100;
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(0), (CGRect{0, 0, 375, 22}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (CGRect{0, 22, 375, 100}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (CGRect{0, 122, 375, 44}));
    EXPECT_EQ(table->rectForHeaderInSection(1), (CGRect{0, 166, 375, 22}));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (CGRect{0, 188, 375, 100}));
    // Section 1 ends at 188 + 100 + 2 * 44 = 376.
    EXPECT_EQ(table->contentSize().height, 188 + 100 + 88);
    EXPECT_TRUE(driver().findByText("Section 1"));
    // The title is inset 15 points on each side: 375 - 2 * 15 = 345.
    EXPECT_EQ(driver().findByText("Section 1")->frame(), (CGRect{15, 0, 345, 22})) << "the table lays out its own titles";
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), CGRect{}) << "rows past the end have no place";
}

TEST_F(TableTest, PlainHeadersStickToTheTopUntilTheirSectionEnds) {
    // Two sections of 10 rows: section 0 covers 22 + 10 * 44 = 462 points, so section 1's header
    // sits at 462.
    rows->counts = {10, 10};
    table->reloadData();
    table->setContentOffset({0, 100});
    table->layoutIfNeeded();
    // findByText gives the title label; its superview is the header view whose frame is checked.
    const UIView* first = driver().findByText("Section 0")->superview();
    EXPECT_EQ(first->frame().y(), 100) << "pinned to the visible top";
    // At offset 452, section 0's header would pin at 452, but its section ends at 462, so it is
    // pushed up to 462 - 22 = 440.
    table->setContentOffset({0, 22 + 440 - 10});  // section 1's header pushes section 0's away
    table->layoutIfNeeded();
    EXPECT_EQ(driver().findByText("Section 0")->superview()->frame().y(), 22 + 440 - 22);
    EXPECT_EQ(driver().findByText("Section 1")->superview()->frame().y(), 462);
}

TEST_F(TableTest, TappingARowSelectsItButDraggingDoesNot) {
    ASSERT_TRUE(driver().tapText("Row 0.3"));
    ASSERT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(rows->selected[0], (NSIndexPath{0, 3}));
    NSIndexPath sel;
    EXPECT_TRUE(table->indexPathForSelectedRow(&sel));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    // A 100-point drag becomes a pan and must not count as a tap on a row.
    driver().drag({180, 400}, {180, 300}, 0.3);
    EXPECT_EQ(rows->selected.size(), 1u);
    table->deselectRowAtIndexPath({0, 3}, true);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isSelected());
}

// A reload forgets the selection (the rows may now be others), as does reloading the selected
// row; reloading another row keeps it.
TEST_F(TableTest, ReloadingForgetsTheSelectedRow) {
    NSIndexPath sel;
    table->selectRowAtIndexPath({0, 3}, false, UITableViewScrollPosition::None);
    // The selected row is 3, so reloading row 5 must leave the selection in place.
    table->reloadRowsAtIndexPaths({{0, 5}});
    table->layoutIfNeeded();
    EXPECT_TRUE(table->indexPathForSelectedRow(&sel));
    table->reloadRowsAtIndexPaths({{0, 3}});
    table->layoutIfNeeded();
    EXPECT_FALSE(table->indexPathForSelectedRow(&sel));

    table->selectRowAtIndexPath({0, 3}, false, UITableViewScrollPosition::None);
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_FALSE(table->indexPathForSelectedRow(&sel));
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isSelected());
}

TEST_F(TableTest, ReloadWithFewerRowsDropsCellsAndClampsNothingIntoView) {
    // A single section with no rows must leave no cells on screen.
    rows->counts = {0};
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_TRUE(table->visibleCells().empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

// Content that shrinks under the offset brings the offset back to its new end (or the top when
// it all fits), so the rows show instead of the space past them; a finger on the list keeps
// its offset until it lets go.
TEST_F(TableTest, ContentShrinkingUnderTheOffsetBringsItBackToTheEnd) {
    struct Case {
        const char* what;
        NSInteger rows;
        bool withFooter;  // a load-more footer taken away after the reload
        CGFloat offset;
    };
    // 30 rows give content 22 + 1320 = 1342 tall, so the end offset is 1342 - 667 = 675; 3 rows
    // (154 tall) fit, so the offset goes to 0.
    const Case cases[] = {
        {"fewer rows than before", 30, false, 22 + 30 * 44 - 667},
        {"rows that all fit", 3, false, 0},
        {"fewer rows, then no footer", 30, true, 22 + 30 * 44 - 667},
    };
    // The tap leaves the table having seen a touch that ended, so the clamping below must work
    // after a lifted finger.
    ASSERT_TRUE(driver().tapText("Row 0.2"));  // a finger that touched the list and left
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from 10000 rows scrolled to their end, far past where the shrunken
        // content will end.
        rows->counts = {10000};
        table->reloadData();
        table->layoutIfNeeded();
        // In the footer case the footer is detached after the reload but before layout, so the
        // clamped offset must not keep the room the footer took.
        auto footer = c.withFooter ? RefreshFooter::attach(*table, [] {}) : nullptr;
        table->setContentOffset(table->maximumContentOffset());
        rows->counts = {c.rows};
        table->reloadData();
        if (footer) footer->detach();
        table->layoutIfNeeded();
        EXPECT_EQ(c.offset, table->contentOffset().y);
        ASSERT_FALSE(table->visibleCells().empty());
        EXPECT_TRUE(driver().findByText("Row 0." + std::to_string(c.rows - 1)));
    }

    // Touches are sent by hand so the finger is still down when the reload happens: ten moves of
    // 10 points, one per frame, start the pan.
    table->setContentOffset({0, 500});
    window().sendTouch(UITouchPhase::Began, {180, 300}, 1);
    for (int step = 1; step <= 10; ++step) {
        window().sendTouches(UITouchPhase::Moved, {{1, CGPoint{180, 300.0 - step * 10}}});
        advance(test::TouchDriver::kFrame);
    }
    ASSERT_TRUE(table->isDragging());
    const CGFloat dragged = table->contentOffset().y;
    // Three rows fit in the view, so the offset is now out of range, yet it stays put while the
    // finger is down.
    rows->counts = {3};
    table->reloadData();
    EXPECT_EQ(dragged, table->contentOffset().y) << "the finger owns the offset";
    window().sendTouch(UITouchPhase::Ended, {180, 200}, 1);
    // Once released, three seconds are enough for the spring back to 0.
    advance(3.0);
    EXPECT_EQ(0, table->contentOffset().y) << "let go, it springs back inside";
}

TEST_F(TableTest, PullToRefreshRunsItsCallbackAndEndsBackAtTheTop) {
    int refreshes = 0;
    auto header = RefreshHeader::attach(*table, [&] { ++refreshes; });
    driver().drag({180, 150}, {180, 450}, 0.6);  // pulls down by about 140 (half, rubber band)
    EXPECT_TRUE(header->isRefreshing());
    advance(0.5);
    EXPECT_EQ(refreshes, 1);
    // A negative offset of the header's height keeps the header shown above the first row.
    EXPECT_EQ(table->contentOffset().y, -RefreshHeader::kHeight) << "the header stays in view while refreshing";
    header->endRefreshing();
    advance(0.5);
    EXPECT_EQ(table->contentOffset().y, 0);
    // A 50-point pull does not reach the refresh threshold.
    driver().drag({180, 150}, {180, 200}, 0.3);  // a short pull does nothing
    advance(0.5);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(TableTest, LoadMoreRunsWhenTheFooterComesIntoView) {
    // 20 rows make content 22 + 880 = 902 tall in a 667 view, so the footer is below the first
    // screen.
    rows->counts = {20};
    table->reloadData();
    table->layoutIfNeeded();
    int loads = 0;
    auto footer = RefreshFooter::attach(*table, [&] { ++loads; });
    driver().drag({180, 600}, {180, 100}, 0.3, 4000);
    advance(2);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->isRefreshing());
    // After endRefreshingWithNoMoreData, the footer must not start a load when it comes into view
    // again.
    footer->endRefreshingWithNoMoreData();
    driver().drag({180, 600}, {180, 300}, 0.3, 4000);
    advance(2);
    EXPECT_EQ(loads, 1) << "no more data: the footer stays quiet";
    footer->detach();
    // Detaching the footer gives back the bottom inset it had added.
    EXPECT_EQ(table->contentInset().bottom, 0);
}

TEST_F(TableTest, RefreshControlsSayWhatTheyDoInChinese) {
    rows->counts = {20};
    table->reloadData();
    table->layoutIfNeeded();
    // Both controls are attached to a table of 20 rows; each case acts on the state the case
    // before it left.
    auto header = RefreshHeader::attach(*table, [] {});
    auto footer = RefreshFooter::attach(*table, [] {});
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* header;
        const char* footer;
    };
    const Case cases[] = {
        {"at rest", [] {}, "下拉可以刷新", "点击或上拉加载更多"},
        {"refreshing", [&] { header->beginRefreshing(); footer->beginRefreshing(); }, "正在刷新数据中...", "正在加载更多的数据..."},
        {"done", [&] { header->endRefreshing(); footer->endRefreshingWithNoMoreData(); }, "下拉可以刷新", "已经全部加载完毕"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(c.header, header->text());
        EXPECT_EQ(c.footer, footer->text());
    }
    // A list narrowed later keeps both as wide as itself, so their texts stay centred, and its
    // rows as wide as itself, so it does not scroll sideways.
    table->setFrame({0, 0, 320, 480});
    table->layoutIfNeeded();
    EXPECT_EQ(320, header->frame().width());
    EXPECT_EQ(320, footer->frame().width());
    EXPECT_EQ(320, table->contentSize().width);
    // A sideways wheel turn of 80 must scroll nothing, and the wheel call reports that.
    EXPECT_FALSE(driver().wheel({160, 200}, {80, 0}));
    EXPECT_EQ(0, table->contentOffset().x);
}

// A refresh that ends before the header's opening move has run a frame (a quick reply) still
// closes the header; so does one that ends with the header fully shown.
TEST_F(TableTest, AHeaderClosesWhenItsRefreshEndsHoweverSoon) {
    // 0.0 ends the refresh before any frame of the opening has run; 0.5 ends it after the header
    // is fully shown.
    for (double openFor : {0.0, 0.5}) {
        SCOPED_TRACE(openFor);
        auto header = RefreshHeader::attach(*table, [] {});
        header->beginRefreshing();
        if (openFor > 0) advance(openFor);
        header->endRefreshing();
        if (openFor > 0) {
            // Just after endRefreshing, a header that was shown is still partly in view, since it
            // closes with an animation.
            EXPECT_LT(table->contentOffset().y, 0) << "a shown header slides closed";
        }
        advance(0.5);
        // The top inset added for the refresh is fully removed, whichever case ran.
        EXPECT_EQ(0, table->contentInset().top);
        EXPECT_EQ(0, table->contentOffset().y);
        // The header is detached on each pass, so the next pass attaches a fresh one to a clean
        // table.
        header->detach();
    }
}

// Load more starts from the wheel reaching the end and from a tap on the footer, as from a drag;
// a wheel turn that stops short of the end does not start it, and on a list shorter than its
// view, where the footer shows from the start, any turn does.
TEST_F(TableTest, TheWheelAndATapStartLoadMore) {
    // Three rows are 22 + 132 = 154 tall, shorter than the view, so the footer shows at once and
    // any wheel turn starts a load.
    rows->counts = {3};
    table->reloadData();
    table->layoutIfNeeded();
    int loads = 0;
    auto footer = RefreshFooter::attach(*table, [&] { ++loads; });
    ASSERT_TRUE(driver().wheel({180, 100}, {0, 60}));
    advance(0.1);
    EXPECT_EQ(1, loads);
    // endRefreshing rather than the no-more-data end, so the footer can load again.
    footer->endRefreshing();

    rows->counts = {20};
    table->reloadData();
    table->layoutIfNeeded();
    // With 20 rows, a turn of 100 stops short of the end: no load, and the offset moves by exactly
    // 100.
    ASSERT_TRUE(driver().wheel({180, 300}, {0, 100}));
    advance(0.1);
    EXPECT_EQ(1, loads);
    EXPECT_EQ(100, table->contentOffset().y);
    // A turn of 2000 overshoots and is clamped to the maximum offset, which brings the footer into
    // view and starts the second load.
    driver().wheel({180, 300}, {0, 2000});
    advance(0.1);
    EXPECT_EQ(2, loads);
    EXPECT_EQ(table->maximumContentOffset().y, table->contentOffset().y) << "the footer is in view";
    footer->endRefreshing();
    driver().tapView(footer.get());
    advance(0.1);
    EXPECT_EQ(3, loads);
}

// Seven items in every section; cells come from the class registered under "cell".
struct Items : UICollectionViewDataSource, UICollectionViewDelegate {
    NSInteger count = 7;
    std::vector<NSIndexPath> selected;
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override { return count; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& c, NSIndexPath p) override {
        return c.dequeueReusableCellWithReuseIdentifier("cell", p);
    }
    void didSelectItemAtIndexPath(UICollectionView&, NSIndexPath p) override { selected.push_back(p); }
};

TEST_F(TableTest, FlowLayoutFillsLinesAndSpreadsFullOnes) {
    // The table is removed so that taps and layout involve only the collection view.
    table->removeFromSuperview();
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->itemSize = {100, 80};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 5;
    layout->sectionInset = {10, 10, 10, 10};
    auto items = std::make_shared<Items>();
    // 340 wide minus 10-point insets leaves 320: three items take 3 * 100 + 2 * 10 = 320, so a
    // line holds exactly three.
    auto grid = std::make_shared<UICollectionView>(CGRect{0, 0, 340, 600}, layout);
    grid->registerClass<UICollectionViewCell>("cell");
    grid->setDataSource(items);
    grid->setDelegate(items);
    window().addSubview(grid);
    grid->layoutIfNeeded();
    // 320 wide inside the insets: three items per line, spread to the edges.
    UICollectionViewLayoutAttributes a;
    ASSERT_TRUE(layout->layoutAttributesForItemAtIndexPath({0, 2}, &a));
    // The third item starts at 10 + 2 * (100 + 10) = 230.
    EXPECT_EQ(a.frame, (CGRect{230, 10, 100, 80}));
    ASSERT_TRUE(layout->layoutAttributesForItemAtIndexPath({0, 3}, &a));
    // The fourth item opens the second line at 10 + 80 + 5 = 95.
    EXPECT_EQ(a.frame, (CGRect{10, 95, 100, 80}));
    // Seven items fill three lines (3, 3, 1): 10 + 240 + 10 + 10 = 270 tall, well within the
    // 600-point view.
    EXPECT_EQ(grid->contentSize(), (CGSize{340, 10 + 80 * 3 + 5 * 2 + 10}));
    EXPECT_EQ(grid->visibleCells().size(), 7u);
    // (60, 130) falls inside 10 to 110 across and 95 to 175 down, which is item 3.
    driver().tap({60, 130});
    ASSERT_EQ(items->selected.size(), 1u);
    EXPECT_EQ(items->selected[0], (NSIndexPath{0, 3}));
}

}  // namespace

namespace {

// Serves five items, tags each cell 100 plus its item, and records its content view size at the
// moment it is filled; ends counts scrollViewDidEndDecelerating, which this collection delegate
// also receives.
struct Pages : UICollectionViewDataSource, UICollectionViewDelegate {
    int ends = 0;
    // The size of each cell's content view when the data source fills it.
    std::vector<CGSize> handedOut;
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override { return 5; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& c, NSIndexPath p) override {
        auto cell = c.dequeueReusableCellWithReuseIdentifier("cell", p);
        cell->setTag(100 + p.item());
        handedOut.push_back(cell->contentView()->bounds().size);
        return cell;
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { ++ends; }
};

TEST_F(TableTest, HorizontalPagesOfAFlowLayoutPageOneAtATime) {
    table->removeFromSuperview();
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    // Items exactly the view's size with no spacing put page i at x = i * 375, so paging by the
    // view's width lands on whole items.
    layout->scrollDirection = UICollectionViewScrollDirection::Horizontal;
    layout->itemSize = {375, 500};
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    auto pages = std::make_shared<Pages>();
    auto view = std::make_shared<UICollectionView>(CGRect{0, 100, 375, 500}, layout);
    view->registerClass<UICollectionViewCell>("cell");
    view->pagingEnabled = true;
    view->bounces = false;
    view->setDataSource(pages);
    view->setDelegate(pages);
    window().addSubview(view);
    view->layoutIfNeeded();
    // Five pages of 375 make the content 1875 wide.
    EXPECT_EQ(view->contentSize(), (CGSize{5 * 375, 500}));
    UICollectionViewLayoutAttributes a;
    ASSERT_TRUE(layout->layoutAttributesForItemAtIndexPath({0, 3}, &a));
    EXPECT_EQ(a.frame, (CGRect{3 * 375, 0, 375, 500}));
    EXPECT_EQ(view->visibleCells().size(), 1u);
    // A wheel turns no page: half a page would leave the view between two.
    EXPECT_FALSE(driver().wheel({300, 300}, {60, 60}));
    EXPECT_EQ(view->contentOffset().x, 0);
    // A 200-point swipe left at speed 1500 moves one page, to 375.
    driver().drag({300, 300}, {100, 300}, 0.2, 1500);
    advance(1);
    EXPECT_EQ(view->contentOffset().x, 375);
    EXPECT_EQ(pages->ends, 1);
    EXPECT_EQ(view->indexPathsForVisibleItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(1, 0)});
    // Jumping to item 4 without animation puts the offset at 4 * 375 = 1500.
    view->scrollToItemAtIndexPath({0, 4}, UICollectionViewScrollPosition::Left, false);
    view->layoutIfNeeded();
    EXPECT_EQ(view->contentOffset().x, 4 * 375);
    // Every cell had its page's size when it was filled, new ones as well as reused ones, so
    // what the data source sized against it is right.
    ASSERT_GE(pages->handedOut.size(), 3u);
    for (const CGSize& size : pages->handedOut) EXPECT_EQ(size, (CGSize{375, 500}));
}

}  // namespace
