/*
 * Tests the share sheet, HYActivityView, over a root controller on a 320-wide phone profile.
 * `target` makes a ButtonView with a green 50 by 50 icon whose block bumps a tap counter and can
 * append its text to an order list. The tests work through the grid arithmetic (70-point cells
 * with equal gaps), the row count and panel height, and the show and close life cycle. They also
 * cover each way of closing the sheet, key routing while the sheet slides out, and relaying the
 * grid after an orientation note.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeysInFront.h"
#include "widgets/HYActivityView.h"

namespace {

using vk::ButtonView;
using vk::HYActivityView;

class ShareSheetTest : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
    }
    std::shared_ptr<ButtonView> target(const std::string& text, int* taps, std::vector<std::string>* order = nullptr) {
        auto icon = pf::UIImage::imageWithColor(pf::UIColor(0, 0.6, 0, 1), {50, 50});
        // The block keeps raw pointers to the caller's counters, so they must outlive the button;
        // the text is copied into the block.
        return pf::make<ButtonView>(text, icon, [taps, order, text](ButtonView&) {
            ++*taps;
            if (order) order->push_back(text);
        });
    }
    std::shared_ptr<pf::UIViewController> root;
};

TEST_F(ShareSheetTest, SpacingFollowsTheCoveredWidth) {
    struct Case {
        double width;
        int perLine, working;
        double gap;
    };
    // Gap = (width − perLine·70) / (perLine + 1): 320 with 2 gives 180 / 3 = 60, and 320 with 4
    // gives 40 / 5 = 8. Five cells need 350 points, so on 320 the sheet falls back to 4 with gap
    // 8, while on 350 five fit exactly with gap 0.
    for (const Case c : {Case{320, 2, 2, 60}, Case{375, 2, 2, 235.0 / 3}, Case{414, 2, 2, 274.0 / 3},
                         Case{320, 4, 4, 8}, Case{320, 5, 4, 8}, Case{350, 5, 5, 0}}) {
        auto covered = pf::make<pf::UIView>(pf::CGRect{0, 0, c.width, 500});
        auto sheet = HYActivityView::create("分享到", covered);
        sheet->setNumberOfButtonPerLine(c.perLine);
        EXPECT_EQ(sheet->workingNumberOfButtonPerLine(), c.working) << c.width << " " << c.perLine;
        EXPECT_NEAR(sheet->buttonSpace(), c.gap, 1e-9) << c.width << " " << c.perLine;
    }
    // A view too narrow for four cells gets what fits, never a negative gap.
    auto narrow = HYActivityView::create("", pf::make<pf::UIView>(pf::CGRect{0, 0, 150, 300}));
    EXPECT_EQ(narrow->workingNumberOfButtonPerLine(), 2);
    EXPECT_GE(narrow->buttonSpace(), 0);
}

TEST_F(ShareSheetTest, GridRowsAndPanelHeight) {
    auto view = root->view();
    auto sheet = HYActivityView::create("分享到", view);
    int taps = 0;
    // Five buttons at the default of four per line make two rows, as the fifth button's frame
    // below shows.
    for (int i = 0; i < 5; ++i) sheet->addButtonView(target("t" + std::to_string(i), &taps));
    sheet->show();
    advance(0.3);
    EXPECT_EQ(sheet->lines(), 2);
    // Icon area = rows·(70 + 8) + 8, so two rows give 164 and no rows give 8. The panel adds 92 to
    // that, which gives 256 here and 100 for the empty sheet.
    EXPECT_EQ(sheet->iconView()->frame().size.height, 164);
    EXPECT_EQ(sheet->contentView()->frame().size.height, 256);
    EXPECT_EQ(sheet->contentView()->frame().maxY(), view->bounds().size.height);  // on the bottom edge
    // The close button fills the whole area above the panel.
    EXPECT_EQ(sheet->closeButton()->frame().size.height, view->bounds().size.height - 256);
    // A light panel: white at 95 %, so the covered view shows faintly through it.
    auto panel = sheet->contentView()->backgroundColor();
    ASSERT_TRUE(panel);
    EXPECT_EQ(1, panel->red());
    EXPECT_EQ(1, panel->green());
    EXPECT_EQ(1, panel->blue());
    EXPECT_DOUBLE_EQ(0.95, panel->alpha());
    const auto& fifth = sheet->buttonArray()[4];
    // Row 1, column 0: x = 8 and y = 8 + 70 + 8 = 86.
    EXPECT_EQ(fifth->frame(), (pf::CGRect{8, 86, 70, 70}));  // row 1, column 0
    // Column 3 sits after three cells and four gaps: 210 + 32 = 242.
    EXPECT_EQ(sheet->buttonArray()[3]->frame().x(), 70 * 3 + 4 * 8);
    EXPECT_EQ(fifth->activityView(), sheet);

    auto empty = HYActivityView::create("", view);
    empty->show();
    advance(0.3);
    EXPECT_EQ(empty->lines(), 0);
    EXPECT_EQ(empty->iconView()->frame().size.height, 8);
    EXPECT_EQ(empty->contentView()->frame().size.height, 100);
}

TEST_F(ShareSheetTest, TargetRunsItsBlockThenTheSheetCloses) {
    auto sheet = HYActivityView::create("分享到", root->view());
    sheet->setNumberOfButtonPerLine(2);
    int taps = 0;
    std::vector<std::string> order;
    auto only = target("微信朋友圈", &taps, &order);
    sheet->addButtonView(only);
    sheet->show();
    // A second show while the sheet is already showing adds nothing.
    sheet->show();  // once
    advance(0.3);
    EXPECT_TRUE(sheet->isShowing());
    // At two per line the gap is 60, so the only cell starts at x 60.
    EXPECT_EQ(only->frame().x(), 60);  // one gap in, the second cell stays empty
    ASSERT_TRUE(driver().findByText("分享到"));
    // The target's block runs at once, before any time passes, and the tap then starts the closing
    // fade.
    driver().tapView(only->imageButton());
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(sheet->isShowing());  // closing: still showing until the fade ends
    // A show during the fade is ignored. The sheet leaves its superview only once the fade ends.
    sheet->show();                    // ignored while closing
    advance(0.3);
    EXPECT_FALSE(sheet->isShowing());
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(taps, 1);

    // The same sheet shows again with its target.
    sheet->show();
    advance(0.3);
    EXPECT_EQ(sheet->superview(), root->view().get());
    EXPECT_EQ(sheet->buttonArray().size(), 1u);
}

TEST_F(ShareSheetTest, BackdropCancelEscapeAndSwipeClose) {
    auto sheet = HYActivityView::create("分享到", root->view());
    int taps = 0;
    sheet->addButtonView(target("a", &taps));
    auto showNow = [&] {
        sheet->show();
        advance(0.3);
        ASSERT_TRUE(sheet->isShowing());
    };
    showNow();
    // The point (160, 100) lies above the panel, in the dimmed area.
    driver().tap({160, 100});  // the dimmed area
    advance(0.3);
    EXPECT_FALSE(sheet->isShowing());

    showNow();
    ASSERT_TRUE(driver().tapText("取 消"));
    advance(0.3);
    EXPECT_FALSE(sheet->isShowing());

    showNow();
    // A tap on the panel away from any button leaves the sheet open.
    driver().tapView(sheet->contentView());  // inside the panel, no button: nothing
    advance(0.3);
    EXPECT_TRUE(sheet->isShowing());
    // A downward swipe closes the sheet while gestures are on.
    driver().swipe({160, 100}, {160, 300});
    advance(0.3);
    EXPECT_FALSE(sheet->isShowing());

    showNow();
    EXPECT_TRUE(driver().pressEscape());  // the desktop's Escape, as the cancel button
    advance(0.3);
    EXPECT_FALSE(sheet->isShowing());
    // pressEscape returns false once no view takes the key.
    EXPECT_FALSE(driver().pressEscape()) << "nothing left to close";

    // With gestures off, the same swipe leaves the sheet open, and no tap has reached the target.
    sheet->setUseGesturer(false);
    showNow();
    driver().swipe({160, 100}, {160, 300});
    advance(0.3);
    EXPECT_TRUE(sheet->isShowing());
    EXPECT_EQ(taps, 0);
}

// Escape while the sheet slides out (by Escape, a tap on its cancel button or on the backdrop)
// is the leaving sheet's, which does nothing with it: the view it covers hears it only once the
// sheet has gone.
TEST_F(ShareSheetTest, EscapeWhileItSlidesOutReachesNothingBehind) {
    // Counts the Escapes it receives and claims each one by returning true.
    struct Covered : pf::UIView {
        using pf::UIView::UIView;
        int escapes = 0;
        bool cancelOperation() override {
            ++escapes;
            return true;
        }
    };
    auto covered = std::make_shared<Covered>(root->view()->bounds());
    root->view()->addSubview(covered);
    auto sheet = HYActivityView::create("分享到", root->view());
    int taps = 0;
    sheet->addButtonView(target("a", &taps));
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { EXPECT_TRUE(driver().pressEscape()); }},
        {"its cancel button", [&] { ASSERT_TRUE(driver().tapText("取 消")); }},
        {"the backdrop", [&] { driver().tap({160, 100}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        covered->escapes = 0;
        sheet->show();
        advance(0.3);
        c.close();
        // Halfway through the slide the sheet still shows. It takes the Escape (pressEscape
        // returns true) while the covered view's count stays at 0.
        advance(HYActivityView::kSlideDuration / 2);
        ASSERT_TRUE(sheet->isShowing()) << "still sliding out";
        EXPECT_TRUE(driver().pressEscape());
        EXPECT_EQ(0, covered->escapes);
        // After a full slide duration the sheet is gone, and the next Escape reaches the covered
        // view exactly once.
        advance(HYActivityView::kSlideDuration);
        EXPECT_FALSE(sheet->isShowing());
        EXPECT_TRUE(driver().pressEscape());
        EXPECT_EQ(1, covered->escapes) << "once the sheet has gone";
    }
    EXPECT_EQ(0, taps);
}

// Return and Escape with the sheet in front of a screen whose field is being edited, shown and
// sliding out (closed by a target whose block may put a new screen in front): the keys table of
// alerts and action sheets, with the share sheet's rows.
TEST_F(ShareSheetTest, KeysWhileTheSheetIsInFrontGoToWhatIsInFront) {
    std::shared_ptr<ButtonView> only;
    // The builder shows the sheet over the screen behind it, with one button whose block calls
    // `chosen`. The closer taps that button and reports true. The last two arguments pass the
    // slide duration as the times to wait.
    pf::test::InFront sheet{"the share sheet",
                            [&](pf::test::KeysScreen& behind, std::function<void()> chosen) -> std::shared_ptr<pf::UIView> {
                                auto s = HYActivityView::create("分享到", behind.view());
                                only = pf::make<ButtonView>("微信", pf::UIImage::imageWithColor(pf::UIColor(0, 0.6, 0, 1), {50, 50}),
                                                            [chosen](ButtonView&) { chosen(); });
                                s->addButtonView(only);
                                s->show();
                                return s;
                            },
                            [&](pf::test::TouchDriver& d) {
                                d.tapView(only->imageButton());
                                return true;
                            },
                            HYActivityView::kSlideDuration, HYActivityView::kSlideDuration};
    pf::test::expectKeysGoToWhatIsInFront(ui(), {sheet});
}

TEST_F(ShareSheetTest, OrientationChangeRelaysTheGrid) {
    auto covered = pf::make<pf::UIView>(pf::CGRect{0, 0, 320, 400});
    root->view()->addSubview(covered);
    auto sheet = HYActivityView::create("", covered);
    int taps = 0;
    for (int i = 0; i < 5; ++i) sheet->addButtonView(target("b" + std::to_string(i), &taps));
    // On the 320-wide view, five per line cannot fit (350 > 320), so four are used. After the
    // resize to 480 and the orientation note, five fit with (480 − 350) / 6 ≈ 21.7 between them,
    // and five buttons make one line.
    sheet->setNumberOfButtonPerLine(5);
    EXPECT_EQ(sheet->workingNumberOfButtonPerLine(), 4);
    covered->setFrame({0, 0, 480, 320});
    pf::NotificationCenter::defaultCenter().post(HYActivityView::kOrientationNotification);
    EXPECT_EQ(sheet->workingNumberOfButtonPerLine(), 5);
    EXPECT_EQ(sheet->lines(), 1);
}

}  // namespace
