// The window host repaints only what the views mark: after every step of editing, and at the
// end of every frame on the way, the picture it keeps equals a fresh render of the whole tree,
// pixel for pixel. A change that draws somewhere it did not mark (a caret past the field's
// edge, text scrolled sideways, a selection, the input method's underline, a caret blinking)
// would leave stale pixels on the desktop; here it shows as a difference and where it lies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Value.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "tests/support/CardList.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeptPicture.h"

using namespace pf;

namespace {

using C = TextCommand;

// Fixture shared by the editing test: a tinted backdrop holding two text fields and a text view,
// all added before any picture is kept. The clipboard is switched to in-process mode and emptied
// here, then switched back in TearDown, so the text view's Cut step starts from the same empty
// clipboard on every run. Each case replaces `kept` with a fresh picture before its steps run.
class RepaintIntegrityTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Paired with setClipboardInProcessOnly(false) in TearDown; emptying the clipboard on the
        // next line depends on this mode being set first.
        setClipboardInProcessOnly(true);
        setClipboardText("");
        // A backdrop that is not the window's own colour, so stale pixels differ from fresh ones.
        backdrop = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
        backdrop->setBackgroundColor(UIColor::colorWithRGBA(0.9, 0.95, 1, 1));
        window().addSubview(backdrop);
        // The two fields sit one above the other, 50 points apart, with the text view below them.
        // The Tab case's steps expect editing to move first, second, text view in that order.
        first = std::make_shared<UITextField>(CGRect{20, 80, 200, 30});
        first->setFont(UIFont::systemFontOfSize(15));
        first->setBackgroundColor(UIColor::whiteColor());
        backdrop->addSubview(first);
        second = std::make_shared<UITextField>(CGRect{20, 130, 200, 30});
        second->setFont(UIFont::systemFontOfSize(15));
        second->setBackgroundColor(UIColor::whiteColor());
        backdrop->addSubview(second);
        textView = std::make_shared<UITextView>(CGRect{20, 200, 220, 90});
        textView->setFont(UIFont::systemFontOfSize(15));
        backdrop->addSubview(textView);
        // Pending work is run and a tenth of a second passes, so the initial layout settles before
        // any test creates a KeptPicture from the window.
        ui().runUntilIdle();
        advance(0.1);
    }
    // The kept picture was made from window(), so it is released before the base fixture tears the
    // window down. Window focus is cleared because the blink and text-view cases leave it set.
    void TearDown() override {
        kept.reset();
        TextInput::setWindowFocused(false);
        setClipboardInProcessOnly(false);
        UITest::TearDown();
    }
    // The step name is handed to the kept picture as the label for any difference it reports.
    void check(const std::string& step) { kept->expectNoStalePixels(step); }
    // Typed one character at a time, as keys come.
    static void type(UIResponder& r, const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = utf8SequenceLength(text, i);
            r.insertText(text.substr(i, n));
            i += n;
        }
    }

    // Parent of every view the tests add. Its tint differs from the window's own colour, so a
    // missed repaint shows as a mismatch.
    std::shared_ptr<UIView> backdrop;
    std::shared_ptr<UITextField> first, second;
    std::shared_ptr<UITextView> textView;
    // Null until a test creates it. Tests replace it once per case or pass, and it is reset before
    // the base teardown.
    std::unique_ptr<test::KeptPicture> kept;
};

// A labelled action. The label is passed to check after the action runs, so a difference is
// reported against the step that caused it.
struct Step {
    const char* what;
    std::function<void()> act;
};

