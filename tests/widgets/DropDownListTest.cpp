/*
 * Drives a three-section drop-down filter bar through the UI harness and checks layout, opening,
 * switching, choosing, the ways a list closes, key routing, long lists, reopening during a close
 * and a missing delegate or data source. One Filters object is both data source and delegate: it
 * gives each section's rows, returns a placeholder title while a section's list is empty, and
 * records every choice in order. The fixture builds the bar on a 320×40 frame and hands it the
 * root view as its host, which receives the list and the dimmed backdrop when a section opens.
 * Tests reach a section's button by tag 1000+section and its arrow by tag 3000+section, and wait
 * 0.4 s after a tap so the open or close animation has finished before asserting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/HarnessApp.h"
#include "tests/support/KeysInFront.h"
#include "widgets/DropDownListView.h"

namespace {

using vk::DropDownListView;

// The mall's filters: three sections, the placeholder names while the lists are empty.
struct Filters : vk::DropDownChooseDataSource, vk::DropDownChooseDelegate {
    // One list per section; while a list is empty its section has no rows and its button shows the
    // placeholder.
    std::vector<std::vector<std::string>> lists{{}, {}, {}};
    // Optional, so a test can set 0 and see create refuse to build a bar.
    std::optional<pf::NSInteger> sections = 3;
    // Each (section, row) pair passed to chooseAtSection, in call order, so tests can check both
    // what was chosen and that nothing was.
    std::vector<std::pair<pf::NSInteger, pf::NSInteger>> chosen;

    std::optional<pf::NSInteger> numberOfSections() override { return sections; }
    pf::NSInteger numberOfRowsInSection(pf::NSInteger s) override {
        return static_cast<pf::NSInteger>(lists[static_cast<std::size_t>(s)].size());
    }
    std::optional<std::string> titleInSection(pf::NSInteger s, pf::NSInteger i) override {
        // Indexed by section, so s must be 0, 1 or 2; with an empty list the row index i is
        // ignored.
        static const char* placeholders[] = {"地区", "商家类型", "奖品类型"};
        const auto& list = lists[static_cast<std::size_t>(s)];
        if (list.empty()) return placeholders[s];
        return list[static_cast<std::size_t>(i)];
    }
    pf::NSInteger defaultShowSection(pf::NSInteger) override { return 0; }
    void chooseAtSection(pf::NSInteger s, pf::NSInteger i) override { chosen.emplace_back(s, i); }
};

// Leaves numberOfSections to the base, and the test shows create then returns nullptr.
struct NoCount : vk::DropDownChooseDataSource {
    pf::NSInteger numberOfRowsInSection(pf::NSInteger) override { return 0; }
    pf::NSInteger defaultShowSection(pf::NSInteger) override { return 0; }
};

class DropDownTest : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        filters = std::make_shared<Filters>();
        bar = DropDownListView::create({0, 0, 320, 40}, filters, filters);
        ASSERT_TRUE(bar);
        bar->setMSuperView(root->view());
        root->view()->addSubview(bar);
    }
    // Null if the tagged view is not a button.
    pf::UIButton* button(int s) { return dynamic_cast<pf::UIButton*>(bar->viewWithTag(1000 + s)); }
    // About π while the section is open and 0 once it is closed, as the tests below check.
    double arrowTurn(int s) { return bar->viewWithTag(3000 + s)->transform().rotation(); }
    void tapSection(int s) {
        driver().tapView(button(s));
        // 0.4 s lets the open or close animation finish.
        advance(0.4);
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<Filters> filters;
    std::shared_ptr<DropDownListView> bar;
};

TEST_F(DropDownTest, BarLayoutAndTitles) {
    EXPECT_EQ(button(0)->titleForState(pf::UIControlStateNormal), "地区");
    EXPECT_EQ(button(2)->titleForState(pf::UIControlStateNormal), "奖品类型");
    // Three equal columns: section 1 starts at 320/3 ≈ 106.67, inset 1 pt top and bottom (38 of
    // 40).
    EXPECT_NEAR(button(1)->frame().x(), 320.0 / 3, 1e-9);
    EXPECT_EQ(button(1)->frame().y(), 1);
    EXPECT_EQ(button(1)->frame().height(), 38);
    // Section 2's arrow sits 16 pt in from its column's right edge: 640/3 + 320/3 − 16 ≈ 197.33.
    EXPECT_NEAR(bar->viewWithTag(3002)->frame().x(), 640.0 / 3 + 320.0 / 3 - 16, 1e-9);
    // No list exists until a section is first opened.
    EXPECT_EQ(bar->mTableView(), nullptr);
    EXPECT_FALSE(bar->isShow());

    auto none = std::make_shared<Filters>();
    none->sections = 0;
    EXPECT_EQ(DropDownListView::create({0, 0, 320, 40}, none, none), nullptr);
    auto noCount = std::make_shared<NoCount>();
    EXPECT_EQ(DropDownListView::create({0, 0, 320, 40}, noCount, nullptr), nullptr);
}

TEST_F(DropDownTest, OpenSwitchAndChoose) {
    filters->lists = {{"北京", "上海"}, {"个人", "企业"}, {"实物", "话费", "金币"}};
    tapSection(0);
    ASSERT_TRUE(bar->isShow());
    auto* list = bar->mTableView();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->superview(), root->view().get());
    // The list takes the open section's column, 106 wide, at x 0 for section 0, and stays 240 high
    // even with only two rows.
    EXPECT_EQ(list->frame(), (pf::CGRect{0, 40, 106, 240}));
    // The backdrop fills the host from the bar's bottom at 40 down to 568.
    EXPECT_EQ(bar->mTableBaseView()->frame(), (pf::CGRect{0, 40, 320, 528}));  // down to the host's bottom
    EXPECT_NEAR(std::abs(arrowTurn(0)), pf::kPi, 1e-9);
    EXPECT_TRUE(driver().findByText("上海"));

    // The same list object moves to section 2's column at x 212 and its rows are reloaded (3
    // rows).
    tapSection(2);  // switch without closing
    EXPECT_EQ(bar->currentExtendSection(), 2);
    EXPECT_EQ(list->frame(), (pf::CGRect{212, 40, 106, 240}));
    EXPECT_NEAR(arrowTurn(0), 0, 1e-9);
    EXPECT_NEAR(std::abs(arrowTurn(2)), pf::kPi, 1e-9);
    EXPECT_EQ(list->numberOfRowsInSection(0), 3);
    ASSERT_TRUE(driver().tapText("话费"));
    advance(0.4);
    EXPECT_EQ(button(2)->titleForState(pf::UIControlStateNormal), "话费");
    // The delegate gets (2, 1) and the button takes the chosen row's title.
    EXPECT_EQ(filters->chosen, (std::vector<std::pair<pf::NSInteger, pf::NSInteger>>{{2, 1}}));
    EXPECT_FALSE(bar->isShow());
    EXPECT_NEAR(arrowTurn(2), 0, 1e-9);
    EXPECT_EQ(list->superview(), nullptr);
    EXPECT_EQ(bar->mTableBaseView()->superview(), nullptr);
}

// The one list serves every section: a choice made in one section marks no row of another.
TEST_F(DropDownTest, AnotherSectionOpensWithNoRowMarked) {
    // A row is chosen in section 0, then the loop opens 1, 2 and finally 0 again; none shows a
    // mark.
    filters->lists = {{"北京", "上海"}, {"个人", "企业"}, {"全部奖品", "数码"}};
    tapSection(0);
    ASSERT_TRUE(driver().tapText("上海"));
    advance(0.4);
    for (int s : {1, 2, 0}) {
        SCOPED_TRACE(s);
        tapSection(s);
        pf::NSIndexPath marked;
        // Checked two ways: no selected index path, and no visible cell in the selected state.
        EXPECT_FALSE(bar->mTableView()->indexPathForSelectedRow(&marked));
        for (const auto& cell : bar->mTableView()->visibleCells()) EXPECT_FALSE(cell->isSelected());
        // A second tap on the open section closes it before the next one opens.
        tapSection(s);
    }
}

// The open list closes alike by its section's button, a tap on the dimmed backdrop or the
// Escape key: the arrow turns back down, backdrop and list leave the host, nothing is chosen.
// While the list closes, Escape goes no further than the bar; once closed, it passes by.
TEST_F(DropDownTest, SameSectionBackdropOrEscapeCloses) {
    // One row per section; no case taps a row, so chosen must stay empty at the end.
    filters->lists = {{"a"}, {"b"}, {"c"}};
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"its section's button", [this] { driver().tapView(button(1)); }},
        {"the dimmed backdrop", [this] { driver().tap({160, 500}); }},
        {"Escape", [this] { EXPECT_TRUE(driver().pressEscape()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each iteration opens section 1 from a fully closed bar, since the previous one waited
        // out the close.
        tapSection(1);
        ASSERT_TRUE(bar->isShow());
        c.close();
        // While the list closes, Escape is the bar's, which does nothing with it.
        advance(0.1);
        // 0.1 s after the close began the list is still in the host.
        ASSERT_TRUE(bar->mTableView()->superview()) << "still closing";
        // True: the bar takes the key although isShow is already false.
        EXPECT_TRUE(driver().pressEscape());
        EXPECT_FALSE(bar->isShow());
        advance(0.3);
        EXPECT_FALSE(bar->isShow());
        EXPECT_NEAR(arrowTurn(1), 0, 1e-9);
        EXPECT_EQ(bar->mTableView()->superview(), nullptr);
        EXPECT_EQ(bar->mTableBaseView()->superview(), nullptr);
        // False once the close has finished: the key is no longer taken.
        EXPECT_FALSE(driver().pressEscape());
    }
    EXPECT_TRUE(filters->chosen.empty());
}

// Return and Escape with an open list in front of a screen whose field is being edited, open
// and closing (closed by a row whose choice may put a new screen in front): the keys table of
// alerts and action sheets, with the drop-down list's rows.
TEST_F(DropDownTest, KeysWhileTheListIsInFrontGoToWhatIsInFront) {
    // Forwards to Filters, then calls the harness's callback so the choice can put a new screen in
    // front.
    struct Choice : Filters {
        std::function<void()> chosenNow;
        void chooseAtSection(pf::NSInteger s, pf::NSInteger i) override {
            Filters::chooseAtSection(s, i);
            if (chosenNow) chosenNow();
        }
    };
    auto choice = std::make_shared<Choice>();
    choice->lists = {{"全部", "北京"}, {}, {}};
    std::shared_ptr<DropDownListView> list;
    // Each time the harness needs the list in front it removes any earlier bar, builds a new one
    // on the screen behind, opens section 0 by calling the button handler directly and hands back
    // the backdrop as the view in front; tapping a row is what closes it.
    pf::test::InFront open{"the drop-down list",
                           [&](pf::test::KeysScreen& behind, std::function<void()> chosen) -> std::shared_ptr<pf::UIView> {
                               if (list) list->removeFromSuperview();
                               list = DropDownListView::create({0, 0, 320, 40}, choice, choice);
                               list->setMSuperView(behind.view());
                               behind.view()->addSubview(list);
                               choice->chosenNow = chosen;
                               list->sectionBtnTouch(*dynamic_cast<pf::UIButton*>(list->viewWithTag(1000)));
                               return std::static_pointer_cast<pf::UIView>(list->mTableBaseView()->shared_from_this());
                           },
                           [](pf::test::TouchDriver& d) { return d.tapText("北京"); }};
    pf::test::expectKeysGoToWhatIsInFront(ui(), {open});
}

TEST_F(DropDownTest, LongListsScrollAndReopeningDuringTheCloseStaysOpen) {
    // Ten rows give 400 pt of content in a 240 pt list, so the list scrolls.
    for (int i = 0; i < 10; ++i) filters->lists[0].push_back("row " + std::to_string(i));
    tapSection(0);
    auto* list = bar->mTableView();
    EXPECT_EQ(list->frame().height(), 240);
    EXPECT_EQ(list->contentSize().height, 400);

    // The close is interrupted 0.1 s in by reopening; after 0.5 s the list is still shown, full
    // height and fully opaque.
    bar->hideExtendedChooseView();
    advance(0.1);  // closing
    tapSection(0);
    advance(0.5);
    EXPECT_TRUE(bar->isShow());
    EXPECT_EQ(list->superview(), root->view().get());
    EXPECT_EQ(list->frame().height(), 240);
    EXPECT_EQ(list->alpha(), 1);
}

TEST_F(DropDownTest, WithoutADelegateAChoiceLeavesTheListOpen) {
    auto quiet = std::make_shared<Filters>();
    quiet->lists = {{"x", "y"}, {"z"}, {"w"}};
    // No delegate: a tapped row neither closes the list nor changes the button's title, which
    // stays "x".
    auto plain = DropDownListView::create({0, 0, 320, 40}, quiet, nullptr);
    plain->setMSuperView(root->view());
    root->view()->addSubview(plain);
    driver().tapView(plain->viewWithTag(1000));
    advance(0.4);
    ASSERT_TRUE(driver().tapText("y"));
    advance(0.4);
    EXPECT_TRUE(plain->isShow());
    EXPECT_EQ(dynamic_cast<pf::UIButton*>(plain->viewWithTag(1000))->titleForState(pf::UIControlStateNormal), "x");

    // Held weakly: once the data source goes, the bar shows nothing more and never faults.
    plain->hideExtendedChooseView();
    advance(0.4);
    // The bar holds the data source weakly, so after this reset its getter returns null and
    // opening section 1 still works without a fault.
    quiet.reset();
    driver().tapView(plain->viewWithTag(1001));
    advance(0.4);
    EXPECT_EQ(plain->dropDownDataSource(), nullptr);
}

}  // namespace
