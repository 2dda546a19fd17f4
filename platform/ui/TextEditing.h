#pragma once
// What a text field and a text view share while they edit, apart from how they are drawn.
//
// `TextEditing` is the text with its caret and selection and the changes made to it: UTF-8
// text; the caret and the selection's other end (the anchor) as byte offsets between
// characters; moves by user-perceived character and by word (ICU), each looking only near the
// caret; every change put to a test first (`shouldChange`, given the UTF-16 range of the text
// it replaces and the replacement: the delegate's question), which may refuse it, and then
// nothing changes, text, caret or selection; an undo history where a run of typing (or of
// deleting) is one step, ended by any move of the caret, by a paste or a cut, or by switching
// between typing and deleting.
//
// `TextInput` is the part of an editing view the desktop's keys, clipboard, mouse and input
// method drive (see TextCommand); the views supply their geometry and their rules.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/NSAttributedString.h"

namespace pf {

class Timer;
class UIEvent;
class UITouch;
class UIView;
class UIWindow;

class TextEditing {
public:
    enum class Kind { Typing, Deleting, Paste, Cut, Other };

    // Asked before each change; false refuses it. The text may be set anew while it is asked
    // (a delegate formatting it): an allowed change then goes into that text at the same UTF-16
    // range, and nowhere when the range no longer fits it (past its end, through a character)
    // or the replacement would take it past `maxLength`.
    std::function<bool(NSRange range, const std::string& replacement)> shouldChange;
    // Told after each change: `removed` bytes from `from` became `inserted` bytes.
    std::function<void(std::size_t from, std::size_t removed, std::size_t inserted)> didChange;
    // UTF-16 units the text may grow to by a change (0: no limit). Deleting is always allowed.
    std::size_t maxLength = 0;

    const std::string& text() const { return m_text; }
    // UTF-16 units of the text, kept as it changes.
    std::size_t length() const { return m_units; }
    // Code sets the whole text: the caret goes to its end, the history is forgotten.
    void setText(std::string text);

    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    std::size_t selectionStart() const { return std::min(m_caret, m_anchor); }
    std::size_t selectionEnd() const { return std::max(m_caret, m_anchor); }
    bool hasSelection() const { return m_caret != m_anchor; }
    std::string selectedText() const { return m_text.substr(selectionStart(), selectionEnd() - selectionStart()); }
    // Places the anchor and the caret (bytes, clamped to the text, moved back to the start of the
    // character they fall in). Ends a run of typing.
    void select(std::size_t anchor, std::size_t caret);
    void moveCaret(std::size_t to, bool extendSelection) { select(extendSelection ? m_anchor : to, to); }
    void selectAll() { select(0, m_text.size()); }
    // The selection in UTF-16 units, as the platform's strings count.
    NSRange selectedRange();
    void setSelectedRange(NSRange range);
    // Conversions between bytes and UTF-16 units of the text, near the last one asked for
    // quickly (a keystroke in a long text counts only from where it was).
    std::size_t unitsAt(std::size_t byte);
    std::size_t byteAt(std::size_t units);

    // Where the caret goes from `at`.
    std::size_t nextCharacter(std::size_t at) const;
    std::size_t previousCharacter(std::size_t at) const;
    std::size_t nextWord(std::size_t at) const;
    std::size_t previousWord(std::size_t at) const;
    std::pair<std::size_t, std::size_t> wordAround(std::size_t at) const;
    // The paragraph around `at` (between line breaks).
    std::size_t paragraphStart(std::size_t at) const;
    std::size_t paragraphEnd(std::size_t at) const;

