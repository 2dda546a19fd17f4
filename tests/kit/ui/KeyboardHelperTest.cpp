/*
 * Tests VkKeyboardHelper, which lifts the root view so the focused text field clears the soft
 * keyboard plus a gap, and puts it back when the keyboard hides. It also covers the pure
 * adjustedFrame calculation as a table, enable and disable bookkeeping, and the Previous, Next and
 * Done keyboard toolbar. The fixture turns on the soft keyboard before enabling the helper, and it
 * resets the first responder before the base teardown.
 */
#include <gtest/gtest.h>

#include "kit/ui/UITextField+ToolbarOnKeyboard.h"
#include "kit/ui/VkInterfaceOrientation.h"
#include "kit/ui/VkKeyboardHelper.h"
#include "kit/ui/VkSegmentedNextPrevious.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

namespace {

using vk::VkKeyboardHelper;

// Window 480 high, soft keyboard 216 high, gap 10: the keyboard with the gap covers y from 254.
class KeyboardHelper : public pf::test::UITest {
protected:
    // phone35 gives the 320 x 480 window that the worked numbers below assume.
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone35(); }
    void SetUp() override {
        UITest::SetUp();
        pf::setSoftKeyboardEnabled(true);
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        helper = pf::make<VkKeyboardHelper>();
        helper->enableKeyboardHelper();
    }
    void TearDown() override {
        pf::UIResponder::resetFirstResponder();
        UITest::TearDown();
    }
    // A field whose bottom edge lies at `bottom` in the root view.
    std::shared_ptr<pf::UITextField> field(double bottom) {
        // Fields are 30 high, so their bottom edge sits at the given value.
        auto f = std::make_shared<pf::UITextField>(pf::CGRect{10, bottom - 30, 200, 30});
        root->view()->addSubview(f);
        return f;
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<VkKeyboardHelper> helper;
};

TEST_F(KeyboardHelper, LiftsTheViewAboveTheKeyboardAndBringsItBack) {
    auto low = field(400);
    auto high = field(200);
    // The keyboard's top with the gap is at 480 - 226 = 254. Focusing low lifts the view by 400 -
    // 254 = 146. Once lifted, middle's bottom is at 296 - 146 = 150, so focusing it moves the view
    // back down by 104, to -42.
    auto middle = field(296);  // at 150 once the view is lifted by 146
    const pf::CGRect rest = root->view()->frame();

    ASSERT_TRUE(high->becomeFirstResponder());
    advance(0.5);
    EXPECT_TRUE(helper->isKeyboardShowing());
    EXPECT_EQ(root->view()->frame(), rest) << "a field above the keyboard moves nothing";
    // The reported size includes the 10 gap: 216 + 10 = 226 high.
    EXPECT_EQ(helper->kbSize(), (pf::CGSize{320, 226}));

    ASSERT_TRUE(low->becomeFirstResponder());
    advance(0.5);
    EXPECT_EQ(root->view()->frame().y(), rest.y() - 146);

    ASSERT_TRUE(middle->becomeFirstResponder());  // move -104, displacement -146
    advance(0.5);
    EXPECT_EQ(root->view()->frame().y(), rest.y() - 42);

    low->becomeFirstResponder();
    // Focusing and then resigning makes the keyboard hide while the view is lifted, which runs the
    // path that restores the frame.
    low->resignFirstResponder();  // the keyboard hides
    advance(0.5);
    EXPECT_FALSE(helper->isKeyboardShowing());
    EXPECT_EQ(root->view()->frame(), rest);
}

TEST_F(KeyboardHelper, WithoutASoftKeyboardNothingMoves) {
    pf::setSoftKeyboardEnabled(false);  // the desktop
    auto low = field(400);
    const pf::CGRect rest = root->view()->frame();
    ASSERT_TRUE(low->becomeFirstResponder());
    advance(0.5);
    EXPECT_FALSE(helper->isKeyboardShowing());
    EXPECT_EQ(root->view()->frame(), rest);
}

TEST_F(KeyboardHelper, AdjustmentTable) {
    const pf::CGRect win{0, 0, 320, 480};
    const pf::CGRect rest{0, 0, 320, 480};
    const pf::CGSize kb{320, 226};
    // A further field once lifted: move 46 lifts on.
    auto r = VkKeyboardHelper::adjustedFrame({0, -146, 320, 480}, rest, {0, 270, 10, 30}, win, kb, 1, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->y(), -192);
    // Back towards rest, never past it.
    r = VkKeyboardHelper::adjustedFrame({0, -146, 320, 480}, rest, {0, 120, 10, 30}, win, kb, 1, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->y(), -42);
    // A field at the top would move the view down past rest, so y is clamped to the rest value 0.
    r = VkKeyboardHelper::adjustedFrame({0, -20, 320, 480}, rest, {0, 0, 10, 30}, win, kb, 1, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->y(), 0);
    // An empty result means nothing needs to move.
    EXPECT_FALSE(VkKeyboardHelper::adjustedFrame(rest, rest, {0, 0, 10, 30}, win, kb, 1, false));
    // Landscape left moves along x; a sheet moves only vertically.
    r = VkKeyboardHelper::adjustedFrame(rest, rest, {400, 0, 10, 30}, {0, 0, 480, 320}, {172, 320}, 4, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x(), -(410 - (480 - 172)));
    EXPECT_EQ(r->y(), 0);
    // With the sheet flag set, x stays 0 and only y changes.
    r = VkKeyboardHelper::adjustedFrame(rest, rest, {0, 0, 10, 400}, win, kb, 3, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x(), 0);
    EXPECT_EQ(r->y(), -(320 - 0));
}

TEST_F(KeyboardHelper, EnablingTwiceRegistersOnceAndDisablingResetsTheGap) {
    // The repeated enable only logs a message; the observer count read next is then the count from
    // one registration.
    testing::internal::CaptureStderr();
    helper->enableKeyboardHelper();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Keyboard Helper already enabled"), std::string::npos);
    const auto observers = pf::NotificationCenter::defaultCenter().observerCount();
    // The setter clamps a negative gap to 0, while writing the field directly stores -5 as given.
    helper->setTextFieldDistanceFromKeyboard(-5);
    EXPECT_EQ(helper->keyboardDistanceFromTextField, 0);
    helper->keyboardDistanceFromTextField = -5;
    EXPECT_EQ(helper->keyboardDistanceFromTextField, -5);
    helper->disableKeyboardHelper();
    EXPECT_EQ(helper->keyboardDistanceFromTextField, 10);
    // Disabling restores the gap of 10 and removes six observers.
    EXPECT_EQ(pf::NotificationCenter::defaultCenter().observerCount(), observers - 6);
}

// Counts Previous and Next.
class FormTarget : public pf::Object {
    // declareClass registers prevField and nextField by name, so toolbar actions sent as selector
    // strings reach these counters.
    PF_OBJECT(FormTarget, pf::Object)
public:
    int previous = 0;
    int next = 0;
};
void FormTarget::declareClass(pf::ClassBuilder<FormTarget>& c) {
    c.method("prevField", [](FormTarget& t) { ++t.previous; });
    c.method("nextField", [](FormTarget& t) { ++t.next; });
}

TEST_F(KeyboardHelper, PreviousNextDoneToolbar) {
    auto target = pf::make<FormTarget>();
    auto f = field(100);
    // An empty next selector leaves the Next segment disabled.
    vk::addPreviousNextDoneOnKeyboardWithTarget(*f, target, "prevField", "", "done");
    auto bar = std::dynamic_pointer_cast<pf::UIToolbar>(f->inputAccessoryView());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->barStyle(), pf::UIBarStyle::BlackTranslucent);
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_EQ(bar->items()[1]->systemItem, pf::UIBarButtonSystemItem::FlexibleSpace);
    EXPECT_EQ(bar->items()[2]->systemItem, pf::UIBarButtonSystemItem::Done);
    EXPECT_EQ(bar->items()[2]->action, "done");
    auto segments = std::dynamic_pointer_cast<vk::VkSegmentedNextPrevious>(bar->items()[0]->customView);
    ASSERT_TRUE(segments);
    EXPECT_EQ(segments->titleForSegmentAtIndex(0), "Previous");
    EXPECT_TRUE(segments->isEnabledForSegmentAtIndex(0));
    EXPECT_FALSE(segments->isEnabledForSegmentAtIndex(1));

