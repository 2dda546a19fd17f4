/*
 * Edits text kept as UTF-8 bytes, with the caret and anchor held as byte offsets, while callers
 * outside speak UTF-16 ranges. A remembered (byte, units) mark makes the conversion cheap when the
 * next place asked about is near the last. Every change goes through apply, which asks
 * shouldChange, enforces maxLength, records an undo step (record merges typing and deleting runs)
 * and reports didChange. The clipboard functions keep their own copy of each mode's text and also
 * use the Qt clipboard on a GUI application's main thread. TextInput turns key commands, presses,
 * drags and input-method marked text into calls on the editing model, and drives the caret's blink
 * timer.
 */
#include "platform/ui/TextEditing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/runtime/Value.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace pf {

// ----- the text, its caret and its changes -----

namespace {
// The undo history keeps this many steps; older ones are forgotten.
constexpr std::size_t kMaxUndoSteps = 200;
}  // namespace

void TextEditing::setText(std::string text) {
    m_text = std::move(text);
    m_units = utf16Length(m_text);
    m_caret = m_anchor = m_text.size();
    // Zero bytes is zero units in any text, so this mark is valid; the old one could point into
    // text that is gone.
    m_markByte = m_markUnits = 0;
    // apply compares this count before and after shouldChange to see whether the callback replaced
    // the text.
    ++m_generation;
    m_undo.clear();
    m_redo.clear();
    m_coalesce = false;
}

void TextEditing::setKeepsHistory(bool keeps) {
    m_keepsHistory = keeps;
    if (keeps) return;
    m_undo.clear();
    m_redo.clear();
    m_coalesce = false;
}

void TextEditing::select(std::size_t anchor, std::size_t caret) {
    // A place inside a character's bytes moves back to its start.
    const auto place = [this](std::size_t at) {
        at = std::min(at, m_text.size());
        // If a sequence that starts 1 to 3 bytes back is longer than that distance, `at` lies
        // inside it. For example, with a 3-byte character at bytes 5..7 and `at` 7, the sequence
        // at 5 has length 3, which is more than 2, so 5 is chosen.
        for (std::size_t back = 1; back <= 3 && back <= at; ++back)
            if (utf8SequenceLength(m_text, at - back) > back) return at - back;
        return at;
    };
    m_anchor = place(anchor);
    m_caret = place(caret);
    m_coalesce = false;
}

namespace {
// Where the code point that ends at `at` starts (`at` a boundary between code points, as read
// from the text's start): the longest well-formed sequence ending there, else one byte.
std::size_t codePointStartBefore(std::string_view text, std::size_t at) {
    // Longest first, so that after a 4-byte character at bytes 0..3 with `at` 4, the whole
    // character is found rather than its last byte.
    for (std::size_t back = std::min<std::size_t>(4, at); back > 1; --back)
        if (utf8SequenceLength(text, at - back) == back) return at - back;
    return at - 1;
}
}  // namespace

// Both count from the known place, forwards or backwards, or from the text's start when that is
// nearer, so a key near the last one (Backspace after Backspace) counts only what lies between.
std::size_t TextEditing::unitsAt(std::size_t byte) {
    byte = std::min(byte, m_text.size());
    const std::string_view text = m_text;
    std::size_t units;
    // Three ways to count: forward from the mark, back from the mark when that is nearer than the
    // start, or else from the start. For example, with the mark at byte 100 (90 units) and `byte`
    // 98, only the 2 bytes between are counted backwards.
    if (byte >= m_markByte) units = m_markUnits + utf16Length(text.substr(m_markByte, byte - m_markByte));
    else if (m_markByte - byte < byte) units = m_markUnits - utf16Length(text.substr(byte, m_markByte - byte));
    else units = utf16Length(text.substr(0, byte));
    // Moving the mark makes unitsAt non-const, and it is why a run of nearby queries stays short.
    m_markByte = byte;
    m_markUnits = units;
    return units;
}

