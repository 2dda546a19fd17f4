// Alerts, action sheets, the progress overlay, text entry, labels and interface files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeysInFront.h"
#include "tests/support/TestSandbox.h"

using namespace pf;

namespace {

// Every test here drives the UI through driver() taps and keys and moves time with advance(), so
// fades and slides finish only when a test advances past their duration.
class ControlsTest : public test::UITest {};

// Records alert and action sheet callbacks as strings in call order, so one vector comparison
// checks both which callbacks ran and their sequence.
struct AlertLog : UIAlertViewDelegate, UIActionSheetDelegate {
    std::vector<std::string> events;
    void alertViewClickedButtonAtIndex(UIAlertView&, NSInteger i) override { events.push_back("clicked " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, NSInteger i) override { events.push_back("dismissed " + std::to_string(i)); }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, NSInteger i) override { events.push_back("sheet " + std::to_string(i)); }
};

TEST_F(ControlsTest, AlertDeliversTheTappedButtonIndexThenGoes) {
    struct Case {
        const char* tap;
        NSInteger index;
    };
    // Two cases, the tapped title and the index it should report: the cancel button "取消" comes
    // first as 0, the only other button "任性" follows as 1.
    for (const Case c : {Case{"取消", 0}, Case{"任性", 1}}) {
        SCOPED_TRACE(c.tap);
        auto log = std::make_shared<AlertLog>();
        auto alert = std::make_shared<UIAlertView>("温馨提示", "今天免费机会已经用完，每在玩一次消费5个金币", log, "取消",
                                                   std::vector<std::string>{"任性"});
        alert->show();
        EXPECT_TRUE(driver().findByText("温馨提示"));
        ASSERT_TRUE(driver().tapText(c.tap));
        EXPECT_FALSE(driver().findByText("温馨提示"));
        // The list of visible alerts empties on the tap itself, before the fade has finished.
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        // Waiting the fade plus a 0.05 margin lets did-dismiss arrive and the alert leave its
        // superview.
        advance(UIAlertView::kFadeDuration + 0.05);
        EXPECT_EQ(log->events, (std::vector<std::string>{"clicked " + std::to_string(c.index),
                                                         "dismissed " + std::to_string(c.index)}));
        EXPECT_FALSE(alert->superview());
    }
}

// A tap on an alert's button fades it out, the window taking no taps meanwhile; it leaves the
// window, and its delegate hears did-dismiss, once it has faded. Whatever comes during the fade
// does nothing: a second click on the button, its action sent again, Return, Escape, another
// dismissal, the system's cancel. Once it has gone, a tap and Escape reach what lies beneath.
TEST_F(ControlsTest, AnAlertFadesOutAndTakesNothingMeanwhile) {
    // Adds the will-dismiss and system-cancel callbacks, so the event checks below also prove that
    // neither an extra will-dismiss nor a cancel slips in during the fade.
    struct Log : AlertLog {
        void alertViewWillDismissWithButtonIndex(UIAlertView&, NSInteger i) override {
            events.push_back("will " + std::to_string(i));
        }
        void alertViewCancel(UIAlertView&) override { events.push_back("cancel"); }
    };
    // Counts the Escapes that reach the view under the alert; returning true marks each one as
    // handled.
    struct Beneath : UIView {
        bool cancelOperation() override {
            ++escapes;
            return true;
        }
        int escapes = 0;
    };
    auto beneath = std::make_shared<Beneath>();
    beneath->setFrame(window().bounds());
    int taps = 0;
    // A custom button covering the whole window counts the taps that get through to what lies
    // beneath the alert.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(window().bounds());
    button->addHandler([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    beneath->addSubview(button);
    window().addSubview(beneath);

    struct Case {
        const char* what;
        std::function<void(UIAlertView&, UIButton& cancel)> meanwhile;
    };
    // Each case runs in the middle third of the fade, after the tap on "取消" and before the alert
    // has gone.
    const Case cases[] = {
        {"a second click", [&](UIAlertView&, UIButton& cancel) { driver().tapView(&cancel); }},
        {"the button's action again",
         [](UIAlertView&, UIButton& cancel) { cancel.sendActionsForControlEvents(UIControlEventTouchUpInside); }},
        {"Return", [&](UIAlertView&, UIButton&) { EXPECT_TRUE(driver().pressReturn()); }},
        {"Escape", [&](UIAlertView&, UIButton&) { EXPECT_TRUE(driver().pressEscape()); }},
        {"an animated dismissal", [](UIAlertView& alert, UIButton&) { alert.dismissWithClickedButtonIndex(1, true); }},
        {"a dismissal at once", [](UIAlertView& alert, UIButton&) { alert.dismissWithClickedButtonIndex(1, false); }},
        {"the system's cancel", [](UIAlertView& alert, UIButton&) { alert.cancel(); }},
        {"going to the background",
         [](UIAlertView&, UIButton&) { NotificationCenter::defaultCenter().post(kDidEnterBackgroundNotification); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = std::make_shared<Log>();
        auto alert = std::make_shared<UIAlertView>("温馨提示", "", log, "取消", std::vector<std::string>{"确定"});
        alert->show();
        UIView* title = driver().findByText("取消");
        // The title text is a view inside the button, so its superview is the cancel button
        // itself; a null here ends the case through ASSERT_TRUE.
        auto* cancel = title ? dynamic_cast<UIButton*>(title->superview()) : nullptr;
        ASSERT_TRUE(cancel);
        // The point is kept so that the same spot can be tapped again once the alert has gone,
        // where it lands on the full-window button beneath.
        const CGPoint at = driver().centerOf(cancel);
        driver().tap(at);
        advance(UIAlertView::kFadeDuration / 3);
        // One third into the fade, the window is still refusing touches.
        EXPECT_TRUE(window().isIgnoringTouches());
        c.meanwhile(*alert, *cancel);
        advance(UIAlertView::kFadeDuration / 3);
        // Two thirds in, the log holds only the first tap's clicked and will-dismiss; nothing done
        // meanwhile added a second click, a cancel or an early did-dismiss.
        EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 0", "will 0"}));
        EXPECT_EQ(alert->superview(), &window()) << "still fading";
        EXPECT_FALSE(alert->isVisible());
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        // Together the three advances run past the fade by two frames, which is when did-dismiss
        // should have arrived and the alert left the window.
        advance(UIAlertView::kFadeDuration / 3 + 2 * test::TouchDriver::kFrame);
        EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 0", "will 0", "dismissed 0"}));
        EXPECT_FALSE(alert->superview());
        EXPECT_FALSE(window().isIgnoringTouches());
        // Counters are reset so the checks below count only what happens after the alert has gone.
        taps = beneath->escapes = 0;
        driver().tap(at);
        EXPECT_TRUE(driver().pressEscape());
        // Once the alert has left, the tap at the same point reaches the full-window button and
        // Escape reaches Beneath, each exactly once.
        EXPECT_EQ(1, taps);
        EXPECT_EQ(1, beneath->escapes);
    }

    // Dismissed by code without animation, it goes at once; shown again while it fades, it
    // first goes, then comes back.
    auto log = std::make_shared<Log>();
    // Only a cancel button, at index 0, which the dismissals below report.
    auto alert = std::make_shared<UIAlertView>("温馨提示", "", log, "取消", std::vector<std::string>{});
    alert->show();
    // Each dismissal by code logs clicked, will and dismissed, so the log ends up holding two such
    // triples.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(alert->superview());
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    advance(UIAlertView::kFadeDuration / 2);
    // This show lands halfway through the second dismissal's fade and cuts it short; the second
    // triple's dismissed is logged here, before the alert comes back.
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    advance(UIAlertView::kFadeDuration);
    EXPECT_TRUE(alert->isVisible()) << "the fade that was cut short takes it away no more";
    EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 0", "will 0", "dismissed 0", "clicked 0", "will 0",
                                                     "dismissed 0"}));
    // The alert shown again still answers a real tap on its cancel button and fades out as usual.
    EXPECT_TRUE(driver().tapText("取消"));
    advance(UIAlertView::kFadeDuration + 0.05);
    EXPECT_FALSE(alert->superview());
}

// A delegate that does not handle the system's cancel sees a tap on the cancel button.
TEST_F(ControlsTest, SystemCancelWithoutACancelCallbackTapsTheCancelButton) {
    auto log = std::make_shared<AlertLog>();
    auto alert = std::make_shared<UIAlertView>("温馨提示", "", log, "取消", std::vector<std::string>{"任性"});
    // With an empty destructive title there is no destructive button, so "相册" is index 0 and the
    // cancel button is index 1.
    auto sheet = std::make_shared<UIActionSheet>("", log, "取消", "", std::vector<std::string>{"相册"});
    alert->show();
    sheet->showInView(&window());
    // Going to the background takes both away at once. The alert, whose cancel index is 0, reports
    // clicked 0 then dismissed 0; the sheet reports its cancel index 1.
    NotificationCenter::defaultCenter().post(kDidEnterBackgroundNotification);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 0", "dismissed 0", "sheet 1"}));
}

TEST_F(ControlsTest, AlertWithoutCancelCountsFromZeroAndShowsWithoutADelegate) {
    // An empty cancel title means no cancel button, so the three other buttons take indices 0 to 2
    // and cancelButtonIndex is -1. The delegate is an empty weak pointer, so the result arrives
    // only through handler.
    auto alert = std::make_shared<UIAlertView>("t", "", std::weak_ptr<UIAlertViewDelegate>(), "",
                                               std::vector<std::string>{"a", "b", "c"});
    NSInteger got = -1;
    alert->handler = [&](UIAlertView&, NSInteger i) { got = i; };
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    // "c" is the third button, so the handler reports 2.
    driver().tapText("c");
    EXPECT_EQ(got, 2);
}

TEST_F(ControlsTest, ActionSheetIndicesPutDestructiveFirstAndCancelLast) {
    auto log = std::make_shared<AlertLog>();
    // Indices run destructive first, then the other buttons, then cancel: "删除" 0, "拍照" 1, "相册" 2,
    // "取消" 3.
    auto sheet = std::make_shared<UIActionSheet>("", log, "取消", "删除", std::vector<std::string>{"拍照", "相册"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(&window());
    // The tap waits for the slide-in to finish.
    advance(UIActionSheet::kSlideDuration + 0.05);
    // "相册" is index 2 under the order above.
    driver().tapText("相册");
    EXPECT_EQ(log->events, std::vector<std::string>{"sheet 2"});
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ControlsTest, ProgressOverlaysShowAndHideAllOnAView) {
    auto host = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
    window().addSubview(host);
    // Two overlays are stacked on one host; the second is turned into a text overlay.
    ProgressOverlay::showAddedTo(host.get(), true);
    auto text = ProgressOverlay::showAddedTo(host.get(), false);
    text->setMode(ProgressOverlayMode::Text);
    text->setLabelText("请求异常");
    EXPECT_TRUE(driver().findByText("请求异常"));
    // The host has two overlays, and the lookup returns the one added last.
    EXPECT_EQ(ProgressOverlay::overlayForView(host.get()), text);
    bool done = false;
    text->completionBlock = [&] { done = true; };
    // The first call starts both fading and counts 2. Overlays already fading are not counted
    // again, so the second call returns 0.
    EXPECT_EQ(ProgressOverlay::hideAllForView(host.get(), true), 2);
    EXPECT_EQ(ProgressOverlay::hideAllForView(host.get(), true), 0) << "already on their way out";
    // After the fade both have left the host and the text overlay's completionBlock has run.
    advance(ProgressOverlay::kFadeDuration + 0.05);
    EXPECT_TRUE(done);
    EXPECT_TRUE(host->subviews().empty());
}

TEST_F(ControlsTest, ProgressOverlayHidesAfterADelay) {
    auto o = ProgressOverlay::showAddedTo(&window(), false);
    // Without animation but after a 1.0 second delay, the overlay is still there at 0.9 seconds
    // and gone at 1.1.
    o->hide(false, 1.0);
    advance(0.9);
    EXPECT_TRUE(o->superview());
    advance(0.2);
    EXPECT_FALSE(o->superview());
}

// A text field delegate that logs begin, end and return, and limits text length.
struct FieldLog : UITextFieldDelegate {
    std::vector<std::string> events;
    std::size_t maxLength = 11;
    // The range is ignored: an edit is allowed only if the current text's UTF-16 length plus the
    // new string's stays at most maxLength. With 11 characters in the field, any further insertion
    // is refused.
    bool textFieldShouldChangeCharacters(UITextField& f, NSRange range, const std::string& s) override {
        (void)range;
        return utf16Length(f.text()) + utf16Length(s) <= maxLength;
    }
    void textFieldDidBeginEditing(UITextField&) override { events.push_back("begin"); }
    void textFieldDidEndEditing(UITextField&) override { events.push_back("end"); }
    bool textFieldShouldReturn(UITextField& f) override {
        events.push_back("return");
        // Resigning here ends editing, so "end" follows "return" in the log.
        f.resignFirstResponder();
        return true;
    }
};

// The desktop's keys on a dialog in front: Return presses its default button (the first other
// one, else the cancel button; nothing while that one is disabled), Escape its cancel button.
// The field editing behind the dialog hears neither; the dialog's own field does not keep Return.
TEST_F(ControlsTest, ReturnAndEscapeAnswerTheDialogInFront) {
    struct Refuses : UIAlertViewDelegate {
        bool alertViewShouldEnableFirstOtherButton(UIAlertView&) override { return false; }
    };
    struct Case {
        const char* what;
        std::string cancel;
        std::vector<std::string> others;
        bool escape;
        // Doubles as the expected result of the key press.
        NSInteger clicked;  // -1: the alert stays
        UIAlertViewStyle style = UIAlertViewStyle::Default;
        bool refused = false;
    };
    // Return goes to the default button. With "取消" and "确定" that is the first other button, 1.
    // With a lone "知道了" it is the cancel button, 0. With no cancel button and "a", "b" it is "a",
    // index 0. Escape with no cancel button leaves the alert up. A refusing delegate disables
    // "确定", so Return does nothing.
    const Case cases[] = {
        {"Return confirms", "取消", {"确定"}, false, 1},
        {"Escape cancels", "取消", {"确定"}, true, 0},
        {"Return on a lone cancel button", "知道了", {}, false, 0},
        {"Return without a cancel button", "", {"a", "b"}, false, 0},
        {"Escape without a cancel button", "", {"a"}, true, -1},
        {"Return from the alert's own field", "取消", {"兑换"}, false, 1, UIAlertViewStyle::PlainTextInput},
        {"Return on a disabled default button", "取消", {"确定"}, false, -1, UIAlertViewStyle::Default, true},
    };
    // A field under every alert; its delegate's log must never show "return".
    auto behind = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    window().addSubview(behind);
    auto log = std::make_shared<FieldLog>();
    behind->setDelegate(log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The field behind is put into editing before each alert, so each case tests whether it
        // hears the key.
        behind->becomeFirstResponder();
        auto refuses = std::make_shared<Refuses>();
        // A delegate is given only in the refusing case; the others get a null one and report
        // through handler.
        auto alert = std::make_shared<UIAlertView>("温馨提示", "", c.refused ? refuses : nullptr, c.cancel, c.others);
        alert->alertViewStyle = c.style;
        NSInteger clicked = -1;
        alert->handler = [&](UIAlertView&, NSInteger i) { clicked = i; };
        alert->show();
        EXPECT_TRUE(c.escape ? driver().pressEscape() : driver().pressReturn());
        EXPECT_EQ(c.clicked, clicked);
        // The alert stays up exactly when no button was clicked.
        EXPECT_EQ(c.clicked < 0, alert->isVisible());
        // An alert left up is taken down at once, so the next case starts with nothing in front.
        if (alert->isVisible()) alert->dismissWithClickedButtonIndex(0, false);
        advance(UIAlertView::kFadeDuration + 0.05);
    }
    // Across every case, no Return reached the field behind the alerts.
    EXPECT_EQ(std::find(log->events.begin(), log->events.end(), "return"), log->events.end());

    // An action sheet takes Escape as its cancel button; once it has gone, with nothing to
    // close, Escape is nobody's.
    auto sheet = std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消", "",
                                                 std::vector<std::string>{"拍照", "相册"});
    NSInteger picked = -1;
    sheet->handler = [&](UIActionSheet&, NSInteger i) { picked = i; };
    sheet->showInView(&window());
    // With two other buttons and no destructive one, cancel is index 2, and Escape picks it.
    EXPECT_TRUE(driver().pressEscape());
    EXPECT_EQ(2, picked);
    EXPECT_FALSE(sheet->isVisible());
    advance(UIActionSheet::kSlideDuration + 0.05);
    // Once the sheet has slid out and the field no longer edits, nothing takes Escape, so the
    // press reports unhandled.
    EXPECT_FALSE(driver().pressEscape());
}

// Return and Escape while an alert fades or an action sheet slides out go to what is in front.
// With nothing new in front, the leaving alert or sheet takes the key and does nothing with it:
// what it covered (a field being edited, a screen that takes Escape) hears nothing until it has
// gone. When the button's handler put a new screen in front with a field being edited, Return
// reaches that field and Escape that screen, and still nothing behind hears them.
TEST_F(ControlsTest, KeysDuringTheLeaveOfAnAlertOrASheetGoToWhatIsInFront) {
    // Each closed by its "取消", whose handler may put a new screen in front.
    test::InFront alert{"an alert",
                        [](test::KeysScreen&, std::function<void()> chosen) -> std::shared_ptr<UIView> {
                            // Builds the alert the shared key check puts in front; choosing any of
                            // its buttons calls chosen, which may bring up a new screen.
                            auto a = std::make_shared<UIAlertView>("温馨提示", "", std::weak_ptr<UIAlertViewDelegate>(),
                                                                   "取消", std::vector<std::string>{"确定"});
                            a->handler = [chosen](UIAlertView&, NSInteger) { chosen(); };
                            a->show();
                            return a;
                        },
                        [](test::TouchDriver& d) { return d.tapText("取消"); }, 0, UIAlertView::kFadeDuration};
    // Captures this so the sheet can be shown in the fixture's window.
    test::InFront sheet{"an action sheet",
                        [this](test::KeysScreen&, std::function<void()> chosen) -> std::shared_ptr<UIView> {
                            auto s = std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消",
                                                                     "", std::vector<std::string>{"相册"});
                            s->handler = [chosen](UIActionSheet&, NSInteger) { chosen(); };
                            s->showInView(&window());
                            return s;
                        },
                        [](test::TouchDriver& d) { return d.tapText("取消"); }, UIActionSheet::kSlideDuration,
                        UIActionSheet::kSlideDuration};
    // Runs the shared key checks for both kinds of dialog, each dialog closed by tapping "取消".
    test::expectKeysGoToWhatIsInFront(ui(), {alert, sheet});
}

TEST_F(ControlsTest, TextFieldTypingGoesThroughItsDelegateAndNotifications) {
    // With the soft keyboard on, focusing the field posts keyboard notifications, so keyboardShows
    // can count them.
    setSoftKeyboardEnabled(true);
    auto field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    field->setPlaceholder("请输入手机号");
    field->keyboardType = UIKeyboardType::NumberPad;
    window().addSubview(field);
    auto log = std::make_shared<FieldLog>();
    field->setDelegate(log);
    int changes = 0, keyboardShows = 0;
    // The two notification registrations below are made with this object as the observer.
    auto observer = std::make_shared<Object>();
    NotificationCenter::defaultCenter().addObserver(observer, UITextFieldTextDidChangeNotification, nullptr,
                                                    [&](const Notification&) { ++changes; });
    NotificationCenter::defaultCenter().addObserver(observer, UIKeyboardDidShowNotification, nullptr,
                                                    [&](const Notification& n) {
                                                        ++keyboardShows;
                                                        // The end frame comes as four values.
                                                        EXPECT_EQ(n.userInfo[UIKeyboardFrameEndUserInfoKey].count(), 4u);
                                                    });
    // Typing with no field focused reports that nothing took the text.
    EXPECT_FALSE(driver().typeText("1")) << "nothing edits before the field is tapped";
    ASSERT_TRUE(driver().tapText("请输入手机号"));
    EXPECT_TRUE(field->isFirstResponder());
    // Fifteen digits are typed, but the delegate refuses each one after the eleventh, leaving
    // "13800138000".
    driver().typeText("138001380001234");
    EXPECT_EQ(field->text(), "13800138000") << "the delegate caps the length";
    // Each of the 11 accepted digits posts one change notification; the four refused ones post
    // none.
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(keyboardShows, 1);
    // Deleting one character takes the text from 11 digits to 10.
    driver().deleteBackward();
    EXPECT_EQ(field->text(), "1380013800");
    // Return goes to textFieldShouldReturn, which resigns the field; the keyboard then reports
    // zero height.
    driver().pressReturn();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(log->events, (std::vector<std::string>{"begin", "return", "end"}));
    EXPECT_EQ(currentKeyboardFrame().height(), 0);
}

TEST_F(ControlsTest, SecureEntryDrawsBulletsAndDeleteRemovesWholeCharacters) {
    auto field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    field->setSecureTextEntry(true);
    field->setText("密码ab");
    // The text has four characters, two ideographs and two letters, so four bullets are drawn, one
    // per character and not one per UTF-8 byte.
    EXPECT_EQ(field->displayText(), "\u2022\u2022\u2022\u2022");
    window().addSubview(field);
    field->becomeFirstResponder();
    // Three deletions remove "b", "a" and "码", each a whole character, leaving "密".
    driver().deleteBackward();
    driver().deleteBackward();
    driver().deleteBackward();
    EXPECT_EQ(field->text(), "密");
}

TEST_F(ControlsTest, TextMeasurementWrapsWithinAWidth) {
    auto font = UIFont::systemFontOfSize(15);
    // A width of 0 measures the text on one unwrapped line.
    const CGSize one = measureText("中", *font, 0);
    EXPECT_NEAR(one.width, 15, 1.0) << "the pinned CJK font draws ideographs one em wide";
    const CGSize line = measureText("红包被别人抢走了，再接再厉", *font, 0);
    // Thirteen characters at about 15 points each, roughly 195 wide, fit about six to a line
    // within 100, so the text wraps to three or more lines.
    const CGSize wrapped = measureText("红包被别人抢走了，再接再厉", *font, 100);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 2.5 * one.height);
    // The fourth argument limits the result to two lines, so the height is exactly two line
    // heights.
    EXPECT_EQ(measureText("红包被别人抢走了，再接再厉", *font, 100, 2).height, 2 * one.height);
    EXPECT_GT(line.width, 150);
    // The width holds "alpha beta" plus one point, so "gamma" moves to a second line.
    const CGSize words = measureText("alpha beta gamma", *font, measureText("alpha beta", *font, 0).width + 1);
    EXPECT_NEAR(words.height, 2 * one.height, 0.5) << "breaks between words";
}

TEST_F(ControlsTest, SwitchAndPageControlSendValueChanged) {
    auto sw = std::make_shared<UISwitch>(CGRect{10, 10, 0, 0});
    window().addSubview(sw);
    int changed = 0;
    sw->addHandler([&](UIControl&) { ++changed; }, UIControlEventValueChanged);
    // A tap turns the switch on and sends one value change.
    driver().tapView(sw.get());
    EXPECT_TRUE(sw->isOn());
    auto dots = std::make_shared<UIPageControl>(CGRect{0, 100, 200, 37});
    dots->setNumberOfPages(4);
    window().addSubview(dots);
    dots->addHandler([&](UIControl&) { ++changed; }, UIControlEventValueChanged);
    // In a four-page control spanning x 0 to 200, a tap at x 150, right of the centre, moves from
    // page 0 to page 1 and sends the second value change.
    driver().tap({150, 118});
    EXPECT_EQ(dots->currentPage(), 1);
    // Page 9 is out of range for four pages and ends up as the last page, 3. Setting the page from
    // code sends no value change, so the count stays 2.
    dots->setCurrentPage(9);
    EXPECT_EQ(dots->currentPage(), 3);
    EXPECT_EQ(changed, 2);
}

// A view whose outlets the interface loader sets by name through the properties declared in
// declareClass.
class Panel : public UIView {
    PF_OBJECT(Panel, UIView)
public:
    // Held weakly, so the outlet alone does not keep the label alive.
    std::weak_ptr<UILabel> titleLabel;
    std::weak_ptr<UIButton> okButton;
};
void Panel::declareClass(ClassBuilder<Panel>& c) {
    // The getter hands the locked pointer out as a Value; the setter stores v.as<UILabel>() back
    // into the weak outlet.
    c.property("titleLabel", "UILabel", [](const Panel& p) { return Value(p.titleLabel.lock()); },
               [](Panel& p, const Value& v) { p.titleLabel = v.as<UILabel>(); });
    c.property("okButton", "UIButton", [](const Panel& p) { return Value(p.okButton.lock()); },
               [](Panel& p, const Value& v) { p.okButton = v.as<UIButton>(); });
}

TEST_F(ControlsTest, InterfaceFileBuildsViewsByRegisteredClassAndConnectsOutlets) {
    const testsupport::TempFolder temp("ui-res");
    const std::filesystem::path dir = temp.path();
    std::filesystem::create_directories(dir / "ui");
    // The root is a Panel with one label outlet, one button outlet with tag 5, and a subview whose
    // class was never registered.
    std::ofstream(dir / "ui" / "Panel.json") << R"({
      "class": "Panel", "frame": [0, 0, 300, 200], "backgroundColor": "#f05e4b",
      "subviews": [
        {"class": "UILabel", "frame": [10, 10, 280, 30], "text": "人品大爆发", "font": {"name": "HelveticaNeue", "size": 18},
         "textAlignment": "center", "outlet": "titleLabel"},
        {"class": "UIButton", "frame": [10, 150, 100, 40], "title": "再玩一次", "outlet": "okButton", "tag": 5},
        {"class": "SomethingUnregistered", "frame": [0, 0, 1, 1]}
      ]})";
    // Interface names resolve under dir/ui from here on; the root is reset at the end so later
    // tests do not read this temporary folder.
    setResourceRoot(dir.string());
    // Registered so that the file's "Panel" class name builds a Panel.
    Class::registerClass(Panel::staticClass());
    auto view = std::dynamic_pointer_cast<Panel>(loadInterfaceView("Panel", nullptr));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), (CGRect{0, 0, 300, 200}));
    // The red channel matches the colour's first two hex digits, f0, scaled to the range 0 to 1.
    EXPECT_NEAR(view->backgroundColor()->red(), 0xf0 / 255.0, 1e-9);
    // The view is its own owner here: outlets connect when the owner is passed.
    auto again = std::dynamic_pointer_cast<Panel>(loadInterfaceView("Panel", nullptr));
    auto owner = std::make_shared<Panel>();
    // Passing an owner makes the loader set titleLabel and okButton on owner, from the "outlet"
    // keys in the file.
    auto built = loadInterfaceView("Panel", owner.get());
    ASSERT_TRUE(owner->titleLabel.lock());
    EXPECT_EQ(owner->titleLabel.lock()->text(), "人品大爆发");
    EXPECT_EQ(owner->titleLabel.lock()->font()->fontName(), "HelveticaNeue");
    EXPECT_EQ(owner->okButton.lock()->tag(), 5);
    // The label, the button and a plain view standing in for the unregistered class make three
    // subviews.
    EXPECT_EQ(built->subviews().size(), 3u) << "an unknown class becomes a plain view";
    // A name that climbs out of the interface folder loads nothing, just like a file that does not
    // exist.
    EXPECT_FALSE(loadInterfaceView("../Panel", nullptr)) << "names cannot leave the interface folder";
    EXPECT_FALSE(loadInterfaceView("Missing", nullptr));
    setResourceRoot("");
}

