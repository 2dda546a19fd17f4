/*
 * Implements editing for the single-line UITextField and the multi-line UITextView, plus the
 * process-wide keyboard state both share. Each editor routes edits through its m_editing core: the
 * shouldChange callback copies maxLength in and asks the delegate, and the didChange callback
 * redraws and posts change notifications. acceptedText filters text by keyboard type and clips it
 * to the length limit. Becoming and resigning first responder shows and hides the accessory view
 * and posts keyboard notifications once per appearance, tracked in file-level globals. The field
 * lays out its one line with the composing text spliced in at the caret and scrolls it sideways,
 * while the text view keeps paragraphs with estimated heights that are laid out only when needed
 * and whose tops are summed lazily.
 */
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {
// Set by showKeyboard and cleared by hideKeyboardIfNobodyEdits or resetKeyboardState; it keeps
// show and hide notifications paired, so a second editor taking focus while the keyboard is up
// posts nothing more.
bool g_keyboardShown = false;
// Whether a soft keyboard is simulated; off until setSoftKeyboardEnabled turns it on, and without
// it the keyboard frame has height only from an accessory view.
bool g_softKeyboard = false;
constexpr CGFloat kSoftKeyboardHeight = 216;

// What the soft keyboard takes of the screen's bottom: nothing on the desktop.
CGFloat softKeyboardHeight() { return g_softKeyboard ? kSoftKeyboardHeight : 0; }

// The accessory view on top of the keyboard now, if any.
std::weak_ptr<UIView> g_shownAccessory;

// Only a text field or text view as first responder supplies an accessory; any other responder, or
// none, gives null, which leaves keyboardHeight to the soft keyboard alone.
std::shared_ptr<UIView> editingAccessory() {
    const auto responder = UIResponder::firstResponder();
    UIResponder* r = responder.get();
    if (auto* field = dynamic_cast<UITextField*>(r)) return field->inputAccessoryView();
    if (auto* view = dynamic_cast<UITextView*>(r)) return view->inputAccessoryView();
    return nullptr;
}

// The keyboard with the editor's accessory view on top.
CGFloat keyboardHeight() {
    // Example: with the soft keyboard on and a 44-point accessory the height is 216 + 44 = 260;
    // with no soft keyboard and no accessory it is 0, which showKeyboard takes as nothing to
    // announce.
    auto accessory = editingAccessory();
    return softKeyboardHeight() + (accessory ? accessory->frame().height() : 0);
}

// The keyboard sits on the bottom of the main screen at full width: on a 480-point-tall screen
// with height 260 the frame is {0, 220, width, 260}.
CGRect keyboardFrame() {
    const CGRect s = UIScreen::mainScreen()->bounds();
    const CGFloat h = keyboardHeight();
    return {0, s.height() - h, s.width(), h};
}

// Puts `accessory` on top of the keyboard in the editor's window, in place of any other.
void showAccessory(const UIView& editor, const std::shared_ptr<UIView>& accessory) {
    // An old accessory is removed only when it is a different view; passing the shown one again
    // leaves it in its window, and it is then framed and added again below.
    if (auto old = g_shownAccessory.lock(); old && old != accessory) old->removeFromSuperview();
    // Cleared before the early return, so with no accessory or no window nothing counts as shown
    // afterwards.
    g_shownAccessory.reset();
    UIWindow* window = editor.window();
    if (!accessory || !window) return;
    const CGRect s = UIScreen::mainScreen()->bounds();
    const CGFloat h = accessory->frame().height();
    // The accessory keeps its own height and takes the screen's width, resting just above the soft
    // keyboard, or on the screen's bottom edge when there is none.
    accessory->setFrame({0, s.height() - softKeyboardHeight() - h, s.width(), h});
    window->addSubview(accessory);
    g_shownAccessory = accessory;
}

// Only the accessory recorded as shown is removed; one that a later showAccessory has already
// replaced is left alone, so an editor resigning cannot take down the next editor's accessory.
void hideAccessory(const std::shared_ptr<UIView>& accessory) {
    if (!accessory || g_shownAccessory.lock() != accessory) return;
    accessory->removeFromSuperview();
    g_shownAccessory.reset();
}

// The hiding frame lies wholly below the screen (its y is the screen's height) at the same height,
// so observers get where the keyboard goes; duration and curve are the same fixed values in both
// directions.
Dict keyboardInfo(bool showing) {
    const CGRect f = showing ? keyboardFrame() : CGRect{0, UIScreen::mainScreen()->bounds().height(),
                                                        UIScreen::mainScreen()->bounds().width(), keyboardHeight()};
    Dict info;
    info.set(UIKeyboardFrameEndUserInfoKey, Array{f.x(), f.y(), f.width(), f.height()});
    info.set(UIKeyboardAnimationDurationUserInfoKey, 0.25);
    info.set(UIKeyboardAnimationCurveUserInfoKey, 7);
    return info;
}

void showKeyboard() {
    // Without a soft keyboard or an accessory view nothing covers the screen: nothing to tell.
    if (g_keyboardShown || keyboardHeight() <= 0) return;
    // Set before posting, so an observer that makes another editor first responder finds the
    // keyboard already shown and posts no second round.
    g_keyboardShown = true;
    auto& c = NotificationCenter::defaultCenter();
    // The three notifications go out one after another with identical info; nothing is animated
    // between them.
    c.post(UIKeyboardWillChangeFrameNotification, {}, keyboardInfo(true));
    c.post(UIKeyboardWillShowNotification, {}, keyboardInfo(true));
    c.post(UIKeyboardDidShowNotification, {}, keyboardInfo(true));
}

void hideKeyboardIfNobodyEdits() {
    // The keyboard hides only when no responder at all is first; any first responder, editor or
    // not, keeps it shown.
    if (!g_keyboardShown || UIResponder::firstResponder()) return;
    g_keyboardShown = false;
    auto& c = NotificationCenter::defaultCenter();
    c.post(UIKeyboardWillChangeFrameNotification, {}, keyboardInfo(false));
    c.post(UIKeyboardWillHideNotification, {}, keyboardInfo(false));
    c.post(UIKeyboardDidHideNotification, {}, keyboardInfo(false));
}

// Byte length of the UTF-8 character that starts with `lead`.
std::size_t charLength(unsigned char lead) {
    // The lead byte's high bits give the length: 0xC3 masked with 0xE0 is 0xC0, two bytes; 0xE2
    // masked with 0xF0 is 0xE0, three; 0xF0 gives four.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte counts alone
}

// The editing marks: a focus border inside the field's own border, and the caret.
UIColorPtr editingColor() { return UIColor::colorWithRGBA(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 1); }
// With the 1-point layer border outside it and 1 point clear inside, the focus border keeps
// editing text 4 points (kInsideFocusBorder) from each edge.
constexpr CGFloat kFocusBorderWidth = 2;
constexpr CGFloat kCaretWidth = 2;
// What the focus border takes at each edge (inside a 1-point layer border), and a point clear.
constexpr CGFloat kInsideFocusBorder = 1 + kFocusBorderWidth + 1;

// A stroke is centered on its path, so insetting the path by 1 + half the width puts the 2-point
// line from 1 to 3 points inside the bounds, just within the layer border.
void drawFocusBorder(CGContext& ctx, const CGRect& bounds, CGFloat radius) {
    ctx.setStrokeColor(editingColor().get());
    ctx.setLineWidth(kFocusBorderWidth);
    ctx.beginPath();
    // Inside a 1-point layer border, which is painted over the content.
    ctx.addRoundedRect(bounds.insetBy(1 + kFocusBorderWidth / 2, 1 + kFocusBorderWidth / 2), radius);
    ctx.strokePath();
}

// The x is rounded to a whole point; y and height are used as given.
void drawCaret(CGContext& ctx, CGFloat x, CGFloat y, CGFloat height) {
    ctx.setFillColor(editingColor().get());
    ctx.fillRect({std::round(x), y, kCaretWidth, height});
}

// The selection's highlight, behind the text.
void drawSelection(CGContext& ctx, const std::vector<CGRect>& rects, CGPoint origin) {
    // Each rect is moved by the text's origin and given at least 2 points of width, so a
    // zero-width selection rect still shows as a sliver.
    if (rects.empty()) return;
    ctx.setFillColor(UIColor::colorWithRGBA(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 0.3).get());
    for (const CGRect& r : rects) ctx.fillRect({origin.x + r.x(), origin.y + r.y(), std::max<CGFloat>(r.width(), 2), r.height()});
}

// The text being composed, underlined from `from` to `to` (x in the layout) on its line, just
// under the baseline as the desktop's line edits underline it (not at the line's foot, where
// the input method's candidate window, placed under the caret, would hide it).
void drawMarkedUnderline(CGContext& ctx, const TextLayout& layout, std::size_t from, std::size_t to, CGPoint origin,
                         const UIColor* color, const UIFont& font) {
    // An empty or reversed range draws nothing.
    if (from >= to) return;
    const CGRect a = layout.caretRect(from), b = layout.caretRect(to);
    // Half the descender below the baseline, at least 1 point; the font's descender is negative,
    // hence the minus: a descender of -4 gives 2 points.
    const CGFloat below = std::max<CGFloat>(1, std::round(-font.descender() / 2));
    // The baseline is the line's top plus the ascender; the underline goes that offset below it
    // but no lower than the line's last point: ascender 16, offset 2 and a 20-point line give
    // min(18, 19) = 18 points down.
    const CGFloat y = origin.y + a.y() + std::min(std::round(font.ascender()) + below, a.height() - 1);
    ctx.setFillColor(color);
    // When both ends share a line the underline spans them; otherwise only the first line is
    // underlined, from `from` to the layout's right edge.
    if (a.y() == b.y()) ctx.fillRect({origin.x + a.x(), y, b.x() - a.x(), 1});
    else ctx.fillRect({origin.x + a.x(), y, layout.size().width - a.x(), 1});
}

// A single-line field takes at most this much typed or pasted text when its screen sets no
// limit, as the desktop's line edits do: a megabyte pasted by mistake stays a quick edit.
constexpr std::size_t kFieldLengthWithoutLimit = 32767;

// An editor is reachable only if it and every ancestor are shown, more than nearly transparent
// (alpha above 0.01) and take touches.
bool visibleForEditing(const UIView& v) {
    for (const UIView* p = &v; p; p = p->superview())
        if (p->isHidden() || p->alpha() <= 0.01 || !p->isUserInteractionEnabled()) return false;
    return true;
}

// Depth-first in subview order, skipping hidden, transparent or non-interactive branches; a field
// or text view is collected when it can become first responder, and its own subviews are not
// searched.
void collectEditors(UIView& v, std::vector<UIView*>& out) {
    if (v.isHidden() || v.alpha() <= 0.01 || !v.isUserInteractionEnabled()) return;
    if (auto* f = dynamic_cast<UITextField*>(&v)) {
        if (f->canBecomeFirstResponder()) out.push_back(f);
        return;
    }
    if (auto* t = dynamic_cast<UITextView*>(&v)) {
        if (t->canBecomeFirstResponder()) out.push_back(t);
        return;
    }
    for (const auto& sub : v.subviews()) collectEditors(*sub, out);
}

// The nearest scroll view around an editor that editing reached (by a click or Tab) shows the
// whole editor, so nobody types into a field they cannot see.
void scrollEditorIntoSight(UIView& editor) {
    // Only the innermost scroll view with scrolling enabled is asked; scroll views further out are
    // left as they are.
    for (UIView* p = editor.superview(); p; p = p->superview())
        if (auto* scroll = dynamic_cast<UIScrollView*>(p); scroll && scroll->scrollEnabled) {
            // The editor's bounds are converted into the scroll view's coordinates for
            // scrollRectToVisible, and the scroll is animated.
            scroll->scrollRectToVisible(editor.convertRectToView(editor.bounds(), scroll), true);
            return;
        }
}

// The root view of the screen that holds `v` (the nearest view a controller owns).
UIView* screenViewOf(UIView* v) {
    // The first view up the chain that a controller owns is returned; failing that, the topmost
    // ancestor (the last one passed), so a view outside any controller's tree is scoped by its
    // root.
    UIView* found = nullptr;
    for (UIView* p = v; p; p = p->superview())
        if (p->viewController()) return p;
        else found = p;
    return found;
}
}  // namespace

