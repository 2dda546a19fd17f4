// Editing as a desktop user expects it, through the commands the desktop's keys give: the
// caret moves by character as a reader sees it (an emoji with its skin tone, a flag and a
// family are one), by word and by line, Shift selects, typing and deleting replace the
// selection, a run of typing undoes as one step; the delegate is asked about the real range of
// every change, typed, pasted, cut or undone, and a refused one changes nothing; pasted text
// obeys the screen's rules as typed text does; the mouse places the caret and selects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

using C = TextCommand;

// A step: a command (Shift held or not) or typed text.
struct Key {
    C command = C::MoveLeft;
    bool shift = false;
    const char* typed = nullptr;
};
Key press(C c) { return {c, false, nullptr}; }
Key shift(C c) { return {c, true, nullptr}; }
Key type(const char* text) { return {C::MoveLeft, false, text}; }
std::vector<Key> times(int n, Key k) { return std::vector<Key>(static_cast<std::size_t>(n), k); }
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text with the caret as "|" and, when something is selected, its other end as "^".
std::string marked(const TextEditing& e) {
    std::string out = e.text();
    const std::size_t caret = e.caret(), anchor = e.anchor();
    if (anchor != caret && anchor > caret) out.insert(anchor, "^");
    out.insert(caret, "|");
    if (anchor != caret && anchor < caret) out.insert(anchor, "^");
    return out;
}

template <class Editor>
void run(Editor& editor, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (k.typed) editor.insertText(k.typed);
        else editor.perform(k.command, k.shift);
    }
}

class TextEditingTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        setClipboardInProcessOnly(true);
        setClipboardText("");
    }
    void TearDown() override {
        TextInput::setWindowFocused(false);
        setClipboardInProcessOnly(false);
        UITest::TearDown();
    }
    std::shared_ptr<UITextField> editingField(const std::string& text, UIKeyboardType keyboard = UIKeyboardType::Default) {
        auto field = std::make_shared<UITextField>(CGRect{10, 100, 300, 40});
        field->keyboardType = keyboard;
        field->setText(text);
        window().addSubview(field);
        EXPECT_TRUE(field->becomeFirstResponder());
        return field;
    }
    // A desktop click at `p` (window points): the desktop timed its press `stamp` seconds on its
    // own clock; the run loop handles press and release at once, as after a stall.
    void click(CGPoint p, double stamp, bool shift = false) {
        const UIKeyModifierFlags keys = shift ? UIKeyModifierShift : 0;
        window().sendTouch(UITouchPhase::Began, p, 1, stamp, keys);
        window().sendTouch(UITouchPhase::Ended, p, 1, stamp + 0.05, keys);
    }
    // The window point `fraction` of the way along a field's shown text, from its caret's
    // place at the start to the one at the end.
    CGPoint alongText(UITextField& field, double fraction) {
        const NSRange kept = field.selectedRange();
        field.perform(C::MoveLineStart);
        const CGRect start = field.convertRectToView(field.caretRect(), nullptr);
        field.perform(C::MoveLineEnd);
        const CGRect end = field.convertRectToView(field.caretRect(), nullptr);
        field.setSelectedRange(kept);
        return {start.x() + (end.x() - start.x()) * fraction, start.midY()};
    }
    std::shared_ptr<UITextView> editingView(const std::string& text) {
        auto view = std::make_shared<UITextView>(CGRect{10, 200, 300, 200});
        view->setFont(UIFont::systemFontOfSize(15));
        view->setText(text);
        window().addSubview(view);
        EXPECT_TRUE(view->becomeFirstResponder());
        return view;
    }
};

struct Case {
    const char* what;
    const char* text;  // set by code: the caret at its end
    std::vector<Key> keys;
    const char* result;  // the text with "|" at the caret and "^" at the selection's other end
};

