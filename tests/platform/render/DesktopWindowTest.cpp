// The desktop window as a user meets it: the picture keeps the phone's aspect when the window
// is resized, and clicks, the wheel and drags land where the picture shows things; the keyboard
// moves between fields with Tab, types only what the field's keyboard could and answers alerts.
#include <QGuiApplication>
#include <QImage>
#include <QPaintDeviceWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/render/WindowHost.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/UITextField.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/CardList.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeptEnvironment.h"
#include "tests/support/TestSandbox.h"

using namespace pf;

namespace {

TEST(LetterboxTest, KeepsTheAspectCentredAndMapsBothWays) {
    struct Case {
        const char* what;
        CGSize window;
        double scale;
        CGPoint origin;
        double devicePixelRatio = 1;
    };
    const CGSize phone{375, 667};
    for (const Case& c : {Case{"same size", {375, 667}, 1, {0, 0}},
                          Case{"twice, a whole scale", {750, 1334}, 2, {0, 0}},
                          Case{"wider: margins left and right", {850, 1334}, 2, {50, 0}},
                          Case{"taller: margins above and below", {375, 867}, 1, {0, 100}},
                          Case{"smaller", {300, 1000}, 0.8, {0, 233}},
                          Case{"a fractional scale filling the width", {514, 1100}, 514.0 / 375, {0, 92}},
                          // 1500 device pixels tall, the screen 1334 of them: 83 above it.
                          Case{"at a device scale of 1.25: the origin on a whole device pixel", {600, 1200}, 1.6,
                               {0, 83 / 1.25}, 1.25},
                          Case{"margins at the sides at a device scale of 1.5", {700, 500}, 500.0 / 667,
                               {std::floor((700 - 375 * 500.0 / 667) * 1.5 / 2) / 1.5, 0}, 1.5}}) {
        SCOPED_TRACE(c.what);
        const render::Letterbox lb = render::letterboxFor(c.window, phone, c.devicePixelRatio);
        EXPECT_DOUBLE_EQ(c.scale, lb.scale);
        EXPECT_DOUBLE_EQ(c.origin.x, lb.origin.x);
        EXPECT_DOUBLE_EQ(c.origin.y, lb.origin.y);
        const CGPoint there = lb.toWindow({100, 200});
        const CGPoint back = lb.toScreen(there);
        EXPECT_NEAR(100, back.x, 1e-9);
        EXPECT_NEAR(200, back.y, 1e-9);
        // The margins are outside the phone's screen.
        EXPECT_FALSE(lb.containsWindowPoint({lb.origin.x - 1, lb.origin.y + 10}, phone));
        EXPECT_TRUE(lb.containsWindowPoint(lb.toWindow({1, 1}), phone));
    }
}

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

// Lets the desktop loop run until `done` holds (bounded).
template <class Pred>
bool pump(render::WindowHost& host, Pred done) {
    for (int i = 0; i < 150 && !done(); ++i) host.processEventsFor(0.02);
    return done();
}

CGPoint centreOnScreen(UIView& v) {
    const CGRect r = v.convertRectToView(v.bounds(), nullptr);
    return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

struct DesktopScene {
    std::shared_ptr<UITabBarController> tabs = make<UITabBarController>();
    std::shared_ptr<UIViewController> formTab = make<UIViewController>();
    std::shared_ptr<UIViewController> listTab = make<UIViewController>();
    std::shared_ptr<UITextField> phone = std::make_shared<UITextField>(CGRect{20, 120, 335, 44});
    std::shared_ptr<UITextField> nickname = std::make_shared<UITextField>(CGRect{20, 180, 335, 44});
    std::shared_ptr<UITextField> code = std::make_shared<UITextField>(CGRect{20, 240, 335, 44});
    std::shared_ptr<UIScrollView> list = std::make_shared<UIScrollView>(CGRect{0, 100, 375, 400});

    DesktopScene() {
        formTab->setTitle("表单");
        listTab->setTitle("列表");
        formTab->view()->setBackgroundColor(UIColor::whiteColor());
        listTab->view()->setBackgroundColor(UIColor::whiteColor());
        phone->keyboardType = UIKeyboardType::NumberPad;
        code->maxLength = 4;
        for (const auto& f : {phone, nickname, code}) {
            f->setBorderStyle(UITextBorderStyle::Line);
            formTab->view()->addSubview(f);
        }
        list->setContentSize({375, 3000});
        listTab->view()->addSubview(list);
        tabs->setViewControllers({formTab, listTab});
    }
};

TEST(DesktopWindowTest, AfterAResizeClicksWheelDragsAndKeysLandWhereThePictureShowsThem) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    testsupport::TempSandbox sandbox("desktop");
    setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);