// Only the three pads filter; every other keyboard type takes the text unchanged. On PhonePad
// "(555) 12-34" becomes "5551234" and "+1 2" becomes "+12".
std::string keyboardAcceptedText(UIKeyboardType type, std::string_view text) {
    const char* extra = nullptr;
    switch (type) {
        case UIKeyboardType::NumberPad: extra = ""; break;
        case UIKeyboardType::PhonePad: extra = "+*#"; break;
        case UIKeyboardType::DecimalPad: extra = "."; break;
        default: return std::string(text);
    }
    std::string out;
    // Filtering is byte by byte, so every byte of a multi-byte UTF-8 character is dropped, none
    // being an ASCII digit or listed extra.
    for (char c : text)
        if ((c >= '0' && c <= '9') || (c != 0 && std::string_view(extra).find(c) != std::string_view::npos)) out += c;
    return out;
}

// Lengths count UTF-16 units: a four-byte UTF-8 character counts 2, any shorter one 1. A maxLength
// of 0 means no limit; a text already at or past the limit accepts nothing. Example: limit 10,
// current 9, text "x" then a four-byte character: "x" uses the last unit, the next needs 2, so
// only "x" comes back.
std::string clipToLength(std::string_view text, std::size_t currentLength, std::size_t maxLength) {
    if (maxLength == 0) return std::string(text);
    if (currentLength >= maxLength) return {};
    std::size_t room = maxLength - currentLength, end = 0;
    while (end < text.size()) {
        // The min keeps a sequence cut short at the text's end from stepping past its size.
        const std::size_t n = std::min(charLength(static_cast<unsigned char>(text[end])), text.size() - end);
        const std::size_t units = n == 4 ? 2 : 1;
        if (units > room) break;
        room -= units;
        end += n;
    }
    // A character cut by the limit (a flag's half, an emoji without its skin tone, a letter
    // without its accent) is left out whole.
    if (end < text.size()) end = unicode::characterBoundaryAtOrBefore(text, end);
    return std::string(text.substr(0, end));
}