TEST_F(TextEditingTest, KeysMoveSelectAndEditAFieldAsOnTheDesktop) {
    const Case cases[] = {
        {"a mistyped digit put right", "1380138000", std::vector{press(C::MoveLineStart)} + times(4, press(C::MoveRight)) + std::vector{type("0")},
         "13800|138000"},
        {"select all, then the number replaces it", "99999", {press(C::SelectAll), type("13801380000")}, "13801380000|"},
        {"an emoji with its skin tone is one step", "a👍🏽b", {press(C::MoveLeft), press(C::MoveLeft)}, "a|👍🏽b"},
        {"a flag is one step", "🇨🇳🇯🇵", {press(C::MoveLeft)}, "🇨🇳|🇯🇵"},
        {"a family is one step, and one selected", "x👨‍👩‍👧y",
         {press(C::MoveLineStart), press(C::MoveRight), shift(C::MoveRight)}, "x^👨‍👩‍👧|y"},
        {"a letter with its accent is one step", "cafe\u0301s", {press(C::MoveLeft), press(C::MoveLeft)}, "caf|e\u0301s"},
        {"Delete removes forward, a whole emoji", "👍🏽x", {press(C::MoveLineStart), press(C::DeleteForward)}, "|x"},
        {"Backspace removes a whole family", "a👨‍👩‍👧", {press(C::DeleteBackward)}, "a|"},
        {"by word forward, to each word's end", "hello world foo",
         {press(C::MoveLineStart), press(C::MoveWordRight), press(C::MoveWordRight)}, "hello world| foo"},
        {"by word back, to each word's start", "hello world foo", {press(C::MoveWordLeft), press(C::MoveWordLeft)},
         "hello |world foo"},
        {"Chinese words as ICU finds them", "我们今天去北京", {press(C::MoveWordLeft)}, "我们今天去|北京"},
        {"Shift+End selects to the end; typing replaces it", "abc def",
         {press(C::MoveLineStart), press(C::MoveRight), shift(C::MoveLineEnd)}, "a^bc def|"},
        {"typed text replaces the selection", "abc def",
         {press(C::MoveLineStart), press(C::MoveRight), shift(C::MoveLineEnd), type("X")}, "aX|"},
        {"Backspace removes the selection only", "abcd", {shift(C::MoveLeft), shift(C::MoveLeft), press(C::DeleteBackward)},
         "ab|"},
        {"Delete removes the selection only", "abcd", {shift(C::MoveWordLeft), press(C::DeleteForward)}, "|"},
        {"Left ends a selection at its start", "abcd", {shift(C::MoveLeft), shift(C::MoveLeft), press(C::MoveLeft)}, "ab|cd"},
        {"Right ends a selection at its end", "abcd", {press(C::MoveLineStart), shift(C::MoveRight), press(C::MoveRight)},
         "a|bcd"},
        {"Shift+Ctrl+Left selects the word", "hello world", {shift(C::MoveWordLeft)}, "hello |world^"},
        {"Ctrl+Backspace removes the word before", "hello world", {press(C::DeleteWordBackward)}, "hello |"},
        {"a run of typing undoes as one step", "", {type("a"), type("b"), type("c"), press(C::Undo)}, "|"},
        {"and redoes as one", "", {type("a"), type("b"), press(C::Undo), press(C::Redo)}, "ab|"},
        {"redo after two undos redoes the first undone", "x",
         {type("a"), press(C::MoveLeft), type("b"), press(C::Undo), press(C::Undo), press(C::Redo)}, "xa|"},
        {"a caret move ends the run", "", {type("a"), type("b"), press(C::MoveLeft), type("c"), press(C::Undo)}, "a|b"},
        {"a run of Backspace undoes as one step", "abcd",
         {press(C::DeleteBackward), press(C::DeleteBackward), press(C::DeleteBackward), press(C::Undo)}, "abcd|"},
        {"switching from typing to deleting ends the run", "",
         {type("a"), type("b"), press(C::DeleteBackward), press(C::Undo)}, "ab|"},
        {"undo brings the replaced selection back, selected", "abc", {press(C::SelectAll), type("x"), press(C::Undo)},
         "^abc|"},
        {"Home and End of a field", "abc", {press(C::MoveLineStart), press(C::MoveRight), press(C::MoveLineEnd)}, "abc|"},
        {"nothing moves past the ends", "ab",
         {press(C::MoveRight), press(C::MoveWordRight), press(C::MoveLineStart), press(C::MoveLeft), press(C::MoveWordLeft),
          press(C::DeleteBackward)},
         "|ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = editingField(c.text);
        run(*field, c.keys);
        EXPECT_EQ(c.result, marked(field->editing()));
        field->removeFromSuperview();
    }
}

TEST_F(TextEditingTest, KeysMoveByLinesAndSelectInATextView) {
    const Case cases[] = {
        {"Down from the start keeps to the left", "abc\ndefgh\nij", {press(C::MoveDocumentStart), press(C::MoveDown)},
         "abc\n|defgh\nij"},
        {"Down to a shorter line stops at its end; Up goes back where it came from", "abc\ndefgh\nij",
         std::vector{press(C::MoveDocumentStart), press(C::MoveDown)} + times(3, press(C::MoveRight)) +
             std::vector{press(C::MoveDown), press(C::MoveUp)},
         "abc\ndef|gh\nij"},
        {"Up from the first line goes to the start", "abc\ndef", {press(C::MoveUp), press(C::MoveUp)}, "|abc\ndef"},
        {"Down from the last line goes to the end", "abc\ndef", {press(C::MoveDocumentStart), press(C::MoveDown), press(C::MoveDown)},
         "abc\ndef|"},
        {"Home and End keep to the line", "abc\ndefgh\nij",
         {press(C::MoveUp), press(C::MoveLineEnd), shift(C::MoveLineStart)}, "abc\n|defgh^\nij"},
        {"Shift+Down selects a line's worth", "abc\ndef", {press(C::MoveDocumentStart), shift(C::MoveDown)}, "^abc\n|def"},
        {"a family is one step in a text view too", "ab👨‍👩‍👧\nc",
         {press(C::MoveUp), press(C::MoveLineEnd), shift(C::MoveLeft)}, "ab|👨‍👩‍👧^\nc"},
        {"Return types a line break in place of the selection", "abcd",
         {shift(C::MoveLeft), shift(C::MoveLeft), type("\n"), type("x")}, "ab\nx|"},
        {"Ctrl+Home and Ctrl+End", "a\nb\nc", {press(C::MoveDocumentStart), press(C::MoveRight), shift(C::MoveDocumentEnd)},
         "a^\nb\nc|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = editingView(c.text);
        run(*view, c.keys);
        EXPECT_EQ(c.result, marked(view->editing()));
        view->removeFromSuperview();
    }
}

// What the delegate is asked, and by what range: every change, typed, pasted, cut, undone or
// replacing a selection, with its real range in UTF-16 units (the emoji at the start counts 2).
struct Asked : UITextFieldDelegate, UITextViewDelegate {
    struct Question {
        std::size_t location, length;
        std::string replacement;
        bool operator==(const Question&) const = default;
    };
    std::vector<Question> asked;
    bool refuse = false;
    bool textFieldShouldChangeCharacters(UITextField&, NSRange r, const std::string& s) override {
        asked.push_back({r.location, r.length, s});
        return !refuse;
    }
    bool textViewShouldChangeText(UITextView&, NSRange r, const std::string& s) override {
        asked.push_back({r.location, r.length, s});
        return !refuse;
    }
};

TEST_F(TextEditingTest, TheDelegateIsAskedTheRealRangeOfEveryChangeAndARefusalChangesNothing) {
    struct Step {
        const char* what;
        std::vector<Key> keys;
        Asked::Question question;
        const char* result;
    };
    const Step steps[] = {
        {"typed in the middle", {press(C::MoveLineStart), press(C::MoveRight), press(C::MoveRight), type("X")}, {3, 0, "X"},
         "😀aX|bcd"},
        {"typed over a selection", {shift(C::MoveRight), shift(C::MoveRight), type("Y")}, {4, 2, "Y"}, "😀aXY|d"},
        {"pasted", {press(C::Paste)}, {5, 0, "中文"}, "😀aXY中文|d"},
        {"cut", {shift(C::MoveLeft), shift(C::MoveLeft), press(C::Cut)}, {5, 2, ""}, "😀aXY|d"},
        {"the cut undone, selected as before", {press(C::Undo)}, {5, 0, "中文"}, "😀aXY|中文^d"},
        {"Backspace before the emoji's end", {press(C::MoveLineStart), press(C::MoveRight), press(C::DeleteBackward)},
         {0, 2, ""}, "|aXY中文d"},
    };
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "text view" : "field");
        auto asked = std::make_shared<Asked>();
        std::shared_ptr<UITextField> field;
        std::shared_ptr<UITextView> textView;
        TextInput* editor = nullptr;
        int changes = 0;
        if (view) {
            textView = editingView("😀abcd");
            textView->setTextDelegate(asked);
            editor = textView.get();
        } else {
            field = editingField("😀abcd");
            field->setDelegate(asked);
            field->addHandler([&](UIControl&) { ++changes; }, UIControlEventEditingChanged);
            editor = field.get();
        }
        int notified = 0;
        auto observer = std::make_shared<Object>();
        NotificationCenter::defaultCenter().addObserver(
            observer, view ? UITextViewTextDidChangeNotification : UITextFieldTextDidChangeNotification, nullptr,
            [&](const Notification&) { ++notified; });
        setClipboardText("中文");
        int expected = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            asked->asked.clear();
            for (const Key& k : s.keys) {
                if (k.typed) dynamic_cast<UIResponder*>(editor)->insertText(k.typed);
                else editor->perform(k.command, k.shift);
            }
            ++expected;
            ASSERT_EQ(1u, asked->asked.size());
            EXPECT_EQ(s.question, asked->asked.front());
            EXPECT_EQ(s.result, marked(editor->editing()));
            EXPECT_EQ(expected, notified) << "one notification a change";
            if (!view) {
                EXPECT_EQ(expected, changes) << "one editing-changed event a change";
            }
        }
        // Refused, a paste over a selection leaves the text, the caret and the selection.
        asked->refuse = true;
        editor->perform(C::MoveLineEnd);
        editor->perform(C::MoveLeft, true);
        const std::string before = marked(editor->editing());
        editor->perform(C::Paste);
        editor->perform(C::Undo);
        dynamic_cast<UIResponder*>(editor)->insertText("z");
        EXPECT_EQ(before, marked(editor->editing()));
        EXPECT_EQ(expected, notified) << "nothing changed, nothing reported";
        // Allowed again, the undo that was refused is still there to do.
        asked->refuse = false;
        editor->perform(C::Undo);
        EXPECT_EQ("😀|aXY中文d", marked(editor->editing()));
    }
}

