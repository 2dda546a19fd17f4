// Toolbars, segmented controls and the accessory view that rides on the keyboard.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// Each test gets a fresh root controller installed as the window's root, so views added to
// root->view() are in the window and receive layout and taps.
class ToolbarTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = make<UIViewController>();
        ui().setRoot(root);
    }
    void TearDown() override {
        // Clears any responder a test left editing, so keyboard and accessory state does not carry
        // into the next test.
        UIResponder::resetFirstResponder();
        UITest::TearDown();
    }
    std::shared_ptr<UIViewController> root;
};

TEST_F(ToolbarTest, FlexibleSpacePushesDoneToTheRightAndDoneTapsItsItem) {
    auto bar = make<UIToolbar>();
    bar->setBarStyle(UIBarStyle::BlackTranslucent);
    EXPECT_TRUE(bar->isTranslucent());
    // sizeToFit gives the bar the window's full width of 375 and the 44-point bar height.
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size, (CGSize{375, 44}));
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"A", "B"});
    int done = 0;
    auto doneItem = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, std::weak_ptr<Object>(), "");
    doneItem->handler = [&](UIBarButtonItem&) { ++done; };
    bar->setItems({std::make_shared<UIBarButtonItem>(segments),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, std::weak_ptr<Object>(), ""),
                   doneItem});
    EXPECT_EQ(doneItem->title, "Done");
    EXPECT_EQ(doneItem->style, UIBarButtonItemStyle::Done);
    root->view()->addSubview(bar);
    // Advancing time lets the layout pass create and place the item views.
    advance(0.1);
    ASSERT_EQ(bar->itemViews().size(), 3u);
    // The segments sit 8 points in from the left. The flexible space gets no view (nullptr) but
    // takes the slack, which puts Done's right edge at 375 - 8.
    EXPECT_EQ(bar->itemViews()[0]->frame().x(), 8);
    EXPECT_EQ(bar->itemViews()[1], nullptr);
    EXPECT_EQ(bar->itemViews()[2]->frame().maxX(), 375 - 8);
    driver().tapView(bar->itemViews()[2].get());
    EXPECT_EQ(done, 1);
}

TEST_F(ToolbarTest, SegmentsSelectSkipDisabledAndMomentaryForgets) {
    auto control = std::make_shared<UISegmentedControl>(std::vector<std::string>{"Previous", "Next"});
    // Two segments make a 140 by 30 control, 70 points each. So x 105 falls in segment 1 and x 35
    // in segment 0; y 115 is the middle of the control placed at y 100.
    EXPECT_EQ(control->frame().size, (CGSize{140, 30}));
    control->setFrame({0, 100, 140, 30});
    root->view()->addSubview(control);
    std::vector<long> seen;
    control->addHandler([&](UIControl& c) { seen.push_back(static_cast<UISegmentedControl&>(c).selectedSegmentIndex()); },
                        UIControlEventValueChanged);
    // The point is converted to window coordinates, which the driver taps in.
    driver().tap(root->view()->convertPointToView({105, 115}, nullptr));
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    control->setEnabledForSegmentAtIndex(false, 0);
    driver().tap(root->view()->convertPointToView({35, 115}, nullptr));  // disabled: nothing
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    control->setEnabledForSegmentAtIndex(true, 0);
    control->setMomentary(true);
    driver().tap(root->view()->convertPointToView({35, 115}, nullptr));
    // Seen holds 1 from the first tap and 0 from the momentary tap. The disabled tap sent nothing.
    EXPECT_EQ(seen, (std::vector<long>{1, 0}));
    // A momentary control reports the tapped segment to its handlers, then drops the selection
    // back to kNoSegment.
    EXPECT_EQ(control->selectedSegmentIndex(), UISegmentedControl::kNoSegment) << "momentary";
    // Index 7 is out of range for two segments and leaves no segment selected. An out-of-range
    // title reads as empty.
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), UISegmentedControl::kNoSegment);
    EXPECT_EQ(control->titleForSegmentAtIndex(9), "");
}

