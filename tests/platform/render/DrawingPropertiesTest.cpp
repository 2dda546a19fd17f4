// Every public property that changes how a view draws marks the view when it takes a new value
// (and lays it out again where it moves what the view holds), so the window host repaints it:
// the picture the host keeps equals a fresh render after each change. The same value again marks
// nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/render/ViewRenderer.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeptPicture.h"

using namespace pf;

namespace {

// A data source that reports two rows and builds a new cell with the Default style and the reuse
// identifier "row" on every call; row 0 gets one text and every other row another.
class TwoRows : public UITableViewDataSource {
public:
    // The table and section are ignored, so every section reports two rows.
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 2; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText(path.row == 0 ? "选中的行" : "第二行");
        return cell;
    }
};

// Each test draws on a full-window backdrop added in SetUp; shown() places views on that backdrop,
// so everything under test lies over a colour the window itself does not have.
class DrawingPropertiesTest : public test::UITest {
protected:
    // The harness's own SetUp runs first so that window() is ready before the backdrop is added to
    // it.
    void SetUp() override {
        UITest::SetUp();
        // A backdrop that is not the window's own colour, so stale pixels differ from fresh ones.
        backdrop = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
        backdrop->setBackgroundColor(UIColor::colorWithRGBA(0.9, 0.95, 1, 1));
        window().addSubview(backdrop);
    }
    // Returns the pointer it was given with its concrete type kept, so a view can be made, shown
    // and held in one expression.
    template <class T>
    std::shared_ptr<T> shown(std::shared_ptr<T> view) {
        backdrop->addSubview(view);
        return view;
    }
    // A solid image of the colour, 16 by 16 points unless a size is passed; it uses no fixture
    // state.
    static UIImagePtr picture(const UIColorPtr& color, CGSize size = {16, 16}) {
        return UIImage::imageWithColor(*color, size);
    }
    std::shared_ptr<UIView> backdrop;
};

