// The desktop's input method follows editing through the window (no display needed): it is on
// exactly while a field that takes any text is edited, off for a secret and the digit pads, told
// as editing starts, moves and ends; what it composes goes into the field that had it when
// editing leaves that field, and is dropped when the window loses the keyboard's focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/render/WindowHost.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// An input method with a pinyin engine, as the window meets it: it composes only while the
// window last said it may (when told of an editor, or when the window gains the keyboard's
// focus, as the desktop asks then), shows its candidates where it was last told the caret is,
// commits into whatever the window routes its text to, and passes keys on while off.
class PinyinStandIn : public render::InputMethod {
public:
    explicit PinyinStandIn(render::WindowHost& host) : m_host(host) {}

    void editorChanged() override { told = m_host.inputMethodAnswer(); }
    void caretMoved() override { told.caret = m_host.inputMethodAnswer().caret; }
    void commit() override {
        if (!m_preedit.empty()) m_host.sendInputMethodEvent("", std::exchange(m_preedit, {}));
    }
    void reset() override { m_preedit.clear(); }

    void windowGainedFocus() { told = m_host.inputMethodAnswer(); }
    // `pinyin` typed: while on, its `characters` are composed; while off, its keys go on as typed.
    void type(const std::string& pinyin, const std::string& characters) {
        if (!told.enabled) {
            for (char c : pinyin) m_host.postText(std::string(1, c));
            return;
        }
        m_preedit += characters;
        m_host.sendInputMethodEvent(m_preedit, "");
    }
    // Space takes the first candidate, or is a space.
    void space() {
        if (m_preedit.empty()) m_host.postText(" ");
        else m_host.sendInputMethodEvent("", std::exchange(m_preedit, {}));
    }
    const std::string& preedit() const { return m_preedit; }

    render::InputMethodAnswer told;  // what the window said last

private:
    render::WindowHost& m_host;
    std::string m_preedit;
};

// A form as the app's profile screens have it: a click on empty space ends editing.
class InputMethodTest : public test::UITest {
public:
    void SetUp() override {
        test::UITest::SetUp();
        windowWasFocused = TextInput::windowFocused();
        nav = make<UINavigationController>(form);
        ui().setRoot(nav);
        UIView& view = *form->view();
        auto tap = make<UITapGestureRecognizer>();
        tap->cancelsTouchesInView = false;
        std::weak_ptr<UIView> weak = form->view();
        tap->addAction([weak](UIGestureRecognizer&) {
            if (auto v = weak.lock()) v->endEditing(true);
        });
        view.addGestureRecognizer(tap);
        CGFloat top = 100;
        for (auto* f : {&nickname, &age, &password, &phone, &number}) {
            *f = std::make_shared<UITextField>(CGRect{20, top, 300, 40});
            view.addSubview(*f);
            top += 60;
        }
        password->setSecureTextEntry(true);
        phone->keyboardType = UIKeyboardType::PhonePad;
        number->keyboardType = UIKeyboardType::NumberPad;
        host = std::make_unique<render::WindowHost>(ui().windowPtr());
        ime = std::make_shared<PinyinStandIn>(*host);
        host->setInputMethod(ime);
        advance(1);
    }
    void TearDown() override {
        host.reset();
        TextInput::setWindowFocused(windowWasFocused);
        test::UITest::TearDown();
    }

    // A click at a point of the screen, well apart in time from the last one.
    void click(CGPoint at) {
        advance(1);
        host->postMouseClick(host->letterbox().toWindow(at));
        settle();
    }
    void click(UIView& view) { click(view.convertPointToView({2, view.bounds().height() / 2}, nullptr)); }
    void clickEmptySpace() { click(CGPoint{187, 600}); }
    void settle() { host->processEventsFor(0.05); }
    // The window loses the keyboard's focus and gets it back.
    void refocusWindow() {
        host->postWindowFocus(false);
        settle();
        host->postWindowFocus(true);
        settle();
        ime->windowGainedFocus();
    }
    // Composing 你好 in `field`, however the input method came to be on there.
    void startComposing(UITextField& field) {
        click(field);
        refocusWindow();
        ime->type("nihao", "你好");
        settle();
        ASSERT_EQ("你好", field.markedText());
    }
    CGRect caretInWindow(UITextField& field) {
        const CGRect caret = field.convertRectToView(field.caretRect(), nullptr);
        const render::Letterbox lb = host->letterbox();
        const CGPoint origin = lb.toWindow(caret.origin);
        return {origin.x, origin.y, std::max<CGFloat>(1, caret.width() * lb.scale), caret.height() * lb.scale};
    }

    std::shared_ptr<UIViewController> form = make<UIViewController>();
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UITextField> nickname, age, password, phone, number;
    std::unique_ptr<render::WindowHost> host;
    std::shared_ptr<PinyinStandIn> ime;
    bool windowWasFocused = false;
};