// Pasted text obeys what the screen set for typed text: the pads' characters, the length limit;
// a field takes one line; control characters and halves of surrogate pairs from the clipboard
// do no harm; a secure field gives nothing to the clipboard but takes a paste.
TEST_F(TextEditingTest, PastedTextObeysTheFieldsRules) {
    struct Case {
        const char* what;
        UIKeyboardType keyboard;
        std::size_t maxLength;
        const char* text;
        std::string clipboard;
        const char* result;
        bool lastSelected = false;  // the text's last character selected before the paste
    };
    const Case cases[] = {
        {"a phone number with separators, into the number pad", UIKeyboardType::NumberPad, 11, "", "138-0013 8000",
         "13800138000|"},
        {"cut at the limit", UIKeyboardType::NumberPad, 11, "", "+86 138 0013 8000", "86138001380|"},
        {"the limit counts what the paste replaces", UIKeyboardType::Default, 4, "abcd", "xyz", "abcx|", true},
        {"lines become one, trailing breaks go", UIKeyboardType::Default, 0, "", "one\r\ntwo\n\nthree\n", "one two three|"},
        {"tabs become spaces, control characters go", UIKeyboardType::Default, 0, "", "a\tb\x01\x1b\x7f" "c\xc2\x85", "a bc|"},
        {"halves of surrogate pairs and ill-formed bytes", UIKeyboardType::Default, 0, "", "x\xED\xA0\x80y\xFFz",
         "x\xEF\xBF\xBDy\xEF\xBF\xBDz|"},
        {"a decimal pad takes the point", UIKeyboardType::DecimalPad, 0, "", "¥12.50元", "12.50|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = editingField(c.text, c.keyboard);
        field->maxLength = c.maxLength;
        if (c.lastSelected) field->perform(C::MoveLeft, true);
        setClipboardText(c.clipboard);
        field->perform(C::Paste);
        EXPECT_EQ(c.result, marked(field->editing()));
        field->removeFromSuperview();
    }

    // A text view keeps the lines; a megabyte goes into it whole, and into a field up to the
    // desktop's line-edit length.
    std::string megabyte(1 << 20, 'a');
    for (std::size_t i = 1000; i < megabyte.size(); i += 1000) megabyte[i] = '\n';
    auto view = editingView("");
    setClipboardText("one\r\ntwo\x01\n");
    view->perform(C::Paste);
    EXPECT_EQ("one\ntwo\n|", marked(view->editing()));
    setClipboardText(megabyte);
    view->perform(C::SelectAll);
    view->perform(C::Paste);
    EXPECT_EQ(megabyte, view->text());
    auto field = editingField("");
    field->perform(C::Paste);
    EXPECT_EQ(32767u, field->text().size());

    // A secure field: copy and cut give nothing; a paste goes in.
    auto password = editingField("secret");
    password->setSecureTextEntry(true);
    setClipboardText("before");
    password->perform(C::SelectAll);
    password->perform(C::Copy);
    password->perform(C::Cut);
    EXPECT_EQ("before", clipboardText());
    EXPECT_EQ("secret", password->text());
    setClipboardText("pa55 word");
    password->perform(C::Paste);
    EXPECT_EQ("pa55 word", password->text());
    // Nor do its words show: Ctrl moves to its ends.
    password->perform(C::MoveWordLeft);
    EXPECT_EQ("|pa55 word", marked(password->editing()));
}

// A secure field keeps nothing and tells nothing: it keeps no history of its text (undo only
// empties it, redo does nothing, and making a field secure forgets what it kept), a double
// click (and the drag after it) or a triple click selects all of it, so no highlight shows
// where a word ends, and it shows a bullet for each character the caret steps over, to which
// clicks map back.
TEST_F(TextEditingTest, ASecureFieldKeepsNoHistoryAndTellsNoWordsNorCodePoints) {
    // A step: a key, typed or pasted text, secure entry turned on, or `clicks` presses at
    // `along` of the shown text (the desktop's time moving on 0.1 s a press), the last one
    // dragged to `dragAlong` (when not negative) before it lifts.
    struct Step {
        enum { Key, Type, Paste, MakeSecure, Click } kind = Key;
        C command = C::MoveLeft;
        const char* text = nullptr;
        int clicks = 1;
        double along = 0, dragAlong = -1;
    };
    const auto key = [](C c) { return Step{Step::Key, c}; };
    const auto typed = [](const char* t) { return Step{Step::Type, C::MoveLeft, t}; };
    const auto pasted = [](const char* t) { return Step{Step::Paste, C::MoveLeft, t}; };
    const auto clicks = [](int n, double along, double dragAlong = -1) {
        return Step{Step::Click, C::MoveLeft, nullptr, n, along, dragAlong};
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        // The text with "|" at the caret and "^" at the selection's other end, the bullets
        // shown, and whether anything is kept to be undone or redone.
        const char* result;
        bool secureAtStart = true;
    };
    const Row rows[] = {
        {"typed, all selected, Delete, undone", {typed("secret1"), key(C::SelectAll), key(C::DeleteForward), key(C::Undo)},
         "|, 0 bullets"},
        {"typed, all selected, Backspace, undone", {typed("secret1"), key(C::SelectAll), key(C::DeleteBackward), key(C::Undo)},
         "|, 0 bullets"},
        {"typed, all selected, Ctrl+Backspace, undone",
         {typed("secret1"), key(C::SelectAll), key(C::DeleteWordBackward), key(C::Undo)}, "|, 0 bullets"},
        {"typed, Ctrl+Backspace, undone", {typed("secret1"), key(C::DeleteWordBackward), key(C::Undo)}, "|, 0 bullets"},
        {"undo empties what is there", {typed("abc"), key(C::MoveLeft), typed("d"), key(C::Undo)}, "|, 0 bullets"},
        {"no redo after undo", {typed("abc"), key(C::Undo), key(C::Redo)}, "|, 0 bullets"},
        {"typed and emptied: nothing kept", {typed("pw"), key(C::DeleteBackward), key(C::DeleteBackward)}, "|, 0 bullets"},
        {"pasted over a selection: nothing kept", {typed("old"), key(C::SelectAll), pasted("new")}, "new|, 3 bullets"},
        {"made secure, what was kept goes", {typed("abc"), typed("d"), {Step::MakeSecure}, key(C::Redo)},
         "abcd|, 4 bullets", false},
        {"a double click selects all", {typed("correct horse"), clicks(2, 0.2)}, "^correct horse|, 13 bullets"},
        {"and the drag after it keeps all", {typed("correct horse"), clicks(2, 0.2, 0.3)}, "^correct horse|, 13 bullets"},
        {"a triple click selects all", {typed("correct horse"), clicks(3, 0.2)}, "^correct horse|, 13 bullets"},
        {"a bullet a character", {pasted("a👍🏽🇨🇳")}, "a👍🏽🇨🇳|, 3 bullets"},
        {"a click after the first bullet goes after the first character", {pasted("a👍🏽🇨🇳"), clicks(1, 1 / 3.0)},
         "a|👍🏽🇨🇳, 3 bullets"},
    };
    double stamp = 1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto field = editingField("");
        field->setSecureTextEntry(row.secureAtStart);
        stamp += 10;  // no double click with the last row's clicks
        for (const Step& step : row.steps) {
            switch (step.kind) {
                case Step::Key: field->perform(step.command); break;
                case Step::Type: field->insertText(step.text); break;
                case Step::Paste: field->pasteText(step.text); break;
                case Step::MakeSecure: field->setSecureTextEntry(true); break;
                case Step::Click: {
                    const CGPoint at = alongText(*field, step.along);
                    for (int i = 1; i < step.clicks; ++i) click(at, stamp += 0.1);
                    window().sendTouch(UITouchPhase::Began, at, 1, stamp += 0.1);
                    const CGPoint end = step.dragAlong < 0 ? at : alongText(*field, step.dragAlong);
                    if (step.dragAlong >= 0) window().sendTouch(UITouchPhase::Moved, end);
                    window().sendTouch(UITouchPhase::Ended, end);
                    break;
                }
            }
        }
        const std::string shown = field->displayText();
        std::string result = marked(field->editing()) + ", " + std::to_string(utf16Length(shown)) + " bullets";
        if (field->editing().canUndo() || field->editing().canRedo()) result += ", history kept";
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(std::string::npos, shown.find_first_not_of("\xE2\x80\xA2")) << shown;
        field->removeFromSuperview();
    }

    // The caret stands where the bullets say: Left from the end, one bullet back.
    auto field = editingField("");
    field->setSecureTextEntry(true);
    field->pasteText("a👍🏽🇨🇳");
    field->perform(C::MoveLeft);
    EXPECT_NEAR(alongText(*field, 2 / 3.0).x, field->convertRectToView(field->caretRect(), nullptr).x(), 0.5);
}

