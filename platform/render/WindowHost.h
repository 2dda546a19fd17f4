#pragma once
// The desktop window: shows a UIWindow's tree at the phone's aspect ratio, as large as the
// window allows and centred (letterboxed), painted at the window's own resolution so it stays
// sharp; the mouse becomes touches, the wheel scrolls the scroll view under the pointer and the
// keyboard (input-method text included) goes to the first responder, none of it to a field behind
// an alert, all through the same mapping as the picture; what the input method composes goes into
// the field it was typed in, before any press acts, and stays there as the window loses the
// keyboard's focus. Tab and Shift-Tab move between the text fields of the screen; Return
// and Escape answer an alert and Escape closes what can be closed (UIWindow's keys). It
// repaints only what changed (the rectangles the views mark, painted again into a picture of the
// screen it keeps) and drives the main run loop from the desktop loop: it sleeps until the run
// loop's next timer or wanted frame is due, and a call posted from any thread wakes it at once.
// However the window goes (the desktop closes it, another program destroys it, the display
// goes away) the desktop loop ends, so the program can run its quit path and end.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/TextEditing.h"
#include "platform/ui/UIWindow.h"

namespace pf::render {

// Where the phone's screen sits in a desktop window: points are scaled by `scale` and moved
// by `origin` (window pixels, device independent; on a whole device pixel).
struct Letterbox {
    double scale = 1;
    CGPoint origin;

    // The screen point under a window point (outside the screen when the point is in a margin).
    CGPoint toScreen(CGPoint windowPoint) const;
    // The window point that shows a screen point.
    CGPoint toWindow(CGPoint screenPoint) const;
    bool containsWindowPoint(CGPoint windowPoint, CGSize screen) const;
};

// The largest placement of `screen` in `window` that keeps its aspect ratio, centred, its top
// left on a whole device pixel of a window of `devicePixelRatio` device pixels per window pixel.
Letterbox letterboxFor(CGSize window, CGSize screen, double devicePixelRatio = 1);

// What the window answers the desktop's input method about the editor being typed into.
struct InputMethodAnswer {
    bool enabled = false;     // it composes here
    bool hiddenText = false;  // a secret: nothing shown, predicted or remembered
    bool digitsOnly = false;  // the keys of a number, phone or decimal pad
    CGRect caret;             // window pixels: its candidates show below
    std::string surroundingText;
    int cursorPosition = 0;   // UTF-16 units into the surrounding text
    int anchorPosition = 0;   // the selection's other end, likewise
};

// The desktop's input method as the window tells it what it needs to know. The window's own
// speaks to Qt's input method; tests put a stand-in in its place (WindowHost::setInputMethod).
// Input methods commit what they compose, without a key that picks it, in one of two ways: on
// request (ibus), or only as the focus object changes (fcitx5), which `editorChanged` is to
// them; either sends the text through the window, before the call returns. Either ends what
// it composes in a popup of its own, sending the window nothing, as it is asked to commit.
class InputMethod {
public:
    virtual ~InputMethod() = default;
    // Editing began, ended or moved to another editor, or the window asks for a commit: whether
    // and how to compose, and where. Qt's input methods hear it as the focus object changing.
    virtual void editorChanged() = 0;
    // The caret moved or the text around it changed.
    virtual void caretMoved() = 0;
    // Asks for what is being composed as committed text.
    virtual void commit() = 0;
    // What is being composed is dropped (some input methods send it as they drop it; the window
    // puts that nowhere).
    virtual void reset() = 0;
};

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

    void setTitle(const std::string& title);
    std::string title() const;
    // Another running program with a window of this name opens its window a step down and to
    // the right, so two of them never lie exactly on top of each other.
    void placeApartFromOtherInstances(const std::string& programName);
    void show();
    bool isExposed() const;
    void resize(int width, int height);
    CGSize size() const;
    CGPoint position() const;
    // The placement of the screen in the window now.
    Letterbox letterbox() const;
    // Runs the desktop event loop with the main run loop inside it until `quit`, or until the
    // window has gone: closed by the desktop or destroyed by another program (at once when that
    // happened already).
    int exec();
    void quit();
    // Whether the window has gone (closed by the desktop, destroyed by another program).
    bool windowGone() const;
    // The connection to the display broke: nothing can be shown any more and the windowing
    // platform ends the process as soon as this returns (with status 1). `lastWords` runs
    // then, on the main thread, once: the program's quit path. Set before `exec`.
    void onDisplayLost(std::function<void()> lastWords);
    // Processes pending desktop events and run-loop work for up to `seconds` of real time.
    void processEventsFor(double seconds);
    // Input sent through the desktop window's own event path (tests); points are window points.
    // A click may carry Shift and the desktop's time of its press and release (seconds).
    void postMouseClick(CGPoint windowPoint, bool shift = false, std::optional<double> desktopTime = std::nullopt);
    void postMouseDrag(CGPoint from, CGPoint to, int steps);
    void postWheel(CGPoint windowPoint, double deltaY);
    // Typed text as a key press; `inputMethod` sends it as committed input-method text instead.
    void postText(const std::string& utf8, bool inputMethod = false);
    void postReturnKey();
    void postEscapeKey();
    void postTabKey(bool shift = false);
    // A key press named in the desktop's notation ("Ctrl+A", "Shift+Home", "Ctrl+Shift+Z"),
    // carrying `text` when it types some.
    void postKey(const std::string& sequence, const std::string& text = "");
    // The input method composing `preedit` (shown at the caret) without committing it.
    void postPreedit(const std::string& preedit);
    // A click of the middle button.
    void postMiddleClick(CGPoint windowPoint);
    // Where the window tells the input method the caret is (window pixels).
    CGRect inputMethodCaretRect() const;
    // All the window answers the input method now, asked as the input method asks.
    InputMethodAnswer inputMethodAnswer() const;
    // Puts `inputMethod` in place of the desktop's own (null: the desktop's own again).
    void setInputMethod(std::shared_ptr<InputMethod> inputMethod);
    // The input method composing `preedit` and committing `commit`, delivered at once (as an
    // input method does from inside a call such as InputMethod::commit); `caret`: where it puts
    // the caret in `preedit` (UTF-16 units), when it says, and whether it shows it; `formats`: how
    // it asks parts of `preedit` drawn.
    void sendInputMethodEvent(const std::string& preedit, const std::string& commit, std::optional<int> caret = std::nullopt,
                              const std::vector<MarkedTextFormat>& formats = {}, bool caretShown = true);
    // The desktop giving the window the keyboard's focus, or taking it away.
    void postWindowFocus(bool focused);
    // How many times the window has painted, whoever asked: the host, or the desktop exposing it
    // (as often and as late as the display server gets to it).
    int paintCount() const;
    // How many times the host has asked the window to paint again because the tree changed (tests
    // check that idle frames ask nothing).
    int repaintsAsked() const;
    // The bounding rectangle of what the last paint covered, in window points.
    CGRect lastPaintRect() const;
    // Seconds until the host runs the main run loop again unless something wakes it (infinity
    // while it sleeps with nothing due).
    double nextWakeIn() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pf::render