// Builds one view of each kind on the backdrop, lets them settle, then for each row changes one
// property twice, checking that the first change marks a view and leaves no stale pixels and that
// the second, identical change marks nothing.
TEST_F(DrawingPropertiesTest, EachPropertyThatChangesDrawingMarksItsView) {
    auto label = shown(std::make_shared<UILabel>(CGRect{10, 10, 110, 24}));
    label->setText("一段很长很长的文字");
    auto lit = shown(std::make_shared<UILabel>(CGRect{130, 10, 110, 24}));
    lit->setText("高亮");
    lit->setHighlighted(true);
    auto field = shown(std::make_shared<UITextField>(CGRect{10, 44, 200, 30}));
    field->setText("文本框");
    auto textView = shown(std::make_shared<UITextView>(CGRect{220, 44, 150, 70}));
    textView->setText("第一行\n第二行");
    auto toggle = shown(std::make_shared<UISwitch>(CGRect{10, 84, 51, 31}));
    toggle->setOn(true);
    auto dots = shown(std::make_shared<UIPageControl>(CGRect{70, 84, 80, 30}));
    dots->setNumberOfPages(3);
    auto oneDot = shown(std::make_shared<UIPageControl>(CGRect{150, 84, 60, 30}));
    oneDot->setNumberOfPages(1);
    // Only the centre is set, so the spinner keeps the size its style gives it; it is unhidden so
    // that its colour and style rows have something drawn to change.
    auto spinner = shown(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray));
    spinner->setCenter({30, 135});
    spinner->setHidden(false);
    auto segments = shown(std::make_shared<UISegmentedControl>(std::vector<std::string>{"甲", "乙"}));
    segments->setFrame({60, 122, 150, 28});
    segments->setTintColor(UIColor::redColor());
    // The checked button gets only a checked picture and the unchecked one only an unchecked
    // picture, so each radio row replaces the picture that button is showing.
    auto checked = shown(std::make_shared<RadioButton>("checked", 0));
    checked->setFrame({220, 122, 20, 20});
    checked->setCheckedImage(picture(UIColor::blueColor()));
    checked->setChecked(true);
    auto unchecked = shown(std::make_shared<RadioButton>("unchecked", 0));
    unchecked->setFrame({250, 122, 20, 20});
    unchecked->setUncheckedImage(picture(UIColor::blueColor()));
    // A custom button with a title, a title colour and an image, so the inset and alignment rows
    // have both parts to move.
    auto button = shown(UIButton::buttonWithType(UIButtonType::Custom));
    button->setFrame({10, 160, 200, 40});
    button->setTitle("按钮");
    button->setTitleColor(UIColor::blackColor());
    button->setImage(picture(UIColor::greenColor()));
    auto table = shown(std::make_shared<UITableView>(CGRect{10, 210, 355, 88}, UITableViewStyle::Plain));
    auto rows = std::make_shared<TwoRows>();
    table->setDataSource(rows);
    auto item = shown(std::make_shared<UICollectionViewCell>(CGRect{10, 310, 100, 60}));
    item->setSelected(true);
    auto grid = shown(std::make_shared<UICollectionView>(CGRect{120, 310, 100, 60},
                                                         std::make_shared<UICollectionViewFlowLayout>()));
    auto covered = shown(std::make_shared<UIView>(CGRect{230, 310, 140, 90}));
    // Opacity and offset are set here so the shadow is already visible; the later rows for colour,
    // radius, offset and path then each change a drawn shadow.
    auto shadowed = shown(std::make_shared<UIView>(CGRect{60, 420, 120, 40}));
    shadowed->setBackgroundColor(UIColor::darkGrayColor());
    shadowed->layer()->setShadowOpacity(0.8);
    shadowed->layer()->setShadowOffset({4, 4});
    // Settles the first layout and drawing before anything is selected or overlaid.
    ui().runUntilIdle();
    advance(0.1);
    // The row is selected only after layout has built the table's cells; selection is not
    // animated, and neither is the overlay shown on `covered` next.
    table->selectRowAtIndexPath({0, 0}, false, UITableViewScrollPosition::None);
    auto overlay = ProgressOverlay::showAddedTo(covered.get(), false);
    overlay->setMode(ProgressOverlayMode::Text);
    overlay->setLabelText("请稍候");
    advance(0.5);
    // The cell is read back from the table and must be selected, because the selection-style and
    // selected-background rows only change drawing on a selected cell.
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->isSelected());

    // Blue was given to both radio buttons above, so this red picture is a new value for each of
    // them.
    const UIImagePtr red = picture(UIColor::redColor());
    // Made once, so a row sets the same view again.
    auto filled = [](const UIColorPtr& color) {
        // Makes a frameless view filled with the colour.
        auto view = std::make_shared<UIView>();
        view->setBackgroundColor(color);
        return view;
    };
    // These views are made once, before the loop, so the second call of a row passes the very same
    // object and has to count as an unchanged value.
    const auto clear = std::make_shared<UIView>(), yellow = filled(UIColor::yellowColor()),
               green = filled(UIColor::greenColor()), blue = filled(UIColor::blueColor()),
               redView = filled(UIColor::redColor()), orange = filled(UIColor::orangeColor());
    // The end views have fixed widths of 40 and 30 points, so setting them moves the field's text.
    const auto leftEnd = std::make_shared<UIView>(CGRect{0, 0, 40, 20}), rightEnd = std::make_shared<UIView>(CGRect{0, 0, 30, 20});
    leftEnd->setBackgroundColor(UIColor::blueColor());
    rightEnd->setBackgroundColor(UIColor::greenColor());
    struct Row {
        const char* what;
        std::function<void()> change;  // one property to another value
    };
    // Rows run in order against the same views, so each change starts from whatever the rows
    // before it left behind.
    const Row rows_[] = {
        {"a label's line breaks", [&] { label->setLineBreakMode(NSLineBreakMode::Clip); }},
        {"a label's shadow colour", [&] { label->setShadowColor(UIColor::redColor()); }},
        {"a label's shadow offset", [&] { label->setShadowOffset({3, 8}); }},
        {"a highlighted label's highlighted colour", [&] { lit->setHighlightedTextColor(UIColor::redColor()); }},
        {"a text field's border", [&] { field->setBorderStyle(UITextBorderStyle::RoundedRect); }},
        {"a text field's alignment", [&] { field->setTextAlignment(NSTextAlignment::Right); }},
        {"a text field's left view", [&] { field->setLeftView(leftEnd); }},
        {"a text field's right view", [&] { field->setRightView(rightEnd); }},
        {"a text view's alignment", [&] { textView->setTextAlignment(NSTextAlignment::Center); }},
        {"a switch's tint", [&] { toggle->setOnTintColor(UIColor::blueColor()); }},
        {"the current dot's colour", [&] { dots->setCurrentPageIndicatorTintColor(UIColor::redColor()); }},
        {"the other dots' colour", [&] { dots->setPageIndicatorTintColor(UIColor::blueColor()); }},
        {"a single page's dot hidden", [&] { oneDot->setHidesForSinglePage(true); }},
        {"a spinner's colour", [&] { spinner->setColor(UIColor::redColor()); }},
        {"a spinner's style of the same size", [&] { spinner->setStyle(UIActivityIndicatorViewStyle::White); }},
        {"a segmented control's style", [&] { segments->setSegmentedControlStyle(UISegmentedControlStyle::Bar); }},
        {"a checked radio button's picture", [&] { checked->setCheckedImage(red); }},
        {"an unchecked radio button's picture", [&] { unchecked->setUncheckedImage(red); }},
        {"a button's content insets", [&] { button->setContentEdgeInsets({0, 60, 0, 0}); }},
        {"a button's title insets", [&] { button->setTitleEdgeInsets({0, 20, 0, 0}); }},
        {"a button's picture insets", [&] { button->setImageEdgeInsets({10, 0, 0, 0}); }},
        {"a button's horizontal alignment", [&] {
             button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
         }},
        {"a button's vertical alignment", [&] {
             button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
         }},
        {"a cell's accessory", [&] { cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark); }},
        {"a cell's separator inset", [&] { cell->setSeparatorInset({0, 60, 0, 0}); }},
        {"a selected cell's selection style", [&] { cell->setSelectionStyle(UITableViewCellSelectionStyle::None); }},
        {"a selected cell's selected background", [&] {
             // The row before left the style at None, under which a selected background would not
             // show; setting Default again first makes the new background view visible, and on the
             // second call both values repeat.
             cell->setSelectionStyle(UITableViewCellSelectionStyle::Default);
             cell->setSelectedBackgroundView(clear);
         }},
        {"a cell's background", [&] { cell->setBackgroundView(yellow); }},
        {"the table's separator colour", [&] { table->setSeparatorColor(UIColor::redColor()); }},
        {"the table's separator style", [&] { table->setSeparatorStyle(UITableViewCellSeparatorStyle::None); }},
        {"the table's background", [&] { table->setBackgroundView(green); }},
        {"a collection cell's background", [&] { item->setBackgroundView(blue); }},
        {"a selected collection cell's selected background", [&] {
             // The item was selected at setup, so its selected background is the one being drawn.
             item->setSelectedBackgroundView(redView);
         }},
        {"a collection view's background", [&] { grid->setBackgroundView(orange); }},
        {"a progress overlay's box colour", [&] { overlay->setColor(UIColor::blueColor()); }},
        {"a layer's shadow colour", [&] { shadowed->layer()->setShadowColor(UIColor::redColor()); }},
        {"a layer's shadow opacity", [&] { shadowed->layer()->setShadowOpacity(0.3); }},
        {"a layer's shadow radius", [&] { shadowed->layer()->setShadowRadius(9); }},
        {"a layer's shadow offset", [&] { shadowed->layer()->setShadowOffset({-6, 10}); }},
        {"a layer's shadow path", [&] { shadowed->layer()->setShadowPath(CGRect{-20, -10, 30, 20}); }},
    };
    // Each row gets a fresh snapshot of the host's kept picture, so pixels from the row before do
    // not count as stale.
    for (const Row& row : rows_) {
        SCOPED_TRACE(row.what);
        test::KeptPicture kept(window());
        // The display generation is one counter for all views; if it stays the same across the
        // frame, no view was marked.
        const auto before = UIView::displayGeneration();
        row.change();
        // The change only reaches the kept picture in the frame after it, so one frame interval is
        // advanced before checking.
        advance(RunLoop::kFrameInterval);  // the frame that lays out and repaints
        EXPECT_NE(before, UIView::displayGeneration()) << "nothing was marked";
        kept.expectNoStalePixels(row.what);
        // Read after the first change's frame, so any increase now can only come from repeating
        // the same value.
        const auto after = UIView::displayGeneration();
        row.change();
        advance(RunLoop::kFrameInterval);
        EXPECT_EQ(after, UIView::displayGeneration()) << "the same value marked its view again";
    }
    // The text view laid its kept lines out again: the end of a line stands where it does in a
    // view made with that alignment.
    auto fresh = std::make_shared<UITextView>(textView->frame());
    fresh->setText(textView->text());
    fresh->setTextAlignment(NSTextAlignment::Center);
    // Offset 3 is the end of the three-character first line, where centring moves the caret.
    for (UITextView* v : {textView.get(), fresh.get()}) v->setSelectedRange({3, 0});
    EXPECT_EQ(fresh->caretRect(), textView->caretRect());
}

