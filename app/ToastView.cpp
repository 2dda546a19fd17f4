/*
 * Builds and shows one toast box at a time, kept in a process-wide state. showMessage drops a
 * repeat of the visible text, removes the previous box, builds a new one through viewForMessage
 * and places it on the window getKeyboardWindow picks, then fades it in. The fade-in's completion
 * schedules hide after the given seconds, but only while that box is still the remembered one, so
 * a box replaced during its fade-in schedules nothing. hide fades a box out and then takes it off
 * its superview, while visibleText and reset read and clear the same state.
 */
#include "app/ToastView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace app {

namespace {

// Process-wide, main thread only, as the toast always was: the last text and the last box.
struct ToastState {
    std::string lastText;
    std::shared_ptr<pf::UIView> lastBox;
};

ToastState& state() {
    // Allocated once and never freed, so the state stays usable even during static destruction at
    // process exit.
    static auto* s = new ToastState;
    return *s;
}

constexpr pf::CGFloat kMargin = 10;
constexpr pf::CGFloat kImageSide = 80;

// A box counts as showing while either its set alpha or its presentation alpha is above zero, so a
// box still fading in or fading out counts.
bool isShowing(const pf::UIView& box) { return box.alpha() > 0 || box.presentationAlpha() > 0; }

}  // namespace

pf::UIWindow* ToastView::getKeyboardWindow() {
    auto windows = pf::UIWindow::windows();
    // With a single window there is no other window to look for; with two or more, the first whose
    // class name is not exactly "UIWindow" wins.
    if (windows.size() >= 2) {
        for (pf::UIWindow* w : windows)
            if (w->className() != "UIWindow") return w;
    }
    // Falls back to the delegate's "window" value, read by key, when it holds a window.
    if (auto application = pf::UIApplication::sharedApplication(); application && application->delegate) {
        if (auto window = application->delegate->valueForKey("window").as<pf::UIWindow>()) return window.get();
    }
    // May be null, and showMessage then shows nothing.
    return pf::UIWindow::keyWindow();
}