// The last edges: a length limit (a screen's or the one of a paste) leaves out a character it
// would split; one double-click rule for the window and its editors, by the presses' own
// desktop times and the distance in window pixels; Shift+click extends the selection; a triple
// click selects the line (a field's whole text, a text view's paragraph); the caret of a window
// that lost the focus is hidden.
TEST_F(TextEditingTest, LimitsClicksAndTheCaretAsOnTheDesktop) {
    // A field showing `text` with the font the places below are measured in.
    const auto fieldWith = [&](const std::string& text) {
        auto field = editingField(text);
        field->setFont(UIFont::systemFontOfSize(17));
        return field;
    };
    // The window point a point past the place before character `index` of a field's text.
    const auto atCharacter = [&](UITextField& field, std::size_t index) {
        const NSRange kept = field.selectedRange();
        field.setSelectedRange({index, 0});
        const CGRect caret = field.convertRectToView(field.caretRect(), nullptr);
        field.setSelectedRange(kept);
        return CGPoint{caret.x() + 1, caret.midY()};
    };
    double stamp = 2000;
    struct Row {
        const char* what;
        std::function<std::string()> run;  // what it leaves, as `marked` shows it
        const char* result;
    };
    const Row rows[] = {
        {"a flag at the cap of one paste",
         [&] {
             auto field = fieldWith("");
             field->pasteText(std::string(32765, 'a') + "🇨🇳");
             return std::to_string(utf16Length(field->text())) + " units, ends " + field->text().substr(32760);
         },
         "32765 units, ends aaaaa"},
        {"an emoji and its tone at a limit of 4",
         [&] {
             auto field = fieldWith("");
             field->maxLength = 4;
             field->pasteText("ab👍🏽");
             return marked(field->editing());
         },
         "ab|"},
        {"a letter and its combining accent typed at a limit of 3",
         [&] {
             auto field = fieldWith("ab");
             field->maxLength = 3;
             field->insertText("e\u0301");
             return marked(field->editing());
         },
         "ab|"},
        {"a text view's limit",
         [&] {
             auto view = editingView("");
             view->maxLength = 3;
             view->insertText("x🇨🇳");
             return marked(view->editing());
         },
         "x|"},
        {"two presses the desktop timed 2 s apart, handled together",
         [&] {
             auto field = fieldWith("hello world");
             const CGPoint at = atCharacter(*field, 8);
             click(at, stamp += 10);
             click(at, stamp += 2);
             return marked(field->editing());
         },
         "hello wo|rld"},
        {"two presses within the interval by the desktop's times, handled 2 s apart",
         [&] {
             auto field = fieldWith("hello world");
             const CGPoint at = atCharacter(*field, 8);
             click(at, stamp += 10);
             advance(2);
             click(at, stamp += 0.1);
             return marked(field->editing());
         },
         "hello ^world|"},
        {"presses farther apart than the distance in pixels of a window scaled twice",
         [&] {
             auto field = fieldWith("hello world");
             window().setDesktopScale(2);
             const CGPoint at = atCharacter(*field, 8);
             const double apart = UIWindow::desktopDoubleClick().distance / 2 + 1;
             click(at, stamp += 10);
             click({at.x + apart, at.y}, stamp += 0.1);
             window().setDesktopScale(1);
             return std::string(field->editing().hasSelection() ? "a word selected" : "a caret");
         },
         "a caret"},
        {"Shift+click extends the selection to the click",
         [&] {
             auto field = fieldWith("hello world");
             click(atCharacter(*field, 3), stamp += 10);
             click(atCharacter(*field, 8), stamp += 10, true);
             return marked(field->editing());
         },
         "hel^lo wo|rld"},
        {"Shift+click back past the anchor",
         [&] {
             auto field = fieldWith("hello world");
             click(atCharacter(*field, 8), stamp += 10);
             click(atCharacter(*field, 3), stamp += 10, true);
             return marked(field->editing());
         },
         "hel|lo wo^rld"},
        {"a triple click selects a field's whole text",
         [&] {
             auto field = fieldWith("hello world");
             const CGPoint at = atCharacter(*field, 8);
             for (int i = 0; i < 3; ++i) click(at, stamp += 0.1);
             return marked(field->editing());
         },
         "^hello world|"},
        {"a triple click selects a text view's paragraph",
         [&] {
             auto view = editingView("line one\nline two\nline three");
             view->perform(C::MoveDocumentStart);
             view->perform(C::MoveDown);
             view->perform(C::MoveRight);
             const CGRect caret = view->convertRectToView(view->caretRect(), nullptr);
             for (int i = 0; i < 3; ++i) click({caret.x() + 1, caret.midY()}, stamp += 0.1);
             return marked(view->editing());
         },
         "line one\n^line two|\nline three"},
        {"the caret of a window that lost the focus",
         [&] {
             auto field = fieldWith("abc");
             TextInput::setWindowFocused(true);
             TextInput::setWindowFocused(false);
             return std::string(field->caretShown() ? "shown" : "hidden");
         },
         "hidden"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.result, row.run());
        for (const auto& sub : window().subviews()) sub->removeFromSuperview();
    }
}