std::size_t TextEditing::byteAt(std::size_t units) {
    units = std::min(units, m_units);
    std::size_t i = 0, counted = 0;
    // The walk goes backwards from the mark only when the target lies below it and closer to it
    // than to the start.
    if (units < m_markUnits && m_markUnits - units < units) {
        i = m_markByte, counted = m_markUnits;
        // Back to the place before a pair whose halves `units` falls between, as forwards.
        while (counted > units && i > 0) {
            const std::size_t start = codePointStartBefore(m_text, i);
            // A 4-byte sequence is a surrogate pair, which counts as two UTF-16 units; every other
            // sequence counts as one.
            counted -= i - start == 4 ? 2 : 1;
            i = start;
        }
    } else {
        // When the target is behind the mark but nearer the start, the walk begins at byte 0 with
        // 0 units.
        if (units >= m_markUnits) i = m_markByte, counted = m_markUnits;
        while (counted < units && i < m_text.size()) {
            const std::size_t len = utf8SequenceLength(m_text, i);
            if (counted + (len == 4 ? 2 : 1) > units) break;  // never between the halves of a pair
            counted += len == 4 ? 2 : 1;
            i += len;
        }
    }
    // The place found becomes the new mark, so converting a selection's end right after its start
    // walks only the selection.
    m_markByte = i;
    m_markUnits = counted;
    return i;
}

NSRange TextEditing::selectedRange() {
    // Start is converted before end, so the end's count continues from the mark the start just
    // left.
    const std::size_t start = unitsAt(selectionStart());
    return {start, unitsAt(selectionEnd()) - start};
}

void TextEditing::setSelectedRange(NSRange range) {
    // select then moves both ends to character starts, so a range that splits a character cannot
    // leave a byte offset inside it.
    const std::size_t start = byteAt(range.location);
    select(start, byteAt(range.location + range.length));
}

std::size_t TextEditing::nextCharacter(std::size_t at) const { return unicode::nextCharacterBoundary(m_text, at); }
std::size_t TextEditing::previousCharacter(std::size_t at) const { return unicode::previousCharacterBoundary(m_text, at); }
std::size_t TextEditing::nextWord(std::size_t at) const { return unicode::nextWordEnd(m_text, at); }
std::size_t TextEditing::previousWord(std::size_t at) const { return unicode::previousWordStart(m_text, at); }
std::pair<std::size_t, std::size_t> TextEditing::wordAround(std::size_t at) const { return unicode::wordAround(m_text, at); }

