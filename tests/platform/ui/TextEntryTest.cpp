// What a keyboard can type into a field: the pads' characters only, nothing past a length
// limit (counted in UTF-16 units, never splitting a user-perceived character), for fields and
// text views; what Backspace takes from them; and where an allowed change goes when the
// delegate changed the text.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

TEST(TextEntryRules, PadsTypeTheirCharactersOnlyAndLimitsNeverSplitACharacter) {
    struct Case {
        UIKeyboardType keyboard;
        const char* typed;
        const char* accepted;
    };
    for (const Case& c : {Case{UIKeyboardType::Default, "a1中", "a1中"}, Case{UIKeyboardType::NumberPad, "1a2-３4", "124"},
                          Case{UIKeyboardType::PhonePad, "+86 138*#x", "+86138*#"},
                          Case{UIKeyboardType::DecimalPad, "3.5元", "3.5"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.accepted, keyboardAcceptedText(c.keyboard, c.typed));
    }
    struct Limit {
        const char* typed;
        std::size_t current, max;
        const char* kept;
    };
    for (const Limit& l : {Limit{"abcdef", 0, 0, "abcdef"}, Limit{"abcdef", 2, 4, "ab"}, Limit{"abc", 4, 4, ""},
                           Limit{"中文字", 1, 3, "中文"}, Limit{"a😀", 1, 4, "a😀"}, Limit{"a😀", 2, 4, "a"},
                           // A grapheme cluster the limit would split is left out whole.
                           Limit{"🇨🇳", 0, 3, ""}, Limit{"ab👍🏽", 0, 4, "ab"}, Limit{"abe\u0301", 0, 3, "ab"},
                           Limit{"x👨‍👩‍👧y", 1, 6, "x"}}) {
        SCOPED_TRACE(l.typed);
        EXPECT_EQ(l.kept, clipToLength(l.typed, l.current, l.max));
    }
}

class TextEntryTest : public test::UITest {};

TEST_F(TextEntryTest, TypedTextHonoursTheKeyboardAndTheLimitWhileCodeMaySetAnything) {
    auto field = std::make_shared<UITextField>(CGRect{10, 100, 300, 40});
    field->keyboardType = UIKeyboardType::NumberPad;
    field->maxLength = 6;
    window().addSubview(field);
    int changes = 0;
    field->addHandler([&](UIControl&) { ++changes; }, UIControlEventEditingChanged);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(driver().typeText("12ab345678"));
    EXPECT_EQ("123456", field->text());
    EXPECT_EQ(6, changes) << "refused keys change nothing and report nothing";
    field->setText("abcdefghijk");
    EXPECT_EQ("abcdefghijk", field->text());

    auto view = std::make_shared<UITextView>(CGRect{10, 200, 300, 100});
    view->maxLength = 3;
    window().addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(driver().typeText("你好吗？"));
    view->insertReturn();
    EXPECT_EQ("你好吗", view->text());
}

// What a field and a text view tell their delegates a Backspace replaces.
struct DeletionLog : UITextFieldDelegate, UITextViewDelegate {
    NSRange range{99, 99};
    bool textFieldShouldChangeCharacters(UITextField&, NSRange r, const std::string&) override {
        range = r;
        return true;
    }
    bool textViewShouldChangeText(UITextView&, NSRange r, const std::string&) override {
        range = r;
        return true;
    }
};

// One Backspace takes the last character as a reader sees it: a base with its skin tone, a
// family joined into one, a flag's pair, a variation selector or a combining mark goes with
// what it belongs to. Plain characters still go one at a time, and ill-formed bytes go
// without taking the text before them.
TEST_F(TextEntryTest, BackspaceDeletesTheLastWholeCharacter) {
    struct Case {
        const char* text;
        const char* left;
        std::size_t units;  // the UTF-16 units the delegate is told go
    };
    for (const Case& c : {
             Case{"👍🏽", "", 4},
             Case{"👨‍👩‍👧", "", 8},
             Case{"🇨🇳", "", 4},
             Case{"🇨🇳🇨🇳", "🇨🇳", 4},
             Case{"a👍🏽", "a", 4},
             Case{"爱❤️", "爱", 2},
             Case{"cafe\u0301", "caf", 2},
             Case{"你好", "你", 1},
             Case{"abc", "ab", 1},
             Case{"ab\xFF", "ab", 1},
             Case{"a\xE4\xBD", "a", 2},
             Case{"\x80", "", 1},
         }) {
        SCOPED_TRACE(c.text);
        auto log = std::make_shared<DeletionLog>();
        // The same press in a field and in a text view.
        const auto pressOnce = [&](const auto& editor) {
            editor->setText(c.text);
            window().addSubview(editor);
            ASSERT_TRUE(editor->becomeFirstResponder());
            EXPECT_TRUE(driver().deleteBackward());
            EXPECT_EQ(c.left, editor->text());
            EXPECT_EQ(utf16Length(c.left), log->range.location);
            EXPECT_EQ(c.units, log->range.length);
            editor->removeFromSuperview();
        };
        auto field = std::make_shared<UITextField>(CGRect{10, 100, 300, 40});
        field->setDelegate(log);
        pressOnce(field);
        auto view = std::make_shared<UITextView>(CGRect{10, 200, 300, 100});
        view->setTextDelegate(log);
        pressOnce(view);
    }
}

// A delegate that sets the editor's text while it is asked, then allows the change.
struct RewritingDelegate : UITextFieldDelegate, UITextViewDelegate {
    std::string rewrite;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange, const std::string&) override {
        field.setText(rewrite);
        return true;
    }
    bool textViewShouldChangeText(UITextView& view, NSRange, const std::string&) override {
        view.setText(rewrite);
        return true;
    }
};

