#pragma once
// The desktop's Return and Escape while something stands in front of a screen whose field is
// being edited (an alert, an action sheet, the share sheet, a drop-down list), shown and on its
// way out, with and without a new screen its button put in front of it. One table for all of
// them: the platform's tests and the widgets' give their own rows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "tests/support/HarnessApp.h"

namespace pf::test {

// A screen with a field, counting the returns of its field and the Escapes it takes.
struct KeysScreen : UIViewController {
    std::shared_ptr<UITextField> field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    int returns = 0;
    int escapes = 0;
    void build();
    bool cancelOperation() override {
        ++escapes;
        return true;
    }
};

// What comes in front of the screen `behind`.
struct InFront {
    std::string what;
    // Puts it in front of `behind`, shown in full after `shownAfter` seconds; `chosen` is what
    // the button that `close` taps does (before the thing leaves). Answers the view that is in
    // the window while it is shown or leaving, and leaves it once it has gone.
    std::function<std::shared_ptr<UIView>(KeysScreen& behind, std::function<void()> chosen)> show;
    // The user's tap on that button, which starts its leave; false when none was found.
    std::function<bool(TouchDriver&)> close;
    double shownAfter = 0.3;
    double leave = 0.3;
};

// Return and Escape while it is shown reach nothing behind it; while it leaves they reach
// nothing behind it either, unless its button put a new screen in front, whose field and
// controller then take them; once it has gone they reach the screen in front.
void expectKeysGoToWhatIsInFront(UIHarness& ui, const std::vector<InFront>& rows);

}  // namespace pf::test