// Tab navigation. The scope is the screen of the current responder when it is in this window, else
// the topmost controller's loaded view when that is in this window, else the whole window. Returns
// true only when another editor took over editing.
bool moveEditingToNextField(UIWindow& window, bool backwards) {
    auto current = std::dynamic_pointer_cast<UIView>(UIResponder::firstResponder());
    UIView* scope = nullptr;
    if (current && current->window() == &window) scope = screenViewOf(current.get());
    if (!scope) {
        UIViewController* top = window.topmostViewController();
        scope = top && top->viewIfLoaded() && top->viewIfLoaded()->window() == &window ? top->viewIfLoaded() : &window;
    }
    std::vector<UIView*> editors;
    collectEditors(*scope, editors);
    if (editors.empty()) return false;
    // Reading order on screen: rows top to bottom (fields less than half a line apart share a
    // row), then left to right.
    struct Placed {
        UIView* view;
        CGPoint origin;
    };
    std::vector<Placed> placed;
    placed.reserve(editors.size());
    // Origins are taken in window coordinates, so editors in different containers are compared on
    // one plane.
    for (UIView* e : editors) placed.push_back({e, e->convertPointToView({0, 0}, nullptr)});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        // Origins less than 8 points apart vertically count as one row and are ordered by x;
        // stable_sort keeps collection order for exact ties.
        if (std::abs(a.origin.y - b.origin.y) >= 8) return a.origin.y < b.origin.y;
        return a.origin.x < b.origin.x;
    });
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(placed.size());
    // Stays -1 when the first responder is not among the collected editors, whether there is none
    // or it is some other view.
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        if (placed[static_cast<std::size_t>(i)].view == current.get()) at = i;
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // With no current editor the walk starts at the first editor going forward (step 1 gives
        // 0) or the last going backward (count - 1); otherwise it steps from the current one:
        // count 4, at 3, forward step 1 gives 4, wrapped to 0.
        std::ptrdiff_t i = at < 0 ? (backwards ? count - step : step - 1) : at + (backwards ? -step : step);
        // Double modulo wraps negative indices too: at 0 going back one step gives -1, and (-1 % 4
        // + 4) % 4 = 3.
        i = ((i % count) + count) % count;
        UIView* next = placed[static_cast<std::size_t>(i)].view;
        // Coming back round to the current editor ends the walk: no other editor took editing.
        if (next == current.get()) return false;
        if (!visibleForEditing(*next)) continue;
        // The current editor resigns before the next is asked; if its delegate refuses to end
        // editing, focus stays and false is returned.
        if (current && !current->resignFirstResponder()) return false;
        // An editor that refuses to begin (its delegate declines, say) is skipped and the walk
        // goes on.
        if (!next->becomeFirstResponder()) continue;
        scrollEditorIntoSight(*next);
        return true;
    }
    return false;
}

// An empty rect while no keyboard is announced; otherwise recomputed on each call, so it follows
// the current accessory's height.
CGRect currentKeyboardFrame() { return g_keyboardShown ? keyboardFrame() : CGRect{}; }

void setSoftKeyboardEnabled(bool enabled) { g_softKeyboard = enabled; }
bool softKeyboardEnabled() { return g_softKeyboard; }
// Clears the keyboard state without posting notifications and without removing a shown accessory
// from its window.
void resetKeyboardState() {
    g_keyboardShown = false;
    g_softKeyboard = false;
    g_shownAccessory.reset();
}


// Both properties go through the public accessors, so setting them by name gets the same redraw
// and caches reset as setText and setPlaceholder.
void UITextField::declareClass(ClassBuilder<UITextField>& c) {
    c.property("text", "NSString", [](const UITextField& f) { return Value(f.text()); },
               [](UITextField& f, const Value& v) { f.setText(v.text()); });
    c.property("placeholder", "NSString", [](const UITextField& f) { return Value(f.placeholder()); },
               [](UITextField& f, const Value& v) { f.setPlaceholder(v.text()); });
}
void UITextView::declareClass(ClassBuilder<UITextView>& c) {
    c.property("text", "NSString", [](const UITextView& f) { return Value(f.text()); },
               [](UITextView& f, const Value& v) { f.setText(v.text()); });
}

namespace {
// What a keyboard of the type can type of `text` in a text view: its lines filtered alike, the
// line breaks kept (the return key types them on the pads too).
std::string acceptedLines(UIKeyboardType type, std::string_view text) {
    // Each line between '\n's is filtered alone and the breaks put back: "12a\n3b" on NumberPad
    // gives "12\n3"; a text without a break is filtered once.
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        out += keyboardAcceptedText(type, text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}
}  // namespace

// The two callbacks tie the field to the shared editing core: shouldChange runs before each edit
// and, with no delegate, allows it; didChange drops the cached character boundaries and announces
// the change.
UITextField::UITextField() : m_font(UIFont::systemFontOfSize(17)), m_textColor(UIColor::blackColor()) {
    setOpaque(false);
    m_editing.shouldChange = [this](NSRange range, const std::string& replacement) {
        // Read afresh on every edit, so a new maxLength applies from the next edit on.
        m_editing.maxLength = maxLength;
        auto d = delegate.lock();
        return !d || d->textFieldShouldChangeCharacters(*this, range, replacement);
    };
    // The change's position and sizes are ignored: any change makes the boundaries cache stale as
    // a whole.
    m_editing.didChange = [this](std::size_t, std::size_t, std::size_t) {
        m_bulletsKnown = false;
        editingChanged();
    };
}
UITextField::UITextField(const CGRect& frame) : UITextField() { setFrame(frame); }

// The boundaries cache is marked stale because secure display counts characters from it.
void UITextField::setText(std::string text) {
    m_editing.setText(std::move(text));
    m_bulletsKnown = false;
    setNeedsDisplay();
}
void UITextField::setSelectedRange(NSRange range) {
    m_editing.setSelectedRange(range);
    selectionChanged();
}
void UITextField::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}
// A null font falls back to the 17-point system font; the cached layout is dropped because it was
// measured with the old font.
void UITextField::setFont(UIFontPtr font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(17);
    m_layout.reset();
    setNeedsDisplay();
}
void UITextField::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}
void UITextField::setTextAlignment(NSTextAlignment alignment) {
    if (alignment == m_textAlignment) return;
    m_textAlignment = alignment;
    setNeedsDisplay();
}
void UITextField::setBorderStyle(UITextBorderStyle style) {
    if (style == m_borderStyle) return;
    m_borderStyle = style;
    setNeedsDisplay();
}
// Setting the same view does nothing; textRect reads the side view's width, so the redraw moves
// the text.
void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    if (view == m_leftView) return;
    replaceLaidOutView(m_leftView, std::move(view));
    setNeedsDisplay();  // the text moves to make room
}
void UITextField::setRightView(std::shared_ptr<UIView> view) {
    if (view == m_rightView) return;
    replaceLaidOutView(m_rightView, std::move(view));
    setNeedsDisplay();
}
// While editing, the old accessory comes down and the new one goes up at once; otherwise it is
// only stored and shown at the next becomeFirstResponder.
void UITextField::setInputAccessoryView(std::shared_ptr<UIView> view) {
    if (isFirstResponder()) hideAccessory(m_accessory);
    m_accessory = std::move(view);
    if (isFirstResponder()) showAccessory(*this, m_accessory);
}
void UITextView::setInputAccessoryView(std::shared_ptr<UIView> view) {
    if (isFirstResponder()) hideAccessory(m_accessory);
    m_accessory = std::move(view);
    if (isFirstResponder()) showAccessory(*this, m_accessory);
}
// Edit history is kept only while entry is not secure; the bullets are recounted on the next draw.
void UITextField::setSecureTextEntry(bool secure) {
    m_secure = secure;
    m_editing.setKeepsHistory(!secure);
    m_bulletsKnown = false;
    setNeedsDisplay();
}