    test::UIHarness ui;
    DesktopScene scene;
    ui.setRoot(scene.tabs);
    render::WindowHost host(ui.windowPtr());
    host.setTitle("Quillmere");
    EXPECT_EQ("Quillmere", host.title());
    host.show();
    ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0; }));

    // Twice as tall and wider still: the picture doubles and sits centred between margins.
    const render::Letterbox before = host.letterbox();
    UIView* listButton = scene.tabs->tabBar()->subviews().at(1).get();
    const CGPoint oldPlace = before.toWindow(centreOnScreen(*listButton));
    host.resize(850, 1334);
    ASSERT_TRUE(pump(host, [&] { return host.size().width == 850 && host.letterbox().scale == 2; }));
    const render::Letterbox after = host.letterbox();
    EXPECT_EQ(50, after.origin.x);

    // Where the tab used to be is now the middle of the form: nothing switches.
    host.postMouseClick(oldPlace);
    host.processEventsFor(0.1);
    EXPECT_EQ(0u, scene.tabs->selectedIndex());
    // A click in a margin touches nothing either.
    host.postMouseClick({10, 1300});
    host.processEventsFor(0.1);
    EXPECT_EQ(0u, scene.tabs->selectedIndex());

    // Type into two fields with Tab between them; the number pad refuses letters, and a field
    // with a length limit stops at it.
    host.postMouseClick(after.toWindow(centreOnScreen(*scene.phone)));
    ASSERT_TRUE(pump(host, [&] { return scene.phone->isFirstResponder(); }));
    host.postText("13a8b0");
    ASSERT_TRUE(pump(host, [&] { return scene.phone->text().size() >= 4; }));
    host.postTabKey();
    ASSERT_TRUE(pump(host, [&] { return scene.nickname->isFirstResponder(); }));
    host.postText("Li Lei");
    host.postTabKey();
    ASSERT_TRUE(pump(host, [&] { return scene.code->isFirstResponder(); }));
    host.postText("123456");
    host.postTabKey(true);
    ASSERT_TRUE(pump(host, [&] { return scene.nickname->isFirstResponder(); }));
    host.postTabKey(true);
    ASSERT_TRUE(pump(host, [&] { return scene.phone->isFirstResponder(); }));
    host.postText("x0");
    host.processEventsFor(0.1);
    EXPECT_EQ("13800", scene.phone->text());
    EXPECT_EQ("Li Lei", scene.nickname->text());
    EXPECT_EQ("1234", scene.code->text());
    // Tab from the last field wraps to the first.
    host.postTabKey(true);
    ASSERT_TRUE(pump(host, [&] { return scene.code->isFirstResponder(); }));
    host.postTabKey();
    ASSERT_TRUE(pump(host, [&] { return scene.phone->isFirstResponder(); }));

    // The tab at its new place switches.
    host.postMouseClick(after.toWindow(centreOnScreen(*listButton)));
    ASSERT_TRUE(pump(host, [&] { return scene.tabs->selectedIndex() == 1; }));

    // The wheel at the list's new place scrolls it; over a margin it scrolls nothing.
    const CGPoint overList = after.toWindow(centreOnScreen(*scene.list));
    host.postWheel({5, overList.y}, -120);
    host.processEventsFor(0.1);
    EXPECT_EQ(0, scene.list->contentOffset().y);
    host.postWheel(overList, -120);
    ASSERT_TRUE(pump(host, [&] { return scene.list->contentOffset().y > 0; }));
    // Wheel pixels are window pixels: at twice the size they move the content half as far.
    EXPECT_DOUBLE_EQ(60, scene.list->contentOffset().y);

    // A drag with the button held scrolls too, by the distance on the phone's screen.
    const double start = scene.list->contentOffset().y;
    host.postMouseDrag(overList, {overList.x, overList.y - 200}, 10);
    ASSERT_TRUE(pump(host, [&] { return scene.list->contentOffset().y > start + 50; }));
    ui.advance(2);
}

