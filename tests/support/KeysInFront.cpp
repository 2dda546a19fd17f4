/*
 * Runs every row's overlay through eight cases against one screen with a field, counting which
 * screen hears Return (its field ending editing on exit) and Escape (cancelOperation). Each case
 * zeroes the counters, shows the overlay, lets it finish appearing, optionally starts its leave,
 * presses a key, checks that nothing behind it heard it, waits until it has gone, then presses
 * again and expects the screen in front to hear it. A case dismisses any new screen before the
 * next one starts.
 */
#include "tests/support/KeysInFront.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/UIControl.h"

namespace pf::test {

void KeysScreen::build() {
    view()->addSubview(field);
    field->addHandler([this](UIControl&) { ++returns; }, UIControlEventEditingDidEndOnExit);
}

void expectKeysGoToWhatIsInFront(UIHarness& ui, const std::vector<InFront>& rows) {
    // One screen stays the root for all rows and cases, so each case must refocus its field and
    // reset its counts.
    auto behind = std::make_shared<KeysScreen>();
    behind->build();
    ui.setRoot(behind);
    struct Case {
        const char* what;
        bool leaving;    // else shown
        bool newScreen;  // the button's handler puts one in front, editing its field
        bool escape;     // else Return
        // Used only when leaving is set.
        bool lastFrame = false;  // pressed in the last frame of its leave (else a third of the way)
    };
    const Case cases[] = {
        {"shown, Return", false, false, false},
        {"shown, Escape", false, false, true},
        {"leaving, Return", true, false, false},
        {"leaving, Escape", true, false, true},
        {"in the last frame of its leave, Return", true, false, false, true},
        {"in the last frame of its leave, Escape", true, false, true, true},
        {"leaving with a new screen in front, Return", true, true, false},
        {"leaving with a new screen in front, Escape", true, true, true},
    };
    for (const InFront& row : rows) {
        for (const Case& c : cases) {
            SCOPED_TRACE(row.what + ", " + c.what);
            ui.advance(1);  // no double click with the last case's taps
            behind->field->becomeFirstResponder();
            behind->returns = behind->escapes = 0;
            std::shared_ptr<KeysScreen> front;
            // Does nothing unless the case wants a new screen; otherwise presents one animated
            // over `behind` and gives its field the focus, so keys should reach it instead.
            auto chosen = [&] {
                if (!c.newScreen) return;
                front = std::make_shared<KeysScreen>();
                front->build();
                behind->presentViewController(front, true);
                front->field->becomeFirstResponder();
            };
            std::shared_ptr<UIView> overlay = row.show(*behind, chosen);
            ASSERT_TRUE(overlay);
            ui.advance(row.shownAfter + 0.05);
            ASSERT_TRUE(overlay->window()) << "shown";
            auto press = [&] { return c.escape ? ui.driver().pressEscape() : ui.driver().pressReturn(); };
            if (c.leaving) {
                ASSERT_TRUE(row.close(ui.driver()));
                // With the default leave of 0.3 s, a case not in the last frame presses the key
                // 0.1 s into the leave.
                ui.advance(c.lastFrame ? row.leave - TouchDriver::kFrame : row.leave / 3);
                ASSERT_TRUE(overlay->window()) << "still on its way out";
            }
            EXPECT_TRUE(press());
            KeysScreen& inFront = front ? *front : *behind;
            // A reference, so it reads the counter as it stands after each press.
            int& heard = c.escape ? inFront.escapes : inFront.returns;
            if (front) {
                EXPECT_EQ(1, heard) << "the new screen in front of it";
            }
            EXPECT_EQ(0, behind->returns + behind->escapes) << "behind it";
            if (!c.leaving) {
                ui.advance(row.leave + 0.05);
                // Still shown (Return does nothing with a sheet): its button closes it.
                if (overlay->window()) {
                    ASSERT_TRUE(row.close(ui.driver()));
                }
            }
            // Waits out both the overlay's leave and any presentation, whichever is longer.
            ui.advance(std::max(row.leave, UIViewController::kPresentDuration) + 0.05);
            ASSERT_FALSE(overlay->window()) << "gone";
            // The front field is focused last, so it keeps the focus when there is a new screen.
            behind->field->becomeFirstResponder();
            if (front) front->field->becomeFirstResponder();
            // What is in front once it has gone hears the key.
            const int before = heard;
            EXPECT_TRUE(press());
            EXPECT_EQ(before + 1, heard) << "once it has gone";
            if (front) {
                EXPECT_EQ(0, behind->returns + behind->escapes) << "behind the new screen";
            }
            // Removes the new screen without animation, so the next case starts with `behind`
            // alone.
            behind->dismissViewControllerAnimated(false);
            ui.advance(0.05);
        }
    }
}

}  // namespace pf::test