// A field's end view replaced while it is shown leaves the field, and the new one shows in its
// place, with the text moved to make room, through the host's partial repaint.
TEST_F(DrawingPropertiesTest, ATextFieldsEndViewReplacedLeavesAndTheNewOneShows) {
    // Both colours are opaque; pixels below are ORed with 0xff000000 so that their alpha does not
    // affect the comparison.
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const struct Case {
        const char* what;
        std::function<void(UITextField&, std::shared_ptr<UIView>)> set;
        std::function<std::shared_ptr<UIView>(const UITextField&)> get;
        // With the end views flush against the field's edge, the 40-point old view on the left
        // covers x 0–40 and the 16-point new one 0–16, so x 30 is only old and x 8 only new; on
        // the right of the 200-point field they cover 160–200 and 184–200, giving 170 and 192.
        CGPoint oldOnly, newOnly;  // in the field, where only the old view, only the new one lies
        // A left view 24 points narrower (40 − 16) shifts the text left by 24; the right view does
        // not move text at the caret, so 0.
        CGFloat caretMoves;        // the text at the caret makes room for the new view
    } cases[] = {
        {"the left view", [](UITextField& f, std::shared_ptr<UIView> v) { f.setLeftView(std::move(v)); },
         [](const UITextField& f) { return f.leftView(); }, {30, 15}, {8, 15}, -24},
        {"the right view", [](UITextField& f, std::shared_ptr<UIView> v) { f.setRightView(std::move(v)); },
         [](const UITextField& f) { return f.rightView(); }, {170, 15}, {192, 15}, 0},
    };
    // Every case uses its own field, removed at the end, so the right-view case does not inherit
    // the left view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = shown(std::make_shared<UITextField>(CGRect{10, 44, 200, 30}));
        field->setText("文本框");
        auto old = std::make_shared<UIView>(CGRect{0, 0, 40, 20}), fresh = std::make_shared<UIView>(CGRect{0, 0, 16, 20});
        old->setBackgroundColor(UIColor::redColor());
        fresh->setBackgroundColor(UIColor::blueColor());
        // The old view is set and settled before the snapshot, so only the replacement is tested.
        c.set(*field, old);
        ui().runUntilIdle();
        advance(0.1);
        ASSERT_EQ(field.get(), old->superview());
        // The field is made first responder so that caretRect follows the text's position before
        // and after the swap.
        field->becomeFirstResponder();
        const CGFloat caretBefore = field->caretRect().x();
        // The snapshot is taken after setup so that the partial repaint of the replacement is what
        // gets compared.
        test::KeptPicture kept(window());
        const auto before = UIView::displayGeneration();
        c.set(*field, fresh);
        advance(RunLoop::kFrameInterval);
        EXPECT_NE(before, UIView::displayGeneration()) << "nothing was marked";
        EXPECT_EQ(fresh, c.get(*field));
        EXPECT_EQ(nullptr, old->superview()) << "the old view stayed in the field";
        EXPECT_EQ(field.get(), fresh->superview());
        kept.expectNoStalePixels("replaced");
        // Rendered at scale 1, so window points converted from field points index the image's
        // pixels directly.
        const QImage picture = render::renderBitmap(window(), 1);
        const CGPoint oldOnly = field->convertPointToView(c.oldOnly, nullptr), newOnly = field->convertPointToView(c.newOnly, nullptr);
        // The old view's spot must no longer be red, and the new view's spot must be blue.
        EXPECT_NE(red, picture.pixel(static_cast<int>(oldOnly.x), static_cast<int>(oldOnly.y)) | 0xff000000u);
        EXPECT_EQ(blue, picture.pixel(static_cast<int>(newOnly.x), static_cast<int>(newOnly.y)) | 0xff000000u);
        EXPECT_EQ(caretBefore + c.caretMoves, field->caretRect().x());
        // Resigning and removing the field leave the window with no responder and no field for the
        // next case.
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

}  // namespace
