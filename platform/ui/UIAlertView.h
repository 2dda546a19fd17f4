#pragma once
// Alerts and action sheets. Each shows as an overlay over the key window (an alert: a centred
// box; an action sheet: a panel at the bottom of the view it is shown in) whose buttons are
// real buttons. A tap on button i tells the delegate clickedButtonAtIndex(i), then the overlay
// goes (will/did dismiss). Alert indices: the cancel button is 0 when there is one, the others
// follow in order. Action-sheet indices: destructive first, then the others, cancel last.
//
// An action sheet slides up from the bottom edge as it is shown and back down when a button or
// an animated dismissal takes it away; the window takes no taps while it slides (see
// UIWindow::isIgnoringTouches), so the second click of a double click on its button reaches
// nothing beneath. It leaves the window, and its delegate hears did-dismiss, once it is down.
// An alert shows at once and fades out when a button or an animated dismissal takes it away,
// with the window paused the same way; it leaves the window, and its delegate hears
// did-dismiss, once it has faded. While either is on its way out it is no longer visible, and
// a second tap or dismissal does nothing.
//
// Showing sends will-present before the overlay appears and did-present once it is on screen;
// an alert also asks its delegate whether to enable its first other button, when shown and
// whenever the text of its text field changes. The system takes a shown alert or sheet away
// without a tap (`cancel`, and when the application goes to the background): the delegate gets
// its cancel callback, whose default simulates a tap on the cancel button; the overlay then goes
// with will/did dismiss for the cancel button, unless the delegate already dismissed it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

namespace pf {

class UIAlertView;
class UIActionSheet;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView&, NSInteger index) { (void)index; }
    // The system cancels the alert. Without an override: a tap on the cancel button.
    virtual void alertViewCancel(UIAlertView& alert);
    virtual void willPresentAlertView(UIAlertView&) {}
    virtual void didPresentAlertView(UIAlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, NSInteger index) { (void)index; }
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, NSInteger index) { (void)index; }
    virtual bool alertViewShouldEnableFirstOtherButton(UIAlertView&) { return true; }
};

enum class UIAlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2 };

class UIAlertView : public UIView {
    PF_OBJECT(UIAlertView, UIView)
public:
    UIAlertView();
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    std::string title;
    std::string message;
    std::weak_ptr<UIAlertViewDelegate> delegate;
    // Runs after the delegate's clickedButtonAtIndex.
    std::function<void(UIAlertView&, NSInteger)> handler;
    UIAlertViewStyle alertViewStyle = UIAlertViewStyle::Default;

    NSInteger addButtonWithTitle(std::string title);
    NSInteger cancelButtonIndex() const { return m_cancelIndex; }
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(m_titles.size()); }
    std::string buttonTitleAtIndex(NSInteger index) const;
    // The text field of a text-input style (null otherwise).
    UITextField* textFieldAtIndex(NSInteger index);

    // Shown again while it fades away, it first goes (did-dismiss), then shows afresh.
    void show();
    // Nothing while the alert is already fading away.
    void dismissWithClickedButtonIndex(NSInteger index, bool animated);
    // The system takes the shown alert away without a tap (see above); nothing when not shown.
    void cancel();
    // Shown, and not on its way out.
    bool isVisible() const { return superview() != nullptr && !m_leaving; }
    // Alerts on screen and not on their way out, oldest first.
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
    // The first button that is not the cancel button (null when there is none or not shown).
    UIButton* firstOtherButton() const;
    // The keyboard's Return: a tap on the first other button, or on the cancel button when
    // there is no other; nothing while that button is disabled. Escape (`cancelOperation`): a
    // tap on the cancel button. A shown alert takes both keys, so nothing behind it does; one
    // fading away takes them too, and does nothing with them.
    void pressDefaultButton();
    bool cancelOperation() override;
    bool takesKeysInFront() const override { return true; }
    void returnKeyInFront() override { pressDefaultButton(); }

    void layoutSubviews() override;

    // The second click of a double click on a button finds nothing, even after the fade: the
    // window drops it (see UIWindow::isIgnoringTouches).
    static constexpr double kFadeDuration = 0.3;

private:
    void askFirstOtherButton();
    void removeOverlay(NSInteger index, bool animated);
    // It leaves the window and tells its delegate; nothing when it is not on its way out.
    void finishDismissal();
    std::vector<std::string> m_titles;
    NSInteger m_cancelIndex = -1;
    std::shared_ptr<UIView> m_box;
    std::shared_ptr<UITextField> m_field;
    bool m_leaving = false;
    NSInteger m_leavingIndex = -1;
    unsigned m_fades = 0;
};

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, NSInteger index) { (void)index; }
    // The system cancels the sheet. Without an override: a tap on the cancel button.
    virtual void actionSheetCancel(UIActionSheet& sheet);
    virtual void willPresentActionSheet(UIActionSheet&) {}
    virtual void didPresentActionSheet(UIActionSheet&) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, NSInteger index) { (void)index; }
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, NSInteger index) { (void)index; }
};

class UIActionSheet : public UIView {
    PF_OBJECT(UIActionSheet, UIView)
public:
    UIActionSheet();
    UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate, std::string cancelButtonTitle,
                  std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles);

    std::string title;
    std::weak_ptr<UIActionSheetDelegate> delegate;
    std::function<void(UIActionSheet&, NSInteger)> handler;

    NSInteger addButtonWithTitle(std::string title);
    NSInteger cancelButtonIndex() const { return m_cancelIndex; }
    NSInteger destructiveButtonIndex() const { return m_destructiveIndex; }
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(m_titles.size()); }
    std::string buttonTitleAtIndex(NSInteger index) const;

    void showInView(UIView* view);
    // Nothing while the sheet is already sliding away.
    void dismissWithClickedButtonIndex(NSInteger index, bool animated);
    // The system takes the shown sheet away without a tap (see above); nothing when not shown.
    void cancel();
    // Shown, and not on its way out.
    bool isVisible() const { return superview() != nullptr && !m_leaving; }
    // Escape: a tap on the cancel button. A shown sheet takes the key, so nothing behind it does;
    // one sliding away takes it too, and does nothing with it. Return is no sheet's key, but goes
    // to no field behind one either (see UIWindow::pressReturnKey).
    bool cancelOperation() override;
    bool takesKeysInFront() const override { return true; }

    void layoutSubviews() override;

    static constexpr double kSlideDuration = 0.3;

private:
    void slide(bool in, std::function<void()> done);
    void removeOverlay(NSInteger index, bool animated);
    std::vector<std::string> m_titles;
    NSInteger m_cancelIndex = -1;
    NSInteger m_destructiveIndex = -1;
    std::shared_ptr<UIView> m_panel;
    bool m_leaving = false;
};

}  // namespace pf