    // Changes; each answers whether the text changed. The caret ends after what was put in.
    bool replaceSelection(const std::string& replacement, Kind kind);
    bool replace(std::size_t from, std::size_t to, const std::string& replacement, Kind kind);
    // The selection, or else the character before (after) the caret, or the word.
    bool deleteBackward();
    bool deleteForward();
    bool deleteWordBackward();
    bool deleteWordForward();
    bool undo();
    bool redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Whether changes are kept to be undone; turned off (a secret's text), what was kept goes.
    void setKeepsHistory(bool keeps);
    // Ends the run of typing being recorded, so the next change is a step of its own.
    void endTypingRun() { m_coalesce = false; }

    // Text as an editor takes it in, from a key, the input method or the clipboard: ill-formed
    // UTF-8 and halves of surrogate pairs become U+FFFD, control characters go but for the
    // line breaks and tabs of a text of several lines (any line break becomes "\n"); in one
    // line, line breaks inside the text and tabs become spaces and those at its end go, as the
    // desktop's line edits paste a copied line.
    static std::string cleaned(std::string_view text, bool multiline);

private:
    struct Step {
        std::size_t from = 0;
        std::string removed, inserted;
        std::size_t caretBefore = 0, anchorBefore = 0;
        Kind kind = Kind::Other;
    };
    bool apply(std::size_t from, std::size_t to, const std::string& replacement, Kind kind, bool record,
               std::optional<std::pair<std::size_t, std::size_t>> selectionAfter = {});
    void record(Step step);

    std::string m_text;
    std::size_t m_units = 0;
    std::size_t m_caret = 0, m_anchor = 0;
    // A place whose UTF-16 offset is known, valid while the text before it stays.
    std::size_t m_markByte = 0, m_markUnits = 0;
    std::uint64_t m_generation = 0;  // counts setText
    std::vector<Step> m_undo, m_redo;
    bool m_keepsHistory = true;
    bool m_coalesce = false;
};

// What the desktop's keys ask of the editor being typed into.
enum class TextCommand {
    MoveLeft, MoveRight, MoveWordLeft, MoveWordRight, MoveLineStart, MoveLineEnd, MoveUp, MoveDown,
    MoveDocumentStart, MoveDocumentEnd, SelectAll,
    DeleteBackward, DeleteForward, DeleteWordBackward, DeleteWordForward,
    Copy, Cut, Paste, Undo, Redo,
};

// The desktop clipboard (`Clipboard`) and X's primary selection (`Selection`, filled by
// selecting text and pasted with the middle button), through the GUI application on the main
// thread; a copy held in the process elsewhere, where the desktop has no primary selection,
// or once `setClipboardInProcessOnly(true)` (tests).
enum class ClipboardMode { Clipboard, Selection };
void setClipboardText(const std::string& text, ClipboardMode mode = ClipboardMode::Clipboard);
std::optional<std::string> clipboardText(ClipboardMode mode = ClipboardMode::Clipboard);
void setClipboardInProcessOnly(bool inProcess);

// How the input method asks a part of its composition to be drawn (UTF-16 units into it, from
// and to): underlined, highlighted (the syllables it converts, say), or both.
struct MarkedTextFormat {
    std::size_t from = 0, to = 0;
    bool underline = false;
    bool highlight = false;
    bool operator==(const MarkedTextFormat&) const = default;
};

// The editing behaviour a text field and a text view share.
class TextInput {
public:
    virtual ~TextInput();
    TextEditing& editing() { return m_editing; }
    const TextEditing& editing() const { return m_editing; }
    // Runs a command of the keyboard, `extend` (Shift) moving the selection's end instead of
    // the caret. Answers whether the editor took it.
    bool perform(TextCommand command, bool extend = false);
    // Puts `text` from the clipboard (or the primary selection) in place of the selection, by
    // the editor's rules, as typed text.
    bool pasteText(const std::string& text);
    // Text being composed by the input method, shown at the caret ("" when none), with the caret
    // inside it where the input method puts it (UTF-16 units into the text; its end when it says
    // nothing), hidden when it hides it, and each part drawn as it asks (`formats`: underlined,
    // highlighted as a selection is); all of it underlined when it asks nothing.
    void setMarkedText(std::string text, std::optional<std::size_t> caret = std::nullopt,
                       std::vector<MarkedTextFormat> formats = {}, bool caretShown = true);
    const std::string& markedText() const { return m_marked; }
    std::size_t markedCaret() const { return m_markedCaret; }
    const std::vector<MarkedTextFormat>& markedFormats() const { return m_markedFormats; }
    // Where the text being composed is drawn (the view's coordinates; none while nothing is):
    // a press there is the input method's.
    virtual std::vector<CGRect> markedTextRects() { return {}; }
    // The caret's rectangle in the view's coordinates (the candidate window goes there).
    virtual CGRect caretRect() = 0;
    // A press and a drag of the mouse at `point` (the view's coordinates), as the window sends
    // them: a press places the caret, Shift (`extend`) extends the selection to it instead, a
    // drag selects; the second press of a double click (`clicks`, see UITouch::clickCount)
    // selects a word and the third of a triple click the line (a field's whole text, a text
    // view's paragraph), and a drag after them grows the selection by words (lines). A secure
    // field's double click selects all of it. Selecting fills the primary selection.
    void pressAt(CGPoint point, int clicks, bool extend);
    void dragTo(CGPoint point);
    // The middle button pressed at `point` of `window`: the editor there begins editing, its
    // caret goes to the point and the primary selection is pasted there. Answers whether an
    // editor took it.
    static bool pasteSelectionAt(UIWindow& window, CGPoint point);
    // Whether the caret shows now: it blinks (two repaints a second) while the window has the
    // keyboard's focus, and is hidden otherwise.
    bool caretShown() const { return m_caretOn && windowFocused(); }
    // The desktop window gained or lost the keyboard's focus.
    static void setWindowFocused(bool focused);
    static bool windowFocused();

protected:
    TextInput();
    // The view's part.
    virtual UIView& editorView() = 0;
    // Whether the editor may be edited now.
    virtual bool isEditable() const = 0;
    virtual bool multiline() const = 0;
    virtual bool secure() const { return false; }
    // What of `text` the editor's keyboard could type, cut to its length limit for replacing
    // the selection.
    virtual std::string acceptedText(const std::string& text) = 0;
    // The text position (bytes) nearest to `point`, and the line holding `at` as the view lays
    // it out (bytes), and the position on the line above (below) at the x the caret keeps.
    virtual std::size_t positionAt(CGPoint point) = 0;
    virtual std::pair<std::size_t, std::size_t> lineAround(std::size_t at) = 0;
    virtual std::size_t positionOnAdjacentLine(std::size_t at, bool down, CGFloat& goalX) = 0;
    // The caret or selection moved or the text changed: the view keeps the caret in sight and
    // draws again.
    virtual void selectionChanged() = 0;

