// View controllers: lifecycle order on push, pop, present and dismiss; lifecycle dispatch
// through the class record (exchanged implementations run once, also through overrides);
// dealloc before destruction; dismissal from inside a presented stack.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Screen : public UIViewController {
    PF_OBJECT(Screen, UIViewController)
public:
    std::string name;
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        journal().push_back(name + ".load");
    }
    void viewWillAppear(bool a) override {
        UIViewController::viewWillAppear(a);
        journal().push_back(name + ".willAppear");
    }
    void viewDidAppear(bool a) override {
        UIViewController::viewDidAppear(a);
        journal().push_back(name + ".didAppear");
    }
    void viewWillDisappear(bool a) override {
        UIViewController::viewWillDisappear(a);
        journal().push_back(name + ".willDisappear");
    }
    void viewDidDisappear(bool a) override {
        UIViewController::viewDidDisappear(a);
        journal().push_back(name + ".didDisappear");
    }
    void dealloc() override {
        journal().push_back(name + ".dealloc(" + std::to_string(marker) + ")");  // the subclass part still exists
        UIViewController::dealloc();
    }
    int marker = 42;
};
void Screen::declareClass(ClassBuilder<Screen>&) {}

// Overrides nothing: lifecycle events reach the record directly.
class PlainScreen : public UIViewController {
    PF_OBJECT(PlainScreen, UIViewController)
};
void PlainScreen::declareClass(ClassBuilder<PlainScreen>&) {}

std::shared_ptr<Screen> screen(const std::string& name) {
    auto s = make<Screen>();
    s->name = name;
    return s;
}

class ControllerTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        journal().clear();
    }
};