std::size_t TextEditing::paragraphStart(std::size_t at) const {
    at = std::min(at, m_text.size());
    // Searching from at-1 puts a newline at `at` into the paragraph before it. For example, in
    // "ab\ncd" position 3 gives 3, and position 2 (the newline itself) gives 0.
    const std::size_t nl = at == 0 ? std::string::npos : m_text.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t TextEditing::paragraphEnd(std::size_t at) const {
    const std::size_t nl = m_text.find('\n', std::min(at, m_text.size()));
    return nl == std::string::npos ? m_text.size() : nl;
}

bool TextEditing::replaceSelection(const std::string& replacement, Kind kind) {
    return replace(selectionStart(), selectionEnd(), replacement, kind);
}

bool TextEditing::replace(std::size_t from, std::size_t to, const std::string& replacement, Kind kind) {
    to = std::min(to, m_text.size());
    from = std::min(from, to);
    // An empty range with nothing to insert changes nothing: no callback is asked, no step is
    // recorded and false is returned.
    if (from == to && replacement.empty()) return false;
    return apply(from, to, replacement, kind, true);
}

bool TextEditing::apply(std::size_t from, std::size_t to, const std::string& replacement, Kind kind, bool recordIt,
                        std::optional<std::pair<std::size_t, std::size_t>> selectionAfter) {
    const std::size_t fromUnits = unitsAt(from);
    // The UTF-16 range is computed before shouldChange runs, because the callback is asked in
    // those units and may replace the text.
    const NSRange range{fromUnits, unitsAt(to) - fromUnits};
    const std::uint64_t generation = m_generation;
    if (shouldChange && !shouldChange(range, replacement)) return false;
    const bool rewritten = generation != m_generation;
    if (rewritten) {
        // The text was set anew while the change was asked about: the change goes into it at
        // the same UTF-16 range, if that still fits it.
        const auto start = utf8OffsetOfUtf16(m_text, range.location);
        const auto end = utf8OffsetOfUtf16(m_text, range.location + range.length);
        // If the same units no longer fall inside the new text, or if they split a character
        // there, the change is refused.
        if (!start || !end) return false;
        from = *start;
        to = *end;
        selectionAfter.reset();
        recordIt = false;
    }
    const std::size_t insertedUnits = utf16Length(replacement);
    // Only changes that insert text are limited, so a deletion always passes even when the text is
    // already too long. For example, with maxLength 10 and 10 units, replacing 2 units with 3
    // gives 11, which is refused.
    if (maxLength > 0 && !replacement.empty() && m_units - range.length + insertedUnits > maxLength) return false;
    std::optional<Step> step;
    // The step saves the removed text and the selection as they were before the change; undo puts
    // both back.
    if (recordIt && m_keepsHistory) step = Step{from, m_text.substr(from, to - from), replacement, m_caret, m_anchor, kind};
    m_text.replace(from, to - from, replacement);
    m_units = m_units - range.length + insertedUnits;
    // The text before `from` is as it was: its offset stays known.
    m_markByte = from;
    m_markUnits = range.location;
    if (selectionAfter) {
        m_anchor = selectionAfter->first;
        m_caret = selectionAfter->second;
    } else {
        m_anchor = m_caret = from + replacement.size();
    }
    if (step) record(std::move(*step));
    else if (rewritten) m_undo.clear(), m_redo.clear(), m_coalesce = false;
    // didChange gets byte offsets: the start, the removed length and the inserted length.
    if (didChange) didChange(from, to - from, replacement.size());
    return true;
}

void TextEditing::record(Step step) {
    // A new change starts a new branch, so what could be redone is dropped.
    m_redo.clear();
    const bool typing = step.kind == Kind::Typing && step.removed.empty();
    const bool deleting = step.kind == Kind::Deleting && step.inserted.empty();
    if (m_coalesce && !m_undo.empty() && (typing || deleting)) {
        Step& last = m_undo.back();
        // Typing joins the run only when it lands right after the run's text. For example, "a"
        // typed at 5 and then "b" at 6 (6 == 5+1) become one step inserting "ab".
        if (typing && last.kind == Kind::Typing && last.removed.empty() && step.from == last.from + last.inserted.size()) {
            last.inserted += step.inserted;
            return;
        }
        if (deleting && last.kind == Kind::Deleting && last.inserted.empty()) {
            // Backspace removes the bytes just before the last deletion. For example, if the last
            // step removed 5..6, removing 4..5 makes it 4..6 and its start 4.
            if (step.from + step.removed.size() == last.from) {  // Backspace again
                last.removed.insert(0, step.removed);
                last.from = step.from;
                return;
            }
            if (step.from == last.from) {  // Delete again
                last.removed += step.removed;
                return;
            }
        }
    }
    m_undo.push_back(std::move(step));
    // Past 200 steps the oldest one is dropped.
    if (m_undo.size() > kMaxUndoSteps) m_undo.erase(m_undo.begin());
    // A typed character (a run's first, or one replacing a selection) and a deletion start a
    // run that the next ones of their kind join.
    m_coalesce = typing || deleting || m_undo.back().kind == Kind::Typing;
}

bool TextEditing::deleteBackward() {
    if (hasSelection()) return replaceSelection("", Kind::Deleting);
    if (m_caret == 0) return false;
    return replace(previousCharacter(m_caret), m_caret, "", Kind::Deleting);
}

bool TextEditing::deleteForward() {
    if (hasSelection()) return replaceSelection("", Kind::Deleting);
    if (m_caret >= m_text.size()) return false;
    return replace(m_caret, nextCharacter(m_caret), "", Kind::Deleting);
}

bool TextEditing::deleteWordBackward() {
    if (hasSelection()) return replaceSelection("", Kind::Deleting);
    if (m_caret == 0) return false;
    // Word deletions use Kind::Other and break any run first, so each one is undone by itself.
    m_coalesce = false;
    return replace(previousWord(m_caret), m_caret, "", Kind::Other);
}

bool TextEditing::deleteWordForward() {
    if (hasSelection()) return replaceSelection("", Kind::Deleting);
    if (m_caret >= m_text.size()) return false;
    m_coalesce = false;
    return replace(m_caret, nextWord(m_caret), "", Kind::Other);
}

bool TextEditing::undo() {
    if (m_undo.empty()) return false;
    m_coalesce = false;
    // A copy, because shouldChange inside apply may set the text anew and so empty the histories.
    const Step step = m_undo.back();
    // Asked like any change; refused, the step stays to be undone later.
    if (!apply(step.from, step.from + step.inserted.size(), step.removed, Kind::Other, false,
               std::make_pair(step.anchorBefore, step.caretBefore)))
        return false;
    // If the callback emptied the histories, there is no step left to move to redo; the change
    // itself still stands.
    if (!m_undo.empty()) {
        m_undo.pop_back();
        m_redo.push_back(step);
    }
    return true;
}

bool TextEditing::redo() {
    if (m_redo.empty()) return false;
    m_coalesce = false;
    const Step step = m_redo.back();
    // The inverse of undo: the removed text is replaced with the inserted text again, and the
    // caret goes after it.
    if (!apply(step.from, step.from + step.removed.size(), step.inserted, Kind::Other, false)) return false;
    if (!m_redo.empty()) {
        m_redo.pop_back();
        m_undo.push_back(step);
    }
    return true;
}

std::string TextEditing::cleaned(std::string_view text, bool multiline) {
    std::string out;
    out.reserve(text.size());
    // In single-line mode, line breaks turn into one space, and only between text. Leading and
    // trailing breaks vanish and a run of breaks becomes one space, so "\nab\r\n\ncd\n" becomes
    // "ab cd".
    std::size_t pendingBreaks = 0;  // line breaks of a single line not yet known to be inside it
    const auto put = [&](char32_t c) {
        if (pendingBreaks > 0 && !out.empty()) out += ' ';
        pendingBreaks = 0;
        unicode::appendUtf8(out, c);
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8SequenceLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c = lead;
        if (len == 1 && lead >= 0x80) {
            c = 0xFFFD;  // an ill-formed byte
        } else if (len > 1) {
            // The lead byte keeps 5, 4 or 3 payload bits for 2-, 3- or 4-byte sequences; each
            // following byte adds 6.
            c = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;  // half of a pair, encoded alone
        }
        // "\r\n" counts as one break; the "\r" is skipped.
        const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        i += len;
        if (crlf) continue;  // the "\n" after it is the break
        const bool lineBreak = c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (lineBreak || c == '\t') {
            // In multiline mode every kind of line break becomes "\n" and a tab stays a tab. In
            // single-line mode a tab becomes a space, and that space, unlike a break, also
            // survives at either end.
            if (multiline) unicode::appendUtf8(out, lineBreak ? U'\n' : U'\t');
            else if (lineBreak) pendingBreaks = 1;
            else put(' ');
            continue;
        }
        // U+0085 has already been taken as a line break above, so only the other C0 and C1
        // controls and DEL are dropped here.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;  // control characters
        put(c);
    }
    return out;
}

// ----- the clipboard -----

namespace {
std::mutex g_clipboardMutex;
// One slot for each clipboard mode, indexed by the mode's value.
std::optional<std::string> g_heldText[2];
bool g_inProcessOnly = false;

QClipboard* desktopClipboard(ClipboardMode mode) {
    // The Qt clipboard is used only when the process is not limited to its own clipboard, when it
    // runs a QGuiApplication, and when it is on the main thread.
    if (g_inProcessOnly || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !RunLoop::isMainThread())
        return nullptr;
    QClipboard* board = QGuiApplication::clipboard();
    // The selection mode needs a platform that supports a selection; elsewhere that mode uses only
    // the in-process copy.
    if (mode == ClipboardMode::Selection && !board->supportsSelection()) return nullptr;
    return board;
}
QClipboard::Mode qtMode(ClipboardMode mode) { return mode == ClipboardMode::Selection ? QClipboard::Selection : QClipboard::Clipboard; }
}  // namespace

void setClipboardText(const std::string& text, ClipboardMode mode) {
    std::lock_guard lock(g_clipboardMutex);
    // The in-process copy is always stored, so reads that cannot reach the desktop clipboard still
    // see the last text set here.
    g_heldText[static_cast<int>(mode)] = text;
    if (QClipboard* board = desktopClipboard(mode))
        board->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), qtMode(mode));
}

