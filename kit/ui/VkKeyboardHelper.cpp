/*
 * Moves the top-most controller's root view so the field being edited stays clear of the keyboard,
 * and puts it back when the keyboard hides. Notifications drive it once it is enabled. Beginning
 * an edit in a text field records the field and, while no keyboard shows, records the root view's
 * frame as the rest frame. A keyboard show stores the keyboard size plus the margin and adjusts,
 * and a hide animates back to the rest frame. adjustedFrame does the geometry alone, and
 * setRootViewFrame animates its answer with the last non-zero keyboard duration.
 */
#include "kit/ui/VkKeyboardHelper.h"

#include <algorithm>

#include "kit/core/VkCommon.h"
#include "kit/core/VkDebugLog.h"
#include "kit/ui/VkInterfaceOrientation.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace vk {

void VkKeyboardHelper::declareClass(pf::ClassBuilder<VkKeyboardHelper>&) {}

std::shared_ptr<VkKeyboardHelper> VkKeyboardHelper::sharedInstance() {
    static const std::shared_ptr<VkKeyboardHelper> shared = pf::make<VkKeyboardHelper>();
    return shared;
}

void VkKeyboardHelper::enableKeyboardHelper() {
    if (isEnabled) {
        vkDebugLog("-[VkKeyboardHelper enableKeyboardHelper]", __LINE__, "Keyboard Helper already enabled");
        return;
    }
    isEnabled = true;
    auto& centre = pf::NotificationCenter::defaultCenter();
    auto self = this->self<VkKeyboardHelper>();
    // The centre holds observers weakly and the handlers reach the helper through the note's
    // delivery only while it lives.
    std::weak_ptr<VkKeyboardHelper> weak = self;
    // Wraps a member function into a notification handler that calls it only while the helper
    // still exists.
    auto route = [weak](void (VkKeyboardHelper::*handler)(const pf::Notification&)) {
        return [weak, handler](const pf::Notification& note) {
            if (auto helper = weak.lock()) (helper.get()->*handler)(note);
        };
    };
    centre.addObserver(self, pf::UIKeyboardDidShowNotification, nullptr, route(&VkKeyboardHelper::keyboardDidShow));
    centre.addObserver(self, pf::UIKeyboardWillHideNotification, nullptr, route(&VkKeyboardHelper::keyboardWillHide));
    centre.addObserver(self, pf::UITextFieldTextDidBeginEditingNotification, nullptr,
                       route(&VkKeyboardHelper::textFieldDidBeginEditing));
    centre.addObserver(self, pf::UITextFieldTextDidEndEditingNotification, nullptr,
                       route(&VkKeyboardHelper::textFieldDidEndEditing));
    centre.addObserver(self, pf::UITextViewTextDidBeginEditingNotification, nullptr,
                       route(&VkKeyboardHelper::textViewDidBeginEditing));
    centre.addObserver(self, pf::UITextViewTextDidEndEditingNotification, nullptr,
                       route(&VkKeyboardHelper::textViewdDidEndEditing));
    vkDebugLog("-[VkKeyboardHelper enableKeyboardHelper]", __LINE__, "Keyboard Helper enabled");
}

void VkKeyboardHelper::disableKeyboardHelper() {
    if (!isEnabled) {
        vkDebugLog("-[VkKeyboardHelper disableKeyboardHelper]", __LINE__, "Keyboard Manger already disabled");
        return;
    }
    isEnabled = false;
    // Disabling also sets the margin back to 10.
    keyboardDistanceFromTextField = 10;
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    vkDebugLog("-[VkKeyboardHelper disableKeyboardHelper]", __LINE__, "Keyboard Helper disabled");
}