// The delegate can refuse before anything changes; only once the base class accepts are the began
// action, delegate call and notification sent, and then the accessory and keyboard shown, so
// keyboard observers find this field already first responder.
bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = delegate.lock();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!UIControl::becomeFirstResponder()) return false;
    // A strong reference held across the callbacks below, so the field outlives handlers that drop
    // their own references to it.
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (d) d->textFieldDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidBeginEditingNotification, Value(keep));
    showAccessory(*this, m_accessory);
    showKeyboard();
    editingStateChanged(true);
    setNeedsDisplay();
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    // What is being composed goes in first: the delegate judges the text as shown, and a change
    // action that ends editing has ended it, once.
    finishComposing();
    // Finishing the composition can run change actions that end editing themselves; then nothing
    // is left to do and the result is success.
    if (!isFirstResponder()) return true;
    auto d = delegate.lock();
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    // Its result is not checked: once the delegate agrees, editing ends here.
    UIControl::resignFirstResponder();
    clearMarkedText();
    // The sideways scroll goes back to 0, so the next session's caretRect starts from the text's
    // beginning.
    m_scrollX = 0;
    editingStateChanged(false);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (d) d->textFieldDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidEndEditingNotification, Value(keep));
    // Called after the base resign, when no responder is first any more, so the keyboard hides
    // unless something else became first meanwhile; the accessory comes down after that.
    hideKeyboardIfNobodyEdits();
    hideAccessory(m_accessory);
    setNeedsDisplay();
    return true;
}

void UITextField::insertText(const std::string& typed) { typeText(typed); }
void UITextField::deleteBackward() { perform(TextCommand::DeleteBackward); }

// The selection will be replaced, so its length is freed: with 10 units, 3 selected and no
// maxLength, up to 32767 - 7 = 32760 units are accepted.
std::string UITextField::acceptedText(const std::string& text) {
    const std::size_t selected = m_editing.selectedRange().length;
    return clipToLength(keyboardAcceptedText(keyboardType, text), m_editing.length() - selected,
                        maxLength > 0 ? maxLength : kFieldLengthWithoutLimit);
}

void UITextField::editingChanged() {
    setNeedsDisplay();
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, Value(keep));
}