std::optional<std::string> clipboardText(ClipboardMode mode) {
    std::lock_guard lock(g_clipboardMutex);
    if (QClipboard* board = desktopClipboard(mode)) {
        const QString text = board->text(qtMode(mode));
        // A null QString means the clipboard holds no text; an empty but non-null one is answered
        // as "".
        if (text.isNull()) return std::nullopt;
        return text.toStdString();
    }
    return g_heldText[static_cast<int>(mode)];
}

void setClipboardInProcessOnly(bool inProcess) {
    std::lock_guard lock(g_clipboardMutex);
    g_inProcessOnly = inProcess;
}

// ----- what the keys, the mouse and the input method do -----

namespace {
bool g_windowFocused = false;
constexpr double kBlinkInterval = 0.5;
}  // namespace

TextInput::TextInput() = default;
TextInput::~TextInput() {
    if (m_blink) m_blink->invalidate();
}

void TextInput::setWindowFocused(bool focused) {
    // One flag for the whole process. Only the first responder's blinking and drawing are updated,
    // since only it shows a caret.
    g_windowFocused = focused;
    if (auto* input = dynamic_cast<TextInput*>(UIResponder::firstResponder().get())) {
        input->editingStateChanged(true);
        input->editorView().setNeedsDisplay();
    }
}
bool TextInput::windowFocused() { return g_windowFocused; }

