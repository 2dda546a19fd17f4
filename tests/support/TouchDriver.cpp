/*
 * Implements the driver's finding, gesture, keyboard and picture calls against the one window it
 * holds by reference. Finding walks the window's view tree depth first, keeping only views that
 * are neither hidden nor at alpha 0.01 or below, so later entries lie further to the front; the
 * by-text and by-id finders take the last match for that reason. Tap, long press, drag and pinch
 * send touches to the window while moving the main run loop's clock in steps, then run the loop
 * until idle, so what the gesture started has been handled before the call returns.
 */
#include "tests/support/TouchDriver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

namespace pf::test {

namespace {
// The touch identifier of every one-finger gesture; pinch uses identifiers 1 and 2 directly, so
// its first finger shares this one.
constexpr int kFinger = 1;

// The text a view shows for matching: a label's text, a button's title label text (empty when it
// has no title label), a text field's text or its placeholder when the text is empty. Any other
// view gives an empty view, so searching for "" matches every visible view of another kind.
std::string_view textOf(const UIView* v) {
    if (auto* l = dynamic_cast<const UILabel*>(v)) return l->text();
    if (auto* b = dynamic_cast<const UIButton*>(v)) return b->titleLabel() ? std::string_view(b->titleLabel()->text()) : "";
    if (auto* f = dynamic_cast<const UITextField*>(v)) return f->text().empty() ? std::string_view(f->placeholder()) : f->text();
    return {};
}
}  // namespace

TouchDriver::TouchDriver(UIWindow& window) : m_window(window) {}

std::vector<UIView*> TouchDriver::visibleViews() const {
    std::vector<UIView*> out;
    std::vector<UIView*> stack{&m_window};
    // Depth first, back to front, skipping what cannot be seen.
    std::function<void(UIView*)> walk = [&](UIView* v) {
        // Returning here drops the whole subtree, so a visible child of a hidden or transparent
        // parent is never listed; the threshold is the same as in isOnScreen.
        if (v->isHidden() || v->alpha() <= 0.01) return;
        out.push_back(v);
        // A parent goes in before its children and earlier siblings before later ones, which makes
        // the list back to front.
        for (auto& sub : v->subviews()) walk(sub.get());
    };
    walk(&m_window);
    return out;
}

bool TouchDriver::isOnScreen(const UIView* view) const {
    // A view in another window, or in none, is not on screen; after that every ancestor up to the
    // root must be visible too.
    if (!view || view->window() != &m_window) return false;
    for (const UIView* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    return true;
}

std::vector<UIView*> TouchDriver::findAllByText(std::string_view text) const {
    std::vector<UIView*> out;
    for (UIView* v : visibleViews()) {
        // A button and its title label would both match the same text, and only the label is kept.
        if (dynamic_cast<UIButton*>(v)) continue;  // its title label is found instead
        if (textOf(v) == text) out.push_back(v);
    }
    return out;
}

UIView* TouchDriver::findByText(std::string_view text) const {
    auto all = findAllByText(text);
    // The last match is the front-most, since visibleViews lists back to front.
    return all.empty() ? nullptr : all.back();
}

UIView* TouchDriver::findById(std::string_view id) const {
    UIView* found = nullptr;
    // No early exit: each later match overwrites the earlier one, so the front-most view with the
    // identifier wins.
    for (UIView* v : visibleViews())
        if (v->accessibilityIdentifier() == id) found = v;
    return found;
}

CGPoint TouchDriver::centerOf(const UIView* view) const {
    // The view's bounds in window coordinates.
    const CGRect r = view->convertRectToView(view->bounds(), nullptr);
    const CGRect visible = r.intersection(m_window.bounds());
    // A view wholly outside the window has an empty intersection, and then the centre of its full
    // frame is used, a point outside the window. Example: a view spanning x 300 to 400 in a
    // 375-wide window is clipped to 300 to 375, giving x 337.5.
    const CGRect use = visible.isEmpty() ? r : visible;
    return {use.midX(), use.midY()};
}

void TouchDriver::advance(double seconds) { RunLoop::main().advance(seconds); }

// The failure is a non-fatal expectation, so the test goes on and the caller still gets false.
bool TouchDriver::runUntilIdle(int maxPasses) {
    const bool ok = RunLoop::main().runUntilIdle(maxPasses);
    EXPECT_TRUE(ok) << "the run loop never became idle (something keeps posting work)";
    return ok;
}

void TouchDriver::move(int id, CGPoint p) { m_window.sendTouches(UITouchPhase::Moved, {{id, p}}); }

// The finger stays down 0.05 s of loop time between Began and Ended.
void TouchDriver::tap(CGPoint p) {
    m_window.sendTouch(UITouchPhase::Began, p, kFinger);
    advance(0.05);
    m_window.sendTouch(UITouchPhase::Ended, p, kFinger);
    RunLoop::main().runUntilIdle();
}

void TouchDriver::tapView(const UIView* view) {
    if (view) tap(centerOf(view));
}

bool TouchDriver::tapText(std::string_view text) {
    UIView* v = findByText(text);
    if (!v) return false;
    tapView(v);
    return true;
}

bool TouchDriver::tapId(std::string_view id) {
    UIView* v = findById(id);
    if (!v) return false;
    tapView(v);
    return true;
}

// Two full taps 0.1 s apart, each with its own 0.05 s hold and run of the loop.
void TouchDriver::doubleTap(CGPoint p) {
    tap(p);
    advance(0.1);
    tap(p);
}

void TouchDriver::longPress(CGPoint p, double seconds) {
    m_window.sendTouch(UITouchPhase::Began, p, kFinger);
    advance(seconds);
    m_window.sendTouch(UITouchPhase::Ended, p, kFinger);
    RunLoop::main().runUntilIdle();
}

// The release speed is the straight length over the duration, with the duration floored at one
// frame so zero seconds does not divide by zero. Example: 300 points in 0.15 s gives 2000 points
// per second.
void TouchDriver::swipe(CGPoint from, CGPoint to, double seconds) { drag(from, to, seconds, std::hypot(to.x - from.x, to.y - from.y) / std::max(seconds, kFrame)); }

void TouchDriver::drag(CGPoint from, CGPoint to, double seconds, double releaseSpeed) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    const CGPoint dir = length > 0 ? CGPoint{dx / length, dy / length} : CGPoint{0, 0};
    // The flick is the distance covered in the final 0.1 s at the release speed, capped at the
    // whole length. Example: 100 points at 2000 points per second gives min(100, 200) = 100, so
    // flickStart equals `from` and the main phase does not move the finger at all.
    double flick = releaseSpeed > 0 ? std::min(length, releaseSpeed * 0.1) : 0;
    const CGPoint flickStart{to.x - dir.x * flick, to.y - dir.y * flick};

    m_window.sendTouch(UITouchPhase::Began, from, kFinger);
    // At least two steps; 0.5 s gives round(30) = 30 steps of one frame.
    const int steps = std::max(2, static_cast<int>(std::round(seconds / kFrame)));
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        const double k = static_cast<double>(i) / steps;
        // Linear towards flickStart; the last step lands exactly on it.
        move(kFinger, {from.x + (flickStart.x - from.x) * k, from.y + (flickStart.y - from.y) * k});
    }
    if (flick > 0) {
        // Six moves over 0.1 s, so the finger lifts at about flick / 0.1, which is the release
        // speed unless the flick was capped.
        const int flickSteps = 6;
        for (int i = 1; i <= flickSteps; ++i) {
            advance(0.1 / flickSteps);
            const double k = static_cast<double>(i) / flickSteps;
            move(kFinger, {flickStart.x + (to.x - flickStart.x) * k, flickStart.y + (to.y - flickStart.y) * k});
        }
    } else {
        // Rest before lifting: the release speed is zero.
        advance(0.15);
        // With no flick, flickStart already equals `to`, so this move adds a resting sample after
        // 0.15 s rather than any distance.
        move(kFinger, to);
    }
    m_window.sendTouch(UITouchPhase::Ended, to, kFinger);
    RunLoop::main().runUntilIdle();
}

