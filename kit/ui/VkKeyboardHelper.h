#pragma once
// A keyboard avoider for the whole application: once enabled, the helper watches the keyboard
// and the text fields and text views that begin editing, and slides the view of the top-most
// view controller so that the edited field stays above the keyboard with a gap; when the
// keyboard hides, the view slides back to where it rested. Main thread (the notifications
// arrive there).
#include <memory>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIView.h"

namespace vk {

class VkKeyboardHelper : public pf::Object {
    PF_OBJECT(VkKeyboardHelper, pf::Object)
public:
    static std::shared_ptr<VkKeyboardHelper> sharedInstance();
    VkKeyboardHelper() = default;

    // Starts observing (once; a second call only logs).
    void enableKeyboardHelper();
    // Stops observing and puts the gap back to 10.
    void disableKeyboardHelper();
    // Negative distances become 0.
    void setTextFieldDistanceFromKeyboard(double distance) { keyboardDistanceFromTextField = distance < 0 ? 0 : distance; }
    bool isEnabled = false;  // setting it directly starts or stops nothing
    double keyboardDistanceFromTextField = 10;

    // ----- notification handlers -----
    void keyboardDidShow(const pf::Notification& note);
    void keyboardWillHide(const pf::Notification& note);
    void textFieldDidBeginEditing(const pf::Notification& note);
    void textFieldDidEndEditing(const pf::Notification& note);
    void textViewDidBeginEditing(const pf::Notification& note) { textFieldDidBeginEditing(note); }
    void textViewdDidEndEditing(const pf::Notification& note) { textFieldDidEndEditing(note); }

    // ----- the steps -----
    void commonDidBeginEditing();
    void adjustFrameWithDuration(double duration);
    // Slides the top-most controller's view to the frame over animationDuration.
    void setRootViewFrame(const pf::CGRect& frame);

    // Where the top view goes for an edited field at `field` (window coordinates): the view's
    // frame now `current`, its rest frame `rest`, the window's frame, the keyboard size with
    // the gap, the orientation (1-4) and whether the controller shows as a form or page sheet.
    // Nothing when the view should stay where it is.
    static std::optional<pf::CGRect> adjustedFrame(const pf::CGRect& current, const pf::CGRect& rest,
                                                   const pf::CGRect& field, const pf::CGRect& window,
                                                   pf::CGSize keyboard, int orientation, bool sheet);

    bool isKeyboardShowing() const { return m_keyboardShowing; }
    pf::CGRect topViewBeginRect() const { return m_topViewBeginRect; }
    std::shared_ptr<pf::UIView> textFieldView() const { return m_textFieldView.lock(); }
    double animationDuration() const { return m_animationDuration; }
    pf::CGSize kbSize() const { return m_kbSize; }

private:
    bool m_keyboardShowing = false;
    pf::CGRect m_topViewBeginRect;
    std::weak_ptr<pf::UIView> m_textFieldView;
    double m_animationDuration = 0.25;
    pf::CGSize m_kbSize;
};

}  // namespace vk