// Each case runs against its own kept picture and ends with a checked reset. Every case therefore
// begins from empty, unfocused, non-secure fields, and the reset itself must repaint everything it
// clears.
TEST_F(RepaintIntegrityTest, EditingLeavesNoStalePixels) {
    UITextField& f = *first;
    UITextView& v = *textView;
    // Builds a step that sends one editing command. The shift flag goes to perform, and the
    // selecting steps use it. The input is captured by reference because f and v outlive the cases
    // array, while the command and flag are copied.
    auto key = [](TextInput& in, C c, bool shift = false) { return [&in, c, shift] { in.perform(c, shift); }; };
    // The string is captured by value, so each step owns its own text after the temporary argument
    // has gone.
    auto typed = [](UIResponder& r, std::string s) { return [&r, s] { type(r, s); }; };
    // Eight cases, each a named list of steps. The same f, second and v views are reused across
    // all of them, which is why the reset after each case matters.
    const struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a field: type, move, select with Shift, replace",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "hello world")},
          {"caret left", key(f, C::MoveLeft)},
          {"caret to the start", key(f, C::MoveLineStart)},
          {"Shift+Right", key(f, C::MoveRight, true)},
          {"Shift+Ctrl+Right", key(f, C::MoveWordRight, true)},
          {"the selection replaced", typed(f, "X")},
          {"select all", key(f, C::SelectAll)},
          {"deleted", key(f, C::DeleteBackward)}}},
        {"a field: select with a drag",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "drag across these words")},
          {"drag", [&] { driver().drag({30, 95}, {150, 95}, 0.3); }},
          {"drag back", [&] { driver().drag({150, 95}, {60, 95}, 0.3); }},
          {"click", [&] { driver().tap({100, 95}); }}}},
        {"a field: a long text scrolls sideways",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type past the edge", typed(f, "the quick brown fox jumps over the lazy dog again and again")},
          {"to the start", key(f, C::MoveLineStart)},
          {"word right", key(f, C::MoveWordRight)},
          {"to the end", key(f, C::MoveLineEnd)},
          {"select back to the start", key(f, C::MoveLineStart, true)},
          {"delete a word", key(f, C::DeleteWordForward)}}},
        {"a field: the caret blinks",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "abc")},
          {"focused", [] { TextInput::setWindowFocused(true); }},
          {"off", [&] { advance(0.5); }},
          {"on", [&] { advance(0.5); }},
          {"off again", [&] { advance(0.5); }},
          {"unfocused while off", [] { TextInput::setWindowFocused(false); }},
          {"focused again", [] { TextInput::setWindowFocused(true); }},
          {"editing ends while off", [&] { advance(0.5); f.resignFirstResponder(); }}}},
        {"a field: the input method's preedit",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "ni")},
          {"preedit", [&] { f.setMarkedText("hao"); }},
          {"preedit grows", [&] { f.setMarkedText("haoma"); }},
          {"committed", [&] { f.setMarkedText(""); type(f, "好吗"); }},
          {"preedit then dropped", [&] { f.setMarkedText("zai"); }},
          {"dropped", [&] { f.setMarkedText(""); }}}},
        {"Tab moves editing to the next field and back",
         {{"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "first")},
          {"select", key(f, C::SelectAll)},
          {"Tab", [&] { moveEditingToNextField(window(), false); }},
          {"type there", typed(*second, "second")},
          {"Tab on to the text view", [&] { moveEditingToNextField(window(), false); }},
          {"Shift+Tab", [&] { moveEditingToNextField(window(), true); }},
          {"Shift+Tab again", [&] { moveEditingToNextField(window(), true); }},
          {"editing ends", [&] { f.resignFirstResponder(); }}}},
        {"a secure field",
         {{"secure", [&] { f.setSecureTextEntry(true); }},
          {"begin editing", [&] { f.becomeFirstResponder(); }},
          {"type", typed(f, "password123password123password")},
          {"caret left", key(f, C::MoveLeft)},
          {"to the start", key(f, C::MoveLineStart)},
          {"backspace at the end", [&] { f.perform(C::MoveLineEnd); f.perform(C::DeleteBackward); }},
          {"shown in clear", [&] { f.setSecureTextEntry(false); }}}},
        {"a text view: lines, caret, selection, scrolling",
         {{"begin editing", [&] { v.becomeFirstResponder(); }},
          {"type a line", typed(v, "first line of text")},
          {"new lines past the bottom", typed(v, "\nsecond\nthird\nfourth\nfifth\nsixth\nseventh")},
          {"up", key(v, C::MoveUp)},
          {"to the document start", key(v, C::MoveDocumentStart)},
          {"Shift+Down", key(v, C::MoveDown, true)},
          {"Shift+Down again", key(v, C::MoveDown, true)},
          {"to the end", key(v, C::MoveDocumentEnd)},
          {"a paragraph wraps", typed(v, " and a long paragraph that wraps onto the next lines of the view")},
          {"preedit", [&] { v.setMarkedText("pinyin"); }},
          {"committed", [&] { v.setMarkedText(""); type(v, "拼音"); }},
          {"select all", key(v, C::SelectAll)},
          {"cut", key(v, C::Cut)},
          {"drag selects", [&] { v.becomeFirstResponder(); typed(v, "one two three")(); driver().drag({30, 212}, {120, 212}, 0.3); }},
          {"blink", [&] { TextInput::setWindowFocused(true); advance(0.5); }},
          {"blink on", [&] { advance(0.5); }}}},
    };
    // The window at its first size, a sharp desktop's and one scaled in between.
    for (const double scale : {1.0, 1.5, 2.0}) {
        // Three scales times eight cases gives 24 runs. Within one scale the cases run in order,
        // each after the previous case's reset.
        for (const Case& c : cases) {
            // std::to_string prints six decimals, so a failure at 1.5 is labelled "… at 1.500000
            // pixels a point".
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale) + " pixels a point");
            // A new picture per case keeps a difference left by one case from being blamed on the
            // next.
            kept = std::make_unique<test::KeptPicture>(window(), scale);
            for (const Step& s : c.steps) {
                // The comparison runs after every step rather than only at the end. A stale region
                // caused by an intermediate state, such as a blink or a preedit later dropped, is
                // caught at that step.
                s.act();
                check(s.what);
            }
            // The next row starts from the same empty fields.
            TextInput::setWindowFocused(false);
            // The responder still editing may not be f. After the Tab case it can be the second
            // field, and after the text-view case it is v, so whichever responder is first is
            // resigned.
            if (auto r = UIResponder::firstResponder()) r->resignFirstResponder();
            // Only the secure case turns secure entry on. Clearing it here keeps later cases from
            // typing into a masked field.
            f.setSecureTextEntry(false);
            f.setText("");
            second->setText("");
            v.setText("");
            // Ending editing and clearing three texts must repaint exactly what they covered, so
            // the reset is checked like any step.
            check("reset");
        }
    }
}