TEST_F(InputMethodTest, EditingAFieldThatTakesTextTurnsItOnAtOnceWithTheCaret) {
    struct Case {
        const char* how;
        void (*enter)(InputMethodTest&);
    };
    const Case cases[] = {
        {"a click", [](InputMethodTest& t) { t.click(*t.nickname); }},
        {"Tab", [](InputMethodTest& t) { t.host->postTabKey(); }},
        {"code", [](InputMethodTest& t) { t.nickname->becomeFirstResponder(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        clickEmptySpace();
        nickname->setText("");
        ime->told = {};
        c.enter(*this);
        settle();
        ASSERT_TRUE(nickname->isFirstResponder());
        EXPECT_TRUE(ime->told.enabled);
        EXPECT_FALSE(ime->told.hiddenText);
        EXPECT_FALSE(ime->told.digitsOnly);
        // Its candidates show under the caret from the start.
        EXPECT_EQ(caretInWindow(*nickname), ime->told.caret);
        ime->type("nihao", "你好");
        settle();
        EXPECT_EQ("你好", nickname->markedText());
        EXPECT_EQ("", nickname->text());
        ime->space();
        settle();
        EXPECT_EQ("你好", nickname->text());
        EXPECT_EQ("", nickname->markedText());
    }

    // A click that moves the caret, with no key, moves the candidates along by the next frame.
    nickname->setText("你好啊");
    nickname->setSelectedRange({3, 0});
    advance(0.1);
    const CGRect atEnd = ime->told.caret;
    click(nickname->convertPointToView({2, 20}, nullptr));
    advance(0.1);
    EXPECT_NE(atEnd, caretInWindow(*nickname));
    EXPECT_EQ(caretInWindow(*nickname), ime->told.caret);
}

TEST_F(InputMethodTest, EditingThatEndsOrMovesCommitsTheCompositionIntoItsField) {
    struct Case {
        const char* what;
        void (*then)(InputMethodTest&);
        bool ageEdited;
        const char* age;  // after 啊 is typed
    };
    const Case cases[] = {
        // Clicked at its start; reached by Tab with the caret where it was.
        {"a click on another field", [](InputMethodTest& t) { t.click(*t.age); }, true, "啊26"},
        {"Tab", [](InputMethodTest& t) { t.host->postTabKey(); }, true, "26啊"},
        {"a click on empty space", [](InputMethodTest& t) { t.clickEmptySpace(); }, false, "26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickEmptySpace();
        nickname->setText("");
        age->setText("26");
        startComposing(*nickname);
        c.then(*this);
        settle();
        EXPECT_EQ(c.ageEdited, age->isFirstResponder());
        EXPECT_EQ("你好", nickname->text());
        EXPECT_EQ("", ime->preedit());
        // The next keys compose afresh where editing is now, if anywhere.
        EXPECT_EQ(c.ageEdited, ime->told.enabled);
        ime->type("a", "啊");
        ime->space();
        settle();
        EXPECT_EQ(c.age, age->text());
        EXPECT_EQ("你好", nickname->text());
    }
}

TEST_F(InputMethodTest, AScreenPushedOrPoppedTakesTheCompositionWithItsFieldBeforeItGoes) {
    // The screen below has a field of its own, where nothing of the screen above may land.
    auto upper = make<UIViewController>();
    auto upperField = std::make_shared<UITextField>(CGRect{20, 120, 300, 40});
    upper->view()->addSubview(upperField);
    struct Case {
        const char* what;
        bool push;
    };
    for (const Case c : {Case{"popped", false}, Case{"pushed", true}}) {
        SCOPED_TRACE(c.what);
        nickname->setText("");
        upperField->setText("");
        if (!c.push) {
            nav->pushViewController(upper, false);
            advance(1);
        }
        UITextField& leaving = c.push ? *nickname : *upperField;
        startComposing(leaving);
        if (c.push) nav->pushViewController(upper, true);
        else nav->popViewControllerAnimated(true);
        settle();
        // At once, while the screen has only begun to slide.
        EXPECT_EQ("你好", leaving.text());
        EXPECT_EQ("", ime->preedit());
        EXPECT_FALSE(ime->told.enabled);
        advance(1);
        UITextField& arrived = c.push ? *upperField : *nickname;
        click(arrived);
        ime->space();
        settle();
        EXPECT_EQ(" ", arrived.text());
        EXPECT_EQ("你好", leaving.text());
        if (c.push) {
            nav->popViewControllerAnimated(false);
            advance(1);
        }
    }
}

TEST_F(InputMethodTest, ASecretTheDigitPadsAndNoFieldTurnItOff) {
    struct Case {
        const char* what;
        UITextField* field;  // null: no field is edited
        bool hidden, digits;
        const char* typed;  // "nihao" as it reaches the field
    };
    const Case cases[] = {
        {"a secure field, as the desktop's password fields", password.get(), true, false, "nihao"},
        {"the phone pad", phone.get(), false, true, ""},
        {"the number pad", number.get(), false, true, ""},
        {"no field being edited", nullptr, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto* f : {nickname.get(), password.get(), phone.get(), number.get()}) f->setText("");
        // On in the nickname first.
        startComposing(*nickname);
        ime->space();
        settle();
        if (c.field) click(*c.field);
        else clickEmptySpace();
        EXPECT_FALSE(ime->told.enabled);
        EXPECT_EQ(c.hidden, ime->told.hiddenText);
        EXPECT_EQ(c.digits, ime->told.digitsOnly);
        ime->type("nihao", "你好");
        settle();
        EXPECT_EQ("", ime->preedit());
        EXPECT_EQ("你好", nickname->text());
        if (!c.field) continue;
        EXPECT_EQ("", c.field->markedText());
        EXPECT_EQ(c.typed, c.field->text());
        ime->type("138", "一三八");
        settle();
        EXPECT_EQ(std::string(c.typed) + "138", c.field->text());
    }
}

TEST_F(InputMethodTest, TheWindowLosingFocusDropsTheComposition) {
    startComposing(*nickname);
    host->postWindowFocus(false);
    settle();
    EXPECT_EQ("", nickname->markedText());
    EXPECT_EQ("", ime->preedit());
    host->postWindowFocus(true);
    settle();
    ime->windowGainedFocus();
    // Nothing of it comes back when editing ends, and the next keys compose afresh.
    EXPECT_TRUE(nickname->isFirstResponder());
    ime->type("a", "啊");
    settle();
    EXPECT_EQ("啊", nickname->markedText());
    clickEmptySpace();
    EXPECT_EQ("啊", nickname->text());
}

}  // namespace
