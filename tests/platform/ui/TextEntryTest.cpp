// What a keyboard can type into a field: the pads' characters only, nothing past a length
// limit (counted in UTF-16 units, never splitting a character), for fields and text views.
#include <gtest/gtest.h>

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
                           Limit{"中文字", 1, 3, "中文"}, Limit{"a😀", 1, 4, "a😀"}, Limit{"a😀", 2, 4, "a"}}) {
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

}  // namespace
