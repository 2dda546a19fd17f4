// The real desktop window under a virtual X server: a synthetic mouse click taps a button,
// and the window repaints only when something changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/render/WindowHost.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// A virtual X server of our own, started with -displayfd so we learn its display number the
// moment it is ready (a bounded wait on a pipe, no sleeping).
class VirtualDisplay {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x800x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now()).count());
            if (poll(&p, 1, std::max(left, 1)) <= 0) break;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
        if (number.empty()) return false;
        m_display = ":" + number;
        return true;
    }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

TEST(WindowHostTest, SyntheticMouseClickTapsAButtonInTheRealWindow) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string already = render::WindowHost::platformName();
    if (!already.empty() && already != "xcb")
        GTEST_SKIP() << "this process already draws with \"" << already << "\"; run the case on its own (ctest does)";
    VirtualDisplay xvfb;
    if (!xvfb.start()) GTEST_SKIP() << "no virtual display could be started";
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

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
    ASSERT_TRUE(host.isExposed()) << "the window never appeared on " << xvfb.display();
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
    ui.advance(0.05);

    // Nothing changes: frames pass without painting.
    host.processEventsFor(0.1);
    const int settled = host.paintCount();
    ui.advance(0.5);
    host.processEventsFor(0.2);
    EXPECT_EQ(host.paintCount(), settled);
}

}  // namespace
