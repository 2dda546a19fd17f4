#pragma once
// The user-interface test harness: each test gets a fresh main run loop on a manual clock, an
// empty notification centre, a clean user-interface state, the main screen set to a chosen
// profile and a key window of that size, and a touch driver. Nothing sleeps: time moves only
// through advance().
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TouchDriver.h"

namespace pf {
// Readable geometry in test failure messages.
inline void PrintTo(const CGPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const CGSize& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const CGRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
}  // namespace pf

namespace pf::test {

class UIHarness {
public:
    explicit UIHarness(const ScreenProfile& profile = ScreenProfile::phone47());
    ~UIHarness();
    UIHarness(const UIHarness&) = delete;
    UIHarness& operator=(const UIHarness&) = delete;

    ManualClock& clock() { return *m_clock; }
    RunLoop& loop() { return RunLoop::main(); }
    UIWindow& window() { return *m_window; }
    const std::shared_ptr<UIWindow>& windowPtr() { return m_window; }
    TouchDriver& driver() { return *m_driver; }

    // Makes the controller the window's root and lets the first frame run.
    void setRoot(std::shared_ptr<UIViewController> controller);
    // Moves time forward in frame steps, running timers, animations and layout on the way.
    void advance(double seconds) { m_driver->advance(seconds); }
    bool runUntilIdle(int maxPasses = 10000) { return m_driver->runUntilIdle(maxPasses); }

private:
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<UIWindow> m_window;
    std::unique_ptr<TouchDriver> m_driver;
};

// A GoogleTest fixture with a harness per test (375 x 667 points unless profile() says else).
class UITest : public ::testing::Test {
protected:
    virtual ScreenProfile profile() const { return ScreenProfile::phone47(); }
    void SetUp() override { m_harness = std::make_unique<UIHarness>(profile()); }
    void TearDown() override { m_harness.reset(); }

    UIHarness& ui() { return *m_harness; }
    TouchDriver& driver() { return m_harness->driver(); }
    UIWindow& window() { return m_harness->window(); }
    void advance(double seconds) { m_harness->advance(seconds); }

private:
    std::unique_ptr<UIHarness> m_harness;
};

}  // namespace pf::test
