#pragma once
// The one facility for short messages: a dark rounded box with white text in the middle of the
// screen that fades in, stays a while (one second unless asked otherwise) and fades out. A
// different text replaces the visible box at once; the same text while its box is still
// visible is dropped, so a burst of identical failures shows one message.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace pf {
class UIWindow;
}

namespace app {

class ToastView {
public:
    // showMessage: one second.
    static void showMessage(const pf::Value& text);
    // showMessage:disappearAfterTime: (whole seconds). A nil text removes the visible box and
    // shows nothing.
    static void showMessage(const pf::Value& text, int seconds);
    // hide: fades the box out in half a second, then takes it off its window.
    static void hide(const std::shared_ptr<pf::UIView>& box);
    // The window toasts go to: the first window that is not a plain window (the keyboard's,
    // while a keyboard is up) when there are two or more; otherwise the application
    // delegate's window (the key window when there is no delegate window).
    static pf::UIWindow* getKeyboardWindow();
    // The box for a text, an optional bold title and an optional picture; null when all three
    // are absent.
    static std::shared_ptr<pf::UIView> viewForMessage(const pf::Value& message, const pf::Value& title,
                                                      const pf::UIImagePtr& image);

    // What is remembered between calls (tests look at it).
    static const std::string& lastText();
    static std::shared_ptr<pf::UIView> lastBox();
    // The text of the toast on screen now ("" when none is visible).
    static std::string visibleText();
    // Forgets the remembered text and box (the harness starts each test clean).
    static void reset();

    static constexpr double kFadeDuration = 0.5;
};

}  // namespace app
