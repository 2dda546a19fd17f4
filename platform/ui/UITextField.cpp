#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {
bool g_keyboardShown = false;
bool g_softKeyboard = false;
constexpr CGFloat kSoftKeyboardHeight = 216;

// What the soft keyboard takes of the screen's bottom: nothing on the desktop.
CGFloat softKeyboardHeight() { return g_softKeyboard ? kSoftKeyboardHeight : 0; }

// The accessory view on top of the keyboard now, if any.
std::weak_ptr<UIView> g_shownAccessory;

std::shared_ptr<UIView> editingAccessory() {
    const auto responder = UIResponder::firstResponder();
    UIResponder* r = responder.get();
    if (auto* field = dynamic_cast<UITextField*>(r)) return field->inputAccessoryView();
    if (auto* view = dynamic_cast<UITextView*>(r)) return view->inputAccessoryView();
    return nullptr;
}

// The keyboard with the editor's accessory view on top.
CGFloat keyboardHeight() {
    auto accessory = editingAccessory();
    return softKeyboardHeight() + (accessory ? accessory->frame().height() : 0);
}

CGRect keyboardFrame() {
    const CGRect s = UIScreen::mainScreen()->bounds();
    const CGFloat h = keyboardHeight();
    return {0, s.height() - h, s.width(), h};
}

// Puts `accessory` on top of the keyboard in the editor's window, in place of any other.
void showAccessory(const UIView& editor, const std::shared_ptr<UIView>& accessory) {
    if (auto old = g_shownAccessory.lock(); old && old != accessory) old->removeFromSuperview();
    g_shownAccessory.reset();
    UIWindow* window = editor.window();
    if (!accessory || !window) return;
    const CGRect s = UIScreen::mainScreen()->bounds();
    const CGFloat h = accessory->frame().height();
    accessory->setFrame({0, s.height() - softKeyboardHeight() - h, s.width(), h});
    window->addSubview(accessory);
    g_shownAccessory = accessory;
}

void hideAccessory(const std::shared_ptr<UIView>& accessory) {
    if (!accessory || g_shownAccessory.lock() != accessory) return;
    accessory->removeFromSuperview();
    g_shownAccessory.reset();
}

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
    g_keyboardShown = true;
    auto& c = NotificationCenter::defaultCenter();
    c.post(UIKeyboardWillChangeFrameNotification, {}, keyboardInfo(true));
    c.post(UIKeyboardWillShowNotification, {}, keyboardInfo(true));
    c.post(UIKeyboardDidShowNotification, {}, keyboardInfo(true));
}

void hideKeyboardIfNobodyEdits() {
    if (!g_keyboardShown || UIResponder::firstResponder()) return;
    g_keyboardShown = false;
    auto& c = NotificationCenter::defaultCenter();
    c.post(UIKeyboardWillChangeFrameNotification, {}, keyboardInfo(false));
    c.post(UIKeyboardWillHideNotification, {}, keyboardInfo(false));
    c.post(UIKeyboardDidHideNotification, {}, keyboardInfo(false));
}

// Byte length of the UTF-8 character that starts with `lead`.
std::size_t charLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte counts alone
}

// The range of the text's last `bytes` bytes, in UTF-16 units, as delegates are asked about it.
NSRange endRange(std::string_view text, std::size_t bytes) {
    const std::size_t units = utf16Length(text.substr(text.size() - bytes));
    return {utf16Length(text) - units, units};
}

// Puts `replacement` in place of `range` (UTF-16 units) of `text`, once the delegate said yes.
// It may have changed the text before answering, so the change goes into the text as it
// stands then. Where the range no longer fits that text (past its end, or through a
// character), or the replacement, measured against the text asked about, would now take it
// past the limit (`maxLength`, 0: none), nothing changes. Answers whether the text changed.
bool replaceAsAllowed(std::string& text, NSRange range, const std::string& replacement, std::size_t maxLength) {
    const auto start = utf8OffsetOfUtf16(text, range.location);
    const auto end = utf8OffsetOfUtf16(text, range.location + range.length);
    if (!start || !end) return false;
    if (maxLength > 0 && !replacement.empty() &&
        utf16Length(text) - range.length + utf16Length(replacement) > maxLength)
        return false;
    text.replace(*start, *end - *start, replacement);
    return true;
}

// The editing marks: a focus border inside the field's own border, and the caret.
UIColorPtr editingColor() { return UIColor::colorWithRGBA(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 1); }
constexpr CGFloat kFocusBorderWidth = 2;
constexpr CGFloat kCaretWidth = 2;
// What the focus border takes at each edge (inside a 1-point layer border), and a point clear.
constexpr CGFloat kInsideFocusBorder = 1 + kFocusBorderWidth + 1;