// What a label or an image view draws past its bounds is repainted with it: text taller than
// the label (drawn from its top, running below it), a label's shadow, a picture larger than its
// image view, before and after each change, and when something else changes beneath that part.
TEST_F(RepaintIntegrityTest, ContentPastItsBoundsLeavesNoStalePixels) {
    // The label is 10 points tall with a 24-point font, so its text runs below its bounds. The
    // later 30-point font runs further still.
    auto label = std::make_shared<UILabel>(CGRect{20, 320, 100, 10});
    label->setFont(UIFont::systemFontOfSize(24));
    // A red shadow offset 6 points down lies partly below this 20-point-tall label.
    auto shadowed = std::make_shared<UILabel>(CGRect{200, 320, 100, 20});
    shadowed->setShadowColor(UIColor::redColor());
    shadowed->setShadowOffset({0, 6});
    shadowed->setText("shadowed");
    // With Center mode, the 80 x 80 image set later overhangs this 40 x 40 view by (80 − 40) / 2 =
    // 20 points on every side, spanning x 20 to 100. The 60 x 60 green image overhangs by 10.
    auto picture = std::make_shared<UIImageView>(CGRect{40, 420, 40, 40});
    picture->setContentMode(UIViewContentMode::Center);
    auto beneath = std::make_shared<UIView>(CGRect{10, 400, 10, 10});  // under the picture's far corner only
    // Made once and reused by the "smaller picture" and "top left corner" steps.
    auto green = UIImage::imageWithColor(*UIColor::greenColor(), {60, 60});
    const Step steps[] = {
        {"a label in a window", [&] { label->setText("Tall text"); backdrop->addSubview(label); }},
        {"its text changed", [&] { label->setText("Other"); }},
        {"its text gone", [&] { label->setText(""); }},
        {"and back, in another colour", [&] { label->setText("Again"); label->setTextColor(UIColor::redColor()); }},
        {"a smaller font", [&] { label->setFont(UIFont::systemFontOfSize(9)); }},
        {"a larger one", [&] { label->setFont(UIFont::systemFontOfSize(30)); }},
        {"moved", [&] { label->setCenter({90, 340}); }},
        {"a label with a shadow", [&] { backdrop->addSubview(shadowed); }},
        {"its text changed", [&] { shadowed->setText("other text"); }},
        {"a large picture in a small image view", [&] {
             // Added before the picture, so it lies beneath it in the backdrop's subviews.
             backdrop->addSubview(beneath);
             picture->setImage(UIImage::imageWithColor(*UIColor::blueColor(), {80, 80}));
             backdrop->addSubview(picture);
         }},
        {"a view under its far corner changes", [&] { beneath->setBackgroundColor(UIColor::redColor()); }},
        {"a smaller picture", [&] { picture->setImage(green); }},
        {"no picture", [&] { picture->setImage(nullptr); }},
        {"a picture by its top left corner", [&] { picture->setContentMode(UIViewContentMode::TopLeft); picture->setImage(green); }},
        {"fitted", [&] { picture->setContentMode(UIViewContentMode::ScaleAspectFit); }},
        {"removed", [&] { picture->removeFromSuperview(); }},
    };
    // After each pass, the views are taken out and the label's font and position are restored. The
    // second pass's first step can then add the label again to a backdrop without leftovers. The
    // picture is already removed by the last step.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::to_string(scale) + " pixels a point");
        kept = std::make_unique<test::KeptPicture>(window(), scale);
        for (const Step& s : steps) {
            s.act();
            check(s.what);
        }
        label->removeFromSuperview();
        shadowed->removeFromSuperview();
        beneath->removeFromSuperview();
        // The "fitted" step left ScaleAspectFit on the picture, and the next pass expects Center
        // again.
        picture->setContentMode(UIViewContentMode::Center);
        label->setFont(UIFont::systemFontOfSize(24));
        // {70, 325} is the centre of the label's original frame {20, 320, 100, 10}, undoing the
        // "moved" step.
        label->setCenter({70, 325});
    }
}

