// The desktop's input method follows editing through the window (no display needed): it is on
// exactly while a field that takes any text is edited, off for a secret, the digit pads and a
// field behind an alert, told as editing starts, moves and ends; what it composes goes into the
// field it was typed in before any press acts, on every road editing takes away from it and when
// the window loses the keyboard's focus; what it composes in a popup of its own ends as editing
// leaves the field; each part of a composition is drawn as it asks. Each case runs with an input
// method that commits on request (as ibus does) and with one that commits only as the focus
// object changes (as fcitx5 does).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/render/ViewRenderer.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// When an input method commits what it composes without a key that picks it.
enum class Commits {
    OnRequest,      // when asked (ibus)
    AsFocusMoves,   // only as the focus object changes, and as it resets (fcitx5's frontend)
};

// An input method with a pinyin engine, as the window meets it: it composes only while the
// window last said it may (when told of an editor, or when the window gains the keyboard's
// focus, as the desktop asks then), shows its candidates where it was last told the caret is,
// commits into whatever the window routes its next text to, and passes keys on while off.
class PinyinStandIn : public render::InputMethod {
public:
    PinyinStandIn(render::WindowHost& host, Commits commits) : m_host(host), m_commits(commits) {}

    // The window tells of another editor as the focus object changing.
    void editorChanged() override {
        if (m_commits == Commits::AsFocusMoves) commitPreedit();
        told = m_host.inputMethodAnswer();
    }
    void caretMoved() override { told.caret = m_host.inputMethodAnswer().caret; }
    // Either kind ends what it composes in its own popup as it is asked to commit or reset.
    void commit() override {
        m_inPopup.clear();
        if (m_commits == Commits::OnRequest) commitPreedit();
    }
    void reset() override {
        m_inPopup.clear();
        if (m_commits == Commits::AsFocusMoves) commitPreedit();
        m_preedit.clear();
    }

    // The window gained or lost the keyboard's focus: the focus object changed too.
    void windowFocusChanged(bool focused) {
        if (m_commits == Commits::AsFocusMoves) commitPreedit();
        if (focused) told = m_host.inputMethodAnswer();
    }
    // `pinyin` typed: while on, its `characters` are composed; while off, its keys go on as typed.
    void type(const std::string& pinyin, const std::string& characters) {
        if (!told.enabled) {
            for (char c : pinyin) m_host.postText(std::string(1, c));
            return;
        }
        m_preedit += characters;
        m_host.sendInputMethodEvent(m_preedit, "");
    }
    // `pinyin` typed while it composes in a popup of its own, sending the window nothing (ibus'
    // pinyin after `u`).
    void typeInPopup(const std::string& pinyin) { m_inPopup += pinyin; }
    const std::string& inPopup() const { return m_inPopup; }
    // Space takes the first candidate, or is a space.
    void space() {
        if (m_preedit.empty()) m_host.postText(" ");
        else m_host.sendInputMethodEvent("", std::exchange(m_preedit, {}));
    }
    // The caret moved inside the composition, `units` UTF-16 units into it, shown or hidden, with
    // the parts drawn as `formats` ask.
    void moveCaretInComposition(int units, std::vector<MarkedTextFormat> formats = {}, bool caretShown = true) {
        m_host.sendInputMethodEvent(m_preedit, "", units, formats, caretShown);
    }
    const std::string& preedit() const { return m_preedit; }

    render::InputMethodAnswer told;  // what the window said last

private:
    void commitPreedit() {
        if (!m_preedit.empty()) m_host.sendInputMethodEvent("", std::exchange(m_preedit, {}));
    }
    render::WindowHost& m_host;
    Commits m_commits;
    std::string m_preedit;
    std::string m_inPopup;
};