// The answer of textFieldShouldReturn is not used: the did-end-on-exit action is sent either way,
// and this method itself does not end editing.
void UITextField::insertReturn() {
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    if (auto d = delegate.lock()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
}

// Presses place the caret only while editing; the click that starts editing is handled in
// touchesEnded.
void UITextField::touchesBegan(const UITouchList& touches, UIEvent* event) {
    UIControl::touchesBegan(touches, event);
    if (!touches.empty() && isFirstResponder()) pressAt(*touches.front(), event);
}

void UITextField::touchesMoved(const UITouchList& touches, UIEvent* event) {
    UIControl::touchesMoved(touches, event);
    if (!touches.empty() && isFirstResponder()) dragTo(touches.front()->locationInView(this));
}

void UITextField::touchesEnded(const UITouchList& touches, UIEvent* event) {
    const bool wasTracking = isTracking();
    const bool wasEditing = isFirstResponder();
    UIControl::touchesEnded(touches, event);
    // Nothing happens unless the touch was tracked, ended inside, and the field was editing or now
    // begins to; a touch dragged out of the field does nothing.
    if (!wasTracking || !isTouchInside() || !(wasEditing || becomeFirstResponder())) return;
    // The click that began editing places the caret too.
    if (!wasEditing && !touches.empty()) pressAt(*touches.front(), event);
    scrollEditorIntoSight(*this);
}

// Cached until the text changes or secure entry toggles, both of which clear m_bulletsKnown;
// displayText and the secure offset mapping share this one list.
const std::vector<std::size_t>& UITextField::characterBoundaries() {
    if (!m_bulletsKnown) {
        m_characterBoundaries = unicode::characterBoundaries(text());
        m_bulletsKnown = true;
    }
    return m_characterBoundaries;
}

// One bullet per entry after the first: a password of three characters shows three bullets
// whatever their byte lengths.
std::string UITextField::displayText() {
    if (!m_secure) return text();
    std::string dots;
    for (std::size_t i = 1; i < characterBoundaries().size(); ++i) dots += "\xE2\x80\xA2";  // bullet
    return dots;
}

// Side views keep their own size, are centered vertically and pinned to the left and right edges;
// each is added as a subview the first time it is laid out here.
void UITextField::layoutSubviews() {
    const CGRect b = bounds();
    if (m_leftView) {
        if (m_leftView->superview() != this) addSubview(m_leftView);
        const CGSize s = m_leftView->bounds().size;
        m_leftView->setFrame({0, (b.height() - s.height) / 2, s.width, s.height});
    }
    if (m_rightView) {
        if (m_rightView->superview() != this) addSubview(m_rightView);
        const CGSize s = m_rightView->bounds().size;
        m_rightView->setFrame({b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height});
    }
}

CGRect UITextField::textRect() const {
    const CGRect b = bounds();
    // Each side is inset by its side view's width plus 7 points when a border style is set: a
    // 100-wide field with a 20-wide left view and a border gets left 27, right 7, width 66.
    const CGFloat left = (m_leftView ? m_leftView->bounds().width() : 0) + (m_borderStyle == UITextBorderStyle::None ? 0 : 7);
    const CGFloat right = (m_rightView ? m_rightView->bounds().width() : 0) + (m_borderStyle == UITextBorderStyle::None ? 0 : 7);
    const CGFloat h = m_font->lineHeight();
    // One line tall and centered vertically; the width never goes below 0.
    return {b.x() + left, b.y() + (b.height() - h) / 2, std::max<CGFloat>(0, b.width() - left - right), h};
}

// Maps a byte offset in the text to a UTF-16 offset in the laid-out line. Secure: the bullet of
// the character holding the byte, so boundaries {0, 1, 3, 4} and byte 2 give upper_bound at index
// 2, minus 1, bullet 1. Plain: offsets past the caret move by the composing text, which the layout
// holds at the caret.
std::size_t UITextField::shownOffset(std::size_t byte) {
    if (m_secure) {
        // The bullet of the character the place is in, or that starts there.
        const auto& b = characterBoundaries();
        return static_cast<std::size_t>(std::upper_bound(b.begin(), b.end(), byte) - b.begin()) - 1;
    }
    const std::size_t units = m_editing.unitsAt(byte);
    return byte > m_editing.caret() ? units + utf16Length(m_marked) : units;
}

// The reverse of shownOffset. Secure: a bullet index to its character's first byte, clamped to the
// last entry. Plain: with the caret at 3 units and 2 marked units, shown 4 or 5 maps to the caret,
// and 6 maps back to unit 4 of the text.
std::size_t UITextField::textOffset(std::size_t shown) {
    if (m_secure) {
        const auto& b = characterBoundaries();
        return b[std::min(shown, b.size() - 1)];
    }
    const std::size_t caretUnits = m_editing.unitsAt(m_editing.caret());
    const std::size_t marked = utf16Length(m_marked);
    if (shown > caretUnits && shown <= caretUnits + marked) return m_editing.caret();
    return m_editing.byteAt(shown > caretUnits ? shown - marked : shown);
}

const TextLayout& UITextField::editingLayout() {
    std::string line = displayText();
    // The composing text goes in at the caret's byte offset; in secure mode it is not shown at
    // all.
    if (!m_marked.empty() && !m_secure) line.insert(m_editing.caret(), m_marked);
    // Rebuilt only when the shown line differs from the last one laid out, or after setFont
    // dropped the layout.
    if (!m_layout || line != m_laidOut) {
        m_layout = TextLayout::make(line, *m_font, {.maxLines = 1});
        m_laidOut = std::move(line);
    }
    return *m_layout;
}

// Also moves m_scrollX as the caret goes, which is why positionAt, markedTextRects and drawContent
// call it before placing anything.
CGRect UITextField::caretRect() {
    const CGRect b = bounds(), r = textRect();
    const TextLayout& layout = editingLayout();
    const CGFloat w = layout.size().width;
    CGFloat x = layout.caretRect(shownCaret()).x();
    // A text that fits is placed as aligned; a longer one moves sideways just enough to keep
    // the caret in sight inside the focus border.
    const CGFloat left = std::max(r.x(), b.x() + kInsideFocusBorder);
    // Room for text and caret within both the text rect and the focus border, measured from the
    // text rect's left: bounds 0 to 100 and text rect 7 to 93 give min(93, 96) - 2 - 7 = 84.
    const CGFloat room = std::min(r.maxX(), b.maxX() - kInsideFocusBorder) - kCaretWidth - r.x();
    if (w <= room) {
        m_scrollX = 0;
        if (m_textAlignment == NSTextAlignment::Center) x += (r.width() - w) / 2;
        else if (m_textAlignment == NSTextAlignment::Right) x += room - w;
    } else {
        const CGFloat least = std::max<CGFloat>(0, x - room);
        // The scroll is raised just enough when the caret passes the right edge, lowered when it
        // passes the left, and kept at most w - room so no blank shows past the text's end.
        // Example: room 84, w 200, caret at 150, scroll 0: least 66, min(0, 150, 116) = 0, scroll
        // 66, caret drawn at 84.
        m_scrollX = std::max(least, std::min({m_scrollX, x - (left - r.x()), w - room}));
        x -= m_scrollX;
    }
    return {r.x() + x, r.y(), kCaretWidth, r.height()};
}

// The layout's origin on screen is the caret's drawn x less its x in the layout; the point's y is
// ignored since the field has one line.
std::size_t UITextField::positionAt(CGPoint point) {
    const CGRect caret = caretRect();  // places the text as drawn
    const TextLayout& layout = editingLayout();
    const CGFloat origin = caret.x() - layout.caretRect(shownCaret()).x();
    return textOffset(layout.positionAt({point.x - origin, 0}));
}

// Inside the composing text the caret sits m_markedCaret units past its start; in secure mode the
// composing text is not shown, so nothing is added.
std::size_t UITextField::shownCaret() { return shownOffset(m_editing.caret()) + (m_secure ? 0 : m_markedCaret); }

// Empty unless composing in a non-secure field that is editing; the rects are in the field's
// coordinates, from the same origin drawContent uses.
std::vector<CGRect> UITextField::markedTextRects() {
    if (m_marked.empty() || m_secure || !isFirstResponder()) return {};
    const CGRect caret = caretRect();  // places the text as drawn
    const TextLayout& layout = editingLayout();
    const std::size_t at = shownOffset(m_editing.caret());
    const CGPoint origin{caret.x() - layout.caretRect(shownCaret()).x(), textRect().y()};
    std::vector<CGRect> rects;
    for (const CGRect& r : layout.selectionRects(at, at + utf16Length(m_marked)))
        rects.push_back({origin.x + r.x(), origin.y + r.y(), r.width(), r.height()});
    return rects;
}

// One line only: up and down leave the position and goalX as they are.
std::size_t UITextField::positionOnAdjacentLine(std::size_t at, bool, CGFloat&) { return at; }

void UITextField::selectionChanged() { setNeedsDisplay(); }

// At rest the border and the truncated text or placeholder are drawn; while editing, the focus
// border, then inside the clip the selection, composing highlights, the text and its underlines,
// and last the caret outside the clip.
void UITextField::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    if (m_borderStyle == UITextBorderStyle::RoundedRect || m_borderStyle == UITextBorderStyle::Line) {
        ctx.setStrokeColor(UIColor::colorWithWhite(0.8, 1).get());
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRoundedRect(b.insetBy(0.5, 0.5), m_borderStyle == UITextBorderStyle::RoundedRect ? 5 : 0);
        ctx.strokePath();
    }
    const CGRect r = textRect();
    const bool editing = isFirstResponder();
    const bool showPlaceholder = text().empty() && m_marked.empty();
    // The placeholder also shows while editing an empty field with nothing being composed; the
    // layout draw below is then skipped.
    if (!editing || showPlaceholder) {
        // At rest the text's start shows, cut with "…".
        const std::string shown = showPlaceholder ? m_placeholder : displayText();
        const UIColorPtr color = showPlaceholder ? UIColor::colorWithWhite(0.7, 1) : m_textColor;
        if (!shown.empty()) ctx.drawText(shown, r, *m_font, color.get(), m_textAlignment, 1);
    }
    if (!editing) return;
    // The focus border follows the layer's corner radius, or 5 points for a rounded rect if that
    // is larger.
    drawFocusBorder(ctx, b, std::max<CGFloat>(layer()->cornerRadius(), m_borderStyle == UITextBorderStyle::RoundedRect ? 5 : 0));
    // While editing, the text is drawn whole on one line, moved sideways to keep the caret in
    // sight, clipped inside the focus border; the selection behind it, the text being composed
    // as the input method asks.
    const TextLayout& layout = editingLayout();
    const CGRect caret = caretRect();
    const std::size_t caretAt = shownOffset(m_editing.caret());
    // The same origin as in positionAt and markedTextRects, so hits, composing rects and drawing
    // line up.
    const CGPoint origin{caret.x() - layout.caretRect(shownCaret()).x(), r.y()};
    const CGFloat left = std::max(r.x(), b.x() + kInsideFocusBorder);
    const CGFloat right = std::min(r.maxX(), b.maxX() - kInsideFocusBorder);
    ctx.saveGState();
    ctx.clipToRect({left, r.y(), std::max<CGFloat>(0, right - left), r.height()});
    if (m_editing.hasSelection())
        drawSelection(ctx, layout.selectionRects(shownOffset(m_editing.selectionStart()), shownOffset(m_editing.selectionEnd())),
                      origin);
    if (!m_secure)
        for (const auto& [from, to] : markedHighlights())
            drawSelection(ctx, layout.selectionRects(caretAt + from, caretAt + to), origin);
    if (!showPlaceholder) ctx.drawTextLayout(layout, {origin.x, origin.y, layout.size().width, r.height()}, m_textColor.get());
    if (!m_secure)
        for (const auto& [from, to] : markedUnderlines())
            drawMarkedUnderline(ctx, layout, caretAt + from, caretAt + to, origin, m_textColor.get(), *m_font);
    ctx.restoreGState();
    // No caret while a selection shows; drawn after the clip is restored, so it shows even at the
    // very edge.
    if (caretDrawn() && !m_editing.hasSelection()) drawCaret(ctx, caret.x(), r.y(), r.height());
}