void TextInput::editingStateChanged(bool editing) {
    m_caretOn = true;
    m_goalX.reset();
    // The caret blinks only while editing in a focused window; otherwise the timer is stopped and
    // the caret is left showing.
    const bool blink = editing && g_windowFocused;
    if (!blink) {
        if (m_blink) m_blink->invalidate();
        m_blink.reset();
        return;
    }
    // An existing timer keeps running, so repeated calls do not stack timers.
    if (m_blink) return;
    // Only the caret changes: the view is marked for drawing, nothing else runs meanwhile.
    UIView& view = editorView();
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(view.shared_from_this());
    m_blink = Timer::scheduled(kBlinkInterval, true, [this, weak](Timer& t) {
        auto strong = weak.lock();
        // Once the view is gone, the repeating timer ends itself.
        if (!strong) return t.invalidate();
        m_caretOn = !m_caretOn;
        strong->setNeedsDisplay();
    });
}

void TextInput::showCaretNow() {
    m_caretOn = true;
    // Pushing the next toggle a full interval away keeps the caret visible while keys are pressed.
    if (m_blink) m_blink->setFireDate(RunLoop::main().now() + kBlinkInterval);
}

bool TextInput::typeText(const std::string& typed) {
    if (!isEditable()) return false;
    const std::string text = acceptedText(TextEditing::cleaned(typed, multiline()));
    // Input that cleans down to nothing changes no text and returns false.
    if (text.empty()) return false;
    const bool changed = m_editing.replaceSelection(text, TextEditing::Kind::Typing);
    m_goalX.reset();
    selectionChanged();
    return changed;
}

bool TextInput::pasteText(const std::string& pasted) {
    if (!isEditable()) return false;
    const std::string text = acceptedText(TextEditing::cleaned(pasted, multiline()));
    // An empty paste still goes ahead when there is a selection, and deletes it.
    if (text.empty() && !m_editing.hasSelection()) return false;
    // Ending the run before and after keeps the paste a single undo step, never merged with typing
    // around it.
    m_editing.endTypingRun();
    const bool changed = m_editing.replaceSelection(text, TextEditing::Kind::Paste);
    m_editing.endTypingRun();
    m_goalX.reset();
    selectionChanged();
    return changed;
}

void TextInput::setMarkedText(std::string text, std::optional<std::size_t> caret, std::vector<MarkedTextFormat> formats,
                              bool caretShown) {
    m_marked = TextEditing::cleaned(text, false);
    const std::size_t units = utf16Length(m_marked);
    // With no caret given, the marked caret goes to the end of the marked text; a caret past the
    // end is pulled back to it.
    m_markedCaret = std::min(caret.value_or(units), units);
    m_markedCaretShown = caretShown;
    m_markedFormats.clear();
    for (MarkedTextFormat f : formats) {
        f.to = std::min(f.to, units);
        // Each format is clipped to the marked text, and any that end up empty are dropped.
        if (f.from < f.to) m_markedFormats.push_back(f);
    }
    showCaretNow();
    selectionChanged();
}

