/*
 * Tests the block helpers for controls, alert views and action sheets in the harness UI, where
 * driver() taps and types and advance moves time. Control blocks are stored one per named event
 * and run through the control's own target-action path. Alert and sheet blocks are attached to
 * each object and run from the platform's own callbacks, whether the kit or the ordinary method
 * shows them. Alerts can also close themselves after a set time, and a user dismissal cancels that
 * timer.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIActionSheet+Vk.h"
#include "kit/ui/UIAlertView+Vk.h"
#include "kit/ui/UIControl+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "tests/support/HarnessApp.h"

namespace {

class ControlBlocks : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        // Puts a button on screen where driver taps can reach it.
        button = std::make_shared<pf::UIButton>(pf::CGRect{20, 100, 120, 44});
        root->view()->addSubview(button);
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<pf::UIButton> button;
};

TEST_F(ControlBlocks, EventTableBothWays) {
    // Names and values map both ways, and an unknown name gives 0.
    EXPECT_EQ(vk::eventWithName("UIControlEventValueChanged"), 4096);
    EXPECT_EQ(vk::eventWithName("UIControlEventAllEvents"), 0xFFFFFFFFll);
    EXPECT_EQ(vk::eventWithName("NoSuchEvent"), 0);
    EXPECT_EQ(vk::eventName(0x40), "UIControlEventTouchUpInside");
    // A combination of events, such as 0x41, has no name.
    EXPECT_FALSE(vk::eventName(0x41));
}

TEST_F(ControlBlocks, BlocksPerEventRunThroughTheControlsOwnActions) {
    int first = 0, second = 0, down = 0, allTouches = 0;
    pf::UIControl* seen = nullptr;
    vk::handleControlEvent(*button, 0x40, [&](pf::UIControl& c) {
        seen = &c;
        ++first;
    });
    // A second block for the same event replaces the first; the count below is 3 because 0x41 is
    // refused.
    vk::handleControlEvent(*button, 0x40, [&](pf::UIControl&) { ++second; });  // replaces
    vk::handleControlEvent(*button, 0x1, [&](pf::UIControl&) { ++down; });
    vk::handleControlEvent(*button, 0xFFF, [&](pf::UIControl&) { ++allTouches; });
    vk::handleControlEvent(*button, 0x41, [&](pf::UIControl&) { ADD_FAILURE() << "a combination has no name"; });
    EXPECT_EQ(vk::controlEventBlockCount(*button), 3u);
    // The control answers the event's name as a selector, which is how its own actions reach the
    // stored block.
    EXPECT_TRUE(button->respondsToSelector("UIControlEventTouchUpInside"));

    driver().tapView(button.get());
    advance(0.1);
    // first was replaced, so only second runs on the tap.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(allTouches, 2) << "touch down and touch up inside are both touch events";
    // seen stays null because the replaced block never ran.
    EXPECT_EQ(seen, nullptr);

    // Removing the touch-up-inside block leaves the others, so the second tap runs down again but
    // not second.
    vk::removeHandlerForEvent(*button, 0x40);
    driver().tapView(button.get());
    advance(0.1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(down, 2);
}

TEST_F(ControlBlocks, RemovingWithoutHandlersAndDestroyingWithHandlersAreQuiet) {
    auto fresh = std::make_shared<pf::UIButton>();
    // Removal on a control that never had blocks adds no target.
    vk::removeHandlerForEvent(*fresh, 0x40);
    EXPECT_EQ(fresh->targetCount(), 0u);
    int calls = 0;
    vk::handleControlEvent(*fresh, 0x1, [&](pf::UIControl&) { ++calls; });
    vk::handleControlEvent(*fresh, 0x40, [&](pf::UIControl&) { ++calls; });
    // Each event with a block adds one target to the control.
    EXPECT_EQ(fresh->targetCount(), 2u);
    // Destroying the control while blocks are registered calls none of them.
    fresh.reset();
    EXPECT_EQ(calls, 0);
}

TEST_F(ControlBlocks, AlertDismissesItselfAfterItsTime) {
    auto alert = std::make_shared<pf::UIAlertView>("t", "m", std::weak_ptr<pf::UIAlertViewDelegate>(), "OK",
                                                   std::vector<std::string>{});
    std::vector<std::int64_t> dismissed;
    int presented = 0;
    vk::handlerDidDismiss(*alert, [&](pf::UIAlertView&, std::int64_t i) { dismissed.push_back(i); });
    vk::handlerWillPresent(*alert, [&](pf::UIAlertView&) { ++presented; });
    // showWithDuration presents at once and runs the will-present block synchronously.
    vk::showWithDuration(*alert, 2);
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(alert->isVisible());
    advance(1.9);
    EXPECT_TRUE(alert->isVisible());
    // By 2.1 seconds the alert has hidden, and after the fade the dismissal block reports index 0,
    // the cancel button.
    advance(0.2);
    EXPECT_FALSE(alert->isVisible());
    advance(pf::UIAlertView::kFadeDuration);
    EXPECT_EQ(dismissed, std::vector<std::int64_t>{0});
}

TEST_F(ControlBlocks, UserDismissalCancelsTheAlertsTimer) {
    auto alert = std::make_shared<pf::UIAlertView>("t", "m", std::weak_ptr<pf::UIAlertViewDelegate>(), "Cancel",
                                                   std::vector<std::string>{"Go"});
    std::vector<std::int64_t> clicked, dismissed;
    vk::handlerClickedButton(*alert, [&](pf::UIAlertView&, std::int64_t i) { clicked.push_back(i); });
    vk::handlerDidDismiss(*alert, [&](pf::UIAlertView&, std::int64_t i) { dismissed.push_back(i); });
    vk::showWithDuration(*alert, 2);
    // Go is index 1, since the cancel button is 0 and the other buttons follow it.
    driver().tapText("Go");
    advance(0.1);
    EXPECT_EQ(clicked, std::vector<std::int64_t>{1});
    // Shown again by hand, it must not be closed by the old timer.
    vk::show(*alert);
    // Three seconds pass the old two-second deadline, yet the alert stays up, and dismissed holds
    // only the tap's 1, so the tap cancelled the timer.
    advance(3);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(dismissed, std::vector<std::int64_t>{1});
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(ControlBlocks, FirstOtherButtonFollowsTheEnableTest) {
    auto alert = std::make_shared<pf::UIAlertView>("t", "m", std::weak_ptr<pf::UIAlertViewDelegate>(), "Cancel",
                                                   std::vector<std::string>{"Go"});
    // With no block set, the first other button is enabled.
    EXPECT_TRUE(vk::alertViewShouldEnableFirstOtherButton(*alert));
    vk::handlerShouldEnableFirstOtherButton(*alert, [](pf::UIAlertView&) { return false; });
    vk::show(*alert);
    // The label found by text may sit inside the button or be the button itself, so both cases are
    // tried.
    auto* go = dynamic_cast<pf::UIButton*>(driver().findByText("Go")->superview());
    if (!go) go = dynamic_cast<pf::UIButton*>(driver().findByText("Go"));
    ASSERT_NE(go, nullptr);
    // The block's false leaves Go disabled when the alert is shown.
    EXPECT_FALSE(go->isEnabled());
    alert->dismissWithClickedButtonIndex(0, false);
}

// The blocks ride on the platform's own callbacks: an alert shown the ordinary way runs every
// one of them, and the system's cancel (the application going to the background) runs the
// cancel block, then the dismissal blocks for the cancel button.
TEST_F(ControlBlocks, AlertShownTheOrdinaryWayRunsEveryBlock) {
    // Runs the same check once ending with a tap and once ending with the background notification.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled by the system" : "tapped");
        auto alert = std::make_shared<pf::UIAlertView>("t", "m", std::weak_ptr<pf::UIAlertViewDelegate>(), "Cancel",
                                                       std::vector<std::string>{"Go"});
        std::vector<std::string> calls;
        // indexed makes a block that logs a prefix plus the button index, for example "will1"; it
        // holds calls by reference.
        auto indexed = [&](const char* name) {
            return [&calls, name](pf::UIAlertView&, std::int64_t i) { calls.push_back(name + std::to_string(i)); };
        };
        // The logged strings show will-present runs before the alert is visible and did-present
        // after.
        vk::handlerWillPresent(*alert, [&](pf::UIAlertView& a) { calls.push_back(a.isVisible() ? "willPresent on screen" : "willPresent"); });
        vk::handlerDidPresent(*alert, [&](pf::UIAlertView& a) { calls.push_back(a.isVisible() ? "didPresent" : "didPresent off screen"); });
        vk::handlerShouldEnableFirstOtherButton(*alert, [&](pf::UIAlertView&) {
            calls.push_back("shouldEnable");
            return true;
        });
        vk::handlerCancel(*alert, [&](pf::UIAlertView&) { calls.push_back("cancel"); });
        vk::handlerClickedButton(*alert, indexed("clicked"));
        vk::handlerWillDismiss(*alert, indexed("will"));
        vk::handlerDidDismiss(*alert, indexed("did"));
        alert->show();
        // The background notification acts as the system's cancel.
        if (cancelled) pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);
        else ASSERT_TRUE(driver().tapText("Go"));
        EXPECT_FALSE(alert->isVisible());
        // Waits out the fade so the did-dismiss block has run.
        advance(pf::UIAlertView::kFadeDuration + 0.05);
        // A system cancel reports index 0, the cancel button, while a tap on Go reports 1.
        const std::vector<std::string> tail = cancelled ? std::vector<std::string>{"cancel", "will0", "did0"}
                                                        : std::vector<std::string>{"clicked1", "will1", "did1"};
        // The enable test is asked between will-present and did-present.
        std::vector<std::string> expected{"willPresent", "shouldEnable", "didPresent"};
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(calls, expected);
    }
}

// The test for the first other button is asked again as the alert's text changes.
TEST_F(ControlBlocks, FirstOtherButtonFollowsTheAlertsText) {
    auto alert = std::make_shared<pf::UIAlertView>("t", "m", std::weak_ptr<pf::UIAlertViewDelegate>(), "Cancel",
                                                   std::vector<std::string>{"Go"});
    // The plain text input style gives a field at index 0 for the enable test to read.
    alert->alertViewStyle = pf::UIAlertViewStyle::PlainTextInput;
    vk::handlerShouldEnableFirstOtherButton(*alert, [](pf::UIAlertView& a) { return !a.textFieldAtIndex(0)->text().empty(); });
    alert->show();
    ASSERT_NE(alert->firstOtherButton(), nullptr);
    // The field starts empty, so Go is disabled on show.
    EXPECT_FALSE(alert->firstOtherButton()->isEnabled());
    ASSERT_TRUE(driver().typeText("8"));
    // Typing asks the test again, and it now returns true.
    EXPECT_TRUE(alert->firstOtherButton()->isEnabled());
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(ControlBlocks, ActionSheetCancelledBySystemRunsTheCancelBlock) {
    auto sheet = std::make_shared<pf::UIActionSheet>("t", std::weak_ptr<pf::UIActionSheetDelegate>(), "Cancel", "",
                                                     std::vector<std::string>{"One"});
    std::vector<std::string> calls;
    vk::handlerCancel(*sheet, [&](pf::UIActionSheet&) { calls.push_back("cancel"); });
    vk::handlerClickedButton(*sheet, [&](pf::UIActionSheet&, std::int64_t i) { calls.push_back("clicked" + std::to_string(i)); });
    vk::handlerDidDismiss(*sheet, [&](pf::UIActionSheet&, std::int64_t i) { calls.push_back("did" + std::to_string(i)); });
    sheet->showInView(root->view().get());
    // A system cancel on a sheet runs the cancel block, then the did-dismiss block with the cancel
    // button's index; no click block runs.
    pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "did1"}));
    pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);  // gone: nothing more
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ControlBlocks, ActionSheetBlocksFollowTheTap) {
    auto sheet = std::make_shared<pf::UIActionSheet>("t", std::weak_ptr<pf::UIActionSheetDelegate>(), "Cancel", "",
                                                     std::vector<std::string>{"One"});
    std::vector<std::string> calls;
    vk::handlerWillPresent(*sheet, [&](pf::UIActionSheet&) { calls.push_back("willPresent"); });
    vk::handlerDidPresent(*sheet, [&](pf::UIActionSheet&) { calls.push_back("didPresent"); });
    vk::handlerClickedButton(*sheet, [&](pf::UIActionSheet&, std::int64_t i) { calls.push_back("clicked" + std::to_string(i)); });
    vk::handlerWillDismiss(*sheet, [&](pf::UIActionSheet&, std::int64_t i) { calls.push_back("will" + std::to_string(i)); });
    vk::handlerDidDismiss(*sheet, [&](pf::UIActionSheet&, std::int64_t i) { calls.push_back("did" + std::to_string(i)); });
    sheet->showInView(root->view().get());  // the ordinary way, not the kit's
    // Lets the slide-in finish so the tap lands on the button.
    advance(pf::UIActionSheet::kSlideDuration + 0.05);
    driver().tapText("One");
    advance(pf::UIActionSheet::kSlideDuration + 0.05);
    // On a sheet, "One" is index 0, and the blocks run for the ordinary showInView too.
    EXPECT_EQ(calls, (std::vector<std::string>{"willPresent", "didPresent", "clicked0", "will0", "did0"}));
}

}  // namespace
