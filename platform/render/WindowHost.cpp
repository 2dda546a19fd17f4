#include "platform/render/WindowHost.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QThread>
#include <QTextCharFormat>
#include <QTimer>
#include <QWheelEvent>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ScreenPicture.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::render {

CGPoint Letterbox::toScreen(CGPoint p) const { return {(p.x - origin.x) / scale, (p.y - origin.y) / scale}; }
CGPoint Letterbox::toWindow(CGPoint p) const { return {origin.x + p.x * scale, origin.y + p.y * scale}; }
bool Letterbox::containsWindowPoint(CGPoint p, CGSize screen) const {
    const CGPoint s = toScreen(p);
    return s.x >= 0 && s.y >= 0 && s.x < screen.width && s.y < screen.height;
}

Letterbox letterboxFor(CGSize window, CGSize screen, double devicePixelRatio) {
    Letterbox lb;
    if (screen.width <= 0 || screen.height <= 0 || window.width <= 0 || window.height <= 0 || !(devicePixelRatio > 0))
        return lb;
    lb.scale = std::min(window.width / screen.width, window.height / screen.height);
    // The screen's top left on a whole device pixel, so the picture of it, painted at the
    // window's resolution, lies on the window's device pixels one to one. Along the side the
    // screen fills there is no margin, even when rounding leaves it a hair too wide.
    const auto margin = [&](double window, double screen) {
        const double pixels = (window - screen * lb.scale) * devicePixelRatio;
        return std::max(0.0, std::floor(pixels / 2 + 1e-9)) / devicePixelRatio;
    };
    lb.origin = {margin(window.width, screen.width), margin(window.height, screen.height)};
    return lb;
}

namespace {

// Longer texts are not offered to the input method as the text around the caret.
constexpr std::size_t kSurroundingTextLimit = 64 * 1024;

// A wheel notch (120 eighths of a degree) scrolls this many points, whatever the window's scale.
constexpr double kPointsPerWheelNotch = 60;

// What a key or the input method typed, as typed (characters outside the Basic Multilingual
// Plane, emoji combined with a skin tone or a joiner, CJK), less the control characters that
// keys such as Ctrl+letter or Delete carry, which type nothing.
std::string typedText(const QString& text) {
    QString kept;
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) != QChar::Other_Control && !QChar::isSurrogate(c)) kept.append(QString::fromUcs4(&c, 1));
    return kept.toStdString();
}

// The editing command of a key, as the desktop's own key bindings name them (Qt's standard
// sequences), and Shift: whether it extends the selection. Ctrl+Y and Ctrl+Shift+Z redo on
// every desktop. None for keys that type or that the window takes.
std::optional<std::pair<TextCommand, bool>> editingCommand(QKeyEvent* e) {
    struct Binding {
        QKeySequence::StandardKey key;
        TextCommand command;
        bool extend = false;
    };
    using K = QKeySequence;
    using C = TextCommand;
    static const Binding bindings[] = {
        {K::Copy, C::Copy}, {K::Cut, C::Cut}, {K::Paste, C::Paste}, {K::Undo, C::Undo}, {K::Redo, C::Redo},
        {K::SelectAll, C::SelectAll},
        {K::MoveToPreviousChar, C::MoveLeft}, {K::MoveToNextChar, C::MoveRight},
        {K::MoveToPreviousWord, C::MoveWordLeft}, {K::MoveToNextWord, C::MoveWordRight},
        {K::MoveToStartOfLine, C::MoveLineStart}, {K::MoveToEndOfLine, C::MoveLineEnd},
        {K::MoveToStartOfBlock, C::MoveLineStart}, {K::MoveToEndOfBlock, C::MoveLineEnd},
        {K::MoveToPreviousLine, C::MoveUp}, {K::MoveToNextLine, C::MoveDown},
        {K::MoveToStartOfDocument, C::MoveDocumentStart}, {K::MoveToEndOfDocument, C::MoveDocumentEnd},
        {K::SelectPreviousChar, C::MoveLeft, true}, {K::SelectNextChar, C::MoveRight, true},
        {K::SelectPreviousWord, C::MoveWordLeft, true}, {K::SelectNextWord, C::MoveWordRight, true},
        {K::SelectStartOfLine, C::MoveLineStart, true}, {K::SelectEndOfLine, C::MoveLineEnd, true},
        {K::SelectStartOfBlock, C::MoveLineStart, true}, {K::SelectEndOfBlock, C::MoveLineEnd, true},
        {K::SelectPreviousLine, C::MoveUp, true}, {K::SelectNextLine, C::MoveDown, true},
        {K::SelectStartOfDocument, C::MoveDocumentStart, true}, {K::SelectEndOfDocument, C::MoveDocumentEnd, true},
        {K::Delete, C::DeleteForward}, {K::Backspace, C::DeleteBackward},
        {K::DeleteStartOfWord, C::DeleteWordBackward}, {K::DeleteEndOfWord, C::DeleteWordForward},
    };
    for (const Binding& b : bindings)
        if (e->matches(b.key)) return std::make_pair(b.command, b.extend);
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
        (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        return std::make_pair(TextCommand::Redo, false);
    if (e->key() == Qt::Key_Backspace) return std::make_pair(TextCommand::DeleteBackward, false);
    return std::nullopt;
}

// The keys held with a mouse event that the views hear of.
UIKeyModifierFlags modifierFlags(const QMouseEvent* e) { return (e->modifiers() & Qt::ShiftModifier) ? UIKeyModifierShift : 0; }

// The editor being typed into, when it edits as the desktop's editors do.
TextInput* editingInput() { return dynamic_cast<TextInput*>(UIResponder::firstResponder().get()); }

// The desktop's input method, through Qt's.
class QtInputMethod : public InputMethod {
public:
    explicit QtInputMethod(QWindow& window) : m_window(window) {}
    void editorChanged() override {
        if (auto* im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryAll);
        // Qt's input methods take up an editor (ibus gives it their focus) only as the focus
        // object of the focused window changes; one window shows every editor, so as far as
        // they can tell it does.
        if (QGuiApplication::focusWindow() == &m_window) Q_EMIT m_window.focusObjectChanged(&m_window);
    }
    void caretMoved() override {
        if (auto* im = QGuiApplication::inputMethod())
            im->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition);
    }
    void commit() override {
        if (auto* im = QGuiApplication::inputMethod()) im->commit();
    }
    void reset() override {
        if (auto* im = QGuiApplication::inputMethod()) im->reset();
    }

private:
    QWindow& m_window;
};