// A cell whose own outlets must be set before awakeFromNib runs.
class PanelCell : public UITableViewCell {
    PF_OBJECT(PanelCell, UITableViewCell)
public:
    std::weak_ptr<UILabel> titleLabel;
    int awakened = 0;
    std::string labelAtAwake;
    // Counts wake-ups and records the label text at that moment; an empty record would mean the
    // outlet was not yet set.
    void awakeFromNib() override {
        ++awakened;
        if (auto label = titleLabel.lock()) labelAtAwake = label->text();
    }
};
void PanelCell::declareClass(ClassBuilder<PanelCell>& c) {
    c.property("titleLabel", "UILabel", [](const PanelCell& p) { return Value(p.titleLabel.lock()); },
               [](PanelCell& p, const Value& v) { p.titleLabel = v.as<UILabel>(); });
}

// Cells and cards own their outlets: the file's first top-level view receives them, before
// awakeFromNib, in every copy built from the one parse of the file.
TEST_F(ControlsTest, ViewWithOwnOutletsGetsThemBeforeAwakeFromNib) {
    const testsupport::TempFolder temp("ui-own");
    const std::filesystem::path dir = temp.path();
    std::filesystem::create_directories(dir / "a" / "ui");
    std::filesystem::create_directories(dir / "b" / "ui");
    // Writes a file with two top-level objects, a PanelCell holding a label outlet and a plain
    // view, with text spliced into the label.
    auto write = [&](const char* folder, const char* text) {
        std::ofstream(dir / folder / "ui" / "PanelCell.json") << R"({"objects": [
          {"class": "PanelCell", "frame": [0, 0, 320, 60], "subviews": [
            {"class": "UILabel", "frame": [10, 10, 300, 20], "text": ")" << text << R"(", "outlet": "titleLabel"}]},
          {"class": "UIView", "frame": [0, 0, 1, 1]}]})";
    };
    // The two folders differ only in the label text, so a result shows which folder it was read
    // from.
    write("a", "一");
    write("b", "二");
    Class::registerClass(PanelCell::staticClass());
    setResourceRoot((dir / "a").string());

    auto first = std::dynamic_pointer_cast<PanelCell>(loadViewWithOwnOutlets("PanelCell"));
    auto second = std::dynamic_pointer_cast<PanelCell>(loadViewWithOwnOutlets("PanelCell"));
    ASSERT_TRUE(first && second);
    // Two loads give two separate cells.
    EXPECT_NE(first, second);
    EXPECT_NE(first->titleLabel.lock(), second->titleLabel.lock()) << "each copy has its own views";
    // The outlet points at the label inside this very cell.
    EXPECT_EQ(first->titleLabel.lock()->superview(), first.get());
    EXPECT_EQ(1, first->awakened);
    EXPECT_EQ("一", first->labelAtAwake) << "outlets are in place when the cell wakes";

    // A table's registered file gives cells the same way, under the registered identifier.
    auto table = std::make_shared<UITableView>(CGRect{0, 0, 320, 400}, UITableViewStyle::Plain);
    // Cells for identifier "row" are built from the "PanelCell" file.
    table->registerNib("PanelCell", "row");
    auto cell = std::dynamic_pointer_cast<PanelCell>(table->dequeueReusableCellWithIdentifier("row"));
    ASSERT_TRUE(cell);
    EXPECT_EQ("row", cell->reuseIdentifier());
    // The table's cell comes from folder "a", so its label read "一" when it woke.
    EXPECT_EQ("一", cell->labelAtAwake);

    // Another resource folder is read on its own; no file, or a name outside the folder, is null.
    setResourceRoot((dir / "b").string());
    auto other = std::dynamic_pointer_cast<PanelCell>(loadViewWithOwnOutlets("PanelCell"));
    ASSERT_TRUE(other);
    EXPECT_EQ("二", other->titleLabel.lock()->text());
    EXPECT_FALSE(loadViewWithOwnOutlets("Missing"));
    // A relative path that leaves the current folder is refused, even though the file exists in
    // folder b.
    EXPECT_FALSE(loadViewWithOwnOutlets("../b/ui/PanelCell"));
    setResourceRoot("");
}

}  // namespace

