#pragma once
// The responder chain: touches a view does not handle go to its next responder (its view
// controller when it is one's view, else its superview); the first responder receives typed
// text and the return key.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {

class UITouch;
class UIEvent;
using UITouchList = std::vector<UITouch*>;

class UIResponder : public Object {
    PF_OBJECT(UIResponder, Object)
public:
    virtual UIResponder* nextResponder() const { return nullptr; }

    // Default: pass on to the next responder.
    virtual void touchesBegan(const UITouchList& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchList& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchList& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchList& touches, UIEvent* event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The responder that receives keyboard input now, or null.
    static std::shared_ptr<UIResponder> firstResponder();

    // Keyboard input, delivered to the first responder.
    virtual void insertText(const std::string& text) { (void)text; }
    virtual void deleteBackward() {}
    virtual void insertReturn() {}
    // The Escape key reached this responder as the frontmost that may be closed (see
    // UIWindow::pressEscapeKey): it backs out and answers true, or answers false to let views
    // behind it have the key.
    virtual bool cancelOperation() { return false; }

    // Forgets the first responder (tests start clean).
    static void resetFirstResponder();

    // Follows editing from responder to responder (the desktop window tells its input method):
    // `leaving` runs while the first responder, about to stop being it, still is; `changed`
    // once another responder, or none, is. One watch at a time; an empty one stops watching.
    struct FirstResponderWatch {
        std::function<void(UIResponder&)> leaving;
        std::function<void()> changed;
    };
    static void watchFirstResponder(FirstResponderWatch watch);

protected:
    // While this is the first responder: the watch's `leaving` step runs now (what the input
    // method composes goes in). Editors run it before they ask whether editing may end, so the
    // question sees the text as shown, and so that a change it sets off which ends editing
    // ends it once; resigning runs it again, with nothing left to do.
    void finishComposing();
};

}  // namespace pf