// How an editor takes text: a secret, or only what the keys of a pad type.
struct EditorKeys {
    bool secret = false;
    UIKeyboardType type = UIKeyboardType::Default;
    bool digitPad() const {
        return type == UIKeyboardType::NumberPad || type == UIKeyboardType::PhonePad || type == UIKeyboardType::DecimalPad;
    }
};
EditorKeys keysOf(UIView* editor) {
    if (auto* field = dynamic_cast<UITextField*>(editor)) return {field->isSecureTextEntry(), field->keyboardType};
    if (auto* view = dynamic_cast<UITextView*>(editor)) return {false, view->keyboardType};
    return {};
}

class HostWindow : public QRasterWindow {
public:
    std::weak_ptr<UIWindow> window;
    std::shared_ptr<InputMethod> inputMethod;
    // The editor the input method was last told of (none while nothing is edited) and what it
    // was answered then: it hears of each change once.
    std::weak_ptr<UIResponder> toldEditor;
    bool toldEditing = false;
    InputMethodAnswer told;
    // The editor the input method's composition is shown in, while it composes: what it
    // commits goes there, wherever editing has gone meanwhile.
    std::weak_ptr<UIResponder> composingIn;
    bool composing = false;
    bool committing = false;
    // While the input method drops its composition, and once the window has lost the
    // keyboard's focus, what it still sends of it goes nowhere; but as the focus goes, what it
    // commits of the composition shown goes into its field (`focusLeaving`, until the turn of the
    // desktop loop that took the focus away is over).
    bool dropping = false;
    bool focusLost = false;
    bool focusLeaving = false;
    // Editing left the editor the input method was last told of, and the input method was asked
    // to commit there: it is not asked again as it hears that the editor changed.
    bool toldEditorReleased = false;
    int paints = 0;
    int repaintsAsked = 0;
    QRect lastPaint;
    bool pressed = false;
    // The window has gone: the desktop closed it or another program destroyed it.
    std::function<void()> gone;
    // The screen as last painted, at the window's own resolution.
    ScreenPicture kept;

    // The tree changed: `whole`, or in `rects` (window points). Only those parts are painted
    // again, into the picture and on the window.
    void invalidate(bool whole, const std::vector<CGRect>& rects) {
        if (whole || !kept.hasPicture() || !rects.empty()) ++repaintsAsked;
        if (whole || !kept.hasPicture()) {
            kept.markWhole();
            update();
            return;
        }
        fitPicture();
        for (const CGRect& r : rects) update(kept.mark(r));
    }