// A change the delegate allows goes into the text as the delegate left it, at the range it was
// asked about; where that range no longer fits the text, or the typed text would now pass the
// limit, nothing changes and no change is reported. Backspace, a typed key and a paste alike.
TEST_F(TextEntryTest, AnAllowedChangeGoesIntoTheTextAsTheDelegateLeftIt) {
    constexpr std::size_t kLimit = 4;
    struct Case {
        const char* text;
        const char* typed;  // null: Backspace
        const char* rewrite;
        const char* left;
    };
    for (const Case& c : {
             Case{"abc", nullptr, "", ""},         // the range is past the end
             Case{"a😀", nullptr, "a", "a"},       // shorter than the character asked about
             Case{"abc", nullptr, "xyzw", "xyw"},  // the same range of a longer text
             Case{"a😀", nullptr, "😀a", "😀a"},   // the range now ends inside a character
             Case{"abcdef", nullptr, "abcdef", "abcde"},  // over the limit already: deleting still works
             Case{"ab", "c", "", ""},
             Case{"ab", "c", "xyz", "xycz"},
             Case{"ab", "c", "abcd", "abcd"},  // the key would pass the limit now
             Case{"ab", "cd", "a", "a"},       // a paste
             Case{"ab", "cd", "xy", "xycd"},
         }) {
        SCOPED_TRACE(std::string(c.text) + " / " + (c.typed ? c.typed : "Backspace") + " / " + c.rewrite);
        auto rewriter = std::make_shared<RewritingDelegate>();
        rewriter->rewrite = c.rewrite;
        int reported = 0;
        auto observer = std::make_shared<Object>();
        for (const char* name : {UITextFieldTextDidChangeNotification, UITextViewTextDidChangeNotification})
            NotificationCenter::defaultCenter().addObserver(observer, name, nullptr, [&](const Notification&) { ++reported; });
        const bool changes = std::string(c.left) != c.rewrite;
        // The same edit in a field and in a text view.
        const auto editOnce = [&](const auto& editor) {
            reported = 0;
            editor->maxLength = kLimit;
            editor->setText(c.text);
            window().addSubview(editor);
            ASSERT_TRUE(editor->becomeFirstResponder());
            if (c.typed) editor->insertText(c.typed);
            else EXPECT_TRUE(driver().deleteBackward());
            EXPECT_EQ(c.left, editor->text());
            EXPECT_EQ(changes ? 1 : 0, reported);
            editor->removeFromSuperview();
        };
        auto field = std::make_shared<UITextField>(CGRect{10, 100, 300, 40});
        field->setDelegate(rewriter);
        editOnce(field);
        auto view = std::make_shared<UITextView>(CGRect{10, 200, 300, 100});
        view->setTextDelegate(rewriter);
        editOnce(view);
    }
}

}  // namespace