// A text view keeps its paragraphs' places between edits, so a key costs the same at the end of
// a long text as in a short one: edited at its start, in its middle or at its end (a paragraph
// added and a character taken back), it draws what a text view given the same text afresh and
// scrolled alike draws.
TEST_F(TextEditingTest, ALongTextViewEditedAnywhereDrawsAsOneGivenItsTextAfresh) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + " 今天的任务完成了吗？我刚提交了截图，等审核。\n";
    for (const double at : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(at);
        auto edited = editingView(text);
        edited->setSelectedRange({static_cast<std::size_t>(static_cast<double>(utf16Length(text)) * at), 0});
        edited->insertText("字\n字字");
        edited->perform(C::DeleteBackward);
        ASSERT_TRUE(edited->resignFirstResponder());
        auto fresh = std::make_shared<UITextView>(edited->frame());
        fresh->setFont(edited->font());
        fresh->setText(edited->text());
        window().addSubview(fresh);
        window().layoutIfNeeded();
        fresh->setContentOffset(edited->contentOffset());
        if (at > 0) {
            ASSERT_GT(edited->contentOffset().y, 0) << "scrolled to the edit";
        }
        const auto a = driver().render(edited.get(), 1), b = driver().render(fresh.get(), 1);
        ASSERT_TRUE(a && b);
        int differing = 0;
        for (int y = 0; y < a->pixelHeight(); ++y)
            for (int x = 0; x < a->pixelWidth(); ++x) differing += a->pixel(x, y) != b->pixel(x, y);
        EXPECT_EQ(0, differing);
        edited->removeFromSuperview();
        fresh->removeFromSuperview();
    }
}