// ----- text view -----

namespace {
// Text view insets: 5 points at each side and 8 at top and bottom of the content.
constexpr CGFloat kTextViewInsetX = 5;
constexpr CGFloat kTextViewInsetY = 8;
// Paragraphs longer than this are cut into pieces for layout (see paragraphsChanged).
constexpr std::size_t kLongestLaidOutParagraph = 4096;  // bytes
}  // namespace

// didChange re-splits only the paragraphs the edit touched, refreshes the content size and then
// tells the delegate and observers; the initial rebuild leaves one empty paragraph, and no later
// split leaves the list empty.
UITextView::UITextView() : m_font(UIFont::systemFontOfSize(12)), m_textColor(UIColor::blackColor()) {
    setBackgroundColor(UIColor::whiteColor());
    m_editing.shouldChange = [this](NSRange range, const std::string& replacement) {
        m_editing.maxLength = maxLength;
        auto d = textDelegate.lock();
        return !d || d->textViewShouldChangeText(*this, range, replacement);
    };
    m_editing.didChange = [this](std::size_t from, std::size_t removed, std::size_t inserted) {
        paragraphsChanged(from, removed, inserted);
        updateContentSize();
        setNeedsDisplay();
        auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
        if (auto d = textDelegate.lock()) d->textViewDidChange(*this);
        NotificationCenter::defaultCenter().post(UITextViewTextDidChangeNotification, Value(keep));
    };
    rebuildParagraphs();
}
UITextView::UITextView(const CGRect& frame) : UITextView() { setFrame(frame); }

// All paragraphs are rebuilt, since the incremental path needs the old text's offsets.
void UITextView::setText(std::string text) {
    m_editing.setText(std::move(text));
    rebuildParagraphs();
    updateContentSize();
    setNeedsDisplay();
}
void UITextView::setSelectedRange(NSRange range) {
    m_editing.setSelectedRange(range);
    selectionChanged();
}
// A new font changes every estimate and line break, so everything is rebuilt; a null font falls
// back to 12 points.
void UITextView::setFont(UIFontPtr font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(12);
    rebuildParagraphs();
    updateContentSize();
    setNeedsDisplay();
}
void UITextView::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}
void UITextView::setTextAlignment(NSTextAlignment alignment) {
    if (alignment == m_textAlignment) return;
    m_textAlignment = alignment;
    // The lines break where they did; only where they stand changes.
    for (Paragraph& p : m_paragraphs) p.layout.reset();
    setNeedsDisplay();
}

// Unlike the field, no control event is sent; the order is delegate, notification, accessory,
// keyboard.
bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = textDelegate.lock();
    if (d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!UIScrollView::becomeFirstResponder()) return false;
    auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
    if (d) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidBeginEditingNotification, Value(keep));
    showAccessory(*this, m_accessory);
    showKeyboard();
    editingStateChanged(true);
    setNeedsDisplay();
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
    finishComposing();  // as a field's (see UITextField::resignFirstResponder)
    // Finishing the composition may have ended editing already.
    if (!isFirstResponder()) return true;
    auto d = textDelegate.lock();
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    UIScrollView::resignFirstResponder();
    clearMarkedText();
    // With the composing text cleared, this drops the layout of the paragraph that held it; no
    // longer first responder, it does not scroll.
    selectionChanged();
    editingStateChanged(false);
    if (d) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidEndEditingNotification, Value(keep));
    hideKeyboardIfNobodyEdits();
    hideAccessory(m_accessory);
    setNeedsDisplay();
    return true;
}

void UITextView::insertText(const std::string& typed) { typeText(typed); }
void UITextView::deleteBackward() { perform(TextCommand::DeleteBackward); }

// Here a maxLength of 0 means no limit, where the field falls back to 32767.
std::string UITextView::acceptedText(const std::string& text) {
    const std::size_t selected = m_editing.selectedRange().length;
    return clipToLength(acceptedLines(keyboardType, text), m_editing.length() - selected, maxLength);
}

void UITextView::touchesBegan(const UITouchList& touches, UIEvent* event) {
    UIScrollView::touchesBegan(touches, event);
    if (!touches.empty() && isFirstResponder()) pressAt(*touches.front(), event);
}

void UITextView::touchesMoved(const UITouchList& touches, UIEvent* event) {
    UIScrollView::touchesMoved(touches, event);
    if (!touches.empty() && isFirstResponder()) dragTo(touches.front()->locationInView(this));
}

// A non-editable view never begins editing from a touch; unlike the field, it checks neither
// tracking nor where the touch ended.
void UITextView::touchesEnded(const UITouchList& touches, UIEvent* event) {
    if (!editable) return;
    const bool wasEditing = isFirstResponder();
    if (!wasEditing && !becomeFirstResponder()) return;
    if (!wasEditing && !touches.empty()) pressAt(*touches.front(), event);
    scrollEditorIntoSight(*this);
}

// Never negative, so an unsized view lays out at width 0.
CGFloat UITextView::textWidth() const { return std::max<CGFloat>(0, bounds().width() - 2 * kTextViewInsetX); }

// Clearing the list sends paragraphsChanged down its whole-text path; m_topsKnown 0 marks every
// top stale.
void UITextView::rebuildParagraphs() {
    m_paragraphs.clear();
    m_topsKnown = 0;
    paragraphsChanged(0, 0, text().size());
}