    // Tap Previous, then the disabled Next.
    segments->setFrame({0, 300, 140, 30});
    root->view()->addSubview(segments);
    // The control is 140 wide at y 300 to 330, so x 35 hits the first segment and x 105 the
    // second, disabled one.
    driver().tap({35, 315});
    driver().tap({105, 315});
    advance(0.1);
    EXPECT_EQ(target->previous, 1);
    EXPECT_EQ(target->next, 0);
    // After a tap the selection is cleared again.
    EXPECT_EQ(segments->selectedSegmentIndex(), -1) << "momentary";

    auto both = field(150);
    vk::addPreviousNextDoneOnKeyboardWithTarget(*both, target, "prevField", "nextField", "done");
    auto s2 = std::dynamic_pointer_cast<pf::UIToolbar>(both->inputAccessoryView())->items()[0]->customView;
    EXPECT_TRUE(std::static_pointer_cast<pf::UISegmentedControl>(s2)->isEnabledForSegmentAtIndex(1));

    auto done = field(200);
    vk::addDoneOnKeyboardWithTarget(*done, target, "done");
    // A Done-only toolbar has no segmented control, so this call changes nothing and the toolbar
    // keeps its two items.
    vk::setEnablePrevious(*done, false, false);  // no segments: nothing
    EXPECT_EQ(std::dynamic_pointer_cast<pf::UIToolbar>(done->inputAccessoryView())->items().size(), 2u);
}

}  // namespace
