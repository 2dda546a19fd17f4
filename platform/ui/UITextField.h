#pragma once
// Text entry. A text field edits one line: tapping it makes it the first responder (the
// keyboard "shows" where there is a soft keyboard: keyboard notifications are posted; see
// setSoftKeyboardEnabled) and, like Tab, scrolls the nearest scroll view around it until the
// whole field shows (a text view likewise), typed text goes through the delegate's
// shouldChangeCharacters test, each change sends EditingChanged and the text-did-change
// notification, and the return key asks textFieldShouldReturn and sends EditingDidEndOnExit.
// Secure entry draws bullets. A text view edits several lines inside a scroll view. An input
// accessory view rides on top of the keyboard, in the editor's window, while its editor edits.
// What the phone's keyboards guarantee holds for typed and pasted text alike: the number pad
// types digits only (the phone pad adds "+*#", the decimal pad "."), and a field with a length
// limit takes nothing past it. Editing is the desktop's (see TextEditing.h): the caret moves by
// character, word and line, Shift selects, the clipboard, the primary selection and undo work,
// the input method composes at the caret. The editor being typed into shows a focus border, its
// selection as a highlight and a caret that blinks while the window has the keyboard's focus. A
// field's text wider than the field shows its start cut with "…" at rest; while the field is
// edited its text scrolls sideways to keep the caret in sight.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIScrollView.h"

namespace pf {

class UITextField;
class UITextView;
class UIWindow;

enum class UIKeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5, EmailAddress = 7, DecimalPad = 8 };
enum class UIReturnKeyType { Default = 0, Go = 1, Next = 4, Search = 6, Send = 7, Done = 9 };
enum class UITextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";
inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
// User-info keys: the end frame is an array [x, y, width, height] in screen points.
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    // `range` in UTF-16 units of the current text. A delegate that changes the text itself
    // before answering yes gets the change put into the text it left, at `range`; none where
    // the range no longer fits it.
    virtual bool textFieldShouldChangeCharacters(UITextField&, NSRange range, const std::string& replacement) {
        (void)range, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextField : public UIControl, public TextInput {
    PF_OBJECT(UITextField, UIControl)
public:
    UITextField();
    explicit UITextField(const CGRect& frame);

    const std::string& text() const { return m_editing.text(); }
    // The selection (the caret where it is empty), in UTF-16 units.
    NSRange selectedRange() { return m_editing.selectedRange(); }
    void setSelectedRange(NSRange range);
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const UIFontPtr& font() const { return m_font; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return m_textColor; }
    void setTextColor(UIColorPtr color);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment);
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style);
    // At most this many characters (UTF-16 units, as the platform counts); 0: no limit.
    std::size_t maxLength = 0;
    // Views at the field's left and right ends (the text stands between them), put in and
    // placed at its next layout; one replaced leaves the field at once.
    const std::shared_ptr<UIView>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<UIView> view);
    std::weak_ptr<UITextFieldDelegate> delegate;
    // Shown above the keyboard while this field edits (a toolbar, say).
    const std::shared_ptr<UIView>& inputAccessoryView() const { return m_accessory; }
    void setInputAccessoryView(std::shared_ptr<UIView> view);
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& d) { delegate = d; }
    bool isEditing() const { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertReturn() override;

    void touchesBegan(const UITouchList& touches, UIEvent* event) override;
    void touchesMoved(const UITouchList& touches, UIEvent* event) override;
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void drawContent(CGContext& context) override;
    void layoutSubviews() override;
    // The text as drawn (for secure entry a bullet for each character, as the caret steps).
    std::string displayText();
    CGRect caretRect() override;
    std::vector<CGRect> markedTextRects() override;

protected:
    UIView& editorView() override { return *this; }
    bool isEditable() const override { return isEnabled(); }
    bool multiline() const override { return false; }
    bool secure() const override { return m_secure; }
    std::string acceptedText(const std::string& text) override;
    std::size_t positionAt(CGPoint point) override;
    std::pair<std::size_t, std::size_t> lineAround(std::size_t at) override { (void)at; return {0, text().size()}; }
    std::size_t positionOnAdjacentLine(std::size_t at, bool down, CGFloat& goalX) override;
    void selectionChanged() override;

private:
    // Where the text is drawn while editing: its rectangle, and the one line of it (with the
    // text being composed) laid out, made again only when what it shows changed.
    CGRect textRect() const;
    const TextLayout& editingLayout();
    // UTF-16 offset in the drawn line of a byte offset of the text, and back.
    std::size_t shownOffset(std::size_t byte);
    std::size_t textOffset(std::size_t shown);
    // Where the caret is in the drawn line: inside the text being composed where the input
    // method puts it.
    std::size_t shownCaret();
    void editingChanged();
    // Where the text's characters start and end (0 and its end included), while it stays.
    const std::vector<std::size_t>& characterBoundaries();
    std::vector<std::size_t> m_characterBoundaries;
    bool m_bulletsKnown = false;
    std::string m_placeholder;
    UIFontPtr m_font;
    UIColorPtr m_textColor;
    bool m_secure = false;
    std::shared_ptr<UIView> m_accessory;
    std::shared_ptr<UIView> m_leftView, m_rightView;
    TextLayoutPtr m_layout;
    std::string m_laidOut;
    CGFloat m_scrollX = 0;  // how far the edited text is moved left to keep the caret in sight
    NSTextAlignment m_textAlignment = NSTextAlignment::Left;
    UITextBorderStyle m_borderStyle = UITextBorderStyle::None;
};

