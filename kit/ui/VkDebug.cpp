/*
 * Turns backtrace lines into function names, prints view trees depth first, and logs from a
 * watcher's destructor. The debug-only memory hog keeps block addresses as integers and frees the
 * newest first. The touch flash adds a BorderView over the hit view of a key-window tap; the view
 * fades and removes itself, and mySendEvent passes the touches on either way.
 */
#include "kit/ui/VkDebug.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/runtime/Value.h"

namespace vk {

namespace {

const char kHookDeallocKey[] = "VkDebug.hookDealloc";
bool g_sendEventHooked = false;

// A Linux backtrace line is "binary(symbol+0xoff) [0xaddress]"; the symbol (demangled) is the
// useful part, else the whole line stays.
std::string frameName(const std::string& text) {
    const auto open = text.find('(');
    // The search starts from the '(' so that a ')' earlier in the line is not taken.
    const auto close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return text;
    std::string symbol = text.substr(open + 1, close - open - 1);
    if (const auto plus = symbol.find('+'); plus != std::string::npos) symbol.resize(plus);
    // For "prog(main+0x1a) [0x4005]" the symbol is "main"; "prog(+0x1a) [0x4005]" has no symbol,
    // so the whole line is kept.
    if (symbol.empty()) return text;
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    // C names such as "main" fail to demangle and are kept as they are; calling free on a null
    // result does nothing.
    if (status == 0 && demangled) symbol = demangled;
    std::free(demangled);
    return symbol;
}

std::string formatRect(const pf::CGRect& r) {
    return "{{" + pf::formatReal(r.x()) + ", " + pf::formatReal(r.y()) + "}, {" + pf::formatReal(r.width()) + ", " +
           pf::formatReal(r.height()) + "}}";
}

}  // namespace

VkDebug& VkDebug::sharedInstance() {
    static VkDebug instance;
    return instance;
}

std::string VkDebug::frameFromBacktraceLine(const std::string& line) { return frameName(line); }

std::vector<std::string> VkDebug::callstack(unsigned depth) {
    void* frames[64] = {};
    const int wanted = static_cast<int>(std::min(depth, 64u));
    if (wanted == 0) return {};
    // The first frame captured is callstack itself.
    const int count = backtrace(frames, wanted);
    if (count <= 0) return {};
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        if (symbols[i] && *symbols[i]) out.push_back(frameName(symbols[i]));
    std::free(symbols);
    return out;
}

void VkDebug::printCallstack(unsigned depth) {
    const auto stack = callstack(depth);
    if (stack.empty()) return;
    std::string text = "(\n";
    for (const auto& line : stack) text += "    \"" + line + "\",\n";
    pf::log(text + ")");
}

void VkDebug::hookObjectWhenDeallocLogString(pf::Object& object, const std::string& text) {
    auto watcher = pf::make<VkWatcher>();
    watcher->stringDealloc = text;
    // The local pointer goes away on return, leaving the watcher to the association under
    // kHookDeallocKey; its destructor writes the text.
    object.setAssociated(kHookDeallocKey, pf::Value(watcher));
}

void VkDebug::dumpView(const pf::UIView& view, std::int32_t indent, std::string& into) {
    // The depth shows twice, so a view two levels down starts with "----[ 2] ".
    for (std::int32_t i = 0; i < indent; ++i) into += "--";
    char number[16];
    std::snprintf(number, sizeof number, "[%2d] ", indent);
    into += number + view.className() + "\n tag:" + std::to_string(view.tag()) + " frame:" + formatRect(view.frame()) +
            "\n";
    for (const auto& sub : view.subviews()) dumpView(*sub, indent + 1, into);
}

std::string VkDebug::displayViews(const pf::UIView& view) {
    std::string out;
    dumpView(view, 0, out);
    return out;
}

#ifdef VK_DEBUG_MEMORY_HOG
bool VkDebug::allocOne() {
    void* block = std::calloc(50, 1u << 20);
    // calloc(50, 1 MiB) asks for the same 52428800 bytes as kBlockBytes, already zeroed; malloc is
    // the second try.
    if (!block) block = std::malloc(static_cast<std::size_t>(kBlockBytes));
    if (!block) return false;
    m_manualBytes += kBlockBytes;
    m_manualBlocks.push_back(reinterpret_cast<std::uint64_t>(block));
    return true;
}

void VkDebug::alloc50M() { allocOne(); }

void VkDebug::allocAll() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::int64_t physical = pages > 0 && pageSize > 0 ? static_cast<std::int64_t>(pages) * pageSize : 0;
    // With 4096 MiB physical, 81 blocks are held: at 4050 MiB the next block would make 4100,
    // which is not below 4096. If sysconf fails, physical is 0 and nothing is taken.
    while (m_manualBytes + kBlockBytes < physical)
        if (!allocOne()) break;
}

void VkDebug::free50M() {
    if (m_manualBlocks.empty()) return;
    // Frees the newest block; m_manualBytes keeps its count.
    std::free(reinterpret_cast<void*>(m_manualBlocks.back()));
    m_manualBlocks.pop_back();
}

void VkDebug::freeAll() {
    for (std::uint64_t block : m_manualBlocks) std::free(reinterpret_cast<void*>(block));
    m_manualBlocks.clear();
}
#endif

// ----- VkWatcher -----

void VkWatcher::declareClass(pf::ClassBuilder<VkWatcher>&) {}

VkWatcher::~VkWatcher() { pf::log(stringDealloc); }

// ----- BorderView -----

void BorderView::declareClass(pf::ClassBuilder<BorderView>&) {}

BorderView::BorderView(const pf::CGRect& frame) : pf::UIView(frame) {
    setBackgroundColor(pf::UIColor::clearColor());
    // Touches pass through the outline to the view beneath.
    setUserInteractionEnabled(false);
    layer()->setBorderWidth(2);
    layer()->setBorderColor(pf::UIColor::redColor());
}

void BorderView::didMoveToSuperview() {
    // Follows the superview's corner radius so the outline fits a rounded view.
    layer()->setCornerRadius(superview() ? superview()->layer()->cornerRadius() : 0);
}

void BorderView::startAnimation() {
    setAlpha(1);
    auto self = this->self<BorderView>();
    // The completion removes the outline whether or not the fade finished; the captured pointer
    // keeps the view alive until then.
    pf::UIView::animateWithDuration(
        0.75, 0, pf::UIViewAnimationOptionCurveLinear, [self] { self->setAlpha(0); },
        [self](bool) { self->didAppearingAnimationStopped(); });
}

void BorderView::didAppearingAnimationStopped() { removeFromSuperview(); }

// ----- the window hook -----

void hookSendEvent() {
    if (!g_sendEventHooked) g_sendEventHooked = true;
}

bool sendEventHookRan() { return g_sendEventHooked; }

void mySendEvent(pf::UIWindow& window, pf::UITouchPhase phase, const std::vector<pf::UIWindow::TouchPoint>& points) {
    // Other phases, multi-touch and other windows go straight to delivery.
    if (&window == pf::UIWindow::keyWindow() && phase == pf::UITouchPhase::Began && points.size() == 1) {
        if (pf::UIView* touched = window.hitTest(points.front().location, nullptr)) {
            // Covers the touched view's bounds in that view's own coordinates; it is added before
            // the fade starts, so didMoveToSuperview has already set the radius.
            auto flash = pf::make<BorderView>(touched->bounds());
            touched->addSubview(flash);
            flash->startAnimation();
        }
    }
    window.sendTouches(phase, points);
}

}  // namespace vk
