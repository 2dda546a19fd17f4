#pragma once
// The desktop window: a window the size of the screen profile that shows a UIWindow's tree,
// maps the mouse to touches, the wheel to scrolling of the scroll view under the pointer and the
// keyboard (input-method text included) to the first responder, and repaints only when
// something changed. It also drives the main run loop from the desktop event loop.
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"

namespace pf::render {

class WindowHost {
public:
    explicit WindowHost(std::shared_ptr<UIWindow> window);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Whether a desktop window can be opened here (a display and a windowing platform plugin).
    static bool displayAvailable();
    // The windowing platform in use ("xcb", "offscreen", ...), or "" before any is chosen.
    static std::string platformName();

    void show();
    bool isExposed() const;
    // Runs the desktop event loop with the main run loop inside it until `quit`.
    int exec();
    void quit();
    // Processes pending desktop events and run-loop work for up to `seconds` of real time.
    void processEventsFor(double seconds);
    // Input sent through the desktop window's own event path (tests).
    void postMouseClick(CGPoint windowPoint);
    void postWheel(CGPoint windowPoint, double deltaY);
    // Typed text as a key press; `inputMethod` sends it as committed input-method text instead.
    void postText(const std::string& utf8, bool inputMethod = false);
    void postReturnKey();
    // How many times the window has painted (tests check that idle frames paint nothing).
    int paintCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pf::render