    Letterbox placement() const {
        auto w = window.lock();
        if (!w) return {};
        return letterboxFor({static_cast<CGFloat>(width()), static_cast<CGFloat>(height())}, w->bounds().size,
                            devicePixelRatio());
    }
    // The screen point a press at `p` touches: the centre of the device pixel it falls in, which
    // is what the picture shows there (a corner would lie a fraction of a point off at a
    // fractional scale, across a button's edge).
    CGPoint toScreen(const QPointF& p) {
        fitPicture();
        return kept.screenPointAt({p.x(), p.y()});
    }
    // Whether a press at `p` lands on the screen rather than in a margin.
    bool onScreen(const QPointF& p) {
        auto w = window.lock();
        return w && CGRect{{}, w->bounds().size}.contains(toScreen(p));
    }

protected:
    // The picture follows the window's size and resolution as they are now.
    void fitPicture() {
        if (auto w = window.lock())
            kept.setWindow({static_cast<CGFloat>(width()), static_cast<CGFloat>(height())}, devicePixelRatio(),
                           w->bounds().size);
    }
    void paintEvent(QPaintEvent* e) override {
        auto w = window.lock();
        if (!w) return;
        ++paints;
        lastPaint = e->region().boundingRect();
        fitPicture();
        QPainter p(this);
        kept.paint(*w, p, e->region());
    }
    void mousePressEvent(QMouseEvent* e) override {
        auto w = window.lock();
        if (w && e->button() == Qt::MiddleButton && onScreen(e->position())) {
            // Linux pastes the primary selection where the middle button is pressed.
            TextInput::pasteSelectionAt(*w, toScreen(e->position()));
            return;
        }
        if (!w || e->button() != Qt::LeftButton) return;
        // A press in a margin touches nothing.
        if (!onScreen(e->position())) return;
        pressed = true;
        // The desktop measures a double click's distance in its own pixels.
        w->setDesktopScale(placement().scale);
        // Timed by the desktop's clock for double clicks, however late it is handled (events
        // made by the program itself carry no time).
        const std::optional<double> time =
            e->timestamp() ? std::optional<double>(static_cast<double>(e->timestamp()) / 1000.0) : std::nullopt;
        w->sendTouch(UITouchPhase::Began, toScreen(e->position()), 1, time, modifierFlags(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && pressed) w->sendTouch(UITouchPhase::Moved, toScreen(e->position()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && e->button() == Qt::LeftButton && pressed) {
            pressed = false;
            w->sendTouch(UITouchPhase::Ended, toScreen(e->position()), 1, std::nullopt, modifierFlags(e));
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        auto w = window.lock();
        if (!w) return;
        const Letterbox lb = placement();
        if (!onScreen(e->position())) return;
        // Touchpads report pixels (the content follows the fingers); wheels report notches.
        const bool pixels = !e->pixelDelta().isNull();
        const double dx = pixels ? e->pixelDelta().x() / lb.scale : e->angleDelta().x() / 120.0 * kPointsPerWheelNotch;
        const double dy = pixels ? e->pixelDelta().y() / lb.scale : e->angleDelta().y() / 120.0 * kPointsPerWheelNotch;
        // Turning the wheel towards the user moves the content up, towards its end.
        w->scrollWheel(toScreen(e->position()), {-dx, -dy});
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Told first of what changed since (an alert that came in front of the field).
        tellInputMethod();
        const auto r = typingTarget();
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            if (!r && UIResponder::firstResponder()) return;  // a field behind an alert stays where it is
            const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
            if (auto w = window.lock()) moveEditingToNextField(*w, back);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
            if (auto w = window.lock()) e->key() == Qt::Key_Escape ? w->pressEscapeKey() : w->pressReturnKey();
            return;
        }
        if (!r) return;
        if (TextInput* input = editingInput()) {
            if (const auto command = editingCommand(e)) {
                input->perform(command->first, command->second);
                tellInputMethod();
                return;
            }
        }
        if (e->key() == Qt::Key_Backspace) r->deleteBackward();
        else if (const std::string text = typedText(e->text()); !text.empty()) r->insertText(text);
        tellInputMethod();
    }
public:
    // What the input method is told of the editor being typed into: whether it composes there
    // (only where any text may be typed: a secret and the digit pads take their keys as they
    // are, as the desktop's password and number fields), the caret's rectangle in window
    // pixels, and the text around the caret.
    InputMethodAnswer answerNow() {
        InputMethodAnswer a;
        TextInput* input = editingInput();
        auto* view = dynamic_cast<UIView*>(input);
        if (!input || !view || window.expired()) return a;
        const EditorKeys keys = keysOf(view);
        a.hiddenText = keys.secret;
        a.digitsOnly = keys.digitPad();
        a.enabled = !a.hiddenText && !a.digitsOnly && keysReach(*view);
        const CGRect caret = view->convertRectToView(input->caretRect(), nullptr);
        const Letterbox lb = placement();
        const CGPoint origin = lb.toWindow(caret.origin);
        a.caret = {origin.x, origin.y, std::max<CGFloat>(1, caret.width() * lb.scale), caret.height() * lb.scale};
        TextEditing& editing = input->editing();
        if (keys.secret || editing.text().size() > kSurroundingTextLimit) return a;
        a.surroundingText = editing.text();
        a.cursorPosition = static_cast<int>(editing.unitsAt(editing.caret()));
        a.anchorPosition = static_cast<int>(editing.unitsAt(editing.anchor()));
        return a;
    }
    void answer(QInputMethodQueryEvent* q) {
        const InputMethodAnswer a = answerNow();
        q->setValue(Qt::ImEnabled, a.enabled);
        TextInput* input = editingInput();
        if (!input) return;
        const EditorKeys keys = keysOf(dynamic_cast<UIView*>(input));
        Qt::InputMethodHints hints = Qt::ImhNone;
        if (keys.secret) hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
        else if (keys.type == UIKeyboardType::NumberPad) hints = Qt::ImhDigitsOnly;
        else if (keys.type == UIKeyboardType::PhonePad) hints = Qt::ImhDialableCharactersOnly;
        else if (keys.type == UIKeyboardType::DecimalPad) hints = Qt::ImhFormattedNumbersOnly;
        q->setValue(Qt::ImHints, static_cast<int>(hints));
        q->setValue(Qt::ImCursorRectangle, QRectF(a.caret.x(), a.caret.y(), a.caret.width(), a.caret.height()));
        if (keys.secret || input->editing().text().size() > kSurroundingTextLimit) return;
        q->setValue(Qt::ImSurroundingText, QString::fromStdString(a.surroundingText));
        q->setValue(Qt::ImCursorPosition, a.cursorPosition);
        q->setValue(Qt::ImAnchorPosition, a.anchorPosition);
    }
    // Tells the input method what changed since it was last told, whatever changed it (a key,
    // a click, Tab, code, a screen coming or going, a view scrolling): the editor (editing
    // began, ended or moved, or how it takes text), or only the caret and the text around it.
    void tellInputMethod() {
        if (committing) return;  // told once the composition is in
        auto editor = UIResponder::firstResponder();
        if (!editingInput()) editor.reset();
        const InputMethodAnswer now = answerNow();
        const bool editorChanged = (editor != nullptr) != toldEditing || editor != toldEditor.lock() ||
                                   now.enabled != told.enabled || now.hiddenText != told.hiddenText ||
                                   now.digitsOnly != told.digitsOnly;
        const bool caretMoved = now.caret != told.caret || now.cursorPosition != told.cursorPosition ||
                                now.anchorPosition != told.anchorPosition || now.surroundingText != told.surroundingText;
        if (!editorChanged && !caretMoved) return;
        // What was being composed goes into its field before the input method hears of the
        // change (an alert came in front of the field, the field went without ending its
        // editing); nowhere when the field has gone.
        if (editorChanged && composing) {
            if (composingIn.expired()) dropComposition();
            else commitComposition();
            tellInputMethod();
            return;
        }
        // What the input method composes without showing it here (its own popup) ends with
        // the editing it was typed in, as the desktop's fields have it end: the field went or
        // something came in front of it. It had shown nothing, so nothing it sends goes anywhere.
        if (editorChanged && toldEditing && !toldEditorReleased) {
            dropping = true;
            inputMethod->commit();
            dropping = false;
        }
        if (editorChanged) toldEditorReleased = false;
        toldEditor = editor;
        toldEditing = editor != nullptr;
        told = now;
        if (editorChanged) inputMethod->editorChanged();
        else inputMethod->caretMoved();
    }
    // Editing leaves `responder`: what is being composed goes into it while it still edits,
    // as the desktop's fields commit it when they lose the focus. The input method is asked to
    // commit even when it showed nothing here: one that composes in a popup of its own (ibus'
    // pinyin after `u`) would otherwise leave it floating over the next screens and go on with
    // it in the next field.
    void editingLeaving(UIResponder& responder) {
        if (!dynamic_cast<TextInput*>(&responder)) return;
        if (composing) {
            commitComposition();
        } else if (!committing && &responder == toldEditor.lock().get()) {
            committing = true;
            inputMethod->commit();
            committing = false;
        }
        if (&responder == toldEditor.lock().get()) toldEditorReleased = true;
    }
    // What is being composed goes into the field it is shown in, now. Input methods that commit
    // on request (ibus) do so at once; those that commit only as the focus object changes
    // (fcitx5) do as they hear the editor changed, which they may as often as they like. What
    // one that does neither composed is dropped.
    void commitComposition() {
        if (!composing || committing) return;
        toldEditorReleased = true;
        committing = true;
        inputMethod->commit();
        if (composing) inputMethod->editorChanged();
        committing = false;
        if (composing) dropComposition();
    }
    void dropComposition() {
        dropping = true;
        inputMethod->reset();
        dropping = false;
        endComposition();
    }
    // The composition ends, committed or dropped: its field shows it no more. Answers the field.
    std::shared_ptr<UIResponder> endComposition() {
        composing = false;
        auto owner = composingIn.lock();
        composingIn.reset();
        if (auto* shown = dynamic_cast<TextInput*>(owner.get()); shown && !shown->markedText().empty()) shown->setMarkedText("");
        return owner;
    }
    // Whether the desktop's typing reaches `view`: nothing behind an alert, a sheet or a list
    // that takes the keys in front.
    static bool keysReach(UIView& view) {
        UIWindow* w = view.window();
        return !w || w->keysReach(view);
    }
    // The responder typed text goes to now, if any.
    static std::shared_ptr<UIResponder> typingTarget() {
        auto r = UIResponder::firstResponder();
        auto* view = dynamic_cast<UIView*>(r.get());
        return view && !keysReach(*view) ? nullptr : r;
    }
    // A press anywhere but on the text being composed commits it into its field first, so what
    // the press sets off (a button reading the field, another field, the end of editing) finds
    // the text as shown. A press on it is the input method's.
    void commitBeforePress(const QMouseEvent& e) {
        if (!composing) return;
        auto owner = composingIn.lock();
        auto* input = dynamic_cast<TextInput*>(owner.get());
        auto* view = dynamic_cast<UIView*>(owner.get());
        if (input && view && view->window()) {
            const CGPoint at = toScreen(e.position());
            for (const CGRect& r : input->markedTextRects())
                if (view->convertRectToView(r, nullptr).contains(at)) return;
        }
        commitComposition();
        tellInputMethod();
    }
    // The window lost the keyboard's focus while the input method composed: what it commits as
    // the focus goes (fcitx5 commits as the focus object goes, right after) goes into the field,
    // as into a desktop line edit; nothing else it sends then goes anywhere.
    void takeCommitAsFocusGoes(const QInputMethodEvent& e) {
        const std::string text = typedText(e.commitString());
        if (text.empty() || !composing) return;
        if (auto owner = endComposition()) owner->insertText(text);
    }
    // The turn of the desktop loop that took the focus away is over. What the input method did
    // not commit (ibus drops it as the focus goes) goes into the field as it is shown, and the
    // input method forgets it, so typing on after the focus comes back goes on after it.
    void focusGone() {
        focusLeaving = false;
        if (!composing) return;
        auto owner = composingIn.lock();
        auto* input = dynamic_cast<TextInput*>(owner.get());
        const std::string shown = input ? input->markedText() : std::string();
        dropComposition();
        if (owner && !shown.empty()) owner->insertText(shown);
    }
    // The input method composes (the text shown at the caret until it is committed or dropped,
    // with its own caret) and commits. Committed text goes into the field its composition was
    // shown in, else to the editor typed into; nothing reaches a field behind an alert.
    void receive(const QInputMethodEvent& e) {
        if (dropping) return;
        if (focusLost) {
            if (focusLeaving) takeCommitAsFocusGoes(e);
            return;
        }
        // Told first of what changed since (editing moved by code, an alert came in front).
        tellInputMethod();
        const QString preeditString = e.preeditString();
        const std::string preedit = typedText(preeditString);
        // Places in the input method's text are places in the text shown, less what it leaves out.
        const auto shownAt = [&](int at) {
            return static_cast<std::size_t>(QString::fromStdString(typedText(preeditString.left(std::max(at, 0)))).size());
        };
        // The caret where it puts it, hidden when it hides it (a cursor of length 0, as fcitx5
        // has it); each part drawn as its text format says.
        std::optional<std::size_t> caret;
        bool caretShown = true;
        std::vector<MarkedTextFormat> formats;
        for (const QInputMethodEvent::Attribute& a : e.attributes()) {
            if (a.type == QInputMethodEvent::Cursor) {
                caret = shownAt(a.start);
                caretShown = a.length != 0;
            }
            if (a.type == QInputMethodEvent::TextFormat && a.length > 0) {
                const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
                formats.push_back({shownAt(a.start), shownAt(a.start + a.length),
                                   format.underlineStyle() != QTextCharFormat::NoUnderline || format.fontUnderline(),
                                   format.background().style() != Qt::NoBrush});
            }
        }
        auto owner = endComposition();
        if (const std::string text = typedText(e.commitString()); !text.empty())
            if (auto into = owner ? owner : typingTarget()) into->insertText(text);
        if (!preedit.empty()) {
            auto editor = typingTarget();
            if (auto* input = dynamic_cast<TextInput*>(editor.get())) {
                input->setMarkedText(preedit, caret, std::move(formats), caretShown);
                composingIn = editor;
                composing = true;
            }
        }
        tellInputMethod();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::InputMethodQuery) {
            answer(static_cast<QInputMethodQueryEvent*>(e));
            e->accept();
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            receive(*static_cast<QInputMethodEvent*>(e));
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress) commitBeforePress(*static_cast<QMouseEvent*>(e));
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            TextInput::setWindowFocused(e->type() == QEvent::FocusIn);
            focusLost = e->type() == QEvent::FocusOut;
        }
        // The window losing the keyboard's focus leaves what was being composed in its field, as
        // the desktop's line edits do: what the input method commits as the focus goes, else the
        // text shown, once the focus has gone. Nothing composed, it is reset (its own popup closes).
        if (e->type() == QEvent::FocusOut && composing && !focusLeaving) {
            focusLeaving = true;
            QMetaObject::invokeMethod(this, [this] { focusGone(); }, Qt::QueuedConnection);
        } else if (e->type() == QEvent::FocusOut && !composing && editingInput()) {
            dropComposition();
        }
        const bool handled = QRasterWindow::event(e);
        // The desktop closed the window (its close button, Alt+F4, WM_DELETE_WINDOW).
        if (e->type() == QEvent::Close && e->isAccepted() && gone) gone();
        return handled;
    }
};