namespace {

// A form in a scroll view: a field near the top of the content and a text view further down,
// with room around them to scroll.
class EditorIntoSightTest : public test::UITest {
protected:
    static inline const CGRect kScrollFrame{0, 100, 375, 200};
    static inline const CGRect kFieldFrame{20, 150, 335, 44};
    static inline const CGRect kTextViewFrame{20, 400, 335, 100};

    void SetUp() override {
        UITest::SetUp();
        screen = make<UIViewController>();
        ui().setRoot(screen);
        scroll = std::make_shared<UIScrollView>(kScrollFrame);
        scroll->setContentSize({375, 1000});
        screen->view()->addSubview(scroll);
        field = std::make_shared<UITextField>(kFieldFrame);
        textView = std::make_shared<UITextView>(kTextViewFrame);
        scroll->addSubview(field);
        scroll->addSubview(textView);
    }
    // A click in the middle of what shows of `editor` inside the scroll view.
    void clickVisiblePart(const UIView& editor) {
        const CGRect shown = editor.convertRectToView(editor.bounds(), nullptr)
                                 .intersection(scroll->convertRectToView(scroll->bounds(), nullptr));
        ASSERT_FALSE(shown.isEmpty());
        driver().tap({shown.midX(), shown.midY()});
    }
    bool wholeInSight(const UIView& editor) const {
        const CGRect r = editor.convertRectToView(editor.bounds(), scroll.get());
        return r.intersection(scroll->bounds()) == r;
    }

    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UITextView> textView;
};

// However editing reaches an editor half out of the scroll view's sight, by a click on the
// part that shows or by Tab, the scroll view brings the whole editor in, by the least move; an
// editor already in sight moves nothing.
TEST_F(EditorIntoSightTest, AClickOrTabBringsTheWholeEditorIntoSight) {
    enum class By { Click, Tab, ShiftTab };
    struct Case {
        const char* name;
        bool textView;
        By by;
        CGFloat offset;
        CGFloat settled;
    };
    const Case cases[] = {
        {"click on the field's lower part, its top hidden", false, By::Click, 170, kFieldFrame.minY()},
        {"Tab to the field, its top hidden", false, By::Tab, 170, kFieldFrame.minY()},
        {"click on the text view's upper part, its foot hidden", true, By::Click, 250,
         kTextViewFrame.maxY() - kScrollFrame.height()},
        {"Shift-Tab to the text view, its foot hidden", true, By::ShiftTab, 250,
         kTextViewFrame.maxY() - kScrollFrame.height()},
        {"click on a field in sight", false, By::Click, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto editing = UIResponder::firstResponder()) editing->resignFirstResponder();
        scroll->setContentOffset({0, c.offset});
        UIView& editor = c.textView ? static_cast<UIView&>(*textView) : *field;
        if (c.by == By::Click) clickVisiblePart(editor);
        else ASSERT_TRUE(moveEditingToNextField(window(), c.by == By::ShiftTab));
        advance(0.5);
        EXPECT_TRUE(editor.isFirstResponder());
        EXPECT_EQ(c.settled, scroll->contentOffset().y);
        EXPECT_TRUE(wholeInSight(editor));
    }
}

// A screen that moves its form itself when a field begins editing keeps that place, even past
// the content's end: the field shows there, so the platform adds no move of its own.
struct MovesTheFormOnBeginning : UITextFieldDelegate {
    std::weak_ptr<UIScrollView> form;
    bool textFieldShouldBeginEditing(UITextField&) override {
        if (auto s = form.lock()) s->setContentOffset({0, 120}, true);
        return true;
    }
};

TEST_F(EditorIntoSightTest, AScreensOwnScrollOnBeginningEditingStands) {
    auto mover = std::make_shared<MovesTheFormOnBeginning>();
    mover->form = scroll;
    field->setDelegate(mover);
    scroll->setContentSize({375, 300});  // 120 is past its end
    for (bool tab : {false, true}) {
        SCOPED_TRACE(tab ? "Tab" : "click");
        if (auto editing = UIResponder::firstResponder()) editing->resignFirstResponder();
        scroll->setContentOffset({0, 0});
        if (tab) ASSERT_TRUE(moveEditingToNextField(window(), false));
        else clickVisiblePart(*field);
        advance(0.5);
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(120, scroll->contentOffset().y);
    }
}

}  // namespace
