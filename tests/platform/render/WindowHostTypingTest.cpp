// Keys and input-method text sent through the desktop window's own event path (no display
// needed) reach the field being edited as typed: emoji outside the Basic Multilingual Plane,
// emoji combined with a skin tone or joiners, flags and CJK; control characters type nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/WindowHost.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

TEST(WindowHostTypingTest, KeysTypeTheirTextAsTypedAndControlCharactersNothing) {
    test::UIHarness ui;
    auto root = make<UIViewController>();
    ui.setRoot(root);
    auto field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    root->view()->addSubview(field);
    render::WindowHost host(ui.windowPtr());

    struct Case {
        const char* what;
        std::vector<std::string> keys;  // the text of each key press, in order
        const char* typed;
        bool inputMethod = false;
    };
    const Case cases[] = {
        {"an emoji between letters", {"A", "😀", "B"}, "A😀B"},
        {"an emoji with a skin tone, one key", {"👍🏽"}, "👍🏽"},
        {"an emoji and its skin tone, a key each", {"👍", "🏽"}, "👍🏽"},
        {"a family joined by zero-width joiners", {"👨‍👩‍👧"}, "👨‍👩‍👧"},
        {"a flag", {"🇨🇳"}, "🇨🇳"},
        {"CJK and an emoji", {"好", "😀", "👍", "棒"}, "好😀👍棒"},
        {"committed by the input method", {"中文😀", "👍🏽"}, "中文😀👍🏽", true},
        // Ctrl+A, Delete, Ctrl+G inside a key's text, a lone escape character, a tab.
        {"control characters", {"\x01", "x", "\x7f", "y\x07", "\x1b", "\t", "z"}, "xyz"},
        {"control characters from the input method", {"a\x01" "b", "\x7f"}, "ab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText("");
        ASSERT_TRUE(field->becomeFirstResponder());
        for (const std::string& key : c.keys) host.postText(key, c.inputMethod);
        host.processEventsFor(0.05);
        EXPECT_EQ(c.typed, field->text());
    }
}

}  // namespace