void VkKeyboardHelper::keyboardDidShow(const pf::Notification& note) {
    // Runs before the new size is read: with no keyboard up yet it records the rest frame and
    // returns; otherwise it adjusts at once.
    commonDidBeginEditing();
    const double duration = static_cast<float>(note.userInfo[pf::UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    const pf::Value frame = note.userInfo[pf::UIKeyboardFrameEndUserInfoKey];
    // The third and fourth numbers of the end frame are kept as the keyboard's size.
    m_kbSize = {frame.at(2).doubleValue(), frame.at(3).doubleValue()};
    auto top = VkCommon::topMostController();
    const int orientation = top ? interfaceOrientation(*top) : statusBarOrientation();
    // The margin is added to the height in portrait and to the width in landscape; any other value
    // adds nothing.
    if (orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown)
        m_kbSize.height += keyboardDistanceFromTextField;
    else if (orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft)
        m_kbSize.width += keyboardDistanceFromTextField;
    adjustFrameWithDuration(duration);
}

void VkKeyboardHelper::keyboardWillHide(const pf::Notification& note) {
    vkDebugLog("-[VkKeyboardHelper keyboardWillHide:]", __LINE__, "");
    // Cleared first, so the next edit to begin records a fresh rest frame.
    m_keyboardShowing = false;
    const double duration = static_cast<float>(note.userInfo[pf::UIKeyboardAnimationDurationUserInfoKey].doubleValue());
    // A zero duration keeps the previous one for the move back.
    if (duration != 0) m_animationDuration = duration;
    setRootViewFrame(m_topViewBeginRect);
}

void VkKeyboardHelper::textFieldDidBeginEditing(const pf::Notification& note) {
    m_textFieldView = note.object.as<pf::UIView>();
    commonDidBeginEditing();
}

void VkKeyboardHelper::textFieldDidEndEditing(const pf::Notification&) { m_textFieldView.reset(); }

void VkKeyboardHelper::commonDidBeginEditing() {
    // With no keyboard up, the root view is taken to be at rest and its frame is recorded; moves
    // back never go past it.
    if (!m_keyboardShowing) {
        if (auto top = VkCommon::topMostController()) m_topViewBeginRect = top->view()->frame();
        return;
    }
    adjustFrameWithDuration(0);
}

std::optional<pf::CGRect> VkKeyboardHelper::adjustedFrame(const pf::CGRect& current, const pf::CGRect& rest,
                                                          const pf::CGRect& field, const pf::CGRect& window,
                                                          pf::CGSize kb, int orientation, bool sheet) {
    double move = 0;
    switch (orientation) {
        // Portrait example: window 480 high, keyboard 216 + 10 margin, field bottom 300 gives 300
        // - (480 - 226) = 46 to move up; a negative value means there is room to spare.
        case kOrientationPortrait: move = field.maxY() - (window.height() - kb.height); break;
        case kOrientationPortraitUpsideDown: move = kb.height - field.minY(); break;
        case kOrientationLandscapeRight: move = kb.width - field.minX(); break;
        case kOrientationLandscapeLeft: move = field.maxX() - (window.width() - kb.width); break;
        default: return std::nullopt;
    }
    pf::CGRect r = current;
    // A sheet only ever moves vertically, whatever the orientation.
    if (sheet) {
        if (move >= 0) {
            r.origin.y -= move;
            return r;
        }
        const double e = current.minY() - rest.minY();
        if (e >= 0) return std::nullopt;
        r.origin.y -= std::max(move, e);
        return r;
    }
    double m = move;
    if (move < 0) {
        double e = 0;
        switch (orientation) {
            case kOrientationPortrait: e = current.minY() - rest.minY(); break;
            case kOrientationPortraitUpsideDown: e = rest.minY() - current.minY(); break;
            case kOrientationLandscapeRight: e = rest.minX() - current.minX(); break;
            default: e = current.minX() - rest.minX(); break;
        }
        // A field bottom of 200 gives move -54; with the view 46 above rest (e = -46), it comes
        // down 46 and lands exactly at rest. When the view is already at rest, e is 0 and nothing
        // moves.
        if (e >= 0) return std::nullopt;
        m = std::max(move, e);  // back towards rest, never past it
    }
    // A positive m moves the view up in portrait, down when upside down, right in landscape right
    // and left in landscape left.
    switch (orientation) {
        case kOrientationPortrait: r.origin.y -= m; break;
        case kOrientationPortraitUpsideDown: r.origin.y += m; break;
        case kOrientationLandscapeRight: r.origin.x += m; break;
        default: r.origin.x -= m; break;
    }
    return r;
}

void VkKeyboardHelper::adjustFrameWithDuration(double duration) {
    // The keyboard is marked showing even when nothing can be moved, so the next edit to begin
    // adjusts instead of recording a rest frame.
    m_keyboardShowing = true;
    if (duration != 0) m_animationDuration = duration;
    auto top = VkCommon::topMostController();
    pf::UIWindow* window = pf::UIWindow::keyWindow();
    if (!top || !window) return;
    pf::CGRect field;
    // With no edited field in a superview, the field stays a zero rectangle; in portrait the move
    // is then -(window height - keyboard height), so the view can only head back towards rest.
    if (auto edited = m_textFieldView.lock(); edited && edited->superview())
        field = edited->superview()->convertRectToView(edited->frame(), nullptr);
    const int style = modalPresentationStyle(*top);
    const bool sheet = style == kModalPresentationFormSheet || style == kModalPresentationPageSheet;
    if (auto r = adjustedFrame(top->view()->frame(), m_topViewBeginRect, field, window->frame(), m_kbSize,
                               interfaceOrientation(*top), sheet))
        setRootViewFrame(*r);
}

void VkKeyboardHelper::setRootViewFrame(const pf::CGRect& frame) {
    // The top-most controller is looked up when the block runs, not when this is called.
    pf::UIView::animateWithDuration(m_animationDuration, [frame] {
        if (auto top = VkCommon::topMostController()) top->view()->setFrame(frame);
    });
}

}  // namespace vk