void drawFocusBorder(CGContext& ctx, const CGRect& bounds, CGFloat radius) {
    ctx.setStrokeColor(editingColor().get());
    ctx.setLineWidth(kFocusBorderWidth);
    ctx.beginPath();
    // Inside a 1-point layer border, which is painted over the content.
    ctx.addRoundedRect(bounds.insetBy(1 + kFocusBorderWidth / 2, 1 + kFocusBorderWidth / 2), radius);
    ctx.strokePath();
}

void drawCaret(CGContext& ctx, CGFloat x, CGFloat y, CGFloat height) {
    ctx.setFillColor(editingColor().get());
    ctx.fillRect({std::round(x), y, kCaretWidth, height});
}

bool visibleForEditing(const UIView& v) {
    for (const UIView* p = &v; p; p = p->superview())
        if (p->isHidden() || p->alpha() <= 0.01 || !p->isUserInteractionEnabled()) return false;
    return true;
}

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
    for (UIView* p = editor.superview(); p; p = p->superview())
        if (auto* scroll = dynamic_cast<UIScrollView*>(p); scroll && scroll->scrollEnabled) {
            scroll->scrollRectToVisible(editor.convertRectToView(editor.bounds(), scroll), true);
            return;
        }
}

// The root view of the screen that holds `v` (the nearest view a controller owns).
UIView* screenViewOf(UIView* v) {
    UIView* found = nullptr;
    for (UIView* p = v; p; p = p->superview())
        if (p->viewController()) return p;
        else found = p;
    return found;
}
}  // namespace

std::string keyboardAcceptedText(UIKeyboardType type, std::string_view text) {
    const char* extra = nullptr;
    switch (type) {
        case UIKeyboardType::NumberPad: extra = ""; break;
        case UIKeyboardType::PhonePad: extra = "+*#"; break;
        case UIKeyboardType::DecimalPad: extra = "."; break;
        default: return std::string(text);
    }
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || (c != 0 && std::string_view(extra).find(c) != std::string_view::npos)) out += c;
    return out;
}

std::string clipToLength(std::string_view text, std::size_t currentLength, std::size_t maxLength) {
    if (maxLength == 0) return std::string(text);
    if (currentLength >= maxLength) return {};
    std::size_t room = maxLength - currentLength, end = 0;
    while (end < text.size()) {
        const std::size_t n = std::min(charLength(static_cast<unsigned char>(text[end])), text.size() - end);
        const std::size_t units = n == 4 ? 2 : 1;
        if (units > room) break;
        room -= units;
        end += n;
    }
    return std::string(text.substr(0, end));
}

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
    for (UIView* e : editors) placed.push_back({e, e->convertPointToView({0, 0}, nullptr)});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (std::abs(a.origin.y - b.origin.y) >= 8) return a.origin.y < b.origin.y;
        return a.origin.x < b.origin.x;
    });
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(placed.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        if (placed[static_cast<std::size_t>(i)].view == current.get()) at = i;
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        std::ptrdiff_t i = at < 0 ? (backwards ? count - step : step - 1) : at + (backwards ? -step : step);
        i = ((i % count) + count) % count;
        UIView* next = placed[static_cast<std::size_t>(i)].view;
        if (next == current.get()) return false;
        if (!visibleForEditing(*next)) continue;
        if (current && !current->resignFirstResponder()) return false;
        if (!next->becomeFirstResponder()) continue;
        scrollEditorIntoSight(*next);
        return true;
    }
    return false;
}

CGRect currentKeyboardFrame() { return g_keyboardShown ? keyboardFrame() : CGRect{}; }

void setSoftKeyboardEnabled(bool enabled) { g_softKeyboard = enabled; }
bool softKeyboardEnabled() { return g_softKeyboard; }
void resetKeyboardState() {
    g_keyboardShown = false;
    g_softKeyboard = false;
    g_shownAccessory.reset();
}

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

UITextField::UITextField() : m_font(UIFont::systemFontOfSize(17)), m_textColor(UIColor::blackColor()) { setOpaque(false); }
UITextField::UITextField(const CGRect& frame) : UITextField() { setFrame(frame); }

void UITextField::setText(std::string text) {
    m_text = std::move(text);
    setNeedsDisplay();
}
void UITextField::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}
void UITextField::setFont(UIFontPtr font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}
void UITextField::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}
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
void UITextField::setSecureTextEntry(bool secure) {
    m_secure = secure;
    setNeedsDisplay();
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = delegate.lock();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!UIControl::becomeFirstResponder()) return false;
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (d) d->textFieldDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidBeginEditingNotification, Value(keep));
    showAccessory(*this, m_accessory);
    showKeyboard();
    setNeedsDisplay();
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = delegate.lock();
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    UIControl::resignFirstResponder();
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (d) d->textFieldDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidEndEditingNotification, Value(keep));
    hideKeyboardIfNobodyEdits();
    hideAccessory(m_accessory);
    setNeedsDisplay();
    return true;
}