// A list of rows inside a page of a paging view, with a load-more footer.
struct PagedList : UITableViewDataSource {
    std::shared_ptr<UIViewController> screen = make<UIViewController>();
    std::shared_ptr<UIScrollView> pages = std::make_shared<UIScrollView>(CGRect{0, 64, 375, 500});
    std::shared_ptr<UITableView> list = std::make_shared<UITableView>(CGRect{0, 0, 375, 500}, UITableViewStyle::Plain);
    std::shared_ptr<RefreshFooter> footer;
    int loads = 0;

    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 30; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row", p);
        cell->textLabel()->setText("第" + std::to_string(p.row) + "行");
        return cell;
    }
    void build(const std::shared_ptr<PagedList>& self) {
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        pages->pagingEnabled = true;
        pages->setContentSize({3 * 375, 500});
        list->setDataSource(self);
        pages->addSubview(list);
        screen->view()->addSubview(pages);
        footer = RefreshFooter::attach(*list, [this] { ++loads; });
    }
};

// Through the real window: the wheel over a list inside a page scrolls that list alone and, at
// its end, starts loading more as a drag would; Return confirms an alert and Escape cancels one.
TEST(DesktopWindowTest, TheWheelReachesOnlyTheListAndTheKeysAnswerAnAlert) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    testsupport::TempSandbox sandbox("desktop");
    setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);

    test::UIHarness ui;
    auto scene = std::make_shared<PagedList>();
    scene->build(scene);
    ui.setRoot(scene->screen);
    render::WindowHost host(ui.windowPtr());
    host.show();
    ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0; }));

    const CGPoint overList = host.letterbox().toWindow(centreOnScreen(*scene->list));
    for (int turn = 0; turn < 40 && scene->loads == 0; ++turn) {
        host.postWheel(overList, -240);
        host.processEventsFor(0.03);
    }
    EXPECT_EQ(1, scene->loads);
    EXPECT_EQ(scene->list->maximumContentOffset().y, scene->list->contentOffset().y);
    EXPECT_EQ(0, scene->pages->contentOffset().x);

    struct Case {
        bool escape;
        NSInteger clicked;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.escape ? "Escape" : "Return");
        auto alert = std::make_shared<UIAlertView>("温馨提示", "确认提交?", std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                                   std::vector<std::string>{"确定"});
        NSInteger clicked = -1;
        alert->handler = [&](UIAlertView&, NSInteger i) { clicked = i; };
        alert->show();
        c.escape ? host.postEscapeKey() : host.postReturnKey();
        EXPECT_TRUE(pump(host, [&] { return clicked >= 0; }));
        EXPECT_EQ(c.clicked, clicked);
        EXPECT_FALSE(alert->isVisible());
    }
}

// The desktop measures a double click's distance in its own pixels: on a window showing the
// phone twice as large, the second click of a double click whose first started a slide touches
// nothing when it is within that many window pixels of the first (once the slide is over), and
// is a tap when it is farther, though nearer than that many points.
TEST(DesktopWindowTest, TheDoubleClickDistanceIsInWindowPixels) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    test::UIHarness ui;
    auto root = make<UIViewController>();
    ui.setRoot(root);
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(root->view()->bounds());
    button->addHandler(
        [&](UIControl& sender) {
            ++taps;
            UIWindow::animateIgnoringTouches(&sender, 0.1, 0, 0, [] {});
        },
        UIControlEventTouchUpInside);
    root->view()->addSubview(button);
    render::WindowHost host(ui.windowPtr());
    host.show();
    ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0; }));
    host.resize(750, 1334);
    ASSERT_TRUE(pump(host, [&] { return host.letterbox().scale == 2; }));
    const double pixels = UIWindow::desktopDoubleClick().distance;
    ASSERT_GT(pixels, 1) << "a pixel farther is nearer than that many points";

    struct Case {
        double apart;  // window pixels from the first click
        int taps;
    };
    const CGPoint at = host.letterbox().toWindow({150, 300});
    for (const Case c : {Case{pixels, 1}, Case{pixels + 1, 2}}) {
        SCOPED_TRACE(c.apart);
        ui.advance(1);  // no double click with the last case's clicks
        taps = 0;
        host.postMouseClick(at);
        ASSERT_TRUE(pump(host, [&] { return taps == 1; }));
        ui.advance(0.2);  // the slide is over; the clock stands still in between
        host.postMouseClick({at.x + c.apart, at.y});
        host.processEventsFor(0.1);
        EXPECT_EQ(c.taps, taps);
    }
}

