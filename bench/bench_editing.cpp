// Editing a text view: one keystroke (a character typed, then Backspace, each followed by
// painting the view) in the middle of a 10,000-character text against the same in a
// 100-character text, in the same run; Backspace held at the end of a 1 MB text against the same
// at the end of a 100-character one; and pasting 1 MB of text into a text view and a field.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRatio.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

using namespace pf;

namespace {

// Chat-like text: short paragraphs of CJK and Latin text, `characters` characters in all.
std::string chatText(std::size_t characters) {
    const std::string lines[] = {"今天的任务完成了吗？我刚提交了截图，等审核。", "ok, see you at 8 tomorrow then",
                                 "奖励已经到账，谢谢客服！", "The picture is too dark, please take another one."};
    std::string out;
    std::size_t count = 0, i = 0;
    while (count < characters) {
        const std::string& line = lines[i++ % 4];
        std::size_t at = 0;
        while (at < line.size() && count < characters) {
            const std::size_t n = unicode::firstCharacter(std::string_view(line).substr(at)).size();
            out.append(line, at, n);
            at += n;
            ++count;
        }
        if (count < characters) {
            out += '\n';
            ++count;
        }
    }
    return out;
}

struct Editor {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextView> view;
    CGContext* context = nullptr;

    // The caret at the text's end, or in its middle.
    explicit Editor(std::string text, bool caretInTheMiddle = true) {
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        view = std::make_shared<UITextView>(CGRect{20, 100, 335, 200});
        view->setFont(UIFont::systemFontOfSize(15));
        view->setText(std::move(text));
        window->addSubview(view);
        view->becomeFirstResponder();
        if (caretInTheMiddle) placeCaretInTheMiddle();
        UIGraphicsBeginImageContextWithOptions(view->bounds().size, true, 2);
        context = UIGraphicsGetCurrentContext();
        paint();
    }
    void placeCaretInTheMiddle() {
        const std::size_t middle = utf16Length(view->text()) / 2;
        view->setSelectedRange({middle, 0});
    }
    void paint() {
        window->layoutIfNeeded();
        context->fillRect(view->bounds());
        render::paintTree(*view, *context);
        benchmark::ClobberMemory();
    }
    // A character typed, then taken back with Backspace, each shown.
    void keystrokes() {
        view->insertText("字");
        paint();
        view->deleteBackward();
        paint();
    }
    // Backspace held: two presses, each shown; and the characters they take typed back.
    void backspaces() {
        for (int i = 0; i < 2; ++i) {
            view->deleteBackward();
            paint();
        }
    }
    void typeBack() {
        view->becomeFirstResponder();  // each side edits as the one being typed into
        view->insertText("字字");
        paint();
    }
};

// Chat-like text of `bytes` bytes, whole characters.
std::string chatTextOfSize(std::size_t bytes) {
    std::string text = chatText(bytes);
    text.resize(unicode::characterBoundaryAtOrBefore(text, bytes));
    return text;
}

void setUp() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RunLoop::installMain(std::make_shared<ManualClock>());
    UIScreen::setMainProfile(ScreenProfile::phone47());
}

// A paste from the clipboard, as Ctrl+V makes it.
void pasteInto(UIView& editor, const std::string& text) {
    setClipboardText(text);
    dynamic_cast<TextInput&>(editor).perform(TextCommand::Paste);
}

void BM_Editing_PasteMegabyte(benchmark::State& state, bool field) {
    setUp();
    std::string megabyte = chatText(400'000);
    megabyte.resize(1 << 20, 'x');
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto textField = std::make_shared<UITextField>(CGRect{20, 100, 335, 44});
    auto textView = std::make_shared<UITextView>(CGRect{20, 100, 335, 200});
    UIView& editor = field ? static_cast<UIView&>(*textField) : *textView;
    window->addSubview(field ? std::static_pointer_cast<UIView>(textField) : textView);
    UIGraphicsBeginImageContextWithOptions(editor.bounds().size, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    for (auto _ : state) {
        state.PauseTiming();
        if (field) textField->setText("");
        else textView->setText("");
        editor.becomeFirstResponder();
        state.ResumeTiming();
        pasteInto(editor, megabyte);
        window->layoutIfNeeded();
        render::paintTree(editor, *ctx);
        benchmark::ClobberMemory();
    }
    UIGraphicsEndImageContext();
}

}  // namespace

int main(int argc, char** argv) {
    setUp();
    static Editor longText(chatText(10'000)), shortText(chatText(100));
    benchratio::add({.name = "Editing_KeystrokeInTheMiddle",
                     .title = "a keystroke in the middle of a 10,000-character text view against a 100-character one",
                     .measured = {.run = [] { longText.keystrokes(); }},
                     .baseline = {.run = [] { shortText.keystrokes(); }},
                     .goal = 2});
    static Editor megabyteToTheEnd(chatTextOfSize(1 << 20), false), shortToTheEnd(chatText(100), false);
    benchratio::add({.name = "Editing_BackspaceAtTheEnd",
                     .title = "Backspace held at the end of a 1 MB text view against a 100-character one",
                     .measured = {.run = [] { megabyteToTheEnd.backspaces(); }, .units = 2,
                                  .prepare = [] { megabyteToTheEnd.typeBack(); }},
                     .baseline = {.run = [] { shortToTheEnd.backspaces(); }, .units = 2,
                                  .prepare = [] { shortToTheEnd.typeBack(); }},
                     .goal = 2});
    benchmark::RegisterBenchmark("Editing_PasteMegabyteIntoTextView", BM_Editing_PasteMegabyte, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("Editing_PasteMegabyteIntoField", BM_Editing_PasteMegabyte, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return benchratio::runBenchmarks(argc, argv);
}
