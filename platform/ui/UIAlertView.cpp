/*
 * Builds and runs the alert and action-sheet overlays. Each is a view covering the whole window,
 * dimmed by a shade, holding a box (alert) or a bottom panel (sheet) whose labels and buttons are
 * rebuilt at every showing; button i carries tag i, which is how keys, layout and the
 * first-other-button logic find it again. A button's handler holds the overlay weakly and calls
 * dismissWithClickedButtonIndex, which tells the delegate and the handler, then removeOverlay,
 * which sends will-dismiss and finishes either at once or when the fade or slide ends. From the
 * start of an animated removal until the overlay leaves the window, m_leaving is set, isVisible is
 * false, and any further dismissal returns early.
 */
#include "platform/ui/UIAlertView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIWindow.h"

namespace pf {

void UIAlertView::declareClass(ClassBuilder<UIAlertView>&) {}
void UIActionSheet::declareClass(ClassBuilder<UIActionSheet>&) {}

namespace {
// The box's fixed width; labels and the field are inset 16 on each side, so they wrap within 270 -
// 32 = 238 points.
constexpr CGFloat kAlertWidth = 270;
constexpr CGFloat kButtonHeight = 44;

// The system cancels what is on screen when the application goes to the background.
template <class Overlay>
void cancelWhenBackgrounded(Overlay& overlay) {
    // The closure holds the overlay weakly so the observer doesn't keep it alive; removeOverlay
    // takes it off again by the same object.
    std::weak_ptr<Overlay> weak = std::static_pointer_cast<Overlay>(overlay.shared_from_this());
    NotificationCenter::defaultCenter().addObserver(overlay.shared_from_this(), kDidEnterBackgroundNotification, nullptr,
                                                    [weak](const Notification&) {
                                                        if (auto self = weak.lock()) self->cancel();
                                                    });
}

// The overlay's button for index `index`: the subview of `holder` tagged with it.
UIButton* buttonTagged(const std::shared_ptr<UIView>& holder, NSInteger index) {
    // No cancel button means index -1, and before the first showing the holder is null: both find
    // nothing.
    if (!holder || index < 0) return nullptr;
    for (const auto& sub : holder->subviews())
        if (auto* button = dynamic_cast<UIButton*>(sub.get()); button && button->tag() == index) return button;
    return nullptr;
}

// A key standing in for a finger on the button: a disabled button takes no tap.
void tapButton(UIButton* button) {
    if (button && button->isEnabled()) button->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

// What lies under an alert or a sheet is dimmed by it.
UIColorPtr shade() { return UIColor::colorWithWhite(0, 0.4); }

// Zero lines lets the title and message wrap over as many lines as they need; layoutSubviews takes
// their height from sizeThatFits.
std::shared_ptr<UILabel> makeLabel(const std::string& text, UIFontPtr font) {
    auto l = std::make_shared<UILabel>();
    l->setText(text);
    l->setFont(std::move(font));
    l->setNumberOfLines(0);
    l->setTextAlignment(NSTextAlignment::Center);
    return l;
}
}  // namespace

// ----- alert -----

void UIAlertViewDelegate::alertViewCancel(UIAlertView& alert) {
    // Not animated, with the cancel index, which is -1 for an alert without a cancel button.
    alert.dismissWithClickedButtonIndex(alert.cancelButtonIndex(), false);
}

UIAlertView::UIAlertView() {
    setBackgroundColor(shade());
    setOpaque(false);
}

UIAlertView::UIAlertView(std::string t, std::string m, std::weak_ptr<UIAlertViewDelegate> d, std::string cancel,
                         std::vector<std::string> others)
    : UIAlertView() {
    title = std::move(t);
    message = std::move(m);
    delegate = std::move(d);
    // An empty cancel title means no cancel button: the index stays -1 and the others start at 0.
    // For example, "OK" with {"A", "", "B"} gives OK 0, A 1, B 2; empty other titles are skipped
    // too.
    if (!cancel.empty()) {
        m_cancelIndex = 0;
        m_titles.push_back(std::move(cancel));
    }
    for (auto& o : others)
        if (!o.empty()) m_titles.push_back(std::move(o));
}

// Unlike the constructor, this keeps an empty title. Buttons are only built in show, so a title
// added while the alert is on screen gets no button until a later showing.
NSInteger UIAlertView::addButtonWithTitle(std::string t) {
    m_titles.push_back(std::move(t));
    return static_cast<NSInteger>(m_titles.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(NSInteger i) const {
    // Any index out of range, -1 included, gives an empty title.
    return i >= 0 && i < numberOfButtons() ? m_titles[static_cast<std::size_t>(i)] : std::string();
}

UITextField* UIAlertView::textFieldAtIndex(NSInteger index) {
    // The field is made once and kept across showings, so its text survives them; secure entry
    // follows the style as it is at each call.
    if (alertViewStyle == UIAlertViewStyle::Default || index != 0) return nullptr;
    if (!m_field) {
        m_field = std::make_shared<UITextField>();
        m_field->setBorderStyle(UITextBorderStyle::RoundedRect);
        m_field->setFont(UIFont::systemFontOfSize(13));
        m_field->setBackgroundColor(UIColor::whiteColor());
    }
    m_field->setSecureTextEntry(alertViewStyle == UIAlertViewStyle::SecureTextInput);
    return m_field.get();
}

void UIAlertView::show() {
    UIWindow* window = UIWindow::keyWindow();
    if (!window) return;
    // Holds the alert alive through delegate calls that might drop the last other reference to it.
    auto keep = std::static_pointer_cast<UIAlertView>(shared_from_this());
    finishDismissal();  // shown again while it fades: it goes first, then comes back
    if (superview()) return;
    if (auto d = delegate.lock()) d->willPresentAlertView(*this);
    if (superview()) return;  // the delegate showed it already
    // The box from an earlier showing is thrown away, so titles and buttons added since then show
    // up.
    if (m_box) m_box->removeFromSuperview();
    m_box = std::make_shared<UIView>();
    m_box->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    m_box->layer()->setCornerRadius(12);
    m_box->setClipsToBounds(true);
    if (!title.empty()) m_box->addSubview(makeLabel(title, UIFont::boldSystemFontOfSize(17)));
    if (!message.empty()) m_box->addSubview(makeLabel(message, UIFont::systemFontOfSize(13)));
    // In a text-input style this call also creates the field on first use.
    if (textFieldAtIndex(0)) m_box->addSubview(m_field);
    // Weak, because the buttons and field live inside the alert: a strong capture would keep it
    // alive through its own subviews.
    std::weak_ptr<UIAlertView> weak = std::static_pointer_cast<UIAlertView>(shared_from_this());
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        auto b = UIButton::buttonWithType(UIButtonType::System);
        b->setTitle(m_titles[i]);
        // Only the cancel button is bold.
        b->titleLabel()->setFont(static_cast<NSInteger>(i) == m_cancelIndex ? UIFont::boldSystemFontOfSize(17)
                                                                            : UIFont::systemFontOfSize(17));
        b->setTag(static_cast<NSInteger>(i));
        b->addHandler([weak, i](UIControl&) {
            if (auto self = weak.lock()) self->dismissWithClickedButtonIndex(static_cast<NSInteger>(i), true);
        }, UIControlEventTouchUpInside);
        m_box->addSubview(b);
    }
    addSubview(m_box);
    setBackgroundColor(shade());  // a fade that took it away cleared it
    setFrame(window->bounds());
    window->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    // Lays the box out now, before the field takes focus and the delegate is told it is on screen.
    layoutIfNeeded();
    if (m_field) {
        // Every edit of the field asks the delegate again whether the first other button may be
        // enabled.
        m_field->addHandler([weak](UIControl&) {
            if (auto self = weak.lock()) self->askFirstOtherButton();
        }, UIControlEventEditingChanged);
        m_field->becomeFirstResponder();
    }
    // Registered anew on each showing; removeOverlay unregisters it.
    cancelWhenBackgrounded(*this);
    // Sets the first other button's starting state before anything can tap it.
    askFirstOtherButton();
    // Skipped if the alert was dismissed while being shown, for instance by the delegate from
    // shouldEnableFirstOtherButton.
    if (auto d = delegate.lock(); d && isVisible()) d->didPresentAlertView(*this);
}

UIButton* UIAlertView::firstOtherButton() const {
    if (!isVisible()) return nullptr;
    // Returns at the lowest index that is not the cancel one: with cancel at 0 that is button 1,
    // without a cancel button it is button 0.
    for (NSInteger i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex) return buttonTagged(m_box, i);
    return nullptr;
}

void UIAlertView::pressDefaultButton() {
    if (!isVisible()) return;
    UIButton* other = firstOtherButton();
    // With neither button, a null pointer reaches tapButton, which does nothing.
    tapButton(other ? other : buttonTagged(m_box, m_cancelIndex));
}

bool UIAlertView::cancelOperation() {
    if (m_leaving) return true;  // what lies behind it is not in front yet
    if (!isVisible()) return false;
    // Without a cancel button nothing is tapped, yet the key is still taken.
    tapButton(buttonTagged(m_box, m_cancelIndex));
    return true;
}

void UIAlertView::askFirstOtherButton() {
    UIButton* other = firstOtherButton();
    if (!other) return;
    auto d = delegate.lock();
    // With no delegate, the button stays enabled.
    other->setEnabled(!d || d->alertViewShouldEnableFirstOtherButton(*this));
}

// Stacks the labels and the field from y = 20 in subview order, then the buttons, and sizes the
// box to what it holds. For example, a title 20 tall ends at 46; a field then sits at 52 and y
// reaches 86; 14 more gives 100; two side-by-side buttons bring it to 144, the box's height.
void UIAlertView::layoutSubviews() {
    if (!m_box) return;
    const CGRect b = bounds();
    CGFloat y = 20;
    std::vector<UIButton*> buttons;
    for (auto& sub : m_box->subviews()) {
        if (auto* button = dynamic_cast<UIButton*>(sub.get())) {
            buttons.push_back(button);
        } else if (auto* label = dynamic_cast<UILabel*>(sub.get())) {
            // Only the width is fixed; the height comes from the wrapped text.
            const CGSize s = label->sizeThatFits({kAlertWidth - 32, 0});
            label->setFrame({16, y, kAlertWidth - 32, s.height});
            y += s.height + 6;
        } else if (sub == m_field) {
            // The field sits 6 below the text above it and takes 40 points in all.
            m_field->setFrame({16, y + 6, kAlertWidth - 32, 28});
            y += 40;
        }
    }
    y += 14;
    // Two buttons sit side by side (cancel on the left); otherwise they stack.
    if (buttons.size() == 2) {
        buttons[0]->setFrame({0, y, kAlertWidth / 2, kButtonHeight});
        buttons[1]->setFrame({kAlertWidth / 2, y, kAlertWidth / 2, kButtonHeight});
        y += kButtonHeight;
    } else {
        // Stacked, the other buttons come first in index order and cancel goes to the bottom:
        // cancel 0, A 1, B 2 stack as A, B, Cancel, adding 3 x 44 = 132.
        std::vector<UIButton*> order;
        for (auto* bt : buttons)
            if (bt->tag() != m_cancelIndex) order.push_back(bt);
        for (auto* bt : buttons)
            if (bt->tag() == m_cancelIndex) order.push_back(bt);
        for (auto* bt : order) {
            bt->setFrame({0, y, kAlertWidth, kButtonHeight});
            y += kButtonHeight;
        }
    }
    // Centred in the overlay, whose frame is the window's bounds.
    m_box->setFrame({b.midX() - kAlertWidth / 2, b.midY() - y / 2, kAlertWidth, y});
}

void UIAlertView::dismissWithClickedButtonIndex(NSInteger index, bool animated) {
    if (m_leaving) return;
    auto keep = std::static_pointer_cast<UIAlertView>(shared_from_this());
    // Recorded before the callbacks. An alert that was never on screen has no superview either
    // before or after them, so it still goes through removeOverlay and sends will/did-dismiss.
    const bool shown = superview() != nullptr;
    if (auto d = delegate.lock()) d->alertViewClickedButtonAtIndex(*this, index);
    if (handler) handler(*this, index);
    if (m_leaving || (shown && !superview())) return;  // the delegate or the handler dismissed it meanwhile
    removeOverlay(index, animated);
}

void UIAlertView::cancel() {
    if (!isVisible()) return;
    auto keep = std::static_pointer_cast<UIAlertView>(shared_from_this());
    if (auto d = delegate.lock()) d->alertViewCancel(*this);
    else dismissWithClickedButtonIndex(m_cancelIndex, false);
    // A delegate's cancel override may leave the alert up; it then goes at once, with the cancel
    // index.
    if (isVisible()) removeOverlay(m_cancelIndex, false);
}

// Animated, the box and the shade fade out together while the alert keeps its own alpha: the
// keys still find it in front, and leave what lies behind it alone, until it has gone.
void UIAlertView::removeOverlay(NSInteger index, bool animated) {
    // The overlay stops listening for backgrounding as soon as it starts to go, so the fade isn't
    // cancelled on top of itself.
    NotificationCenter::defaultCenter().removeObserver(this, kDidEnterBackgroundNotification);
    if (auto d = delegate.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
    if (m_field) m_field->resignFirstResponder();
    // Set even on the immediate path: finishDismissal does nothing unless it is set, and
    // m_leavingIndex carries the index to did-dismiss.
    m_leaving = true;
    m_leavingIndex = index;
    // Not animated, not in a window, or never built: it leaves right away.
    if (!animated || !superview() || !m_box) {
        finishDismissal();
        return;
    }
    // Shown again meanwhile (see show), it may fade out anew before this fade's end: only the
    // latest fade finishes the dismissal.
    const unsigned fade = ++m_fades;
    UIWindow::animateIgnoringTouches(
        this, kFadeDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [this] {
            m_box->setAlpha(0);
            setBackgroundColor(UIColor::clearColor());
        },
        [keep = std::static_pointer_cast<UIAlertView>(shared_from_this()), fade](bool) {
            // The strong capture keeps the alert alive until the fade ends; an older fade,
            // superseded by a show and a new dismissal, sees a newer count and does nothing.
            if (keep->m_fades == fade) keep->finishDismissal();
        });
}

void UIAlertView::finishDismissal() {
    if (!m_leaving) return;
    // Cleared before the delegate is told, so the did-dismiss callback may show the alert again.
    m_leaving = false;
    removeFromSuperview();
    if (auto d = delegate.lock()) d->alertViewDidDismissWithButtonIndex(*this, m_leavingIndex);
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
    std::vector<std::shared_ptr<UIAlertView>> out;
    // Only alerts placed directly in a window are found.
    for (UIWindow* w : UIWindow::windows())
        for (auto& sub : w->subviews())
            if (auto a = std::dynamic_pointer_cast<UIAlertView>(sub); a && a->isVisible()) out.push_back(a);
    return out;
}

// ----- action sheet -----

void UIActionSheetDelegate::actionSheetCancel(UIActionSheet& sheet) {
    // Not animated, with the cancel index, which is -1 for a sheet without a cancel button.
    sheet.dismissWithClickedButtonIndex(sheet.cancelButtonIndex(), false);
}

UIActionSheet::UIActionSheet() {
    setBackgroundColor(shade());
    setOpaque(false);
}

UIActionSheet::UIActionSheet(std::string t, std::weak_ptr<UIActionSheetDelegate> d, std::string cancel,
                             std::string destructive, std::vector<std::string> others)
    : UIActionSheet() {
    title = std::move(t);
    delegate = std::move(d);
    // For example, cancel "Cancel", destructive "Delete" and others {"Share"} give Delete 0, Share
    // 1, Cancel 2.
    if (!destructive.empty()) {
        m_destructiveIndex = 0;
        m_titles.push_back(std::move(destructive));
    }
    for (auto& o : others)
        if (!o.empty()) m_titles.push_back(std::move(o));
    if (!cancel.empty()) {
        m_cancelIndex = static_cast<NSInteger>(m_titles.size());
        m_titles.push_back(std::move(cancel));
    }
}

// Appended after everything, so a cancel button given to the constructor is no longer the last
// one.
NSInteger UIActionSheet::addButtonWithTitle(std::string t) {
    m_titles.push_back(std::move(t));
    return static_cast<NSInteger>(m_titles.size()) - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(NSInteger i) const {
    return i >= 0 && i < numberOfButtons() ? m_titles[static_cast<std::size_t>(i)] : std::string();
}

void UIActionSheet::showInView(UIView* view) {
    // The sheet covers the window of the given view, or the key window when the view has none.
    UIView* host = view && view->window() ? static_cast<UIView*>(view->window()) : static_cast<UIView*>(UIWindow::keyWindow());
    // Unlike an alert, a sheet still sliding out stays in its host, so showing it again then does
    // nothing.
    if (!host || superview()) return;
    auto keep = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    if (auto d = delegate.lock()) d->willPresentActionSheet(*this);
    if (superview()) return;  // the delegate showed it already
    m_panel = std::make_shared<UIView>();
    m_panel->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    if (!title.empty()) {
        auto l = makeLabel(title, UIFont::systemFontOfSize(13));
        l->setTextColor(UIColor::grayColor());
        m_panel->addSubview(l);
    }
    std::weak_ptr<UIActionSheet> weak = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        auto b = UIButton::buttonWithType(UIButtonType::System);
        b->setTitle(m_titles[i]);
        // Only the destructive button is red.
        if (static_cast<NSInteger>(i) == m_destructiveIndex) b->setTitleColor(UIColor::redColor());
        b->titleLabel()->setFont(UIFont::systemFontOfSize(18));
        b->setTag(static_cast<NSInteger>(i));
        b->addHandler([weak, i](UIControl&) {
            if (auto self = weak.lock()) self->dismissWithClickedButtonIndex(static_cast<NSInteger>(i), true);
        }, UIControlEventTouchUpInside);
        m_panel->addSubview(b);
    }
    addSubview(m_panel);
    setFrame(host->bounds());
    host->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    layoutIfNeeded();
    cancelWhenBackgrounded(*this);
    // Slides in after layout, so the panel's height, which the starting offset depends on, is
    // known.
    slide(true, nullptr);
    // Skipped if the sheet was dismissed while being shown.
    if (auto d = delegate.lock(); d && isVisible()) d->didPresentActionSheet(*this);
}

// In: the panel rises from below the bottom edge while the shade darkens. Out: the reverse.
void UIActionSheet::slide(bool in, std::function<void()> done) {
    // The panel's full height, so a panel flush with the bottom edge starts and ends fully below
    // it.
    const auto below = CGAffineTransform::makeTranslation(0, m_panel->bounds().height());
    if (in) {
        // Without animation, the start position is fixed first, so the animation runs from below
        // and from an undimmed background.
        UIView::performWithoutAnimation([&] {
            m_panel->setTransform(below);
            setBackgroundColor(UIColor::clearColor());
        });
    }
    UIWindow::animateIgnoringTouches(
        this, kSlideDuration, 0, in ? UIViewAnimationOptionCurveEaseOut : UIViewAnimationOptionCurveEaseIn,
        [&] {
            m_panel->setTransform(in ? CGAffineTransform::identity() : below);
            setBackgroundColor(in ? shade() : UIColor::clearColor());
        },
        [done = std::move(done)](bool) {
            // Sliding in passes no completion.
            if (done) done();
        });
}

bool UIActionSheet::cancelOperation() {
    if (m_leaving) return true;  // what lies behind it is not in front yet
    if (!isVisible()) return false;
    // Without a cancel button nothing is tapped, yet the key is still taken.
    tapButton(buttonTagged(m_panel, m_cancelIndex));
    return true;
}

// A title takes the top 44 points; buttons follow in index order, 57 each, with 8 extra above the
// cancel button; the panel sits flush with the bottom. For example, a title with Delete, Share and
// Cancel gives 44 + 57 + 57 + 8 + 57 = 223.
void UIActionSheet::layoutSubviews() {
    if (!m_panel) return;
    const CGRect b = bounds();
    CGFloat y = 0;
    for (auto& sub : m_panel->subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(sub.get())) {
            label->setFrame({16, 0, b.width() - 32, 44});
            y = 44;
        }
    }
    for (auto& sub : m_panel->subviews())
        if (auto* bt = dynamic_cast<UIButton*>(sub.get())) {
            if (bt->tag() == m_cancelIndex) y += 8;
            bt->setFrame({0, y, b.width(), 57});
            y += 57;
        }
    m_panel->setFrame({0, b.height() - y, b.width(), y});
}

void UIActionSheet::dismissWithClickedButtonIndex(NSInteger index, bool animated) {
    if (m_leaving) return;
    auto keep = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    if (auto d = delegate.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
    if (handler) handler(*this, index);
    if (m_leaving) return;  // the delegate or the handler dismissed it meanwhile
    removeOverlay(index, animated);
}

void UIActionSheet::cancel() {
    if (!isVisible()) return;
    auto keep = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    if (auto d = delegate.lock()) d->actionSheetCancel(*this);
    else dismissWithClickedButtonIndex(m_cancelIndex, false);
    if (isVisible()) removeOverlay(m_cancelIndex, false);
}

void UIActionSheet::removeOverlay(NSInteger index, bool animated) {
    NotificationCenter::defaultCenter().removeObserver(this, kDidEnterBackgroundNotification);
    if (auto d = delegate.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
    // Holds the sheet alive until the slide ends, and reports the index it was dismissed with.
    auto gone = [keep = std::static_pointer_cast<UIActionSheet>(shared_from_this()), index] {
        keep->m_leaving = false;
        keep->removeFromSuperview();
        if (auto d = keep->delegate.lock()) d->actionSheetDidDismissWithButtonIndex(*keep, index);
    };
    // Not animated, not in a window, or never built: it leaves at once, and m_leaving is never
    // set.
    if (!animated || !superview() || !m_panel) {
        gone();
        return;
    }
    // Set only on the animated path, so isVisible is false, and further dismissals are dropped,
    // while the panel slides down.
    m_leaving = true;
    slide(false, std::move(gone));
}

}  // namespace pf