// Another program may destroy the window without asking (XDestroyWindow, as `xdotool
// windowclose` does). The X server then tells every client that watches the window's structure,
// as the windowing platform does for its windows, but the platform turns that notice into no
// event: only the raw event says the window has gone.
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(HostWindow& window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // handle(): the native window exists (asking for winId() before would create it).
        if (type != "xcb_generic_event_t" || !m_window.handle()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == m_window.winId() && m_window.gone) m_window.gone();
        return false;
    }

private:
    HostWindow& m_window;
};

// ----- the display going away -----
// When the connection to the X server breaks (the server ended, the session was logged out),
// the windowing platform logs a warning and ends the process at once (exit(1)) from within the
// desktop loop: the loop never returns. The warning is the last moment the program's own code
// runs with everything still in place, so the host listens to the platform's messages and, when
// the connection itself says it broke (whatever the words), runs the program's last words once.
std::function<void()>& lastWordsSlot() {
    static auto* words = new std::function<void()>;
    return *words;
}
QtMessageHandler& previousMessageHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

bool displayConnectionBroke() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

void watchPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread() && lastWordsSlot() && displayConnectionBroke()) {
        auto words = std::exchange(lastWordsSlot(), {});
        words();
    }
    if (QtMessageHandler previous = previousMessageHandler()) previous(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

struct WindowHost::Impl {
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<HostWindow> host;
    // Runs the main run loop when its next timer or wanted frame is due; stopped while nothing is.
    std::unique_ptr<QTimer> timer;
    std::chrono::steady_clock::time_point timerDue;
    // The run loop whose posts wake the host (tests install new main loops).
    RunLoop* wakingLoop = nullptr;
    std::uint64_t displayToken = 0;
    std::uint64_t paintedGeneration = 0;
    std::uint64_t paintedWholeGeneration = 0;
    int instanceLock = -1;  // held while the window lives; the system drops it when we exit
    std::unique_ptr<DestroyWatch> destroyWatch;
    bool gone = false;
    bool ownsLastWords = false;

    // Runs what is due, then sleeps until the next thing is.
    void runLoop() {
        RunLoop::main().runUntilIdle(1000);
        sleepUntilDue();
    }
    // Arms the timer for the run loop's next deadline, or stops it when nothing is due; asked
    // after each pass and before the desktop loop blocks, since what the desktop's events did
    // (a click, a key) may want a frame.
    void sleepUntilDue() {
        RunLoop& loop = RunLoop::main();
        if (&loop != wakingLoop) wakeOnPosts(loop);
        const double wait = loop.timeToNextEvent();
        if (std::isinf(wait)) {
            timer->stop();
            return;
        }
        const auto ms = static_cast<int>(std::ceil(std::min(wait, 86400.0) * 1000));
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Armed for that time already: left alone rather than restarted at every event.
        if (timer->isActive() && due >= timerDue - std::chrono::milliseconds(1) && due <= timerDue + std::chrono::milliseconds(1))
            return;
        timerDue = due;
        timer->start(ms);
    }
    // A call posted to the loop from any thread queues one call of runLoop on the desktop loop
    // (the run loop coalesces them); queued calls die with the timer, their context.
    void wakeOnPosts(RunLoop& loop) {
        if (wakingLoop) wakingLoop->setWakeHandler({});
        wakingLoop = &loop;
        QTimer* context = timer.get();
        loop.setWakeHandler([this, context] {
            QMetaObject::invokeMethod(context, [this] { runLoop(); }, Qt::QueuedConnection);
        });
    }
};

namespace {
// The host whose window hears of the first responder (the last one made).
const void*& watchingHost() {
    static const void* host = nullptr;
    return host;
}

// The lowest free slot among running programs of this name (0 for the first), held by a lock
// on a per-user file until this process ends.
int takeInstanceSlot(const std::string& programName, int& lockFd) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime ? runtime : "/tmp";
    for (int slot = 0; slot < 32; ++slot) {
        const std::string path =
            dir + "/" + programName + "-" + std::to_string(getuid()) + "-window-" + std::to_string(slot) + ".lock";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd = fd;
            return slot;
        }
        close(fd);
    }
    return 0;
}
}  // namespace

