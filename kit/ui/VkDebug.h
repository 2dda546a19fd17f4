#pragma once
// Developer aids: a call-stack capture, a text dump of a view tree, a logger that writes a line
// when a chosen object is destroyed, a touch flash that outlines a tapped view for a moment, and
// (in debug builds only) a memory hog that takes memory in 50 MiB blocks and gives it back.
// Nothing here is installed by default: windows deliver events as the platform does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#ifndef NDEBUG
#define VK_DEBUG_MEMORY_HOG 1
#endif

namespace vk {

class VkDebug {
public:
    static VkDebug& sharedInstance();

    // The current call stack, innermost first, at most min(depth, 64) frames: each line the
    // function's name (demangled) where the symbol table gives one, else the whole line.
    static std::vector<std::string> callstack(unsigned depth);
    // One Linux backtrace line ("binary(symbol+0xoff) [0xaddress]") read as its demangled
    // symbol; the whole line when it names none.
    static std::string frameFromBacktraceLine(const std::string& line);
    // Logs the stack when there is one.
    static void printCallstack(unsigned depth);
    // A place for a debugger breakpoint.
    static void breakPoint() {}
    // Logs `text` when the object is destroyed (a second call replaces the first watcher, which
    // then logs its own text).
    static void hookObjectWhenDeallocLogString(pf::Object& object, const std::string& text);
    // Appends the view's line and, depth first, its subviews' lines with indent + 1.
    static void dumpView(const pf::UIView& view, std::int32_t indent, std::string& into);
    static std::string displayViews(const pf::UIView& view);

#ifdef VK_DEBUG_MEMORY_HOG
    // Bytes taken so far (never reduced by freeing) and the blocks held, oldest first.
    std::int64_t manualBytes() const { return m_manualBytes; }
    const std::vector<std::uint64_t>& manualBlocks() const { return m_manualBlocks; }
    // Takes blocks until memory runs out or the physical memory would be passed.
    void allocAll();
    void alloc50M();
    void free50M();
    void freeAll();
    static constexpr std::int64_t kBlockBytes = 52428800;
#endif

private:
    VkDebug() = default;
#ifdef VK_DEBUG_MEMORY_HOG
    bool allocOne();
    std::int64_t m_manualBytes = 0;
    std::vector<std::uint64_t> m_manualBlocks;
#endif
};

// Logs its text when destroyed.
class VkWatcher : public pf::Object {
    PF_OBJECT(VkWatcher, pf::Object)
public:
    ~VkWatcher() override;
    std::string stringDealloc;
};

// A red outline that fades out over 0.75 s and removes itself.
class BorderView : public pf::UIView {
    PF_OBJECT(BorderView, pf::UIView)
public:
    BorderView() : BorderView(pf::CGRect{}) {}
    explicit BorderView(const pf::CGRect& frame);
    void didMoveToSuperview() override;
    void startAnimation();
    void didAppearingAnimationStopped();
};

// The window's debug hook: records that it ran and installs nothing.
void hookSendEvent();
bool sendEventHookRan();
// The touch flash (not installed): outlines the touched view of a single beginning tap in the
// key window, then delivers the touches as the window does.
void mySendEvent(pf::UIWindow& window, pf::UITouchPhase phase, const std::vector<pf::UIWindow::TouchPoint>& points);

}  // namespace vk