// The mouse: a click places the caret at the nearest boundary between characters, a drag
// selects, a double click selects a word; selecting fills the primary selection, which the
// middle button pastes.
TEST_F(TextEditingTest, TheMousePlacesTheCaretSelectsAndPastesThePrimarySelection) {
    auto field = editingField("hello world");
    field->setFont(UIFont::systemFontOfSize(17));
    // Where the caret stands after each character, in the window.
    std::vector<CGFloat> boundaries;
    field->perform(C::MoveLineStart);
    for (int i = 0; i <= 11; ++i, field->perform(C::MoveRight))
        boundaries.push_back(field->convertPointToView(field->caretRect().origin, nullptr).x);
    const CGFloat y = field->convertPointToView({0, 20}, nullptr).y;
    // A point `fraction` of the way through the character after `chars` characters.
    const auto at = [&](double place) {
        const auto chars = static_cast<std::size_t>(place);
        const double fraction = place - static_cast<double>(chars);
        return CGPoint{boundaries[chars] + (boundaries[chars + 1] - boundaries[chars]) * fraction, y};
    };
    driver().tap(at(3.3));
    EXPECT_EQ("hel|lo world", marked(field->editing()));
    advance(1);
    driver().tap(at(1.7));
    EXPECT_EQ("he|llo world", marked(field->editing()));
    advance(1);
    driver().drag(at(1.1), at(4.2));
    EXPECT_EQ("h^ell|o world", marked(field->editing()));
    EXPECT_EQ("ell", clipboardText(ClipboardMode::Selection));
    advance(1);
    driver().doubleTap(at(8.4));
    EXPECT_EQ("hello ^world|", marked(field->editing()));
    EXPECT_EQ("world", clipboardText(ClipboardMode::Selection));
    advance(1);
    ASSERT_TRUE(TextInput::pasteSelectionAt(window(), at(0.2)));
    EXPECT_EQ("world|hello world", marked(field->editing()));

    // In a text view being edited (its text taller than it) a drag selects, upwards too.
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\n";
    auto view = editingView(lines);
    view->perform(C::MoveDocumentStart);
    const CGRect first = view->convertRectToView(view->caretRect(), nullptr);
    advance(1);
    driver().drag({first.x() + 250, first.midY() + 2 * first.height()}, {first.x() + 1, first.midY()});
    EXPECT_EQ(std::string("line 1\nline 2\nline 3").size(), view->editing().anchor());
    EXPECT_EQ(0u, view->editing().caret());
    EXPECT_EQ(0, view->contentOffset().y);
}