void UITextField::insertText(const std::string& typed) {
    if (typed.empty() || !isEnabled()) return;
    const std::size_t len = utf16Length(m_text);
    const std::string text = clipToLength(keyboardAcceptedText(keyboardType, typed), len, maxLength);
    if (text.empty()) return;
    const NSRange range{len, 0};
    auto d = delegate.lock();
    if (d && !d->textFieldShouldChangeCharacters(*this, range, text)) return;
    if (!replaceAsAllowed(m_text, range, text, maxLength)) return;
    setNeedsDisplay();
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, Value(keep));
}

void UITextField::deleteBackward() {
    if (m_text.empty() || !isEnabled()) return;
    // One press takes the last character as a reader sees it, never a part of one.
    const NSRange range = endRange(m_text, unicode::lastCharacterLength(m_text));
    auto d = delegate.lock();
    if (d && !d->textFieldShouldChangeCharacters(*this, range, "")) return;
    if (!replaceAsAllowed(m_text, range, "", maxLength)) return;
    setNeedsDisplay();
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, Value(keep));
}

void UITextField::insertReturn() {
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    if (auto d = delegate.lock()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
}

void UITextField::touchesEnded(const UITouchList& touches, UIEvent* event) {
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (wasTracking && isTouchInside() && (isFirstResponder() || becomeFirstResponder())) scrollEditorIntoSight(*this);
}

std::string UITextField::displayText() const {
    if (!m_secure) return m_text;
    std::string dots;
    for (std::size_t i = 0; i < m_text.size(); ++i)
        if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80) dots += "\xE2\x80\xA2";  // bullet
    return dots;
}

void UITextField::layoutSubviews() {
    const CGRect b = bounds();
    if (leftView) {
        if (leftView->superview() != this) addSubview(leftView);
        const CGSize s = leftView->bounds().size;
        leftView->setFrame({0, (b.height() - s.height) / 2, s.width, s.height});
    }
    if (rightView) {
        if (rightView->superview() != this) addSubview(rightView);
        const CGSize s = rightView->bounds().size;
        rightView->setFrame({b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height});
    }
}

void UITextField::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    if (borderStyle == UITextBorderStyle::RoundedRect || borderStyle == UITextBorderStyle::Line) {
        ctx.setStrokeColor(UIColor::colorWithWhite(0.8, 1).get());
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRoundedRect(b.insetBy(0.5, 0.5), borderStyle == UITextBorderStyle::RoundedRect ? 5 : 0);
        ctx.strokePath();
    }
    const CGFloat left = (leftView ? leftView->bounds().width() : 0) + (borderStyle == UITextBorderStyle::None ? 0 : 7);
    const CGFloat right = (rightView ? rightView->bounds().width() : 0) + (borderStyle == UITextBorderStyle::None ? 0 : 7);
    const bool showPlaceholder = m_text.empty();
    const std::string shown = showPlaceholder ? m_placeholder : displayText();
    const CGFloat h = m_font->lineHeight();
    const CGRect r{b.x() + left, b.y() + (b.height() - h) / 2, std::max<CGFloat>(0, b.width() - left - right), h};
    const UIColorPtr color = showPlaceholder ? UIColor::colorWithWhite(0.7, 1) : m_textColor;
    // Typing and deleting happen at the end, so while the field is edited a text wider than it
    // keeps its end in sight, the caret after it: drawn whole on one line, its end against the
    // right edge, clipped at the left (both inside the focus border). At rest the start shows,
    // cut with "…".
    const bool editing = isFirstResponder();
    const CGFloat typingLeft = std::max(r.x(), b.x() + kInsideFocusBorder);
    const CGFloat typingRight = std::min(r.maxX(), b.maxX() - kInsideFocusBorder);
    TextLayoutPtr typed;  // while editing, the text on one uncut line
    if (editing && !showPlaceholder) {
        std::string line = shown;
        std::replace(line.begin(), line.end(), '\n', ' ');
        typed = TextLayout::make(line, *m_font, {.maxLines = 1});
    }
    if (typed && typed->size().width > typingRight - r.x() - kCaretWidth) {
        const CGFloat w = typed->size().width;
        ctx.saveGState();
        ctx.clipToRect({typingLeft, r.y(), std::max<CGFloat>(0, typingRight - typingLeft), h});
        ctx.drawTextLayout(*typed, {typingRight - kCaretWidth - w, r.y(), w, h}, color.get());
        ctx.restoreGState();
    } else if (!shown.empty()) {
        ctx.drawText(shown, r, *m_font, color.get(), textAlignment, 1);
    }
    if (!editing) return;
    drawFocusBorder(ctx, b, std::max<CGFloat>(layer()->cornerRadius(), borderStyle == UITextBorderStyle::RoundedRect ? 5 : 0));
    // The caret follows the typed text (the placeholder gives way to it).
    const CGFloat typedWidth = typed ? std::min(typed->size().width, r.width()) : 0;
    CGFloat x = r.x() + typedWidth;
    if (textAlignment == NSTextAlignment::Center) x = r.x() + (r.width() + typedWidth) / 2;
    else if (textAlignment == NSTextAlignment::Right) x = r.maxX() - kCaretWidth;
    drawCaret(ctx, std::min(x, typingRight - kCaretWidth), r.y(), h);
}