// A shadow reaches past its view by its offset and radius: moving, hiding, fading or changing
// the shadowed view repaints all the shadow covered and covers, at whole and fractional scales.
TEST_F(RepaintIntegrityTest, AShadowLeavesNoStalePixels) {
    // A mostly opaque black box with rounded corners. It is not in the window until the first
    // step, so its arrival with a shadow is the first thing checked.
    auto box = std::make_shared<UIView>(CGRect{60, 330, 120, 40});
    box->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 0, 0.8));
    box->layer()->setCornerRadius(4);
    const Step steps[] = {
        {"a box with a toast's shadow shows", [&] {
             // The shadow is fully set before the box is added, so the box enters the window
             // already shadowed.
             box->layer()->setShadowColor(UIColor::blackColor());
             box->layer()->setShadowOpacity(0.8);
             box->layer()->setShadowRadius(6);
             box->layer()->setShadowOffset({4, 4});
             backdrop->addSubview(box);
         }},
        {"moved a little", [&] { box->setCenter({125, 352}); }},
        {"moved away", [&] { box->setCenter({200, 450}); }},
        {"a longer offset", [&] { box->layer()->setShadowOffset({12, 16}); }},
        {"a wider radius", [&] { box->layer()->setShadowRadius(14); }},
        {"a narrower one", [&] { box->layer()->setShadowRadius(2); }},
        {"another colour", [&] { box->layer()->setShadowColor(UIColor::redColor()); }},
        {"a path to the left", [&] { box->layer()->setShadowPath(CGRect{-50, 0, 30, 30}); }},
        {"no path", [&] { box->layer()->setShadowPath(std::nullopt); }},
        {"masked to its bounds", [&] { box->setClipsToBounds(true); }},
        {"not masked", [&] { box->setClipsToBounds(false); }},
        {"no opacity", [&] { box->layer()->setShadowOpacity(0); }},
        {"some again", [&] { box->layer()->setShadowOpacity(0.5); }},
        {"hidden", [&] { box->setHidden(true); }},
        {"shown", [&] { box->setHidden(false); }},
        {"faded out", [&] {
             // The fade lasts 0.3 s and half a second passes, so it has finished when the step is
             // checked.
             UIView::animateWithDuration(0.3, [&] { box->setAlpha(0); });
             advance(0.5);
         }},
        {"faded in", [&] {
             UIView::animateWithDuration(0.3, [&] { box->setAlpha(1); });
             advance(0.5);
         }},
        {"removed", [&] { box->removeFromSuperview(); }},
    };
    // Three scales, including the fractional 1.25 where shadow edges fall between pixels.
    for (const double scale : {1.0, 2.0, 1.25}) {
        SCOPED_TRACE(std::to_string(scale) + " pixels a point");
        kept = std::make_unique<test::KeptPicture>(window(), scale);
        for (const Step& s : steps) {
            s.act();
            check(s.what);
        }
        // {120, 350} is the centre of the box's starting frame {60, 330, 120, 40}. Offset and
        // radius are restored here, while colour and opacity are set again by the first step. The
        // box was removed by the last step and is added again by the first.
        box->setCenter({120, 350});
        box->layer()->setShadowOffset({4, 4});
        box->layer()->setShadowRadius(6);
    }
}