// A field's text longer than the field scrolls to keep the caret in sight: at its end after
// typing, back at its start after Home.
TEST_F(TextEditingTest, ALongTextScrollsToKeepTheCaretInSight) {
    auto field = editingField(std::string(200, 'x'));
    const CGRect shown = field->bounds();
    const auto inSight = [&] {
        const CGRect caret = field->caretRect();
        return caret.x() >= shown.x() && caret.maxX() <= shown.maxX();
    };
    EXPECT_TRUE(inSight());
    field->perform(C::MoveLineStart);
    EXPECT_TRUE(inSight());
    EXPECT_LT(field->caretRect().x(), 10);
    for (int i = 0; i < 100; ++i) field->perform(C::MoveRight);
    EXPECT_TRUE(inSight());
    field->perform(C::MoveLineEnd);
    EXPECT_TRUE(inSight());
    EXPECT_GT(field->caretRect().x(), shown.width() - 20);
}

// The caret blinks only while the window has the keyboard's focus: a timer turns it off and on
// every half second and marks the editor for drawing, nothing more; a key shows it at once. Out
// of focus it is hidden, a key shows it no more, and nothing is drawn again for it until the
// window has the focus again, which shows it at once; once editing ends, nothing blinks.
TEST_F(TextEditingTest, TheCaretBlinksOnlyWhileTheWindowHasFocus) {
    auto field = editingField("abc");
    advance(2);
    EXPECT_FALSE(field->caretShown()) << "a window without focus: no caret";
    TextInput::setWindowFocused(true);
    EXPECT_TRUE(field->caretShown()) << "shown as the focus comes";
    auto drawn = UIView::displayGeneration();
    advance(0.5);
    EXPECT_FALSE(field->caretShown());
    EXPECT_GT(UIView::displayGeneration(), drawn);
    advance(0.5);
    EXPECT_TRUE(field->caretShown());
    advance(0.5);
    field->perform(C::MoveLeft);
    EXPECT_TRUE(field->caretShown()) << "a key shows the caret";
    advance(0.4);
    EXPECT_TRUE(field->caretShown()) << "for a whole half second";
    drawn = UIView::displayGeneration();
    TextInput::setWindowFocused(false);
    EXPECT_FALSE(field->caretShown());
    EXPECT_GT(UIView::displayGeneration(), drawn) << "drawn once without it";
    drawn = UIView::displayGeneration();
    advance(3);
    EXPECT_EQ(drawn, UIView::displayGeneration()) << "nothing blinks out of focus";
    field->perform(C::MoveLeft);
    EXPECT_FALSE(field->caretShown()) << "a key out of focus shows no caret";
    TextInput::setWindowFocused(true);
    field->resignFirstResponder();
    drawn = UIView::displayGeneration();
    advance(3);
    EXPECT_EQ(drawn, UIView::displayGeneration()) << "nothing blinks once editing ended";
}

}  // namespace