TEST(DesktopWindowTest, ASecondWindowOpensApartFromTheFirst) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    testsupport::TempSandbox sandbox("desktop");
    setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);

    test::UIHarness ui;
    ui.setRoot(make<UIViewController>());
    render::WindowHost first(ui.windowPtr());
    first.placeApartFromOtherInstances("reward-app-test");
    first.show();
    render::WindowHost second(ui.windowPtr());
    second.placeApartFromOtherInstances("reward-app-test");
    second.show();
    ASSERT_TRUE(pump(first, [&] { return first.isExposed() && second.isExposed(); }));
    const CGPoint a = first.position(), b = second.position();
    EXPECT_TRUE(a.x != b.x || a.y != b.y) << "both at (" << a.x << ", " << a.y << ")";
}

// Another client of the display, as a desktop tool or the window manager is: it finds a
// top-level window by its title and acts on it.
class OtherClient {
public:
    explicit OtherClient(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_window_t findByTitle(const std::string& title) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr);
        if (!tree) return XCB_NONE;
        xcb_window_t found = XCB_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i)
            for (const xcb_atom_t name : {netName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)})
                if (property(children[i], name) == title) found = children[i];
        free(tree);
        return found;
    }
    // XDestroyWindow, without asking the window's program first (`xdotool windowclose`).
    void destroy(xcb_window_t window) {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }
    // What the desktop sends for a window's close button or Alt+F4 (WM_DELETE_WINDOW).
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        free(reply);
        return a;
    }
    std::string property(xcb_window_t window, xcb_atom_t name) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string text;
        if (reply) text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return text;
    }
    xcb_connection_t* m_connection;
};

// However the window goes while the desktop loop runs, the loop ends at once (the program's
// quit path follows it in main).
TEST(DesktopWindowTest, AWindowClosedOrDestroyedFromOutsideEndsTheDesktopLoop) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        void (OtherClient::*act)(xcb_window_t);
    };
    for (const Case& c : {Case{"destroyed by another program", &OtherClient::destroy},
                          Case{"closed by the desktop", &OtherClient::askToClose}}) {
        SCOPED_TRACE(c.what);
        test::UIHarness ui;
        ui.setRoot(make<UIViewController>());
        render::WindowHost host(ui.windowPtr());
        const std::string title = std::string("Quillmere ") + c.what;
        host.setTitle(title);
        host.show();
        ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0; }));
        OtherClient other(test::processDisplay()->display());
        ASSERT_TRUE(other.connected());
        const xcb_window_t window = other.findByTitle(title);
        ASSERT_NE(window, static_cast<xcb_window_t>(XCB_NONE));

        bool watchdog = false;
        std::chrono::steady_clock::time_point acted;
        // The timers go with this case: a watchdog left pending would fire in a later test's
        // loop, on this case's locals.
        QObject timers;
        QTimer::singleShot(0, &timers, [&] {
            acted = std::chrono::steady_clock::now();
            (other.*c.act)(window);
        });
        QTimer::singleShot(5000, &timers, [&] {
            watchdog = true;
            host.quit();
        });
        host.exec();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - acted).count();
        EXPECT_FALSE(watchdog) << "the loop went on with no window";
        EXPECT_TRUE(host.windowGone());
        EXPECT_LT(took, 1.0);
        EXPECT_EQ(0, host.exec()) << "a loop asked for once the window has gone ends at once";
    }
}