bool WindowHost::displayAvailable() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && std::string(qpa) == "offscreen") return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

std::string WindowHost::platformName() {
    return QGuiApplication::instance() ? QGuiApplication::platformName().toStdString() : std::string();
}

WindowHost::WindowHost(std::shared_ptr<UIWindow> window) : m_impl(std::make_unique<Impl>()) {
    qt::ensureGuiApplication();
    m_impl->window = std::move(window);
    m_impl->host = std::make_unique<HostWindow>();
    m_impl->host->window = m_impl->window;
    m_impl->host->inputMethod = std::make_shared<QtInputMethod>(*m_impl->host);
    Impl* impl = m_impl.get();
    // The input method hears as editing starts, moves and ends, by whatever means.
    UIResponder::watchFirstResponder({[impl](UIResponder& r) { impl->host->editingLeaving(r); },
                                      [impl] { impl->host->tellInputMethod(); }});
    watchingHost() = impl;
    // However the window went, the desktop loop ends (or, not running yet, will not start).
    m_impl->host->gone = [impl] {
        if (impl->gone) return;
        impl->gone = true;
        QGuiApplication::quit();
    };
    m_impl->destroyWatch = std::make_unique<DestroyWatch>(*m_impl->host);
    QCoreApplication::instance()->installNativeEventFilter(m_impl->destroyWatch.get());
    const auto& profile = UIScreen::mainScreen()->profile();
    m_impl->host->resize(static_cast<int>(profile.width), static_cast<int>(profile.height));
    m_impl->host->setMinimumSize(QSize(static_cast<int>(profile.width / 2), static_cast<int>(profile.height / 2)));
    // Repaint what changed since the last paint: the rectangles the views marked, or everything.
    m_impl->displayToken = ViewAnimator::addDisplayObserver([impl](double) {
        const auto generation = UIView::displayGeneration();
        if (generation == impl->paintedGeneration) return;
        impl->paintedGeneration = generation;
        const auto whole = UIView::wholeDisplayGeneration();
        const bool everything = whole != impl->paintedWholeGeneration;
        impl->paintedWholeGeneration = whole;
        impl->host->invalidate(everything, impl->window->takeDirtyRects());
        impl->host->tellInputMethod();
    });
    // The main run loop runs inside the desktop loop: a timer wakes it when its next work is due
    // (precisely: frames are due at their times), a post from another thread at once.
    m_impl->timer = std::make_unique<QTimer>();
    m_impl->timer->setSingleShot(true);
    m_impl->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_impl->timer.get(), &QTimer::timeout, [impl] { impl->runLoop(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_impl->timer.get(),
                         [impl] { impl->sleepUntilDue(); });
    m_impl->wakeOnPosts(RunLoop::main());
    m_impl->timer->start(0);
}

WindowHost::~WindowHost() {
    m_impl->host->gone = nullptr;  // the window's own end, as the host goes, ends no loop
    if (watchingHost() == m_impl.get()) {
        UIResponder::watchFirstResponder({});
        watchingHost() = nullptr;
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(m_impl->destroyWatch.get());
    if (m_impl->ownsLastWords) lastWordsSlot() = nullptr;
    ViewAnimator::removeDisplayObserver(m_impl->displayToken);
    // No post wakes the host once it has gone; queued wake-ups go with the timer.
    if (m_impl->wakingLoop) m_impl->wakingLoop->setWakeHandler({});
    if (m_impl->timer) m_impl->timer->stop();
    if (m_impl->instanceLock >= 0) close(m_impl->instanceLock);
}

void WindowHost::setTitle(const std::string& title) {
    m_impl->host->setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}
std::string WindowHost::title() const { return m_impl->host->title().toStdString(); }

void WindowHost::placeApartFromOtherInstances(const std::string& programName) {
    if (m_impl->instanceLock >= 0) return;
    const int slot = takeInstanceSlot(programName, m_impl->instanceLock);
    if (slot == 0) return;  // the first one goes where the desktop puts it
    constexpr int kStep = 40;
    m_impl->host->setPosition(kStep * slot, kStep * slot);
}

void WindowHost::resize(int width, int height) { m_impl->host->resize(width, height); }
CGSize WindowHost::size() const { return {static_cast<CGFloat>(m_impl->host->width()), static_cast<CGFloat>(m_impl->host->height())}; }
CGPoint WindowHost::position() const {
    const QPoint p = m_impl->host->position();
    return {static_cast<CGFloat>(p.x()), static_cast<CGFloat>(p.y())};
}
Letterbox WindowHost::letterbox() const { return m_impl->host->placement(); }

void WindowHost::show() { m_impl->host->show(); }
bool WindowHost::isExposed() const { return m_impl->host->isExposed(); }
int WindowHost::exec() { return m_impl->gone ? 0 : QGuiApplication::exec(); }
void WindowHost::quit() { QGuiApplication::quit(); }
bool WindowHost::windowGone() const { return m_impl->gone; }

void WindowHost::onDisplayLost(std::function<void()> lastWords) {
    static const bool installed = [] {
        previousMessageHandler() = qInstallMessageHandler(watchPlatformMessages);
        return true;
    }();
    (void)installed;
    lastWordsSlot() = std::move(lastWords);
    m_impl->ownsLastWords = true;
}
int WindowHost::paintCount() const { return m_impl->host->paints; }
int WindowHost::repaintsAsked() const { return m_impl->host->repaintsAsked; }
CGRect WindowHost::lastPaintRect() const {
    const QRect r = m_impl->host->lastPaint;
    return {static_cast<CGFloat>(r.x()), static_cast<CGFloat>(r.y()), static_cast<CGFloat>(r.width()),
            static_cast<CGFloat>(r.height())};
}
double WindowHost::nextWakeIn() const {
    if (!m_impl->timer->isActive()) return std::numeric_limits<double>::infinity();
    return m_impl->timer->remainingTime() / 1000.0;
}

void WindowHost::processEventsFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        RunLoop::main().runUntilIdle(1000);
    }
}