    // Starts (or stops) the caret's blinking as editing begins (ends); each change shows the
    // caret at once.
    void editingStateChanged(bool editing);
    void showCaretNow();
    // The press of a touch on the editor, with its clicks and Shift as the window tells them.
    void pressAt(const UITouch& touch, const UIEvent* event);
    // Inserts typed text (a key or the input method's commit) in place of the selection.
    bool typeText(const std::string& text);

    TextEditing m_editing;
    std::string m_marked;
    std::size_t m_markedCaret = 0;  // UTF-16 units into m_marked
    bool m_markedCaretShown = true;
    std::vector<MarkedTextFormat> m_markedFormats;  // none: all of m_marked underlined
    // Forgets the text being composed (editing ended).
    void clearMarkedText();
    // Whether the caret is drawn now: it blinks on, and no composition hides it.
    bool caretDrawn() const { return caretShown() && (m_marked.empty() || m_markedCaretShown); }
    // The parts of the composition to underline and to highlight (UTF-16 units into it).
    std::vector<std::pair<std::size_t, std::size_t>> markedUnderlines() const;
    std::vector<std::pair<std::size_t, std::size_t>> markedHighlights() const;

private:
    void fillPrimarySelection();
    // The word (clicks 2) or line (3) around `at` that a multiple click selects.
    std::pair<std::size_t, std::size_t> unitAround(std::size_t at, int clicks);
    std::optional<CGFloat> m_goalX;  // where Up and Down keep the caret
    bool m_caretOn = true;
    std::shared_ptr<Timer> m_blink;
    std::size_t m_dragAnchor = 0;
    // What a double or triple click selected, which a drag after it grows from.
    struct UnitDrag {
        std::pair<std::size_t, std::size_t> unit;
        int clicks = 2;
    };
    std::optional<UnitDrag> m_unitDrag;
};

}  // namespace pf