// A window of some shape, and its device scale.
struct WindowShape {
    // Label used in the trace message.
    const char* what;
    // Window size in points, also used in the generated test name.
    CGSize size;
    // Device scale handed to the kept picture along with the size.
    double ratio;
};

// The window shows exactly what a whole paint of its picture shows after every frame, whatever
// its size and device scale: where the screen is scaled by a fraction, with margins above and
// below or at the sides, the parts of the window a frame updates meet the parts of the picture
// it painted again, pixel for pixel, through scrolling, a fling, a list's texts and buttons
// changing, a carousel turning and a push.
class WindowRepaintTest : public test::UITest, public ::testing::WithParamInterface<WindowShape> {
protected:
    // A list of cards under a carousel of coloured pages, in a navigation controller.
    void SetUp() override {
        // Screen layout: a 150-point carousel from y 64, with the card list filling the rest of a
        // 667-point screen, from 214 = 64 + 150 with height 453 = 667 − 214. Both sit inside a
        // navigation controller set as the root.
        UITest::SetUp();
        auto screen = make<UIViewController>();
        screen->view()->setBackgroundColor(UIColor::colorWithRGBA(0.95, 0.95, 0.97, 1));
        carousel = std::make_shared<UIScrollView>(CGRect{0, 64, 375, 150});
        // Paging over three 375-point pages; the content is 1125 points wide.
        carousel->pagingEnabled = true;
        carousel->setContentSize({375 * 3, 150});
        const UIColorPtr colours[] = {UIColor::colorWithRGBA(0.9, 0.3, 0.2, 1), UIColor::colorWithRGBA(0.2, 0.6, 0.9, 1),
                                      UIColor::colorWithRGBA(0.3, 0.8, 0.4, 1)};
        for (int i = 0; i < 3; ++i) {
            // Pages start at x 0, 375 and 750, which are the offsets the carousel steps scroll to.
            auto page = std::make_shared<UILabel>(CGRect{375.0 * i, 0, 375, 150});
            page->setBackgroundColor(colours[i]);
            page->setText("第" + std::to_string(i + 1) + "页");
            page->setTextAlignment(NSTextAlignment::Center);
            carousel->addSubview(page);
        }
        screen->view()->addSubview(carousel);
        // The helper's reward labels and buttons are kept so a step can change their texts after
        // layout.
        auto cards = test::makeCardList({0, 214, 375, 453});
        list = cards.list;
        rewards = cards.rewards;
        buttons = cards.buttons;
        screen->view()->addSubview(list);
        nav = make<UINavigationController>(screen);
        ui().setRoot(nav);
        advance(0.1);
    }
    // The kept picture is released before the base fixture tears down the window it was made from.
    void TearDown() override {
        kept.reset();
        UITest::TearDown();
    }