// The accessory sits right on top of the keyboard while its field edits, and the keyboard frame
// the notifications carry takes it in; another field's accessory replaces it.
TEST_F(ToolbarTest, AccessoryViewRidesOnTheKeyboardWhileItsEditorEdits) {
    // Turns on the soft keyboard, so editing brings it up together with the accessory.
    setSoftKeyboardEnabled(true);
    auto field = std::make_shared<UITextField>(CGRect{10, 100, 200, 30});
    auto text = std::make_shared<UITextView>(CGRect{10, 200, 200, 60});
    root->view()->addSubview(field);
    root->view()->addSubview(text);
    auto barA = make<UIToolbar>();
    auto barB = make<UIToolbar>(CGRect{0, 0, 10, 30});
    field->setInputAccessoryView(barA);
    text->setInputAccessoryView(barB);
    double shownHeight = 0;
    auto observer = std::make_shared<Object>();
    NotificationCenter::defaultCenter().addObserver(observer, UIKeyboardDidShowNotification, nullptr,
                                                    [&](const Notification& n) {
                                                        // Element 3 of the end frame (x, y, width, height)
                                                        // is the height the notification reports.
                                                        shownHeight = n.userInfo[UIKeyboardFrameEndUserInfoKey].at(3).doubleValue();
                                                    });

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(barA->window(), &window());
    // The keyboard is 216 tall and the bar sits on it: y = 667 - 216 - 44 = 407. The reported
    // height of 260 includes the bar.
    EXPECT_EQ(barA->frame(), (CGRect{0, 667 - 216 - 44, 375, 44}));
    EXPECT_EQ(shownHeight, 216 + 44);
    EXPECT_EQ(currentKeyboardFrame(), (CGRect{0, 667 - 260, 375, 260}));

    ASSERT_TRUE(text->becomeFirstResponder());
    // The new editor's accessory replaces the old one, which leaves the view tree. barB sits at
    // 667 - 216 - 30 = 421.
    EXPECT_EQ(barA->superview(), nullptr);
    EXPECT_EQ(barB->frame(), (CGRect{0, 667 - 216 - 30, 375, 30}));
    // Clearing the accessory while still editing takes barB out at once.
    text->setInputAccessoryView(nullptr);
    EXPECT_EQ(barB->superview(), nullptr);
    text->resignFirstResponder();
    EXPECT_EQ(currentKeyboardFrame().height(), 0);
}

// The desktop has no soft keyboard: editing alone shows and tells nothing; an accessory view
// shows at the screen's bottom and is then the whole keyboard frame.
TEST_F(ToolbarTest, WithoutASoftKeyboardOnlyAnAccessoryShows) {
    auto plain = std::make_shared<UITextField>(CGRect{10, 100, 200, 30});
    auto withBar = std::make_shared<UITextField>(CGRect{10, 200, 200, 30});
    root->view()->addSubview(plain);
    root->view()->addSubview(withBar);
    auto bar = make<UIToolbar>();
    withBar->setInputAccessoryView(bar);
    std::vector<double> shown;
    auto observer = std::make_shared<Object>();
    // Collects the end-frame height of every will-change-frame notification.
    NotificationCenter::defaultCenter().addObserver(observer, UIKeyboardWillChangeFrameNotification, nullptr,
                                                    [&](const Notification& n) {
                                                        shown.push_back(n.userInfo[UIKeyboardFrameEndUserInfoKey].at(3).doubleValue());
                                                    });
    // A field without an accessory shows nothing and sends no notification, on editing or on
    // resigning.
    ASSERT_TRUE(plain->becomeFirstResponder());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(currentKeyboardFrame().height(), 0);
    plain->resignFirstResponder();
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(withBar->becomeFirstResponder());
    // With no keyboard under it, the bar sits at the screen's bottom, 667 - 44 = 623, and it alone
    // makes up the keyboard frame. One notification reports 44.
    EXPECT_EQ(bar->frame(), (CGRect{0, 667 - 44, 375, 44}));
    EXPECT_EQ(currentKeyboardFrame(), (CGRect{0, 667 - 44, 375, 44}));
    EXPECT_EQ(shown, (std::vector<double>{44}));
}

}  // namespace
