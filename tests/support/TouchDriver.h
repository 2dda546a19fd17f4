#pragma once
// Drives a window as a user would: finds views by text, accessibility identifier or class,
// and taps, long-presses, swipes, drags (with a chosen release speed) and types. Every gesture
// moves time in frame steps, so timers, animations and recognisers see it as on a device.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace pf::test {

class TouchDriver {
public:
    explicit TouchDriver(UIWindow& window);

    // ----- finding (only views that are on screen: in the window, not hidden or transparent) -----
    // The top-most view showing the text: a label's text, a button's title, a text field's text
    // or placeholder. Null when none.
    UIView* findByText(std::string_view text) const;
    std::vector<UIView*> findAllByText(std::string_view text) const;
    UIView* findById(std::string_view accessibilityIdentifier) const;
    template <class T>
    T* findByClass() const {
        for (UIView* v : visibleViews())
            if (auto* t = dynamic_cast<T*>(v)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findAllByClass() const {
        std::vector<T*> out;
        for (UIView* v : visibleViews())
            if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
        return out;
    }
    // Every view on screen, back to front.
    std::vector<UIView*> visibleViews() const;
    bool isOnScreen(const UIView* view) const;
    // Centre of the view's visible frame, in window coordinates.
    CGPoint centerOf(const UIView* view) const;

    // ----- touches -----
    void tap(CGPoint windowPoint);
    // Taps the view showing the text; false when there is none.
    bool tapText(std::string_view text);
    bool tapId(std::string_view accessibilityIdentifier);
    void tapView(const UIView* view);
    void doubleTap(CGPoint windowPoint);
    void longPress(CGPoint windowPoint, double seconds = 0.8);
    // A quick straight stroke (about 0.15 s).
    void swipe(CGPoint from, CGPoint to, double seconds = 0.15);
    // A drag from `from` to `to` over `seconds`. With a release speed (points per second) the
    // finger ends with a tenth of a second at that speed and lifts while moving; without, it
    // rests at `to` before lifting, so nothing is flung.
    void drag(CGPoint from, CGPoint to, double seconds = 0.5, double releaseSpeed = 0);
    // Two fingers moving apart (scale > 1) or together around a centre.
    void pinch(CGPoint center, double startDistance, double scale, double seconds = 0.3);
    // The mouse wheel over a window point: moves the content under it by `delta` points
    // (positive: towards its end), as the desktop window does; false when nothing took it.
    bool wheel(CGPoint windowPoint, CGPoint delta);

    // ----- keyboard -----
    // Types into the first responder, one character at a time; false when nothing edits.
    bool typeText(std::string_view text);
    // The desktop's Return and Escape keys (see UIWindow::pressReturnKey); false when nothing
    // took the key.
    bool pressReturn();
    bool pressEscape();
    bool deleteBackward();

    // ----- time -----
    void advance(double seconds);
    // Runs what is due now until nothing is left; false (and a test failure) when it never ends.
    bool runUntilIdle(int maxPasses = 10000);

    // ----- pictures -----
    std::shared_ptr<UIImage> render(UIView* view = nullptr, CGFloat scale = 0);
    bool snapshot(const std::string& pngPath, UIView* view = nullptr, CGFloat scale = 0);

    static constexpr double kFrame = 1.0 / 60.0;

private:
    void move(int id, CGPoint p);
    UIWindow& m_window;
};

}  // namespace pf::test