void WindowHost::postMouseClick(CGPoint p, bool shift, std::optional<double> desktopTime) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    auto* press = new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    auto* release = new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    if (desktopTime) {
        const auto ms = static_cast<ulong>(std::llround(*desktopTime * 1000));
        press->setTimestamp(ms);
        release->setTimestamp(ms);
    }
    QCoreApplication::postEvent(m_impl->host.get(), press);
    QCoreApplication::postEvent(m_impl->host.get(), release);
}

void WindowHost::postMouseDrag(CGPoint from, CGPoint to, int steps) {
    auto post = [this](QEvent::Type type, CGPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(p.x, p.y);
        QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(type, local, m_impl->host->mapToGlobal(local), button,
                                                                        buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        post(QEvent::MouseMove, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, Qt::NoButton, Qt::LeftButton);
    }
    post(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void WindowHost::postWheel(CGPoint p, double deltaY) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    QCoreApplication::postEvent(m_impl->host.get(),
                                new QWheelEvent(local, global, QPoint(0, static_cast<int>(deltaY)),
                                                QPoint(0, static_cast<int>(deltaY * 2)), Qt::NoButton, Qt::NoModifier,
                                                Qt::NoScrollPhase, false));
}

void WindowHost::postText(const std::string& utf8, bool inputMethod) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (inputMethod) {
        auto* e = new QInputMethodEvent();
        e->setCommitString(text);
        QCoreApplication::postEvent(m_impl->host.get(), e);
    } else {
        QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
    }
}

void WindowHost::postReturnKey() {
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

void WindowHost::postEscapeKey() {
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void WindowHost::postTabKey(bool shift) {
    QCoreApplication::postEvent(m_impl->host.get(), shift ? new QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier)
                                                          : new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void WindowHost::postKey(const std::string& sequence, const std::string& text) {
    const QKeySequence keys = QKeySequence::fromString(QString::fromStdString(sequence), QKeySequence::PortableText);
    if (keys.isEmpty()) return;
    const QKeyCombination combination = keys[0];
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(),
                                                                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

void WindowHost::postPreedit(const std::string& preedit) {
    QCoreApplication::postEvent(m_impl->host.get(),
                                new QInputMethodEvent(QString::fromUtf8(preedit.data(), static_cast<qsizetype>(preedit.size())), {}));
}

void WindowHost::postMiddleClick(CGPoint p) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::MiddleButton,
                                                                    Qt::MiddleButton, Qt::NoModifier));
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::MiddleButton,
                                                                    Qt::NoButton, Qt::NoModifier));
}