// The display goes away under a running window (the server ends): the windowing platform ends
// the process from within the loop, and the program's last words run first, within a second.
// The window lives in a child process with an X server of its own, which the child ends.
void runUntilTheDisplayGoes() {
    alarm(20);  // a child whose loop never ends is killed, and the case fails
    test::VirtualDisplay own;
    if (!own.start()) std::_Exit(3);
    setenv("DISPLAY", own.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    test::UIHarness ui;
    ui.setRoot(make<UIViewController>());
    render::WindowHost host(ui.windowPtr());
    std::chrono::steady_clock::time_point ended;
    host.onDisplayLost([&] {
        const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
        std::fprintf(stderr, after < 1.0 ? "last words in time\n" : "last words late: %.3f s\n", after);
    });
    host.show();
    if (!pump(host, [&] { return host.isExposed(); })) std::_Exit(4);
    QTimer::singleShot(0, [&] {
        ended = std::chrono::steady_clock::now();
        own.stop();
    });
    host.exec();
    std::fprintf(stderr, "the loop returned\n");
    std::_Exit(0);
}

TEST(DesktopWindowTest, ALostDisplayRunsTheLastWordsBeforeTheProcessEnds) {
    if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runUntilTheDisplayGoes(), ::testing::ExitedWithCode(1), "last words in time");
}

// A test program that dies in the middle of a case takes its X server with it. A server left
// running would hold the program's output open, and the test runner would wait on it until its
// time-out instead of reporting the crash.
std::string serverPidFile(pid_t testProgram) {
    return (std::filesystem::temp_directory_path() / ("display-" + std::to_string(testProgram) + ".pid")).string();
}

void startADisplayAndDie() {
    test::VirtualDisplay own;
    if (!own.start()) std::_Exit(3);
    // The death test's child runs apart from the test, as a child of the test program.
    if (FILE* f = std::fopen(serverPidFile(getppid()).c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(own.pid()));
        std::fclose(f);
    }
    std::_Exit(1);  // no destructor runs, as in a crash
}

TEST(DesktopWindowTest, AVirtualDisplayEndsWithTheProgramThatStartedIt) {
    if (!test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string pidFile = serverPidFile(getpid());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startADisplayAndDie(), ::testing::ExitedWithCode(1), "");
    int pid = 0;
    if (FILE* f = std::fopen(pidFile.c_str(), "r")) {
        if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
        std::fclose(f);
    }
    std::remove(pidFile.c_str());
    ASSERT_GT(pid, 0) << "the child could not start its server";
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) {
        EXPECT_EQ(ESRCH, errno) << "the server is gone already";
        return;
    }
    pollfd ended{handle, POLLIN, 0};
    EXPECT_EQ(1, poll(&ended, 1, 5000)) << "the server outlived its program";
    if (ended.revents == 0) kill(pid, SIGKILL);
    close(handle);
}

}  // namespace

namespace {

// The desktop clipboard on the virtual display: what a field copies is on it, what is on it
// pastes in (a password into the password field), a secure field gives nothing to it, and
// selecting fills X's primary selection, which the middle button pastes.
TEST(DesktopWindowTest, TheClipboardCopiesOutPastesInAndASecureFieldGivesNothing) {
    testsupport::KeptEnvironment environment;  // the display, the platform and a runtime folder go with the case
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    testsupport::TempSandbox sandbox("desktop");
    setenv("XDG_RUNTIME_DIR", sandbox.path().c_str(), 1);

    test::UIHarness ui;
    DesktopScene scene;
    ui.setRoot(scene.tabs);
    scene.code->maxLength = 0;
    scene.code->setSecureTextEntry(true);
    render::WindowHost host(ui.windowPtr());
    host.show();
    ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0; }));
    const render::Letterbox lb = host.letterbox();
    auto clickOn = [&](UITextField& field) {
        host.postMouseClick(lb.toWindow(centreOnScreen(field)));
        ASSERT_TRUE(pump(host, [&] { return field.isFirstResponder(); }));
    };

    // Copied out of the phone field.
    clickOn(*scene.phone);
    host.postText("13800138000");
    host.postKey("Ctrl+A");
    host.postKey("Ctrl+C");
    ASSERT_TRUE(pump(host, [&] { return clipboardText() == std::optional<std::string>("13800138000"); }));
    // Selecting filled the primary selection too, where the desktop has one.
    EXPECT_EQ("13800138000", clipboardText(ClipboardMode::Selection));

    // A password pasted in.
    setClipboardText("pa55 word");
    clickOn(*scene.code);
    host.postKey("Ctrl+V");
    ASSERT_TRUE(pump(host, [&] { return !scene.code->text().empty(); }));
    EXPECT_EQ("pa55 word", scene.code->text());

    // Nothing comes out of it: copy and cut leave the clipboard and the field as they were.
    host.postKey("Ctrl+A");
    host.postKey("Ctrl+C");
    host.postKey("Ctrl+X");
    host.postKey("Shift+Home");
    host.processEventsFor(0.1);
    EXPECT_EQ("pa55 word", clipboardText());
    EXPECT_EQ("pa55 word", scene.code->text());
    EXPECT_EQ("13800138000", clipboardText(ClipboardMode::Selection)) << "a secret never becomes the primary selection";

    // The middle button pastes the primary selection where it is clicked.
    host.postMiddleClick(lb.toWindow(centreOnScreen(*scene.nickname)));
    ASSERT_TRUE(pump(host, [&] { return scene.nickname->isFirstResponder() && !scene.nickname->text().empty(); }));
    EXPECT_EQ("13800138000", scene.nickname->text());
    ui.advance(2);
}