// Called after an edit with its byte offset and sizes; first and last come from the old offsets,
// and the region in the new text runs from first's start to last's old end shifted by delta.
void UITextView::paragraphsChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    const std::string_view all = text();
    // The paragraphs the change touched are split afresh; those after it move.
    std::size_t first = 0, last = 0, regionStart = 0, regionEnd = all.size();
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
    if (!m_paragraphs.empty()) {
        first = paragraphAt(from);
        last = paragraphAt(from + removed);
        regionStart = m_paragraphs[first].start;
        // Example: paragraphs "hello" [0,5) and "abc" [6,9); inserting "X\nY" (3 bytes) at 2 gives
        // first = last = 0 and region 0 to 8 in "heX\nYllo\nabc", split into [0,3) and [4,8),
        // while "abc" moves to start 9.
        regionEnd = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_paragraphs[last].start + m_paragraphs[last].length) + delta);
        // Tops from first on may move, so the count of known tops falls back to it.
        m_topsKnown = std::min(m_topsKnown, first);
        for (std::size_t i = last + 1; i < m_paragraphs.size(); ++i)
            m_paragraphs[i].start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_paragraphs[i].start) + delta);
    }
    std::vector<Paragraph> fresh;
    const CGFloat lineHeight = m_font->lineHeight();
    // At least the point size wide, so a zero-width view does not divide by zero below.
    const CGFloat width = std::max<CGFloat>(textWidth(), m_font->pointSize());
    for (std::size_t start = regionStart;;) {
        const std::size_t nl = all.find('\n', start);
        // A newline past the region is not looked at; the region's end closes the last paragraph.
        std::size_t end = nl == std::string_view::npos || nl > regionEnd ? regionEnd : nl;
        // A paragraph far longer than any screen shows (a megabyte pasted on one line) is laid
        // out in pieces, each starting a line, so no layout takes long.
        if (end - start > kLongestLaidOutParagraph)
            end = std::max(unicode::characterBoundaryAtOrBefore(all, start + kLongestLaidOutParagraph), start + 1);
        // Until it is laid out, a paragraph is as tall as its characters, a wide one a font
        // size across and a narrow one half that, would make it.
        CGFloat across = 0;
        // An ASCII byte counts 0.55 of the point size, a multi-byte character a full point size; a
        // 12-point font, 100 ASCII characters and width 200 give 660 across and ceil(3.3) = 4
        // lines.
        for (std::size_t i = start; i < end;) {
            const std::size_t n = utf8SequenceLength(all, i);
            across += n == 1 ? m_font->pointSize() * 0.55 : m_font->pointSize();
            i += n;
        }
        // No layout yet: laidOut makes it when the paragraph is needed.
        fresh.push_back({start, end - start, nullptr, lineHeight * std::max<CGFloat>(1, std::ceil(across / width))});
        if (end >= regionEnd) break;
        // A piece cut at the length limit goes on at the same byte; a newline is stepped over.
        start = all[end] == '\n' ? end + 1 : end;
    }
    if (m_paragraphs.empty()) {
        m_paragraphs = std::move(fresh);
    } else {
        m_paragraphs.erase(m_paragraphs.begin() + static_cast<std::ptrdiff_t>(first),
                           m_paragraphs.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        m_paragraphs.insert(m_paragraphs.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
    }
}

// The last paragraph starting at or before the byte; a newline byte belongs to the paragraph it
// ends, and an offset before the first start gives 0.
std::size_t UITextView::paragraphAt(std::size_t byte) const {
    const auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), byte,
                                     [](std::size_t b, const Paragraph& p) { return b < p.start; });
    return it == m_paragraphs.begin() ? 0 : static_cast<std::size_t>(it - m_paragraphs.begin()) - 1;
}

// Lays out lazily: any width change resets every paragraph, and a paragraph is laid out again when
// it gains or loses the composing text.
UITextView::Paragraph& UITextView::laidOut(std::size_t index) {
    Paragraph& p = m_paragraphs[index];
    const std::size_t caret = m_editing.caret();
    const bool marked = !m_marked.empty() && paragraphAt(caret) == index;
    if (m_laidWidth != textWidth()) {
        // Another width breaks every paragraph's lines elsewhere.
        m_laidWidth = textWidth();
        for (Paragraph& other : m_paragraphs) other.layout.reset();
    }
    // A paragraph holding the text being composed is laid out again when that changes (see
    // selectionChanged).
    if (p.layout && marked == p.holdsMarkedText) return p;
    std::string shown = text().substr(p.start, p.length);
    // The composing text is spliced in at the caret, relative to the paragraph's start.
    if (marked) shown.insert(caret - p.start, m_marked);
    p.layout = TextLayout::make(shown, *m_font, {.maxWidth = textWidth(), .alignment = m_textAlignment});
    p.holdsMarkedText = marked;
    // An empty paragraph is one line tall.
    const CGFloat height = std::max(p.layout->size().height, m_font->lineHeight());
    // Only a changed height makes the tops after this paragraph stale.
    if (height != p.height) m_topsKnown = std::min(m_topsKnown, index + 1);
    p.height = height;
    return p;
}

// Index may equal the count, giving the last paragraph's bottom: a top of 8 and heights 20 and 30
// give 58 for index 2.
CGFloat UITextView::paragraphTop(std::size_t index) {
    index = std::min(index, m_paragraphs.size());
    // The tops are summed from the last one known, kept until a height before them changes.
    for (; m_topsKnown < m_paragraphs.size() && m_topsKnown <= index; ++m_topsKnown) {
        const std::size_t i = m_topsKnown;
        m_paragraphs[i].top = i == 0 ? kTextViewInsetY : m_paragraphs[i - 1].top + m_paragraphs[i - 1].height;
    }
    if (index < m_paragraphs.size()) return m_paragraphs[index].top;
    return m_paragraphs.empty() ? kTextViewInsetY : m_paragraphs.back().top + m_paragraphs.back().height;
}

std::size_t UITextView::paragraphAtY(CGFloat y) {
    // All tops are summed first, since the binary search below reads every one.
    paragraphTop(m_paragraphs.size());
    const auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), y,
                                     [](CGFloat at, const Paragraph& p) { return at < p.top; });
    return it == m_paragraphs.begin() ? 0 : static_cast<std::size_t>(it - m_paragraphs.begin()) - 1;
}

// The byte is clamped into the paragraph and counted in UTF-16 units from its start; in the
// composing paragraph bytes after the caret also count the composing text.
std::size_t UITextView::offsetIn(const Paragraph& p, std::size_t byte) const {
    const std::size_t within = std::min(byte, p.start + p.length) - std::min(byte, p.start);
    std::size_t units = utf16Length(std::string_view(text()).substr(p.start, within));
    if (p.holdsMarkedText && byte > m_editing.caret()) units += utf16Length(m_marked);
    return units;
}

// The reverse of offsetIn: offsets inside or at the end of the composing text map to the caret,
// those after it are shifted back first.
std::size_t UITextView::byteIn(const Paragraph& p, std::size_t offset) const {
    const std::string_view paragraph = std::string_view(text()).substr(p.start, p.length);
    if (p.holdsMarkedText) {
        const std::size_t caretUnits = utf16Length(paragraph.substr(0, m_editing.caret() - p.start));
        const std::size_t marked = utf16Length(m_marked);
        if (offset > caretUnits && offset <= caretUnits + marked) return m_editing.caret();
        if (offset > caretUnits) offset -= marked;
    }
    // Between the halves of a pair (Qt places no caret there): the place before it.
    for (std::size_t units = offset;; --units)
        if (const auto at = utf8OffsetOfUtf16(paragraph, units)) return p.start + *at;
}