CGRect WindowHost::inputMethodCaretRect() const { return inputMethodAnswer().caret; }

InputMethodAnswer WindowHost::inputMethodAnswer() const {
    QInputMethodQueryEvent query(Qt::ImQueryAll);
    QCoreApplication::sendEvent(m_impl->host.get(), &query);
    InputMethodAnswer a;
    a.enabled = query.value(Qt::ImEnabled).toBool();
    const int hints = query.value(Qt::ImHints).toInt();
    a.hiddenText = hints & Qt::ImhHiddenText;
    a.digitsOnly = hints & (Qt::ImhDigitsOnly | Qt::ImhDialableCharactersOnly | Qt::ImhFormattedNumbersOnly);
    const QRectF r = query.value(Qt::ImCursorRectangle).toRectF();
    a.caret = {r.x(), r.y(), r.width(), r.height()};
    a.surroundingText = query.value(Qt::ImSurroundingText).toString().toStdString();
    a.cursorPosition = query.value(Qt::ImCursorPosition).toInt();
    return a;
}

void WindowHost::setInputMethod(std::shared_ptr<InputMethod> inputMethod) {
    HostWindow& host = *m_impl->host;
    host.inputMethod = inputMethod ? std::move(inputMethod) : std::make_shared<QtInputMethod>(host);
    // The new one hears of the editor, if any, as if editing had just begun.
    host.toldEditing = false;
    host.toldEditorReleased = false;
    host.toldEditor.reset();
    host.told = {};
    host.tellInputMethod();
}