TEST_F(ControllerTest, AppearanceOrderOnPushPopPresentAndDismiss) {
    auto a = screen("A");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    EXPECT_EQ(journal(), (std::vector<std::string>{"A.load", "A.willAppear", "A.didAppear"}));

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    auto b = screen("B");
    auto m = screen("M");
    const Step steps[] = {
        {"push", [&] { nav->pushViewController(b, true); },
         {"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}},
        {"pop", [&] { nav->popViewControllerAnimated(true); },
         {"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}},
        {"present", [&] { a->presentViewController(m, true); },
         {"M.load", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}},
        {"dismiss", [&] { m->dismissViewControllerAnimated(true); },
         {"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        journal().clear();
        s.act();
        advance(1);
        // The navigation controller's own calls are not journaled; only the screens'.
        EXPECT_EQ(journal(), s.expected);
    }
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, DidCallsWaitForTheAnimationToEnd) {
    auto a = screen("A");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    journal().clear();
    nav->pushViewController(screen("B"), true);
    advance(UINavigationController::kTransitionDuration / 2);
    EXPECT_EQ(journal().back(), "B.willAppear");
    advance(UINavigationController::kTransitionDuration);
    EXPECT_EQ(journal().back(), "B.didAppear");
}

TEST_F(ControllerTest, ExchangedLifecycleEntryRunsOncePerEventWithOrWithoutOverride) {
    // A load-time installation: a replacement added to the record, then exchanged.
    auto& record = UIViewController::staticClass();
    int hooks = 0;
    record.addMethod("test__viewDidLoad", [&hooks](Object& self, Args) -> Value {
        ++hooks;
        journal().push_back("hook");
        return self.send("test__viewDidLoad");  // now the platform's own implementation
    });
    ASSERT_TRUE(record.exchangeImplementations("viewDidLoad", "test__viewDidLoad"));
    auto withOverride = screen("S");
    withOverride->view();
    EXPECT_EQ(journal(), (std::vector<std::string>{"hook", "S.load"})) << "the hook runs where the override calls its base";
    auto plain = make<PlainScreen>();
    plain->view();
    EXPECT_EQ(hooks, 2);
    ASSERT_TRUE(record.exchangeImplementations("viewDidLoad", "test__viewDidLoad"));  // put it back
    record.replaceMethod("test__viewDidLoad", ImpRef());
    make<PlainScreen>()->view();
    EXPECT_EQ(hooks, 2);
}

TEST_F(ControllerTest, DeallocRunsBeforeTheControllerIsTakenApartAndDropsObservers) {
    int delivered = 0;
    {
        auto s = screen("S");
        NotificationCenter::defaultCenter().addObserver(s, "ping", nullptr, [&](const Notification&) { ++delivered; });
        auto& record = UIViewController::staticClass();
        ASSERT_TRUE(record.respondsTo("dealloc"));
    }
    EXPECT_EQ(journal(), std::vector<std::string>{"S.dealloc(42)"});
    NotificationCenter::defaultCenter().post("ping");
    EXPECT_EQ(delivered, 0);
    // Created by name through the registry: the same teardown applies.
    Class::registerClass(Screen::staticClass());
    journal().clear();
    {
        auto byName = std::dynamic_pointer_cast<Screen>(Class::named("Screen")->create());
        ASSERT_TRUE(byName);
        byName->name = "N";
    }
    EXPECT_EQ(journal(), std::vector<std::string>{"N.dealloc(42)"});
}

TEST_F(ControllerTest, DismissAskedOfAScreenInsideAPresentedStackGoesToItsPresenter) {
    auto root = screen("R");
    ui().setRoot(root);
    auto first = screen("F");
    auto modalNav = make<UINavigationController>(first);
    root->presentViewController(modalNav, false);
    auto second = screen("S");
    modalNav->pushViewController(second, false);
    EXPECT_EQ(second->presentingViewController(), root.get());
    // The back button's pattern: pop (animated), then ask the popped screen to dismiss.
    modalNav->popViewControllerAnimated(true);
    second->dismissViewControllerAnimated(true);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modalNav->viewIfLoaded()->window(), nullptr);
    EXPECT_EQ(root->view()->window(), &window());
}

TEST_F(ControllerTest, PresentingTwiceIsRefusedAndCompletionsRun) {
    auto root = screen("R");
    ui().setRoot(root);
    int completions = 0;
    root->presentViewController(screen("M1"), true, [&] { ++completions; });
    root->presentViewController(screen("M2"), true, [&] { ++completions; });
    advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Screen>(root->presentedViewController())->name, "M1");
    root->dismissViewControllerAnimated(false, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST_F(ControllerTest, NavigationBarShowsTitleItemsAndABackButton) {
    auto a = screen("A");
    a->setTitle("首页");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    EXPECT_TRUE(driver().findByText("首页"));
    auto b = screen("B");
    b->setTitle("Detail");
    int refreshes = 0;
    auto refresh = std::make_shared<UIBarButtonItem>("刷新", UIBarButtonItemStyle::Plain, std::weak_ptr<Object>(), "");
    refresh->handler = [&](UIBarButtonItem&) { ++refreshes; };
    b->navigationItem()->setRightBarButtonItem(refresh);
    nav->pushViewController(b, true);
    advance(1);
    EXPECT_TRUE(driver().tapText("刷新"));
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(driver().tapId("back"));
    advance(1);
    EXPECT_EQ(nav->topViewController(), a.get());
    nav->setNavigationBarHidden(true);
    EXPECT_FALSE(driver().findByText("首页"));
}

// While a push or a pop slides, taps reach neither the bar nor the screens: a double click on
// the back button whose second click lands in the 0.35 s slide goes back once, one that lands
// after it twice. A finger already down when a slide starts goes on.
TEST_F(ControllerTest, TapsDuringASlideTouchNothing) {
    auto a = screen("A");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    struct Case {
        double gap;  // from the first click's press to the second's
        std::size_t screensLeft;
    };
    for (const Case& c : {Case{0.1, 2}, Case{0.2, 2}, Case{0.3, 2}, Case{0.5, 1}}) {
        SCOPED_TRACE(c.gap);
        nav->setViewControllers({a, screen("B"), screen("C")});
        advance(0.1);
        ASSERT_TRUE(driver().tapId("back"));  // a click: pressed for 0.05 s
        advance(c.gap - 0.05);
        ASSERT_TRUE(driver().tapId("back"));
        advance(1);
        EXPECT_EQ(c.screensLeft, nav->viewControllers().size());
    }

    auto b = screen("B");
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({100, 300, 175, 44});
    button->setTitle("按钮");
    button->addHandler([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    b->view()->addSubview(button);
    nav->setViewControllers({a});
    nav->pushViewController(b, true);
    advance(0.15);
    EXPECT_TRUE(driver().tapText("按钮"));
    EXPECT_EQ(0, taps) << "the arriving screen, while it slides in";
    advance(UINavigationController::kTransitionDuration);
    EXPECT_TRUE(driver().tapText("按钮"));
    EXPECT_EQ(1, taps) << "once it is in";
    // A finger that came down before the pop lifts on the button during the slide.
    ui().window().sendTouch(UITouchPhase::Began, driver().centerOf(button.get()));
    nav->popViewControllerAnimated(true);
    advance(0.1);
    ui().window().sendTouch(UITouchPhase::Ended, driver().centerOf(button.get()));
    EXPECT_EQ(2, taps);
}

// A button over the whole of a screen's view, counting the taps it takes.
UIButton& countTaps(UIViewController& screen, int& taps) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(screen.view()->bounds());
    button->addHandler([&taps](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    screen.view()->addSubview(button);
    return *button;
}

// Presenting and dismissing a screen, animated (sliding or fading), an action sheet sliding in
// or out, and an alert fading out: a finger that comes down meanwhile touches nothing, neither
// what slides nor what lies beneath; one that comes down right after the slide does.
TEST_F(ControllerTest, TapsDuringAPresentationOrASheetSlideTouchNothing) {
    auto root = screen("R");
    ui().setRoot(root);
    int onRoot = 0, onModal = 0, onSheet = 0;
    countTaps(*root, onRoot);
    auto modal = screen("M");
    countTaps(*modal, onModal);
    std::shared_ptr<UIActionSheet> sheet;
    auto showSheet = [&] {
        sheet = std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消", "",
                                                std::vector<std::string>{"相册"});
        sheet->handler = [&](UIActionSheet&, NSInteger) { ++onSheet; };
        sheet->showInView(&window());
    };
    std::shared_ptr<UIAlertView> alert;
    const CGPoint point{187, 640};  // on the sheet's cancel button when it is in
    struct Case {
        const char* what;
        double slide;
        std::function<void()> start;
        int* reachedAfter;  // what a tap right after the slide reaches
    };
    const Case cases[] = {
        {"presenting", UIViewController::kPresentDuration,
         [&] {
             modal->modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
             root->presentViewController(modal, true);
         },
         &onModal},
        {"presenting with a fade", UIViewController::kPresentDuration,
         [&] {
             modal->modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
             root->presentViewController(modal, true);
         },
         &onModal},
        {"dismissing", UIViewController::kPresentDuration,
         [&] {
             modal->modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
             root->presentViewController(modal, false);
             root->dismissViewControllerAnimated(true);
         },
         &onRoot},
        {"a sheet sliding in", UIActionSheet::kSlideDuration, showSheet, &onSheet},
        {"a sheet sliding out", UIActionSheet::kSlideDuration,
         [&] {
             showSheet();
             advance(UIActionSheet::kSlideDuration + 0.05);
             sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true);
             onSheet = 0;
         },
         &onRoot},
        {"an alert fading out", UIAlertView::kFadeDuration,
         [&] {
             alert = std::make_shared<UIAlertView>("温馨提示", "", std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                                   std::vector<std::string>{});
             alert->show();
             alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
         },
         &onRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        const double started = RunLoop::main().now();
        for (double into : {0.02, c.slide / 2, c.slide - 0.1}) {  // each tap is pressed for 0.05 s
            advance(started + into - RunLoop::main().now());
            driver().tap(point);
        }
        EXPECT_EQ(0, onRoot + onModal + onSheet);
        advance(started + c.slide + 2 * test::TouchDriver::kFrame - RunLoop::main().now());
        EXPECT_FALSE(window().isIgnoringTouches());
        driver().tap(point);
        EXPECT_EQ(1, *c.reachedAfter);
        EXPECT_EQ(1, onRoot + onModal + onSheet) << "the tap reached one thing only";
        root->dismissViewControllerAnimated(false);
        advance(UIActionSheet::kSlideDuration + 0.05);
        onRoot = onModal = onSheet = 0;
    }
}

// The desktop counts a double click for longer than a slide or a fade may take. The second
// press of one (within the desktop's interval and distance of the first) touches nothing when
// the first started a slide, however short, even one over by then. A press after the interval
// or farther than the distance (in desktop pixels), one after a first press that strayed that
// far, the third of a triple click, and a double click that started nothing are taps.
TEST_F(ControllerTest, TheSecondPressOfADoubleClickThatStartedASlideTouchesNothing) {
    const UIWindow::DoubleClick hints = UIWindow::desktopDoubleClick();
    ASSERT_GT(hints.interval, 0.1);
    ASSERT_GT(hints.distance, 0);
    const double d = hints.distance;
    auto root = screen("R");
    ui().setRoot(root);
    // The whole window is a button whose tap starts a slide of `slide` seconds (none when < 0).
    double slide = 0;
    int taps = 0;
    countTaps(*root, taps).addHandler(
        [&](UIControl& sender) {
            if (slide >= 0) UIWindow::animateIgnoringTouches(&sender, slide, 0, 0, [] {});
        },
        UIControlEventTouchUpInside);
    const CGPoint at{150, 300};
    // A click pressed for 0.05 s; the finger may stray on the way.
    auto click = [&](CGPoint where, CGPoint stray = {}) {
        window().sendTouch(UITouchPhase::Began, where);
        advance(0.025);
        window().sendTouch(UITouchPhase::Moved, {where.x + stray.x, where.y + stray.y});
        advance(0.025);
        window().sendTouch(UITouchPhase::Ended, where);
    };

    struct Case {
        const char* what;
        double slide;  // started by the first click
        double gap;    // from the first press to the second
        CGPoint moved;  // where the second press is, from the first
        bool reaches;
        double scale = 1;  // desktop pixels per point
        CGPoint stray = {};  // how far the first press strays before it lifts
    };
    const double within = hints.interval - 0.01;
    const Case cases[] = {
        {"a slide of no length", 0, within, {}, false},
        {"a slide of one frame", test::TouchDriver::kFrame, within, {}, false},
        {"a slide long over", 0.1, within, {}, false},
        {"a slide still running", 0.3, 0.06, {}, false},
        {"a slide as long as the interval", hints.interval, within, {}, false},
        {"within the distance along both axes", 0.1, within, {d, -d}, false},
        {"within the distance in pixels on a window scaled twice", 0.1, within, {d / 2, d / 2}, false, 2},
        {"past the interval", 0.1, hints.interval + 0.05, {}, true},
        {"farther than the distance across", 0.1, within, {d + 1, 0}, true},
        {"farther than the distance down", 0.1, within, {0, -(d + 1)}, true},
        {"farther than the distance in pixels on a window scaled twice", 0.1, within, {d / 2 + 1, 0}, true, 2},
        {"after a first press that strayed farther than the distance", 0.1, within, {}, true, 1, {d + 1, 0}},
        {"a double click that started no slide", -1, within, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        advance(1);  // no double click with the last case's clicks
        window().setDesktopScale(c.scale);
        slide = c.slide;
        taps = 0;
        click(at, c.stray);
        ASSERT_EQ(1, taps);
        advance(c.gap - 0.05);
        click({at.x + c.moved.x, at.y + c.moved.y});
        EXPECT_EQ(c.reaches ? 2 : 1, taps);
    }
    window().setDesktopScale(1);

    // The press after a double click's second starts afresh, as on the desktop: the third click
    // of a triple click is a tap once the slide is over.
    advance(1);
    slide = 0.1;
    taps = 0;
    click(at);
    advance(within - 0.05);
    click(at);
    advance(within - 0.05);
    click(at);
    EXPECT_EQ(2, taps);
}

// The desktop times a double click by its presses' own times, however late the program handles
// them, and the second press is dropped only when the first started a slide itself (its press
// or its release), not when something else started one between the two clicks (a reply popping
// a screen): a control that starts no slide, such as a stepper's button, counts both clicks.
TEST_F(ControllerTest, ADoubleClickIsTimedByThePressesAndDropsOnlyAfterASlideItsFirstPressStarted) {
    const double interval = UIWindow::desktopDoubleClick().interval;
    ASSERT_GT(interval, 0.1);
    auto root = screen("R");
    ui().setRoot(root);
    // The whole window is a button; its tap starts a slide when `slides`.
    bool slides = false;
    int taps = 0;
    countTaps(*root, taps).addHandler(
        [&](UIControl& sender) {
            if (slides) UIWindow::animateIgnoringTouches(&sender, 0.25, 0, 0, [] {});
        },
        UIControlEventTouchUpInside);
    const CGPoint at{150, 300};
    // A click whose press and release the desktop timed at `stamp` and `stamp` + 0.05 (none
    // when negative: the run loop's clock times it when the press is handled).
    auto click = [&](double stamp) {
        auto time = [&](double t) { return stamp < 0 ? std::nullopt : std::optional<double>(t); };
        window().sendTouch(UITouchPhase::Began, at, 1, time(stamp));
        advance(0.05);
        window().sendTouch(UITouchPhase::Ended, at, 1, time(stamp + 0.05));
    };
    struct Case {
        const char* what;
        bool firstSlides;  // the first click's release starts a slide of 0.25 s
        double stampGap;   // from the first press to the second by the desktop's times (none when < 0)
        double loopGap;    // from handling the first press to handling the second
        double unrelated;  // when something else starts a slide of 0.25 s, after the first press (never when 0)
        int taps;
    };
    const Case cases[] = {
        // The second press handled half a second late: the run loop's clock sees no double click.
        {"the interval less 1 ms, the second handled late", true, interval - 0.001, interval + 0.5, 0, 1},
        // The first handled late, the second at once: the run loop's clock sees a double click.
        {"the interval and 1 ms, the first handled late", true, interval + 0.001, 0.35, 0, 2},
        {"a stepper clicked twice 0.36 s apart, a slide between", false, -1, 0.36, 0.06, 2},
        {"the same, timed by the desktop", false, 0.36, 0.36, 0.06, 2},
        {"a slide between, and one the first click started", true, 0.36, 0.36, 0.06, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        advance(1);  // no double click with the last case's clicks
        slides = c.firstSlides;
        taps = 0;
        std::shared_ptr<Timer> unrelated;
        if (c.unrelated > 0)
            unrelated = RunLoop::main().performAfter(
                c.unrelated, [&] { UIWindow::animateIgnoringTouches(root->view().get(), 0.25, 0, 0, [] {}); });
        const double stamp = c.stampGap < 0 ? -1 : 5000 + RunLoop::main().now();
        click(stamp);
        ASSERT_EQ(1, taps);
        slides = false;
        advance(c.loopGap - 0.05);
        ASSERT_FALSE(window().isIgnoringTouches()) << "every slide is over by the second press";
        click(c.stampGap < 0 ? -1 : stamp + c.stampGap);
        EXPECT_EQ(c.taps, taps);
    }
}

// However a slide ends, the window takes taps again once every slide under way has ended: slides
// that overlap, a screen dismissed a second time while it slides away, animations dropped with
// their completions unrun, a presenting screen let go during the slide, and a slide in another
// window that goes away meanwhile.
TEST_F(ControllerTest, TheWindowTakesTapsAgainHoweverASlideEnds) {
    auto root = screen("R");
    ui().setRoot(root);
    int onRoot = 0;
    countTaps(*root, onRoot);
    auto expectTapsTaken = [&] {
        EXPECT_FALSE(window().isIgnoringTouches());
        onRoot = 0;
        driver().tap({100, 100});
        EXPECT_EQ(1, onRoot);
        // The next section's first tap is no double click with this one.
        advance(UIWindow::desktopDoubleClick().interval);
    };

    {
        SCOPED_TRACE("a sheet that starts sliding while a presentation slides");
        auto modal = screen("M");
        root->presentViewController(modal, true);
        advance(0.2);
        auto sheet = std::make_shared<UIActionSheet>("", std::weak_ptr<UIActionSheetDelegate>(), "取消", "",
                                                     std::vector<std::string>{});
        sheet->showInView(&window());
        advance(UIViewController::kPresentDuration - 0.2 + 0.05);  // the presentation is in
        EXPECT_TRUE(window().isIgnoringTouches()) << "the sheet still slides";
        advance(UIActionSheet::kSlideDuration);
        EXPECT_FALSE(window().isIgnoringTouches());
        sheet->dismissWithClickedButtonIndex(0, false);
        root->dismissViewControllerAnimated(false);
        expectTapsTaken();
    }
    {
        SCOPED_TRACE("a second dismissal during the first");
        root->presentViewController(screen("M"), false);
        root->dismissViewControllerAnimated(true);
        advance(0.1);
        root->dismissViewControllerAnimated(true);
        advance(1);
        EXPECT_FALSE(root->presentedViewController());
        expectTapsTaken();
    }
    {
        SCOPED_TRACE("animations dropped before they end");
        root->presentViewController(screen("M"), true);
        advance(0.1);
        ASSERT_TRUE(window().isIgnoringTouches());
        ViewAnimator::shared().reset();
        EXPECT_FALSE(window().isIgnoringTouches());
        root->dismissViewControllerAnimated(false);
        expectTapsTaken();
    }
    {
        SCOPED_TRACE("the presenting screen let go during the slide");
        auto presenter = screen("P");
        ui().setRoot(presenter);
        auto modal = screen("M");
        presenter->presentViewController(modal, true);
        advance(0.1);
        std::weak_ptr<Screen> gone = presenter;
        ui().setRoot(root);
        presenter.reset();
        EXPECT_TRUE(gone.expired());
        advance(1);
        modal->view()->removeFromSuperview();  // what it presented stays where it was put
        expectTapsTaken();
    }
    {
        SCOPED_TRACE("another window that goes during its slide");
        auto other = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        auto host = screen("H");
        other->setRootViewController(host);
        host->presentViewController(screen("M"), true);
        advance(0.1);
        EXPECT_TRUE(other->isIgnoringTouches());
        EXPECT_FALSE(window().isIgnoringTouches()) << "only the window that shows the slide";
        host.reset();
        other.reset();
        advance(1);
        expectTapsTaken();
    }
}

// What the journal says is wrong with the screens' appearance calls: each will- call must get
// its did- call before the next will- call, and none comes twice; at the end, `shown` has
// appeared and every other screen that appeared has disappeared. Empty when all is well.
std::string appearanceFault(const std::vector<std::string>& calls, const std::string& shown) {
    std::map<std::string, std::string> last;  // screen -> its latest appearance call
    for (const std::string& call : calls) {
        const auto dot = call.find('.');
        const std::string name = call.substr(0, dot), what = call.substr(dot + 1);
        const bool will = what.rfind("will", 0) == 0;
        if (!will && what.rfind("did", 0) != 0) continue;  // not an appearance call
        const std::string step = what.substr(will ? 4 : 3);  // "Appear" or "Disappear"
        const std::string before = last.count(name) ? last[name] : "didDisappear";
        const bool settled = before.rfind("did", 0) == 0;
        if (will ? !settled || before == "did" + step : before != "will" + step)
            return call + " after " + name + "." + before;
        last[name] = what;
    }
    if (!last.count(shown)) return shown + " never appeared";
    for (const auto& [name, what] : last)
        if (what != (name == shown ? "didAppear" : "didDisappear")) return name + " ends at " + what;
    return {};
}

// A screen presented with a slide can be dismissed, presented again, or have its stack pushed
// or popped before the slide ends; whatever came, once the slides are over the window shows the
// right screen, that screen takes a tap, the appearance calls pair up, and every presentation
// and dismissal made has run its completion once. A presentation asked for while the last one
// is being dismissed is refused, as on the phone (it is logged).
TEST_F(ControllerTest, WhateverComesDuringAPresentationTheWindowShowsTheRightScreen) {
    constexpr double kSlide = UIViewController::kPresentDuration;
    // Starts with `root` shown and the stack `modal` not presented; `make` makes the screens,
    // each counting the taps it takes. Presentations and dismissals count their completions.
    struct Scene {
        std::shared_ptr<Screen> root;
        std::shared_ptr<UINavigationController> modal;
        std::function<std::shared_ptr<Screen>(const char*)> make;
        int completions = 0;
        void present() { root->presentViewController(modal, true, [this] { ++completions; }); }
        void dismiss(bool animated) { root->dismissViewControllerAnimated(animated, [this] { ++completions; }); }
    };
    auto dismissDuringThePresentation = [&](Scene& s, bool animated) {
        s.present();
        advance(0.1);
        s.dismiss(animated);
    };
    struct Case {
        const char* what;
        const char* shown;  // the screen the window shows at the end
        int completions;
        std::function<void(Scene&)> act;
    };
    const Case cases[] = {
        {"dismissed with a slide during its presentation", "R", 2,
         [&](Scene& s) { dismissDuringThePresentation(s, true); }},
        {"dismissed at once during its presentation", "R", 2,
         [&](Scene& s) { dismissDuringThePresentation(s, false); }},
        {"presented again during the dismissal that interrupted it", "R", 2,
         [&](Scene& s) {
             dismissDuringThePresentation(s, true);
             advance(0.1);
             s.present();
         }},
        {"presented again just after the dismissal", "A", 3,
         [&](Scene& s) {
             dismissDuringThePresentation(s, true);
             advance(kSlide + 2 * test::TouchDriver::kFrame);
             s.present();
         }},
        {"presented again at once after a dismissal at once", "A", 3,
         [&](Scene& s) {
             dismissDuringThePresentation(s, false);
             s.present();
             advance(0.1);
             EXPECT_EQ(s.root->view()->window(), &window()) << "under the screen that slides in";
         }},
        {"a push on its stack during the presentation", "B", 1,
         [&](Scene& s) {
             s.present();
             advance(0.1);
             s.modal->pushViewController(s.make("B"), true);
         }},
        {"a pop on its stack during the presentation", "A", 1,
         [&](Scene& s) {
             s.modal->pushViewController(s.make("B"), false);
             s.present();
             advance(0.1);
             s.modal->popViewControllerAnimated(true);
         }},
        {"a pop during a push, during the presentation", "A", 1,
         [&](Scene& s) {
             s.present();
             advance(0.05);
             s.modal->pushViewController(s.make("B"), true);
             advance(0.1);
             s.modal->popViewControllerAnimated(true);
         }},
        {"a push during a pop, during the presentation", "C", 1,
         [&](Scene& s) {
             s.modal->pushViewController(s.make("B"), false);
             s.present();
             advance(0.05);
             s.modal->popViewControllerAnimated(true);
             advance(0.1);
             s.modal->pushViewController(s.make("C"), true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, int> taps;
        Scene scene;
        scene.make = [&](const char* name) {
            auto made = screen(name);
            countTaps(*made, taps[name]);
            return made;
        };
        journal().clear();
        scene.root = scene.make("R");
        ui().setRoot(scene.root);
        scene.modal = make<UINavigationController>(scene.make("A"));
        c.act(scene);
        advance(2 * kSlide);
        EXPECT_FALSE(window().isIgnoringTouches());
        driver().tap({100, 300});
        for (const auto& [name, count] : taps) EXPECT_EQ(name == c.shown ? 1 : 0, count) << name;
        EXPECT_EQ("", appearanceFault(journal(), c.shown));
        EXPECT_EQ(c.completions, scene.completions);
        scene.root->dismissViewControllerAnimated(false);
        ui().setRoot(nullptr);
    }
}

// A system button resolves its title colour from the tint; a tint given or inherited after
// the title was set must recolour it (the bar sets an item's tint after making its button).
TEST_F(ControllerTest, BarButtonTitlesTakeTheItemsTintOrTheBars) {
    auto a = screen("A");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    nav->navigationBar()->setTintColor(UIColor::redColor());
    auto b = screen("B");
    auto back = std::make_shared<UIBarButtonItem>("返回", UIBarButtonItemStyle::Plain, std::weak_ptr<Object>(), "");
    back->tintColor = UIColor::whiteColor();
    b->navigationItem()->setLeftBarButtonItem(back);
    b->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("刷新", UIBarButtonItemStyle::Plain, std::weak_ptr<Object>(), ""));
    nav->pushViewController(b, false);
    advance(0.5);
    auto titleColour = [&](const char* text) -> UIColorPtr {
        UIView* v = driver().findByText(text);  // the title label, or the button itself
        while (v && !dynamic_cast<UIButton*>(v)) v = v->superview();
        return v ? static_cast<UIButton*>(v)->titleLabel()->textColor() : nullptr;
    };
    ASSERT_TRUE(titleColour("返回"));
    EXPECT_TRUE(titleColour("返回")->isEqualTo(*UIColor::whiteColor()));
    EXPECT_TRUE(titleColour("刷新")->isEqualTo(*UIColor::redColor())) << "inherited from the bar";
    nav->navigationBar()->setTintColor(UIColor::greenColor());
    EXPECT_TRUE(titleColour("刷新")->isEqualTo(*UIColor::greenColor())) << "follows the bar's new tint";
    EXPECT_TRUE(titleColour("返回")->isEqualTo(*UIColor::whiteColor())) << "its own tint wins";

    // A title colour set for the state wins over any tint.
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setTitle("x");
    button->setTitleColor(UIColor::blackColor());
    button->setTintColor(UIColor::whiteColor());
    EXPECT_TRUE(button->titleLabel()->textColor()->isEqualTo(*UIColor::blackColor()));
}

TEST_F(ControllerTest, MemoryWarningReachesEveryControllerOnScreen) {
    struct Warned : UIViewController {
        int warnings = 0;
        void didReceiveMemoryWarning() override {
            UIViewController::didReceiveMemoryWarning();
            ++warnings;
        }
    };
    auto top = make<Warned>();
    auto nav = make<UINavigationController>(top);
    ui().setRoot(nav);
    UIApplication::sharedApplication()->simulateMemoryWarning();
    EXPECT_EQ(top->warnings, 1);
}

}  // namespace

#include "platform/ui/UITabBarController.h"

namespace {

TEST_F(ControllerTest, TabContainerShowsOneTabAtATimeAndSkipsBadIndices) {
    auto home = screen("H");
    home->setTitle("首页");
    auto mall = screen("M");
    mall->setTitle("商城");
    auto tabs = make<UITabBarController>();
    tabs->setViewControllers({make<UINavigationController>(home), make<UINavigationController>(mall)});
    ui().setRoot(tabs);
    EXPECT_EQ(journal(), (std::vector<std::string>{"H.load", "H.willAppear", "H.didAppear"}));
    journal().clear();
    ASSERT_TRUE(driver().tapText("商城"));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(journal(), (std::vector<std::string>{"H.willDisappear", "H.didDisappear", "M.load", "M.willAppear", "M.didAppear"}));
    tabs->setSelectedIndex(4);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    tabs->setTabBarHidden(true);
    EXPECT_EQ(mall->navigationController()->view()->frame().height(), 667);
}

}  // namespace

namespace {

TEST_F(ControllerTest, PopToRootSkipsTheScreensBetweenAndReleasesThem) {
    auto a = screen("A");
    auto nav = make<UINavigationController>(a);
    ui().setRoot(nav);
    nav->pushViewController(screen("B"), false);
    nav->pushViewController(screen("C"), false);
    journal().clear();
    {
        const auto popped = nav->popToRootViewControllerAnimated(true);
        ASSERT_EQ(popped.size(), 2u);
        advance(1);
        EXPECT_EQ(journal(), (std::vector<std::string>{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
        journal().clear();
    }
    std::sort(journal().begin(), journal().end());
    EXPECT_EQ(journal(), (std::vector<std::string>{"B.dealloc(42)", "C.dealloc(42)"}));
}

TEST_F(ControllerTest, PoppedScreensAreReleasedOnceTheStackLetsGo) {
    auto nav = make<UINavigationController>(screen("A"));
    ui().setRoot(nav);
    nav->pushViewController(screen("B"), true);
    advance(1);
    journal().clear();
    nav->popViewControllerAnimated(true);
    advance(1);
    EXPECT_EQ(journal().back(), "B.dealloc(42)");
}

}  // namespace

#include "platform/ui/UITableView.h"

namespace {

class ListScreen : public UIViewController {
public:
    std::shared_ptr<UITableView> table;
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
        view()->addSubview(table);
    }
};

TEST_F(ControllerTest, ContentUnderATranslucentBarStartsBelowIt) {
    struct Case {
        bool translucent;
        CGFloat topInset;
    };
    for (const Case c : {Case{true, 64}, Case{false, 0}}) {
        SCOPED_TRACE(c.translucent);
        auto list = make<ListScreen>();
        auto nav = make<UINavigationController>(list);
        nav->navigationBar()->setTranslucent(c.translucent);
        ui().setRoot(nav);
        advance(0.1);
        EXPECT_EQ(list->table->contentInset().top, c.topInset);
        EXPECT_EQ(list->table->contentOffset().y, -c.topInset);
        EXPECT_EQ(list->view()->frame().y(), c.translucent ? 0 : 64);
        nav->setNavigationBarHidden(true);
        EXPECT_EQ(list->table->contentInset().top, 0);
    }
}

}  // namespace