// The host's window: the one shown.
QPaintDeviceWindow* shownWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible()) return dynamic_cast<QPaintDeviceWindow*>(w);
    return nullptr;
}

// What the X server shows of a window now, in device pixels.
QImage grab(QWindow& window) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Through the real window, the phone's screen scaled by a fraction between margins above and
// below: after the wheel, a drag and an animated scroll, each repainted part by part, the X
// server shows exactly what it shows after the whole window is painted again from the kept
// picture.
TEST(DesktopWindowTest, AtAFractionalScaleTheUpdatedWindowEqualsAWholePaintOfItsPicture) {
    if (const std::string why = startDisplay(); !why.empty()) GTEST_SKIP() << why;
    test::UIHarness ui;
    auto root = make<UIViewController>();
    ui.setRoot(root);
    root->view()->setBackgroundColor(UIColor::colorWithRGBA(0.95, 0.95, 0.97, 1));
    auto list = test::makeCardList({0, 214, 375, 453}).list;
    root->view()->addSubview(list);
    render::WindowHost host(ui.windowPtr());
    host.resize(514, 1100);
    host.show();
    ASSERT_TRUE(pump(host, [&] { return host.isExposed() && host.paintCount() > 0 && host.size().height == 1100; }));
    ASSERT_NE(host.letterbox().scale, std::floor(host.letterbox().scale));
    // Lets the frames run and the window paint what they changed, until nothing is left to paint.
    auto settle = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            ui.advance(0.05);
            host.processEventsFor(0.01);
        }
        int painted = -1;
        for (int i = 0; i < 20 && painted != host.paintCount(); ++i) {
            painted = host.paintCount();
            host.processEventsFor(0.05);
        }
    };
    const CGPoint middle = host.letterbox().toWindow({187, 500});
    const struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"the wheel", [&] { host.postWheel(middle, -120); }},
        {"a drag", [&] { host.postMouseDrag(middle, {middle.x, middle.y - 300}, 10); }},
        {"an animated scroll", [&] { list->setContentOffset({0, 900}, true); }},
    };
    QPaintDeviceWindow* window = shownWindow();
    ASSERT_TRUE(window);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const CGPoint before = list->contentOffset();
        s.act();
        settle(1);
        ASSERT_NE(before.y, list->contentOffset().y) << "nothing scrolled";
        const int partialPaints = host.paintCount();
        const QImage updated = grab(*window);
        window->update();
        ASSERT_TRUE(pump(host, [&] { return host.paintCount() > partialPaints; }));
        EXPECT_EQ(host.size(), (CGSize{static_cast<CGFloat>(host.lastPaintRect().width()),
                                       static_cast<CGFloat>(host.lastPaintRect().height())}));
        const QImage whole = grab(*window);
        ASSERT_EQ(whole.size(), updated.size());
        int differing = 0, firstRow = -1;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (whole.pixel(x, y) != updated.pixel(x, y)) {
                    if (firstRow < 0) firstRow = y;
                    ++differing;
                }
        EXPECT_EQ(0, differing) << "pixels differ, the first in row " << firstRow;
    }
}

}  // namespace