void WindowHost::sendInputMethodEvent(const std::string& preedit, const std::string& commit, std::optional<int> caret,
                                      const std::vector<MarkedTextFormat>& formats, bool caretShown) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (caret) attributes.append({QInputMethodEvent::Cursor, *caret, caretShown ? 1 : 0});
    for (const MarkedTextFormat& f : formats) {
        QTextCharFormat format;
        if (f.underline) format.setUnderlineStyle(QTextCharFormat::DashUnderline);
        if (f.highlight) format.setBackground(Qt::blue);
        attributes.append({QInputMethodEvent::TextFormat, static_cast<int>(f.from), static_cast<int>(f.to - f.from), format});
    }
    QInputMethodEvent e(QString::fromUtf8(preedit.data(), static_cast<qsizetype>(preedit.size())), attributes);
    e.setCommitString(QString::fromUtf8(commit.data(), static_cast<qsizetype>(commit.size())));
    QCoreApplication::sendEvent(m_impl->host.get(), &e);
}

void WindowHost::postWindowFocus(bool focused) {
    QCoreApplication::postEvent(m_impl->host.get(),
                                new QFocusEvent(focused ? QEvent::FocusIn : QEvent::FocusOut, Qt::ActiveWindowFocusReason));
}

}  // namespace pf::render
