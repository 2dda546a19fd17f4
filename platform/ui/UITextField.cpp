#include "platform/ui/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace pf {

namespace {
bool g_keyboardShown = false;
constexpr CGFloat kKeyboardHeight = 216;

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
    return kKeyboardHeight + (accessory ? accessory->frame().height() : 0);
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
    accessory->setFrame({0, s.height() - kKeyboardHeight - h, s.width(), h});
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
    if (g_keyboardShown) return;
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

// Byte length of the last UTF-8 character of `s`.
std::size_t lastCharLength(const std::string& s) {
    if (s.empty()) return 0;
    std::size_t n = 1;
    while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
    return n;
}
}  // namespace

CGRect currentKeyboardFrame() { return g_keyboardShown ? keyboardFrame() : CGRect{}; }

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

void UITextField::insertText(const std::string& text) {
    if (text.empty() || !isEnabled()) return;
    auto d = delegate.lock();
    const std::size_t len = utf16Length(m_text);
    if (d && !d->textFieldShouldChangeCharacters(*this, {len, 0}, text)) return;
    m_text += text;
    setNeedsDisplay();
    auto keep = std::static_pointer_cast<UITextField>(shared_from_this());
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, Value(keep));
}

void UITextField::deleteBackward() {
    if (m_text.empty() || !isEnabled()) return;
    const std::size_t n = lastCharLength(m_text);
    const std::size_t removedUnits = utf16Length(std::string_view(m_text).substr(m_text.size() - n));
    auto d = delegate.lock();
    if (d && !d->textFieldShouldChangeCharacters(*this, {utf16Length(m_text) - removedUnits, removedUnits}, "")) return;
    m_text.erase(m_text.size() - n);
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
    if (wasTracking && isTouchInside() && !isFirstResponder()) becomeFirstResponder();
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
    if (shown.empty()) return;
    const CGFloat h = m_font->lineHeight();
    const CGRect r{b.x() + left, b.y() + (b.height() - h) / 2, std::max<CGFloat>(0, b.width() - left - right), h};
    const UIColorPtr color = showPlaceholder ? UIColor::colorWithWhite(0.7, 1) : m_textColor;
    ctx.drawText(shown, r, *m_font, color.get(), textAlignment, 1);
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
    return true;
}

void UITextView::replace(NSRange range, const std::string& replacement) {
    auto d = textDelegate.lock();
    if (d && !d->textViewShouldChangeText(*this, range, replacement)) return;
    auto keep = std::static_pointer_cast<UITextView>(shared_from_this());
    if (replacement.empty()) m_text.erase(m_text.size() - lastCharLength(m_text));
    else m_text += replacement;
    setNeedsDisplay();
    if (d) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidChangeNotification, Value(keep));
}

void UITextView::insertText(const std::string& text) {
    if (!editable || text.empty()) return;
    replace({utf16Length(m_text), 0}, text);
}

void UITextView::deleteBackward() {
    if (!editable || m_text.empty()) return;
    const std::size_t units = utf16Length(std::string_view(m_text).substr(m_text.size() - lastCharLength(m_text)));
    replace({utf16Length(m_text) - units, units}, "");
}

void UITextView::touchesEnded(const UITouchList&, UIEvent*) {
    if (editable && !isFirstResponder()) becomeFirstResponder();
}

void UITextView::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    ctx.drawText(m_text, {b.x() + 5, b.y() + 8, std::max<CGFloat>(0, b.width() - 10), 1e6}, *m_font, m_textColor.get(),
                 textAlignment, 0);
}

}  // namespace pf