void TextInput::clearMarkedText() {
    m_marked.clear();
    m_markedCaret = 0;
    m_markedCaretShown = true;
    m_markedFormats.clear();
}

std::vector<std::pair<std::size_t, std::size_t>> TextInput::markedUnderlines() const {
    if (m_marked.empty()) return {};
    // Without formats the whole marked text is underlined; with formats only the ones flagged are.
    if (m_markedFormats.empty()) return {{0, utf16Length(m_marked)}};
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (const MarkedTextFormat& f : m_markedFormats)
        if (f.underline) parts.emplace_back(f.from, f.to);
    return parts;
}

std::vector<std::pair<std::size_t, std::size_t>> TextInput::markedHighlights() const {
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (const MarkedTextFormat& f : m_markedFormats)
        if (f.highlight) parts.emplace_back(f.from, f.to);
    return parts;
}

void TextInput::fillPrimarySelection() {
    // A secure field never places its text in the primary selection.
    if (m_editing.hasSelection() && !secure()) setClipboardText(m_editing.selectedText(), ClipboardMode::Selection);
}

bool TextInput::perform(TextCommand command, bool extend) {
    TextEditing& e = m_editing;
    const std::size_t caret = e.caret();
    // A plain move collapses a selection to its side first, as desktop editors do.
    const bool collapse = e.hasSelection() && !extend;
    const auto move = [&](std::size_t to) {
        e.moveCaret(to, extend);
        // Only vertical moves keep the remembered column, so a sequence of Up and Down presses
        // returns to the column where it started.
        if (command != TextCommand::MoveUp && command != TextCommand::MoveDown) m_goalX.reset();
    };
    const bool edits = command == TextCommand::DeleteBackward || command == TextCommand::DeleteForward ||
                       command == TextCommand::DeleteWordBackward || command == TextCommand::DeleteWordForward ||
                       command == TextCommand::Undo || command == TextCommand::Redo;
    // Moves, selection and copying still work in a read-only field; only edits are refused.
    if (edits && !isEditable()) return false;
    switch (command) {
        case TextCommand::MoveLeft: move(collapse ? e.selectionStart() : e.previousCharacter(caret)); break;
        case TextCommand::MoveRight: move(collapse ? e.selectionEnd() : e.nextCharacter(caret)); break;
        // A secret's words are not to be told apart: Ctrl moves to its ends.
        case TextCommand::MoveWordLeft: move(secure() ? 0 : e.previousWord(caret)); break;
        case TextCommand::MoveWordRight: move(secure() ? e.text().size() : e.nextWord(caret)); break;
        case TextCommand::MoveLineStart: move(lineAround(caret).first); break;
        case TextCommand::MoveLineEnd: move(lineAround(caret).second); break;
        case TextCommand::MoveUp:
        case TextCommand::MoveDown: {
            // The first vertical move takes the caret's x; the ones after it reuse that x even
            // across shorter lines.
            CGFloat goal = m_goalX.value_or(caretRect().x());
            move(positionOnAdjacentLine(caret, command == TextCommand::MoveDown, goal));
            m_goalX = goal;
            break;
        }
        case TextCommand::MoveDocumentStart: move(0); break;
        case TextCommand::MoveDocumentEnd: move(e.text().size()); break;
        case TextCommand::SelectAll: e.selectAll(); break;
        case TextCommand::DeleteBackward: e.deleteBackward(); break;
        case TextCommand::DeleteForward: e.deleteForward(); break;
        // Likewise Ctrl with a deletion takes all of a secret before (after) the caret.
        case TextCommand::DeleteWordBackward:
            secure() ? e.replace(0, caret, "", TextEditing::Kind::Other) : e.deleteWordBackward();
            break;
        case TextCommand::DeleteWordForward:
            secure() ? e.replace(caret, e.text().size(), "", TextEditing::Kind::Other) : e.deleteWordForward();
            break;
        case TextCommand::Copy:
        case TextCommand::Cut:
            // A secure field gives nothing away.
            if (secure() || !e.hasSelection()) return true;
            setClipboardText(e.selectedText());
            if (command == TextCommand::Cut && isEditable()) {
                // Ending the run around the cut makes it its own undo step.
                e.endTypingRun();
                e.replaceSelection("", TextEditing::Kind::Cut);
                e.endTypingRun();
            }
            break;
        case TextCommand::Paste:
            if (const auto text = clipboardText()) pasteText(*text);
            // pasteText reports the selection change itself; an empty clipboard leaves everything
            // untouched.
            return true;
        // A secret keeps no history: undo only empties it, as the desktop's password fields do.
        case TextCommand::Undo: secure() ? e.replace(0, e.text().size(), "", TextEditing::Kind::Other) : e.undo(); break;
        case TextCommand::Redo: e.redo(); break;
    }
    // Select-all and every extending move also update the primary selection.
    if (command == TextCommand::SelectAll || extend) fillPrimarySelection();
    showCaretNow();
    selectionChanged();
    return true;
}