// ----- text view -----

UITextView::UITextView() : m_font(UIFont::systemFontOfSize(12)), m_textColor(UIColor::blackColor()) {
    setBackgroundColor(UIColor::whiteColor());
}
UITextView::UITextView(const CGRect& frame) : UITextView() { setFrame(frame); }

void UITextView::setText(std::string text) {
    m_text = std::move(text);
    setNeedsDisplay();
}
void UITextView::setFont(UIFontPtr font) {
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(12);
    setNeedsDisplay();
}
void UITextView::setTextColor(UIColorPtr color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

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
    setNeedsDisplay();
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = textDelegate.lock();
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    UIScrollView::resignFirstResponder();
    auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
    if (d) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidEndEditingNotification, Value(keep));
    hideKeyboardIfNobodyEdits();
    hideAccessory(m_accessory);
    setNeedsDisplay();
    return true;
}

void UITextView::replaceEnd(std::size_t removedBytes, const std::string& replacement) {
    const NSRange range = endRange(m_text, removedBytes);
    auto d = textDelegate.lock();
    if (d && !d->textViewShouldChangeText(*this, range, replacement)) return;
    if (!replaceAsAllowed(m_text, range, replacement, maxLength)) return;
    auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
    setNeedsDisplay();
    if (d) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidChangeNotification, Value(keep));
}

void UITextView::insertText(const std::string& typed) {
    if (!editable || typed.empty()) return;
    const std::size_t len = utf16Length(m_text);
    // A text view's return key types a new line, also on the pads.
    const std::string text =
        clipToLength(typed == "\n" ? typed : keyboardAcceptedText(keyboardType, typed), len, maxLength);
    if (text.empty()) return;
    replaceEnd(0, text);
}

void UITextView::deleteBackward() {
    if (!editable || m_text.empty()) return;
    // One press takes the last character as a reader sees it, never a part of one.
    replaceEnd(unicode::lastCharacterLength(m_text), "");
}

void UITextView::touchesEnded(const UITouchList&, UIEvent*) {
    if (editable && (isFirstResponder() || becomeFirstResponder())) scrollEditorIntoSight(*this);
}

void UITextView::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    const CGFloat width = std::max<CGFloat>(0, b.width() - 10);
    ctx.drawText(m_text, {b.x() + 5, b.y() + 8, width, 1e6}, *m_font, m_textColor.get(), textAlignment, 0);
    if (!isFirstResponder()) return;
    // The bounds move with the scroll offset; the border stays on the visible frame.
    drawFocusBorder(ctx, b, layer()->cornerRadius());
    // The caret at the end of the last line.
    const CGFloat lineHeight = m_font->lineHeight();
    const std::string_view text = m_text;
    const std::size_t lineStart = text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
    const CGSize all = measureText(text, *m_font, width);
    std::string_view last = text.substr(lineStart);
    const CGFloat paragraphHeight = measureText(last, *m_font, width).height;
    if (paragraphHeight > lineHeight * 1.5) {
        // The last paragraph wraps: find where its last line starts (the shortest start of the
        // paragraph that already takes all its lines), by bisection over character starts.
        std::size_t lo = 0, hi = last.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            while (mid > lo && (static_cast<unsigned char>(last[mid]) & 0xC0) == 0x80) --mid;
            std::size_t end = mid + charLength(static_cast<unsigned char>(last[mid]));
            if (measureText(last.substr(0, end), *m_font, width).height >= paragraphHeight - 0.5) hi = mid;
            else lo = end;
        }
        last = last.substr(lo);
    }
    const CGFloat lastWidth = measureText(last, *m_font, 0).width;
    const CGFloat top = b.y() + 8 + std::max<CGFloat>(0, (text.empty() ? lineHeight : all.height) - lineHeight);
    drawCaret(ctx, b.x() + 5 + std::min(lastWidth, width), top, lineHeight);
}

}  // namespace pf