    std::shared_ptr<UIScrollView> carousel, list;
    std::vector<std::shared_ptr<UILabel>> rewards;
    std::vector<std::shared_ptr<UIButton>> buttons;
    std::shared_ptr<UINavigationController> nav;
    std::unique_ptr<test::KeptPicture> kept;
};

// One picture is kept across all eight steps, so each step starts from whatever the earlier steps
// left on screen.
TEST_P(WindowRepaintTest, TheWindowEqualsAWholePaintOfItsPictureAfterEveryFrame) {
    const Step steps[] = {
        {"the list dragged up", [&] { driver().drag({187, 600}, {187, 300}, 0.4); advance(0.5); }},
        {"the wheel turned", [&] { driver().wheel({187, 500}, {0, 130}); advance(0.2); }},
        {"a fling", [&] { driver().drag({187, 350}, {187, 550}, 0.2, 1500); advance(2); }},
        {"the rewards change and the tasks are done", [&] {
             // Reward texts run from 150 upward in tens: index 0 reads 150, index 2 reads 170.
             for (std::size_t i = 0; i < rewards.size(); ++i) rewards[i]->setText("奖励" + std::to_string(150 + 10 * i) + "金币");
             for (const auto& b : buttons) b->setTitle("已完成");
             advance(0.1);
         }},
        {"the carousel turns", [&] { carousel->setContentOffset({375, 0}, true); advance(0.6); }},
        {"and turns on", [&] { carousel->setContentOffset({750, 0}, true); advance(0.6); }},
        {"a screen pushed", [&] {
             auto next = make<UIViewController>();
             next->view()->setBackgroundColor(UIColor::whiteColor());
             nav->pushViewController(next, true);
             advance(0.6);
         }},
        {"and popped", [&] { nav->popViewControllerAnimated(true); advance(0.6); }},
    };
    const WindowShape& w = GetParam();
    // Width and height are truncated to whole points for the message, and the ratio prints with
    // six decimals, for example 1.250000.
    SCOPED_TRACE(std::string(w.what) + ": " + std::to_string(static_cast<int>(w.size.width)) + " x " +
                 std::to_string(static_cast<int>(w.size.height)) + " at " + std::to_string(w.ratio));
    // This constructor takes the shape's size and ratio, so each parameter checks a differently
    // shaped and scaled window.
    kept = std::make_unique<test::KeptPicture>(window(), w.size, w.ratio);
    for (const Step& s : steps) {
        s.act();
        kept->expectNoStalePixels(s.what);
    }
}

// Eight shapes. 600 x 1200 appears at ratios 1 and 1.25, and the phone's 375 x 667 also appears
// twice. Some of the side-margin shapes differ only by one point of height.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowRepaintTest,
    ::testing::Values(WindowShape{"the phone's size", {375, 667}, 1},
                      WindowShape{"margins above and below, scaled by a fraction", {514, 1100}, 1},
                      WindowShape{"margins above and below, another fraction", {600, 1200}, 1},
                      WindowShape{"margins above and below at a device scale of 1.25", {600, 1200}, 1.25},
                      WindowShape{"margins at the sides, scaled by a fraction", {800, 700}, 1},
                      WindowShape{"margins at the sides, the picture's last column mostly margin", {800, 701}, 1},
                      WindowShape{"margins at the sides at a device scale of 1.5", {700, 500}, 1.5},
                      WindowShape{"the phone's size at a device scale of 1.25", {375, 667}, 1.25}),
    [](const ::testing::TestParamInfo<WindowShape>& info) {
        // Test names must be unique, so the ratio is included as a whole percentage. The two 600 x
        // 1200 shapes become 600x1200at100 and 600x1200at125, and 800 x 700 and 800 x 701 differ
        // by height alone.
        const WindowShape& w = info.param;
        return std::to_string(static_cast<int>(w.size.width)) + "x" + std::to_string(static_cast<int>(w.size.height)) +
               "at" + std::to_string(static_cast<int>(w.ratio * 100));
    });

}  // namespace