std::pair<std::size_t, std::size_t> TextInput::unitAround(std::size_t at, int clicks) {
    // A secret's words are not to be told apart: a double click selects all of it too.
    if (secure()) return {0, m_editing.text().size()};
    if (clicks >= 3) {
        // The line as the desktop's editors take it: a field's whole text, a text view's
        // paragraph (between line breaks).
        if (!multiline()) return {0, m_editing.text().size()};
        return {m_editing.paragraphStart(at), m_editing.paragraphEnd(at)};
    }
    // At the very end of the text, the byte before is used, so a double click past the last
    // character still picks the last word.
    return m_editing.wordAround(at > 0 && at == m_editing.text().size() ? at - 1 : at);
}

void TextInput::pressAt(const UITouch& touch, const UIEvent* event) {
    pressAt(touch.locationInView(&editorView()), touch.clickCount(),
            event && (event->modifierFlags() & UIKeyModifierShift) != 0);
}

void TextInput::pressAt(CGPoint point, int clicks, bool extend) {
    const std::size_t at = positionAt(point);
    m_goalX.reset();
    m_unitDrag.reset();
    if (clicks >= 2) {
        const auto unit = unitAround(at, clicks);
        m_editing.select(unit.first, unit.second);
        // The unit is remembered, so a drag after a double or triple press extends by whole units.
        m_unitDrag = UnitDrag{unit, clicks};
        fillPrimarySelection();
    } else {
        m_editing.moveCaret(at, extend);
        if (extend) fillPrimarySelection();
    }
    // Taken after the move: a shift-press keeps the old anchor, and a later drag extends from
    // there.
    m_dragAnchor = m_editing.anchor();
    showCaretNow();
    selectionChanged();
}

bool TextInput::pasteSelectionAt(UIWindow& window, CGPoint point) {
    // Walks up from the view under the point, which is in window coordinates, to the nearest
    // TextInput. If that one is not editable or cannot take focus, the result is false and no
    // other ancestor is tried.
    for (UIView* v = window.hitTest(point, nullptr); v; v = v->superview()) {
        auto* input = dynamic_cast<TextInput*>(v);
        if (!input) continue;
        if (!input->isEditable() || !(v->isFirstResponder() || v->becomeFirstResponder())) return false;
        // The caret moves to the press point first, so the selection text is pasted there.
        input->m_editing.moveCaret(input->positionAt(v->convertPointFromView(point, nullptr)), false);
        if (const auto text = clipboardText(ClipboardMode::Selection)) input->pasteText(*text);
        else input->selectionChanged();
        return true;
    }
    return false;
}

void TextInput::dragTo(CGPoint point) {
    const std::size_t at = positionAt(point);
    if (m_unitDrag) {
        // After a double (triple) press the selection grows by whole words (lines).
        const auto [first, last] = m_unitDrag->unit;
        const auto unit = unitAround(at, m_unitDrag->clicks);
        // Dragging before the first unit anchors at its far end and runs to the start of the unit
        // under the pointer; otherwise the selection runs from its start to whichever end is
        // further. For example, with "bar" (4..7) double-clicked in "foo bar baz", a drag to byte
        // 1 gives (7, 0) and a drag to byte 9 gives (4, 11).
        if (at < first) m_editing.select(last, unit.first);
        else m_editing.select(first, std::max(unit.second, last));
    } else {
        m_editing.select(m_dragAnchor, at);
    }
    fillPrimarySelection();
    showCaretNow();
    selectionChanged();
}

}  // namespace pf