class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) {}
    // As the field delegate's question, for the text view.
    virtual bool textViewShouldChangeText(UITextView&, NSRange range, const std::string& replacement) {
        (void)range, (void)replacement;
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
};

class UITextView : public UIScrollView, public TextInput {
    PF_OBJECT(UITextView, UIScrollView)
public:
    UITextView();
    explicit UITextView(const CGRect& frame);

    const std::string& text() const { return m_editing.text(); }
    NSRange selectedRange() { return m_editing.selectedRange(); }
    void setSelectedRange(NSRange range);
    void setText(std::string text);
    const UIFontPtr& font() const { return m_font; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return m_textColor; }
    void setTextColor(UIColorPtr color);
    bool editable = true;
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    // Lays the paragraphs out again in the new alignment.
    void setTextAlignment(NSTextAlignment alignment);
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    // At most this many characters (UTF-16 units); 0: no limit.
    std::size_t maxLength = 0;
    std::weak_ptr<UITextViewDelegate> textDelegate;
    // Shown above the keyboard while this view edits.
    const std::shared_ptr<UIView>& inputAccessoryView() const { return m_accessory; }
    void setInputAccessoryView(std::shared_ptr<UIView> view);
    void setTextDelegate(const std::shared_ptr<UITextViewDelegate>& d) { textDelegate = d; }

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertReturn() override { insertText("\n"); }
    void touchesBegan(const UITouchList& touches, UIEvent* event) override;
    void touchesMoved(const UITouchList& touches, UIEvent* event) override;
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void drawContent(CGContext& context) override;
    CGRect caretRect() override;
    std::vector<CGRect> markedTextRects() override;

protected:
    UIView& editorView() override { return *this; }
    bool isEditable() const override { return editable; }
    bool multiline() const override { return true; }
    std::string acceptedText(const std::string& text) override;
    std::size_t positionAt(CGPoint point) override;
    std::pair<std::size_t, std::size_t> lineAround(std::size_t at) override;
    std::size_t positionOnAdjacentLine(std::size_t at, bool down, CGFloat& goalX) override;
    void selectionChanged() override;

private:
    // The text's paragraphs (between line breaks; one longer than 4 KB in pieces), each laid
    // out when first shown or asked about and again only when it changes, so an edit costs what
    // its paragraph costs however long the text; a paragraph not laid out yet is as tall as an
    // estimate says.
    struct Paragraph {
        std::size_t start = 0, length = 0;  // bytes of the text, a line break after it left out
        TextLayoutPtr layout;
        CGFloat height = 0;
        bool holdsMarkedText = false;
        CGFloat top = 0;  // in the content, while it is among the tops known
    };
    void rebuildParagraphs();
    void paragraphsChanged(std::size_t from, std::size_t removed, std::size_t inserted);
    std::size_t paragraphAt(std::size_t byte) const;
    Paragraph& laidOut(std::size_t index);
    // The top of a paragraph in the content (of none: the last one's bottom), and the paragraph
    // at a height (the last below the text).
    CGFloat paragraphTop(std::size_t index);
    std::size_t paragraphAtY(CGFloat y);
    CGFloat textWidth() const;
    // UTF-16 offset in a paragraph's layout of a byte offset of the text, and back.
    std::size_t offsetIn(const Paragraph& p, std::size_t byte) const;
    std::size_t byteIn(const Paragraph& p, std::size_t offset) const;
    void updateContentSize();
    std::vector<Paragraph> m_paragraphs;
    std::size_t m_topsKnown = 0;  // how many paragraphs from the first have their top right
    std::string m_laidMarked;
    CGFloat m_laidWidth = -1;
    UIFontPtr m_font;
    UIColorPtr m_textColor;
    std::shared_ptr<UIView> m_accessory;
    NSTextAlignment m_textAlignment = NSTextAlignment::Left;
};

// What a keyboard of the type can type out of `text`: the whole text for letter keyboards, only
// its allowed characters for the number, phone and decimal pads.
std::string keyboardAcceptedText(UIKeyboardType type, std::string_view text);
// `text` cut so that a text of `currentLength` characters grows to at most `maxLength`
// (0: no limit); never splits a user-perceived character (a grapheme cluster).
std::string clipToLength(std::string_view text, std::size_t currentLength, std::size_t maxLength);

// Tab and Shift-Tab: moves editing to the next (or previous) text field or text view of the
// screen being edited, in reading order (top to bottom, then left to right), wrapping around.
// Without an editor it starts at the first (or last) one of the window's topmost screen.
// Hidden and disabled editors are skipped; one inside a scroll view is scrolled into sight.
// Answers whether an editor took over.
bool moveEditingToNextField(UIWindow& window, bool backwards);

// The keyboard's frame while it shows (screen coordinates); zero height when hidden. Like the
// platform's, it takes in the accessory view of the field being edited, which sits on top of it.
CGRect currentKeyboardFrame();

// Whether editing brings up a soft keyboard over the screen's bottom. The desktop has none
// (a real keyboard types), which is the default: then the keyboard's frame is only the
// accessory view of the field being edited, at the screen's bottom, and without one nothing
// shows, so no keyboard notifications are posted and no screen moves out of the way. Tests of
// the keyboard's behaviour switch the soft keyboard on; resetting the UI state switches it off.
void setSoftKeyboardEnabled(bool enabled);
bool softKeyboardEnabled();
// Forgets a keyboard left showing (tests start clean).
void resetKeyboardState();

}  // namespace pf
