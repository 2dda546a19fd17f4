/*
 * Tests debugging helpers: a depth-first text dump of a view tree, backtrace capture and
 * frame-name extraction, a watcher that logs when its object is freed, an optional memory hog, and
 * a touch flash that outlines the touched view. It also checks that the archiver neither
 * unarchives nor archives the outline view class registered by name. The touch-flash test runs in
 * the harness UI and sends touches directly through the kit's event hook.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIKitIIClasses.h"
#include "kit/ui/VkDebug.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/support/HarnessApp.h"

namespace {

using vk::VkDebug;

TEST(VkDebugTools, ViewTreeDumpIsDepthFirstWithIndents) {
    auto parent = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 320, 480});
    auto first = std::make_shared<pf::UIView>(pf::CGRect{1, 2, 30, 40});
    auto grandchild = std::make_shared<pf::UIView>(pf::CGRect{0.5, 0, 10, 10});
    auto second = std::make_shared<pf::UIView>(pf::CGRect{5, 6, 7, 8});
    first->setTag(3);
    parent->addSubview(first);
    first->addSubview(grandchild);
    parent->addSubview(second);
    // Each line gives the depth in brackets after two dashes per level, then the class name, tag
    // and frame; siblings at the same depth share the indent.
    EXPECT_EQ(VkDebug::displayViews(*parent),
              "[ 0] UIView\n tag:0 frame:{{0, 0}, {320, 480}}\n"
              "--[ 1] UIView\n tag:3 frame:{{1, 2}, {30, 40}}\n"
              "----[ 2] UIView\n tag:0 frame:{{0.5, 0}, {10, 10}}\n"
              "--[ 1] UIView\n tag:0 frame:{{5, 6}, {7, 8}}\n");
    std::string into = "x";
    // dumpView appends to the given string; a negative depth gets no dashes and is printed as is.
    VkDebug::dumpView(*second, -2, into);
    EXPECT_EQ(into, "x[-2] UIView\n tag:0 frame:{{5, 6}, {7, 8}}\n");
}

// A cache file is outside input: one naming the debug view (registered by name, so interface
// files can build it) must not make a view on whatever thread reads the cache, and the view is
// never written into one either.
TEST(VkDebugTools, ArchivesNeitherMakeNorWriteTheDebugView) {
    vk::registerUIKitIIClasses();
    // Registration makes the class findable by name.
    ASSERT_NE(pf::Class::named("BorderView"), nullptr);
    const pf::Bytes namingTheView = {0x0b, 0x0a, 'B', 'o', 'r', 'd', 'e', 'r', 'V', 'i', 'e', 'w', 0x00};
    EXPECT_TRUE(pf::KeyedArchiver::unarchivePayload(namingTheView).isNil());
    // Archiving an instance yields no bytes at all.
    EXPECT_FALSE(pf::KeyedArchiver::archive(pf::Value(pf::make<vk::BorderView>())).has_value());
}

TEST(VkDebugTools, CallStackDepths) {
    // A depth of 0 gives no frames, large requests are capped at 64, and smaller ones return
    // exactly that many.
    EXPECT_TRUE(VkDebug::callstack(0).empty());
    const auto deep = VkDebug::callstack(1000);
    EXPECT_FALSE(deep.empty());
    EXPECT_LE(deep.size(), 64u);
    EXPECT_EQ(VkDebug::callstack(2).size(), 2u);
    // A mangled name in parentheses is demangled and its offset dropped, and a plain name is kept;
    // lines with no name or no parentheses come back unchanged.
    EXPECT_EQ(VkDebug::frameFromBacktraceLine("./app(_ZN2vk7VkDebug9callstackEj+0x2a) [0x55d0c0de1234]"),
              "vk::VkDebug::callstack(unsigned int)");
    EXPECT_EQ(VkDebug::frameFromBacktraceLine("/lib/libc.so.6(main+0x10) [0x7f00]"), "main");
    EXPECT_EQ(VkDebug::frameFromBacktraceLine("./app(+0x1234) [0x55d0]"), "./app(+0x1234) [0x55d0]");
    EXPECT_EQ(VkDebug::frameFromBacktraceLine("[0x55d0]"), "[0x55d0]");
}

TEST(VkDebugTools, WatcherLogsOnceWhenItsObjectGoes) {
    auto object = pf::make<pf::Object>();
    testing::internal::CaptureStderr();
    VkDebug::hookObjectWhenDeallocLogString(*object, "first gone");
    // A second watcher on the same object replaces the first, yet both texts are logged when the
    // object goes.
    VkDebug::hookObjectWhenDeallocLogString(*object, "object gone");
    object.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("first gone"), std::string::npos) << "the replaced watcher logs its own text";
    const auto at = log.find("object gone");
    ASSERT_NE(at, std::string::npos);
    // Searching past the first match checks that "object gone" appears exactly once.
    EXPECT_EQ(log.find("object gone", at + 1), std::string::npos);
}

#ifdef VK_DEBUG_MEMORY_HOG
// The byte count only grows (freeing never lowers it) and the hog lives as long as the process,
// so the count is read against what it was when the test began.
TEST(VkDebugTools, MemoryHogCountsBlocks) {
    auto& debug = VkDebug::sharedInstance();
    ASSERT_TRUE(debug.manualBlocks().empty());
    const std::int64_t before = debug.manualBytes();
    debug.free50M();  // nothing held: nothing happens
    EXPECT_EQ(debug.manualBytes(), before);
    debug.alloc50M();
    debug.alloc50M();
    debug.free50M();
    // Two allocations and one free leave one block, but the count still shows both.
    EXPECT_EQ(debug.manualBlocks().size(), 1u);
    EXPECT_EQ(debug.manualBytes(), before + 2 * VkDebug::kBlockBytes);
    // freeAll empties the list without lowering the byte count.
    debug.freeAll();
    EXPECT_TRUE(debug.manualBlocks().empty());
    EXPECT_EQ(debug.manualBytes(), before + 2 * VkDebug::kBlockBytes);
}
#endif

class TouchFlash : public pf::test::UITest {};

TEST_F(TouchFlash, OutlinesTheTappedViewOnlyWhenAskedAndGoesAway) {
    // Installs the hook on event dispatch, and sendEventHookRan confirms it ran.
    vk::hookSendEvent();
    EXPECT_TRUE(vk::sendEventHookRan());
    auto root = pf::make<pf::UIViewController>();
    ui().setRoot(root);
    auto target = std::make_shared<pf::UIView>(pf::CGRect{10, 100, 100, 100});
    target->layer()->setCornerRadius(6);
    root->view()->addSubview(target);
    driver().tapView(target.get());
    advance(0.1);
    EXPECT_TRUE(target->subviews().empty()) << "nothing is installed";

    // A touch beginning at (50, 150) falls inside target, which spans 10 to 110 across and 100 to
    // 200 down, so the outline is added as its subview.
    vk::mySendEvent(window(), pf::UITouchPhase::Began, {{1, {50, 150}}});
    ASSERT_EQ(target->subviews().size(), 1u);
    auto* flash = dynamic_cast<vk::BorderView*>(target->subviews().front().get());
    ASSERT_NE(flash, nullptr);
    // The outline copies the target's corner radius of 6 and draws a two-point border.
    EXPECT_EQ(flash->layer()->cornerRadius(), 6);
    EXPECT_EQ(flash->layer()->borderWidth(), 2);
    vk::mySendEvent(window(), pf::UITouchPhase::Ended, {{1, {50, 150}}});
    // Once the touch ends, the outline is removed within 0.8 seconds.
    advance(0.8);
    EXPECT_TRUE(target->subviews().empty());
}

}  // namespace