std::shared_ptr<pf::UIView> ToastView::viewForMessage(const pf::Value& message, const pf::Value& title,
                                                      const pf::UIImagePtr& image) {
    if (message.isNil() && title.isNil() && !image) return nullptr;
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    // Content is kept within 80% of the screen, and each label is at least 20% of the screen wide.
    // For example, a 320-point-wide screen gives maxWidth 256 and minWidth 64.
    const pf::CGFloat maxWidth = screen.width() * 0.8;
    const pf::CGFloat maxHeight = screen.height() * 0.8;
    const pf::CGFloat minWidth = screen.width() * 0.2;

    auto box = pf::make<pf::UIView>(pf::CGRect{});
    box->setBackgroundColor(pf::UIColor::colorWithRGBA(0, 0, 0, 0.8));
    box->layer()->setCornerRadius(4);
    box->layer()->setShadowColor(pf::UIColor::blackColor());
    box->layer()->setShadowOpacity(0.8);
    box->layer()->setShadowRadius(6);
    box->layer()->setShadowOffset({4, 4});
    box->setAutoresizingMask(pf::UIViewAutoresizingFlexibleLeftMargin | pf::UIViewAutoresizingFlexibleRightMargin |
                             pf::UIViewAutoresizingFlexibleTopMargin | pf::UIViewAutoresizingFlexibleBottomMargin);

    // (x, y) is where the next piece goes; right and bottom track the furthest content edge, so
    // the box frame can be sized after all subviews are in.
    pf::CGFloat x = kMargin;
    pf::CGFloat y = kMargin;
    pf::CGFloat right = 0;
    pf::CGFloat bottom = 0;
    if (image) {
        auto imageView = pf::make<pf::UIImageView>(pf::CGRect{kMargin, kMargin, kImageSide, kImageSide});
        imageView->setImage(image);
        imageView->setContentMode(pf::UIViewContentMode::ScaleAspectFit);
        box->addSubview(imageView);
        // With a picture, text starts to its right: x becomes 10 + 80 + 10 = 100, and the picture
        // alone makes the content 100 wide and 90 tall.
        x += kImageSide + kMargin;
        right = x;
        bottom = kMargin + kImageSide;
    }
    // Width left for text after the picture's column, kept at least 1 so measuring never gets a
    // zero or negative width. For example, maxWidth 256 with a picture gives 256 - 90 = 166.
    const pf::CGFloat textWidth = std::max<pf::CGFloat>(maxWidth - (x - kMargin), 1);
    // White, centred, wrapped text at (x, y), at least minWidth wide; answers the label.
    auto addText = [&](const std::string& text, pf::UIFontPtr font) {
        const pf::CGSize size = pf::measureText(text, *font, textWidth, 0, maxHeight);
        auto label = pf::make<pf::UILabel>(pf::CGRect{x, y, std::max(size.width, minWidth), size.height});
        label->setFont(font);
        label->setTextColor(pf::UIColor::whiteColor());
        label->setBackgroundColor(pf::UIColor::clearColor());
        label->setTextAlignment(pf::NSTextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(pf::NSLineBreakMode::WordWrap);
        label->setText(text);
        box->addSubview(label);
        right = std::max(right, label->frame().maxX());
        bottom = std::max(bottom, label->frame().maxY());
        return label;
    };
    // The title goes first and moves y down by its height, so the message label sits directly
    // under it.
    if (!title.isNil()) y += addText(title.text(), pf::UIFont::boldSystemFontOfSize(16))->frame().height();
    if (!message.isNil())
        addText(message.text(), pf::UIFont::systemFontOfSize(16))->setAccessibilityIdentifier("toast.message");
    // The box is 10 points larger than its content on the right and the bottom, and at least
    // 20 high (an empty text still shows a small dark box).
    box->setFrame({0, 0, right + kMargin, std::max<pf::CGFloat>(bottom + kMargin, 2 * kMargin)});
    return box;
}

void ToastView::showMessage(const pf::Value& text) { showMessage(text, 1); }

void ToastView::showMessage(const pf::Value& text, int seconds) {
    ToastState& s = state();
    const std::string newText = text.text();
    // A repeat is dropped only when the text is non-empty, not nil, equal to the last one, and its
    // box is still showing. An empty or nil text always rebuilds, and the same text after its box
    // has faded out shows again.
    if (!s.lastText.empty() && s.lastText == newText && !text.isNil() && s.lastBox && isShowing(*s.lastBox)) return;

    s.lastText = newText;
    if (s.lastBox) s.lastBox->removeFromSuperview();
    // A nil text passes a nil message; with no title and no picture, viewForMessage answers null,
    // so the old box is gone and nothing replaces it.
    s.lastBox = viewForMessage(text.isNil() ? pf::Value() : pf::Value(newText), pf::Value(), nullptr);
    if (!s.lastBox) return;
    pf::UIWindow* host = getKeyboardWindow();
    if (!host) return;

    auto box = s.lastBox;
    // Starts transparent so that the animation fades it in.
    box->setAlpha(0);
    const pf::CGRect hostBounds = host->bounds();
    pf::CGRect frame = box->frame();
    frame.origin.x = hostBounds.midX() - frame.width() / 2;
    // Centred horizontally; the top edge sits at the window's vertical middle, so the box hangs
    // below the centre line.
    frame.origin.y = hostBounds.height() / 2;
    box->setFrame(frame);
    host->addSubview(box);
    host->bringSubviewToFront(box.get());

    // The delayed hide holds only a weak reference, so it does not keep a box alive once the state
    // has let go of it.
    std::weak_ptr<pf::UIView> weakBox = box;
    pf::UIView::animateWithDuration(kFadeDuration, [box] { box->setAlpha(1); }, [weakBox, seconds](bool) {
        auto current = weakBox.lock();
        // Only the box that is still remembered schedules its hide.
        if (!current || current != state().lastBox) return;
        pf::RunLoop::main().performAfter(seconds, [weakBox] {
            if (auto b = weakBox.lock()) hide(b);
        });
    });
}

void ToastView::hide(const std::shared_ptr<pf::UIView>& box) {
    if (!box) return;
    std::weak_ptr<pf::UIView> weakBox = box;
    // The fade block holds the box strongly while it animates; the removal at completion uses the
    // weak reference and is skipped if the box is already released.
    pf::UIView::animateWithDuration(kFadeDuration, [box] { box->setAlpha(0); }, [weakBox](bool) {
        if (auto b = weakBox.lock()) b->removeFromSuperview();
    });
}

const std::string& ToastView::lastText() { return state().lastText; }
std::shared_ptr<pf::UIView> ToastView::lastBox() { return state().lastBox; }

std::string ToastView::visibleText() {
    const ToastState& s = state();
    // Empty when there is no box, when the box is in no window (already removed), or when it is
    // fully transparent.
    if (!s.lastBox || !s.lastBox->window() || !isShowing(*s.lastBox)) return {};
    return s.lastText;
}

void ToastView::reset() {
    ToastState& s = state();
    // The box comes off its window before the reference is dropped, so nothing stays on screen
    // after a reset.
    if (s.lastBox) s.lastBox->removeFromSuperview();
    s.lastBox.reset();
    s.lastText.clear();
}

}  // namespace app