void TouchDriver::pinch(CGPoint c, double startDistance, double scale, double seconds) {
    // Both fingers start on the horizontal line through the centre, startDistance apart.
    const double half = startDistance / 2;
    m_window.sendTouches(UITouchPhase::Began, {{1, {c.x - half, c.y}}, {2, {c.x + half, c.y}}});
    const int steps = std::max(2, static_cast<int>(std::round(seconds / kFrame)));
    double h = half;
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        // The half distance goes linearly from `half` to `half * scale`. Example: startDistance
        // 100, scale 2, 18 steps ends with the fingers 200 apart.
        h = half * (1 + (scale - 1) * i / steps);
        m_window.sendTouches(UITouchPhase::Moved, {{1, {c.x - h, c.y}}, {2, {c.x + h, c.y}}});
    }
    // The fingers lift where the last move left them; steps is at least two, so h has always been
    // updated.
    m_window.sendTouches(UITouchPhase::Ended, {{1, {c.x - h, c.y}}, {2, {c.x + h, c.y}}});
    RunLoop::main().runUntilIdle();
}

bool TouchDriver::typeText(std::string_view text) {
    auto r = UIResponder::firstResponder();
    if (!r) return false;
    // Splits the UTF-8 text by its lead byte (below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, else four) and inserts each code point separately, so an emoji sequence joined by
    // zero-width joiners arrives as several inserts. A final sequence cut short is inserted as the
    // shorter piece substr gives.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const std::size_t len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        r->insertText(std::string(text.substr(i, len)));
        i += len;
    }
    // The loop runs once, after every code point has been inserted.
    RunLoop::main().runUntilIdle();
    return true;
}

bool TouchDriver::pressReturn() {
    // The loop runs whether or not the window took the key.
    const bool taken = m_window.pressReturnKey();
    RunLoop::main().runUntilIdle();
    return taken;
}

bool TouchDriver::pressEscape() {
    const bool taken = m_window.pressEscapeKey();
    RunLoop::main().runUntilIdle();
    return taken;
}

bool TouchDriver::wheel(CGPoint p, CGPoint delta) {
    const bool taken = m_window.scrollWheel(p, delta);
    RunLoop::main().runUntilIdle();
    return taken;
}

bool TouchDriver::deleteBackward() {
    auto r = UIResponder::firstResponder();
    if (!r) return false;
    // Unlike typeText, this does not run the loop afterwards.
    r->deleteBackward();
    return true;
}

std::shared_ptr<UIImage> TouchDriver::render(UIView* view, CGFloat scale) {
    // Without a view the whole window is rendered; the scale is passed on unchanged.
    return render::renderView(view ? *view : m_window, scale);
}

bool TouchDriver::snapshot(const std::string& path, UIView* view, CGFloat scale) {
    return render::writePng(view ? *view : m_window, path, scale);
}

}  // namespace pf::test