// A form as the app's profile screens have it: a click on empty space ends editing.
class InputMethodTest : public test::UITest, public ::testing::WithParamInterface<Commits> {
public:
    void SetUp() override {
        test::UITest::SetUp();
        windowWasFocused = TextInput::windowFocused();
        nav = make<UINavigationController>(form);
        ui().setRoot(nav);
        UIView& view = *form->view();
        tap = make<UITapGestureRecognizer>();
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
        ime = std::make_shared<PinyinStandIn>(*host, GetParam());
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
        loseWindowFocus();
        host->postWindowFocus(true);
        settle();
        ime->windowFocusChanged(true);
    }
    void loseWindowFocus() {
        host->postWindowFocus(false);
        settle();
        ime->windowFocusChanged(false);
        settle();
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
    std::shared_ptr<UITapGestureRecognizer> tap;  // ends editing
    std::shared_ptr<UITextField> nickname, age, password, phone, number;
    std::unique_ptr<render::WindowHost> host;
    std::shared_ptr<PinyinStandIn> ime;
    bool windowWasFocused = false;
};

TEST_P(InputMethodTest, EditingAFieldThatTakesTextTurnsItOnAtOnceWithTheCaret) {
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

TEST_P(InputMethodTest, EditingThatEndsOrMovesCommitsTheCompositionIntoItsField) {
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

TEST_P(InputMethodTest, AScreenPushedOrPoppedTakesTheCompositionWithItsFieldBeforeItGoes) {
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

TEST_P(InputMethodTest, ASecretTheDigitPadsAndNoFieldTurnItOff) {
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

TEST_P(InputMethodTest, TheWindowLosingFocusLeavesTheCompositionInItsField) {
    startComposing(*nickname);
    loseWindowFocus();
    EXPECT_EQ("你好", nickname->text());
    EXPECT_EQ("", nickname->markedText());
    EXPECT_EQ("", ime->preedit());
    host->postWindowFocus(true);
    settle();
    ime->windowFocusChanged(true);
    // Still edited; the next keys compose afresh after it.
    EXPECT_TRUE(nickname->isFirstResponder());
    ime->type("ab", "阿布");
    settle();
    EXPECT_EQ("阿布", nickname->markedText());
    ime->space();
    settle();
    EXPECT_EQ("你好阿布", nickname->text());

    // An input method that commits as the focus goes (in the same turn of the desktop loop):
    // what it commits goes in, in place of what was shown, once.
    clickEmptySpace();
    nickname->setText("");
    startComposing(*nickname);
    host->postWindowFocus(false);
    host->postText("你好吗", true);
    settle();
    ime->windowFocusChanged(false);
    settle();
    EXPECT_EQ("你好吗", nickname->text());
    EXPECT_EQ("", nickname->markedText());
}

TEST_P(InputMethodTest, LeavingAFieldEndsWhatTheInputMethodComposesInItsOwnPopup) {
    struct Case {
        const char* how;
        void (*leave)(InputMethodTest&);
        void (*back)(InputMethodTest&);  // to the form as it was
    };
    const auto nothing = [](InputMethodTest&) {};
    const Case cases[] = {
        {"a click on another field", [](InputMethodTest& t) { t.click(*t.age); }, nothing},
        {"Tab", [](InputMethodTest& t) { t.host->postTabKey(); }, nothing},
        {"a click on empty space", [](InputMethodTest& t) { t.clickEmptySpace(); }, nothing},
        {"a screen pushed over it", [](InputMethodTest& t) { t.nav->pushViewController(std::make_shared<UIViewController>(), true); },
         [](InputMethodTest& t) { t.nav->popViewControllerAnimated(false); }},
        {"the field taken away", [](InputMethodTest& t) { t.nickname->removeFromSuperview(); },
         [](InputMethodTest& t) { t.form->view()->addSubview(t.nickname); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        clickEmptySpace();
        nickname->setText("王");
        click(*nickname);
        ime->typeInPopup("ushijie");
        c.leave(*this);
        settle();
        advance(0.1);
        EXPECT_EQ("", ime->inPopup()) << "its popup closed";
        EXPECT_EQ("王", nickname->text());
        c.back(*this);
        advance(1);
    }
}

TEST_P(InputMethodTest, APressAnywhereButOnTheCompositionCommitsItBeforeItActs) {
    // What a press sets off reads the nickname as it acts; a click ends no editing by itself.
    tap->setEnabled(false);
    std::string seen;
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame({20, 400, 100, 40});
    button->setTitle("确认");
    button->addHandler([&](UIControl&) { seen = nickname->text(); }, UIControlEventTouchDown);
    form->view()->addSubview(button);
    auto barButton = UIButton::buttonWithType(UIButtonType::System);
    barButton->setFrame({0, 0, 60, 30});
    barButton->setTitle("提交");
    barButton->addHandler([&](UIControl&) { seen = nickname->text(); }, UIControlEventTouchUpInside);
    form->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(barButton));
    advance(1);
    struct Case {
        const char* what;
        void (*press)(InputMethodTest&, UIView& button, UIView& barButton);
        const char* seen;    // by the press's action
        const char* text;    // the nickname's, afterwards
        const char* marked;  // still composing
        bool editing;        // the nickname still
    };
    const Case cases[] = {
        {"a button, as it goes down", [](InputMethodTest& t, UIView& b, UIView&) { t.click(b); }, "你好王", "你好王", "", true},
        {"a bar button", [](InputMethodTest& t, UIView&, UIView& b) { t.click(b); }, "你好王", "你好王", "", true},
        {"the bar's empty middle, which does nothing", [](InputMethodTest& t, UIView&, UIView&) { t.click(CGPoint{187, 40}); },
         "", "你好王", "", true},
        {"another field", [](InputMethodTest& t, UIView&, UIView&) { t.click(*t.age); }, "", "你好王", "", false},
        {"the field past the composition", [](InputMethodTest& t, UIView&, UIView&) { t.click(t.nickname->convertPointToView({290, 20}, nullptr)); },
         "", "你好王", "", true},
        // Its last character, before the caret at its end.
        {"the composition itself",
         [](InputMethodTest& t, UIView&, UIView&) {
             const CGRect caret = t.nickname->caretRect();
             t.click(t.nickname->convertPointToView({caret.x() - 6, caret.midY()}, nullptr));
         },
         "", "王", "你好", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nickname->resignFirstResponder();
        nickname->setText("王");
        startComposing(*nickname);  // clicked at its start
        seen.clear();
        c.press(*this, *button, *barButton);
        EXPECT_EQ(c.seen, seen);
        EXPECT_EQ(c.text, nickname->text());
        EXPECT_EQ(c.marked, nickname->markedText());
        EXPECT_EQ(c.editing, nickname->isFirstResponder());
    }
}

TEST_P(InputMethodTest, TheCaretStandsInTheCompositionWhereTheInputMethodPutsIt) {
    click(*nickname);
    refocusWindow();
    ime->type("nihaozhongguo", "你好中国");
    settle();
    struct Case {
        int caret;           // UTF-16 units into the composition, as the input method says
        const char* before;  // what stands before it
    };
    for (const Case c : {Case{3, "你好中"}, Case{0, ""}, Case{1, "你"}, Case{4, "你好中国"}}) {
        SCOPED_TRACE(c.before);
        ime->moveCaretInComposition(c.caret);
        settle();
        ASSERT_EQ("你好中国", nickname->markedText());
        // Where the caret of a field holding only what stands before it is.
        age->setText(c.before);
        EXPECT_EQ(age->caretRect().x(), nickname->caretRect().x());
        // The candidates show under it.
        advance(0.1);
        EXPECT_EQ(caretInWindow(*nickname), ime->told.caret);
    }
}

TEST_P(InputMethodTest, EachPartOfTheCompositionIsDrawnAsTheInputMethodAsks) {
    nickname->setBackgroundColor(UIColor::whiteColor());
    click(*nickname);
    refocusWindow();
    ime->type("nihaozhongguo", "你好中国");
    settle();
    // The columns of a character of the composition, from where a field holding what stands
    // before it has its caret to where one holding it too has.
    const auto columnsOf = [&](const char* before, const char* through) {
        age->setText(before);
        const CGFloat from = age->caretRect().x();
        age->setText(through);
        return std::make_pair(static_cast<int>(from) + 3, static_cast<int>(age->caretRect().x()) - 1);
    };
    const CGRect line = nickname->caretRect();
    const auto count = [&](const std::shared_ptr<UIImage>& picture, std::pair<int, int> columns, auto&& counted) {
        int n = 0;
        for (int x = columns.first; x < columns.second; ++x)
            for (int y = static_cast<int>(line.y()); y < static_cast<int>(line.maxY()) + 2; ++y) n += counted(picture->pixel(x, y));
        return n;
    };
    const auto blue = [](unsigned argb) { return static_cast<int>(argb & 0xFF) - static_cast<int>((argb >> 16) & 0xFF) > 30; };
    const auto drawn = [&](std::vector<MarkedTextFormat> formats) {
        ime->moveCaretInComposition(0, std::move(formats));
        settle();
        return render::renderView(*nickname, 1);
    };
    // Converting 你好中 (highlighted, not underlined), 国 not yet (underlined), as fcitx5 asks.
    const auto asked = drawn({{0, 3, false, true}, {3, 4, true, false}});
    const auto plainLast = drawn({{0, 3, false, true}});
    const auto allUnderlined = drawn({{0, 3, true, true}, {3, 4, true, false}});
    const auto nothingAsked = drawn({});
    const auto first = columnsOf("", "你"), third = columnsOf("你好", "你好中"), last = columnsOf("你好中", "你好中国");
    EXPECT_GT(count(asked, first, blue), 100);
    EXPECT_GT(count(asked, third, blue), 100);
    EXPECT_EQ(0, count(asked, last, blue));
    // Underlined only where asked: the pictures differ under 国 alone, and under 你好中 once
    // it is asked there too.
    const auto differs = [&](const std::shared_ptr<UIImage>& a, const std::shared_ptr<UIImage>& b, std::pair<int, int> columns) {
        int n = 0;
        for (int x = columns.first; x < columns.second; ++x)
            for (int y = 0; y < static_cast<int>(nickname->bounds().height()); ++y) n += a->pixel(x, y) != b->pixel(x, y);
        return n;
    };
    EXPECT_GT(differs(asked, plainLast, last), 3) << "国 underlined";
    EXPECT_EQ(0, differs(asked, plainLast, first));
    EXPECT_EQ(0, differs(asked, allUnderlined, last));
    EXPECT_GT(differs(asked, allUnderlined, first), 3) << "你 not underlined";
    // Asked nothing, all of it is underlined and nothing highlighted.
    EXPECT_EQ(0, count(nothingAsked, first, blue));
    EXPECT_EQ(0, differs(nothingAsked, allUnderlined, last));
}

TEST_P(InputMethodTest, AHiddenCaretIsNotDrawnAndTheCandidatesStillShowWhereItStands) {
    nickname->setBackgroundColor(UIColor::whiteColor());
    click(*nickname);
    refocusWindow();
    TextInput::setWindowFocused(true);  // the caret shows only in a window with the focus
    ime->type("nihaozhongguo", "你好中国");
    settle();
    struct Case {
        bool shown;
        int caretPixels;  // at least, or none
    };
    for (const Case c : {Case{true, 20}, Case{false, 0}}) {
        SCOPED_TRACE(c.shown ? "shown" : "hidden");
        // After 你好, where fcitx5's cursor stands in the pinyin it has not converted yet.
        ime->moveCaretInComposition(2, {}, c.shown);
        settle();
        age->setText("你好");
        const CGRect caret = nickname->caretRect();
        EXPECT_EQ(age->caretRect().x(), caret.x());
        const auto picture = render::renderView(*nickname, 1);
        int caretBlue = 0;
        for (int x = static_cast<int>(caret.x()) - 1; x < static_cast<int>(caret.x()) + 3; ++x)
            for (int y = static_cast<int>(caret.y()); y < static_cast<int>(caret.maxY()); ++y) {
                const unsigned argb = picture->pixel(x, y);
                caretBlue += (argb & 0xFF) > 0xC0 && ((argb >> 16) & 0xFF) < 0x60;
            }
        if (c.caretPixels) EXPECT_GE(caretBlue, c.caretPixels);
        else EXPECT_EQ(0, caretBlue);
        // The candidates show under it, shown or not, as under a desktop line edit's.
        advance(0.1);
        EXPECT_EQ(caretInWindow(*nickname), ime->told.caret);
    }
}

TEST_P(InputMethodTest, NothingTypedUnderAnAlertReachesTheFieldBehindIt) {
    startComposing(*nickname);
    // An alert comes up as a reply arrives, while the nickname is edited.
    auto alert = std::make_shared<UIAlertView>("温馨提示", "", std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                               std::vector<std::string>{"确定"});
    alert->show();
    advance(0.1);
    // What was being composed went into the field as the alert showed; the input method is off.
    EXPECT_EQ("你好", nickname->text());
    EXPECT_EQ("", nickname->markedText());
    EXPECT_FALSE(ime->told.enabled);
    ime->space();
    ime->type("x", "兮");
    for (const char* key : {"Backspace", "Left", "Ctrl+A", "Tab"}) host->postKey(key);
    settle();
    EXPECT_EQ("你好", nickname->text());
    EXPECT_EQ(2u, nickname->selectedRange().location);
    EXPECT_EQ(0u, nickname->selectedRange().length);
    EXPECT_TRUE(nickname->isFirstResponder());
    // Return answers the alert; then the field takes the keys again.
    host->postReturnKey();
    settle();
    advance(1);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(ime->told.enabled);
    ime->type("a", "啊");
    ime->space();
    settle();
    EXPECT_EQ("你好啊", nickname->text());
}

TEST_P(InputMethodTest, ADelegateAskedWhetherEditingMayEndSeesTheComposedText) {
    // A required nickname: editing may leave it only with something in it.
    struct Required : UITextFieldDelegate {
        std::vector<std::string> asked;
        bool textFieldShouldEndEditing(UITextField& f) override {
            asked.push_back(f.text());
            return !f.text().empty();
        }
    };
    auto required = std::make_shared<Required>();
    nickname->setDelegate(required);
    struct Case {
        const char* how;
        void (*leave)(InputMethodTest&);
    };
    const Case cases[] = {
        {"Tab", [](InputMethodTest& t) { t.host->postTabKey(); }},
        {"a click on another field", [](InputMethodTest& t) { t.click(*t.age); }},
        {"code", [](InputMethodTest& t) { t.age->becomeFirstResponder(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        clickEmptySpace();
        nickname->setText("");
        startComposing(*nickname);
        required->asked.clear();
        c.leave(*this);
        settle();
        EXPECT_EQ(std::vector<std::string>{"你好"}, required->asked);
        EXPECT_TRUE(age->isFirstResponder());
        EXPECT_EQ("你好", nickname->text());
    }
}

TEST_P(InputMethodTest, AChangeThatEndsEditingEndsItOnce) {
    // The nickname's change action ends editing as soon as it holds something.
    struct Counting : UITextFieldDelegate {
        int ended = 0;
        void textFieldDidEndEditing(UITextField&) override { ++ended; }
    };
    auto counting = std::make_shared<Counting>();
    nickname->setDelegate(counting);
    UITextField* field = nickname.get();
    int endActions = 0;
    nickname->addHandler([field](UIControl&) {
        if (!field->text().empty()) field->resignFirstResponder();
    }, UIControlEventEditingChanged);
    nickname->addHandler([&endActions](UIControl&) { ++endActions; }, UIControlEventEditingDidEnd);
    struct Case {
        const char* how;
        void (*leave)(InputMethodTest&);
    };
    const Case cases[] = {
        {"Tab", [](InputMethodTest& t) { t.host->postTabKey(); }},
        {"code", [](InputMethodTest& t) { t.nickname->resignFirstResponder(); }},
        {"a click on empty space", [](InputMethodTest& t) { t.clickEmptySpace(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        nickname->setText("");
        startComposing(*nickname);
        counting->ended = endActions = 0;
        c.leave(*this);
        settle();
        EXPECT_EQ("你好", nickname->text());
        EXPECT_FALSE(nickname->isFirstResponder());
        EXPECT_EQ(1, counting->ended);
        EXPECT_EQ(1, endActions);
    }
}

std::string commitsName(const ::testing::TestParamInfo<Commits>& info) {
    return info.param == Commits::OnRequest ? "CommittingOnRequest" : "CommittingAsFocusMoves";
}
INSTANTIATE_TEST_SUITE_P(InputMethods, InputMethodTest, ::testing::Values(Commits::OnRequest, Commits::AsFocusMoves), commitsName);

}  // namespace
