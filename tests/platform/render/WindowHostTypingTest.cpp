// Keys and input-method text sent through the desktop window's own event path (no display
// needed) reach the field being edited as typed: emoji outside the Basic Multilingual Plane,
// emoji combined with a skin tone or joiners, flags and CJK; control characters type nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/WindowHost.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// A field on the screen of the harness's window, for the window host made after it.
std::shared_ptr<UITextField> fieldOnScreen(test::UIHarness& ui) {
    auto root = make<UIViewController>();
    ui.setRoot(root);
    auto field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    root->view()->addSubview(field);
    return field;
}

TEST(WindowHostTypingTest, KeysTypeTheirTextAsTypedAndControlCharactersNothing) {
    test::UIHarness ui;
    auto field = fieldOnScreen(ui);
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

namespace {

// The text with "|" at the caret and "^" at the selection's other end.
std::string marked(const TextEditing& e) {
    std::string out = e.text();
    if (e.anchor() > e.caret()) out.insert(e.anchor(), "^");
    out.insert(e.caret(), "|");
    if (e.anchor() < e.caret()) out.insert(e.anchor(), "^");
    return out;
}

// The desktop's editing keys, as the window receives them, reach the field being edited: the
// caret keys with Shift and Ctrl, the clipboard's keys, undo and redo under each of their names,
// Delete; and the input method's text being composed shows at the caret, where the window
// tells the input method the caret is.
TEST(WindowHostTypingTest, TheDesktopsEditingKeysAndTheInputMethodEditTheField) {
    test::UIHarness ui;
    auto field = fieldOnScreen(ui);
    render::WindowHost host(ui.windowPtr());
    setClipboardInProcessOnly(true);

    struct Key {
        const char* sequence;  // null: typed text
        const char* text = "";
    };
    struct Case {
        const char* what;
        const char* text;
        std::vector<Key> keys;
        const char* result;
        bool secure = false;
    };
    const Case cases[] = {
        {"a mistyped digit put right", "",
         {{nullptr, "1380138000"}, {"Home"}, {"Right"}, {"Right"}, {"Right"}, {"Right"}, {nullptr, "0"}}, "13800|138000"},
        {"Ctrl+A, then the number", "99999", {{"Ctrl+A"}, {nullptr, "138"}}, "138|"},
        {"Shift with the arrows and Home", "abcd", {{"Shift+Left"}, {"Shift+Left"}}, "ab|cd^"},
        {"Shift+Home, then Delete", "abcd", {{"Left"}, {"Shift+Home"}, {"Delete"}}, "|d"},
        {"Delete at the start removes forward", "abcd", {{"Home"}, {"Delete"}}, "|bcd"},
        {"Ctrl+Left and Ctrl+Shift+Right by words", "hello big world",
         {{"Ctrl+Left"}, {"Ctrl+Left"}, {"Ctrl+Shift+Right"}}, "hello ^big| world"},
        {"Ctrl+Z undoes the run of typing", "ab", {{nullptr, "c"}, {nullptr, "d"}, {"Ctrl+Z"}}, "ab|"},
        {"Ctrl+Shift+Z redoes", "ab", {{nullptr, "c"}, {"Ctrl+Z"}, {"Ctrl+Shift+Z"}}, "abc|"},
        {"Ctrl+Y redoes", "ab", {{nullptr, "c"}, {"Ctrl+Z"}, {"Ctrl+Y"}}, "abc|"},
        {"Ctrl+X then Ctrl+V puts the cut text back elsewhere", "abcd",
         {{"Shift+Left"}, {"Ctrl+X"}, {"Home"}, {"Ctrl+V"}}, "d|abc"},
        {"Ctrl+C copies, Shift+Insert pastes", "ab", {{"Ctrl+A"}, {"Ctrl+C"}, {"End"}, {"Shift+Ins"}}, "abab|"},
        {"Ctrl+Backspace removes the word", "hello world", {{"Ctrl+Backspace"}}, "hello |"},
        {"Backspace over an emoji family", "a👨‍👩‍👧", {{"Backspace"}}, "a|"},
        {"a secure field: Ctrl+Z empties it", "", {{nullptr, "pw"}, {"Ctrl+A"}, {"Delete"}, {"Ctrl+Z"}}, "|", true},
        {"a secure field: no redo", "", {{nullptr, "pw"}, {"Ctrl+Z"}, {"Ctrl+Shift+Z"}, {"Ctrl+Y"}}, "|", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setSecureTextEntry(c.secure);
        field->setText(c.text);
        ASSERT_TRUE(field->becomeFirstResponder());
        for (const Key& k : c.keys) {
            const std::string typed = k.text;  // ASCII: a key a character
            if (k.sequence) host.postKey(k.sequence, typed);
            else
                for (std::size_t i = 0; i < typed.size(); ++i) host.postText(typed.substr(i, 1));
        }
        host.processEventsFor(0.05);
        EXPECT_EQ(c.result, marked(field->editing()));
    }

    field->setSecureTextEntry(false);
    // Composing: the text shows at the caret, not yet in the field's text; the input method is
    // told where the caret is, in the window's pixels; the commit replaces the selection.
    field->setText("你好");
    field->perform(TextCommand::MoveLeft, true);
    host.postPreedit("shi");
    host.processEventsFor(0.05);
    EXPECT_EQ("shi", field->markedText());
    EXPECT_EQ("你好", field->text());
    const CGRect caret = field->convertRectToView(field->caretRect(), nullptr);
    const render::Letterbox lb = host.letterbox();
    const CGRect told = host.inputMethodCaretRect();
    EXPECT_NEAR(lb.toWindow(caret.origin).x, told.x(), 0.5);
    EXPECT_NEAR(lb.toWindow(caret.origin).y, told.y(), 0.5);
    EXPECT_NEAR(caret.height() * lb.scale, told.height(), 0.5);
    host.postText("是", true);
    host.processEventsFor(0.05);
    EXPECT_EQ("", field->markedText());
    EXPECT_EQ("你是|", marked(field->editing()));
    setClipboardInProcessOnly(false);
}

}  // namespace

namespace {

// Clicks through the desktop window's own mouse path: a double click counts by the presses' own
// times as the desktop stamped them, however late they are handled, a third close to it selects
// the whole field, and Shift+click extends the selection to the click.
TEST(WindowHostTypingTest, ClicksCountByTheDesktopsTimesAndShiftExtendsTheSelection) {
    test::UIHarness ui;
    auto field = fieldOnScreen(ui);
    render::WindowHost host(ui.windowPtr());
    setClipboardInProcessOnly(true);
    // The window pixel a point past the place before character `index`.
    const auto at = [&](std::size_t index) {
        field->setSelectedRange({index, 0});
        const CGRect caret = field->convertRectToView(field->caretRect(), nullptr);
        return host.letterbox().toWindow({caret.x() + 1, caret.midY()});
    };
    struct Click {
        std::size_t index;
        double stamp;  // the desktop's time of the press
        bool shift = false;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;  // handled together, after the last is sent
        const char* result;
    };
    const Case cases[] = {
        {"two clicks the desktop timed 2 s apart", {{8, 100}, {8, 102}}, "hello wo|rld"},
        {"two clicks 0.1 s apart", {{8, 200}, {8, 200.1}}, "hello ^world|"},
        {"three clicks 0.1 s apart", {{8, 300}, {8, 300.1}, {8, 300.2}}, "^hello world|"},
        {"a click, then Shift+click", {{3, 400}, {8, 410, true}}, "hel^lo wo|rld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText("hello world");
        ASSERT_TRUE(field->becomeFirstResponder());
        for (const Click& k : c.clicks) host.postMouseClick(at(k.index), k.shift, k.stamp);
        field->setSelectedRange({0, 0});
        host.processEventsFor(0.05);
        EXPECT_EQ(c.result, marked(field->editing()));
    }
    setClipboardInProcessOnly(false);
}

}  // namespace
