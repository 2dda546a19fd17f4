#include "tests/support/HarnessApp.h"

#include <cstdlib>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::test {

namespace {
// Each case of a test program starts from the class names the program had before it, so a
// case's stand-ins (registered under a real screen's name) or its whole-program registrations
// never reach the next case when the program runs whole in one process.
class ClassNamesRestorer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { m_names = Class::registeredClasses(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Class::setRegisteredClasses(m_names); }
    std::vector<const Class*> m_names;
};
[[maybe_unused]] const bool kClassNamesRestored = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClassNamesRestorer);
    return true;
}();
}  // namespace

UIHarness::UIHarness(const ScreenProfile& profile) {
    // Tests never need a real display; the desktop-window test sets its own platform first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    m_clock = std::make_shared<ManualClock>();
    RunLoop::installMain(m_clock);
    NotificationCenter::resetDefault();
    UIApplication::resetUIState();
    RunLoop::main().setCurrentMode(RunLoopMode::Default);
    UIScreen::setMainProfile(profile);
    registerUIClasses();
    m_window = std::make_shared<UIWindow>();
    m_window->setBackgroundColor(UIColor::whiteColor());
    m_window->makeKeyAndVisible();
    ViewAnimator::ensureFrameDriver();
    m_driver = std::make_unique<TouchDriver>(*m_window);
}

UIHarness::~UIHarness() {
    m_window->cancelAllTouches();
    m_window->setRootViewController(nullptr);
    for (auto sub : std::vector(m_window->subviews())) sub->removeFromSuperview();
    m_driver.reset();
    m_window.reset();
    UIApplication::resetUIState();
    NotificationCenter::resetDefault();
}

void UIHarness::setRoot(std::shared_ptr<UIViewController> controller) {
    m_window->setRootViewController(std::move(controller));
    m_window->layoutIfNeeded();
    runUntilIdle();
}

}  // namespace pf::test

// The font library keeps its configuration caches until process exit (the GUI application that
// owns them lives for the whole process), which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
