// The real desktop window under a virtual X server: a synthetic mouse click taps a button,
// the window repaints only what changed, and at rest it sleeps until a post wakes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/render/WindowHost.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeptEnvironment.h"

using namespace pf;

namespace {

// Draws on the process's virtual display, through variables of the environment the case keeps
// (testsupport::KeptEnvironment), or says why the case cannot run.
std::string startDisplay() {
    if (!test::onPath("Xvfb")) return "Xvfb is not installed";
    const std::string already = render::WindowHost::platformName();
    if (!already.empty() && already != "xcb")
        return "this process already draws with \"" + already + "\"; run the case on its own (ctest does)";
    const test::VirtualDisplay* xvfb = test::processDisplay();
    if (!xvfb) return "no virtual display could be started";
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return {};
}

TEST(WindowHostTest, SyntheticMouseClickTapsAButtonInTheRealWindow) {
    testsupport::KeptEnvironment environment;  // the display and the platform go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;

    test::UIHarness ui;
    auto root = make<UIViewController>();
    ui.setRoot(root);
    root->view()->setBackgroundColor(UIColor::whiteColor());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({100, 300, 175, 44});
    button->setTitle("点我");
    button->setBackgroundColor(UIColor::redColor());
    int taps = 0;
    button->addHandler([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    root->view()->addSubview(button);

    render::WindowHost host(ui.windowPtr());
    host.show();
    for (int i = 0; i < 100 && (!host.isExposed() || host.paintCount() == 0); ++i) host.processEventsFor(0.05);
    ASSERT_TRUE(host.isExposed()) << "the window never appeared on " << std::getenv("DISPLAY");
    ASSERT_GT(host.paintCount(), 0);

    host.postMouseClick({187, 322});
    for (int i = 0; i < 100 && taps == 0; ++i) host.processEventsFor(0.02);
    EXPECT_EQ(taps, 1);

    // Something changed: the next frame repaints.
    const int before = host.paintCount();
    button->setTitle("已点");
    ui.advance(0.05);
    for (int i = 0; i < 50 && host.paintCount() == before; ++i) host.processEventsFor(0.02);
    EXPECT_GT(host.paintCount(), before);
    // The keyboard (plain keys and input-method text) reaches the field being edited.
    auto field = std::make_shared<UITextField>(CGRect{20, 100, 300, 40});
    field->setPlaceholder("昵称");
    root->view()->addSubview(field);
    field->becomeFirstResponder();
    host.postText("ab");
    host.postText("中文", true);
    host.postReturnKey();
    for (int i = 0; i < 50 && field->text() != "ab中文"; ++i) host.processEventsFor(0.02);
    EXPECT_EQ(field->text(), "ab中文");
    // The wheel scrolls the scroll view under the pointer.
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 400, 375, 200});
    scroll->setContentSize({375, 2000});
    root->view()->addSubview(scroll);
    host.postWheel({187, 500}, -120);
    for (int i = 0; i < 50 && scroll->contentOffset().y == 0; ++i) host.processEventsFor(0.02);
    EXPECT_GT(scroll->contentOffset().y, 0);
    // Editing ends: a caret blinks while the window has the keyboard's focus, and whether it has
    // is the desktop's to say (a case run before may have left it so).
    field->resignFirstResponder();
    ui.advance(0.05);

    // Nothing changes: frames pass without the host asking for a paint. (The window may still be
    // painted: the X server exposes it again when it gets to it, on a busy machine late.)
    host.processEventsFor(0.1);
    const int settled = host.repaintsAsked();
    ui.advance(0.5);
    host.processEventsFor(0.2);
    EXPECT_EQ(host.repaintsAsked(), settled);
}

// At rest the host sleeps with no timer armed; a call posted from another thread runs at the
// desktop loop's next turn, and a label that changes repaints its own rectangle, not the window.
TEST(WindowHostTest, AtRestItSleepsAPostWakesItAndAChangeRepaintsOnlyWhatChanged) {
    testsupport::KeptEnvironment environment;  // the display and the platform go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;

    test::UIHarness ui;
    auto root = make<UIViewController>();
    ui.setRoot(root);
    root->view()->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRect{20, 100, 200, 30});
    label->setText("一");
    root->view()->addSubview(label);
    render::WindowHost host(ui.windowPtr());
    host.show();
    for (int i = 0; i < 100 && (!host.isExposed() || host.paintCount() == 0); ++i) host.processEventsFor(0.05);
    ASSERT_TRUE(host.isExposed());
    ui.advance(0.1);
    host.processEventsFor(0.1);

    // Nothing due: no timer wakes the host.
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::isinf(host.nextWakeIn())) << host.nextWakeIn();
    bool ran = false;
    std::thread([] { RunLoop::main().post([] {}); }).join();
    RunLoop::main().post([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    const int before = host.paintCount();
    label->setText("二");
    ui.advance(0.05);
    for (int i = 0; i < 50 && host.paintCount() == before; ++i) host.processEventsFor(0.02);
    ASSERT_GT(host.paintCount(), before);
    const render::Letterbox lb = host.letterbox();
    const CGPoint topLeft = lb.toWindow({20, 100}), bottomRight = lb.toWindow({220, 130});
    const CGRect painted = host.lastPaintRect();
    // The label's rectangle and a margin of a few points for what reaches past it.
    const double margin = 4 * lb.scale;
    EXPECT_GE(painted.x(), topLeft.x - margin);
    EXPECT_GE(painted.y(), topLeft.y - margin);
    EXPECT_LE(painted.maxX(), bottomRight.x + margin);
    EXPECT_LE(painted.maxY(), bottomRight.y + margin);
    EXPECT_GE(painted.maxX(), bottomRight.x);
}

}  // namespace