// The height is the last paragraph's bottom plus the lower inset, the width follows the bounds;
// set only when either differs.
void UITextView::updateContentSize() {
    const CGFloat height = paragraphTop(m_paragraphs.size()) + kTextViewInsetY;
    if (contentSize().height != height || contentSize().width != bounds().width()) setContentSize({bounds().width(), height});
}

// In content coordinates, and at least a line tall, so the caret shows in an empty paragraph.
CGRect UITextView::caretRect() {
    const std::size_t caret = m_editing.caret();
    const std::size_t index = paragraphAt(caret);
    const Paragraph& p = laidOut(index);
    const CGRect r = p.layout->caretRect(offsetIn(p, caret) + (p.holdsMarkedText ? m_markedCaret : 0));
    return {kTextViewInsetX + r.x(), paragraphTop(index) + r.y(), kCaretWidth, std::max(r.height(), m_font->lineHeight())};
}

std::vector<CGRect> UITextView::markedTextRects() {
    if (m_marked.empty() || !isFirstResponder()) return {};
    const std::size_t index = paragraphAt(m_editing.caret());
    const Paragraph& p = laidOut(index);
    const std::size_t at = offsetIn(p, m_editing.caret());
    const CGFloat top = paragraphTop(index);
    std::vector<CGRect> rects;
    for (const CGRect& r : p.layout->selectionRects(at, at + utf16Length(m_marked)))
        rects.push_back({kTextViewInsetX + r.x(), top + r.y(), r.width(), r.height()});
    return rects;
}

// The point's paragraph is found by y, then the layout is asked in that paragraph's own
// coordinates.
std::size_t UITextView::positionAt(CGPoint point) {
    const std::size_t index = paragraphAtY(point.y);
    const Paragraph& p = laidOut(index);
    return byteIn(p, p.layout->positionAt({point.x - kTextViewInsetX, point.y - paragraphTop(index)}));
}

// The line's ends come back as byte offsets in the text.
std::pair<std::size_t, std::size_t> UITextView::lineAround(std::size_t at) {
    const Paragraph& p = laidOut(paragraphAt(at));
    const auto [start, end] = p.layout->lineAround(offsetIn(p, at));
    return {byteIn(p, start), byteIn(p, end)};
}

// goalX keeps the column across repeated moves; a point one above or below the caret's line picks
// the target.
std::size_t UITextView::positionOnAdjacentLine(std::size_t at, bool down, CGFloat& goalX) {
    const std::size_t index = paragraphAt(at);
    const Paragraph& p = laidOut(index);
    const CGRect caret = p.layout->caretRect(offsetIn(p, at));
    const CGFloat top = paragraphTop(index);
    const CGFloat y = down ? top + caret.maxY() + 1 : top + caret.y() - 1;
    // Past the first or last line the caret goes to the text's start or end.
    if (y < kTextViewInsetY) return 0;
    // Below the last paragraph the caret goes to the text's end.
    if (index + 1 == m_paragraphs.size() && y >= top + p.height) return text().size();
    // The next paragraph's layout may change its estimated height: place by its own top.
    if (down && y >= top + p.height) {
        // The next paragraph is laid out first and searched at its own top line, so an estimate
        // changed by that layout does not misplace the caret.
        const Paragraph& next = laidOut(index + 1);
        return byteIn(next, next.layout->positionAt({goalX - kTextViewInsetX, 0}));
    }
    if (!down && y < top) {
        // Searched at its laid-out height less a point, its last line.
        const Paragraph& previous = laidOut(index - 1);
        return byteIn(previous, previous.layout->positionAt({goalX - kTextViewInsetX, previous.height - 1}));
    }
    return byteIn(p, p.layout->positionAt({goalX - kTextViewInsetX, y - top}));
}

// When the composing text differs from what was last laid out, every paragraph that held it drops
// its layout so laidOut splices the new text; while editing, the caret is scrolled into view with
// half an inset above and below.
void UITextView::selectionChanged() {
    if (m_laidMarked != m_marked) {
        // The paragraph that showed the text being composed shows it no more, or otherwise.
        for (Paragraph& p : m_paragraphs)
            if (p.holdsMarkedText) p.layout.reset(), p.holdsMarkedText = false;
        m_laidMarked = m_marked;
    }
    if (isFirstResponder()) {
        const CGRect caret = caretRect();
        // After caretRect, whose layout of the caret's paragraph may change its height.
        updateContentSize();
        scrollRectToVisible(caret.insetBy(0, -kTextViewInsetY / 2), false);
    }
    setNeedsDisplay();
}

void UITextView::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    const bool editing = isFirstResponder();
    const UIColorPtr selection = UIColor::colorWithRGBA(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 0.3);
    // Only the paragraphs in sight are laid out and drawn, in content coordinates.
    const std::size_t firstInSight = paragraphAtY(b.y());
    CGFloat top = paragraphTop(firstInSight);
    for (std::size_t i = firstInSight; i < m_paragraphs.size() && top < b.maxY(); ++i) {
        // A paragraph whose estimated height ends above the view is passed over without being laid
        // out.
        if (top + m_paragraphs[i].height <= b.y()) {
            top += m_paragraphs[i].height;
            continue;
        }
        const Paragraph& p = laidOut(i);
        const CGPoint origin{kTextViewInsetX, top};
        // Drawn only where the selection meets this paragraph; offsetIn clamps its ends into it.
        if (editing && m_editing.hasSelection() && m_editing.selectionEnd() >= p.start &&
            m_editing.selectionStart() <= p.start + p.length)
            drawSelection(ctx, p.layout->selectionRects(offsetIn(p, m_editing.selectionStart()), offsetIn(p, m_editing.selectionEnd())),
                          origin);
        const std::size_t markedAt = p.holdsMarkedText ? offsetIn(p, m_editing.caret()) : 0;
        if (p.holdsMarkedText)
            for (const auto& [from, to] : markedHighlights())
                drawSelection(ctx, p.layout->selectionRects(markedAt + from, markedAt + to), origin);
        // Text is drawn inside the text width at the paragraph's top.
        ctx.drawTextLayout(*p.layout, {origin.x, origin.y, textWidth(), p.height}, m_textColor.get());
        if (p.holdsMarkedText)
            for (const auto& [from, to] : markedUnderlines())
                drawMarkedUnderline(ctx, *p.layout, markedAt + from, markedAt + to, origin, m_textColor.get(), *m_font);
        top += p.height;
    }
    // The estimates laid out in sight, or a new width, may change the content's height.
    updateContentSize();
    // At rest only the text is drawn.
    if (!editing) return;
    // The bounds move with the scroll offset; the border stays on the visible frame.
    drawFocusBorder(ctx, b, layer()->cornerRadius());
    if (caretDrawn() && !m_editing.hasSelection()) {
        const CGRect caret = caretRect();
        // The caret's x is held 5 points inside the right edge, so a caret at the end of a full
        // line stays in view.
        drawCaret(ctx, std::min(caret.x(), b.maxX() - kTextViewInsetX), caret.y(), caret.height());
    }
}

}  // namespace pf