#include "platform/ui/RadioButton.h"

namespace {

TEST_F(ControlsTest, RadioGroupKeepsOneCheckedAndReportsTheIndex) {
    auto row = std::make_shared<UIView>(CGRect{10, 100, 300, 40});
    window().addSubview(row);
    // The two buttons in "first group" carry values 1 and 0; "other" is in a group of its own.
    auto male = std::make_shared<RadioButton>("first group", 1);
    male->setFrame({0, 10, 22, 22});
    auto female = std::make_shared<RadioButton>("first group", 0);
    female->setFrame({60, 10, 22, 22});
    auto other = std::make_shared<RadioButton>("second group", 0);
    row->addSubview(male);
    row->addSubview(female);
    row->addSubview(other);
    std::vector<NSInteger> chosen;
    // Only changes in "first group" reach this observer.
    RadioButton::addObserverForGroup("first group", [&](const std::string&, NSInteger i) { chosen.push_back(i); });
    // Checking the button in the second group adds nothing to chosen.
    other->setChecked(true);
    driver().tapView(male.get());
    driver().tapView(female.get());
    // The taps report their values in order, 1 for male and 0 for female, and checking female
    // unchecks male.
    EXPECT_EQ(chosen, (std::vector<NSInteger>{1, 0}));
    EXPECT_FALSE(male->isChecked());
    EXPECT_TRUE(other->isChecked()) << "groups are independent";
    EXPECT_EQ(RadioButton::checkedButtonInGroup("first group"), female);
}

}  // namespace
