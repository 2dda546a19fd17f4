// The toast's repeat rule and host window, and navigation by class name.
#include "app/UIViewController+Vk.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "tests/app/AppFixture.h"

namespace apptest {
namespace {

using app::ToastView;

// A screen that notes what it saw of its parameters when its view loaded.
class ParamProbeVC : public pf::UIViewController {
    PF_OBJECT(ParamProbeVC, pf::UIViewController)
public:
    // Records the parameters at view load. This shows whether pushVC assigned them before the view
    // loaded rather than after.
    void viewDidLoad() override {
        pf::UIViewController::viewDidLoad();
        seenInViewDidLoad = vk::parameters(*this);
    }
    pf::Value seenInViewDidLoad;
};
void ParamProbeVC::declareClass(pf::ClassBuilder<ParamProbeVC>&) {}

// A screen created with initWithObject: (it adopts the switch protocol).
class SwitchProbeVC : public pf::UIViewController {
    PF_OBJECT(SwitchProbeVC, pf::UIViewController)
public:
    // These fields hold the argument passed to initWithObject: and the number of calls, so a test
    // can check it ran exactly once.
    pf::Value initObject;
    int initCalls = 0;
};
void SwitchProbeVC::declareClass(pf::ClassBuilder<SwitchProbeVC>& c) {
    // Declares the switch protocol together with initWithObject:. A call with no arguments leaves
    // initObject nil.
    c.protocol(vk::kVkSwitchControllerProtocol).method("initWithObject:", [](SwitchProbeVC& vc, pf::Args a) {
        vc.initObject = a.empty() ? pf::Value() : a[0];
        vc.initCalls++;
    });
}

// A window of its own class, as the keyboard's window is.
class KeyboardLikeWindow : public pf::UIWindow {
    // A UIWindow subclass distinct from the test's main window. It lets a test check which window
    // hosts the toast.
    PF_OBJECT(KeyboardLikeWindow, pf::UIWindow)
};
void KeyboardLikeWindow::declareClass(pf::ClassBuilder<KeyboardLikeWindow>&) {}

class ToastTest : public AppTest {
protected:
    // Counts labels on screen that carry the toast identifier. A dropped repeat must leave this at
    // 1.
    int boxesOnScreen() {
        int n = 0;
        for (pf::UIView* v : driver().findAllByClass<pf::UILabel>())
            if (v->accessibilityIdentifier() == "toast.message") ++n;
        return n;
    }
};

// The repeats at 0.2 s and 1.2 s arrive while the box is visible. Both are dropped, and lastBox
// stays the same object.
TEST_F(ToastTest, SameTextWhileVisibleIsDroppedAndShowsAgainAfterFadeOut) {
    ToastView::showMessage("请求异常");
    auto first = ToastView::lastBox();
    advance(0.2);
    ToastView::showMessage("请求异常");
    advance(1.0);  // fully shown now
    ToastView::showMessage("请求异常");
    EXPECT_EQ(first, ToastView::lastBox());
    EXPECT_EQ(1, boxesOnScreen());
    EXPECT_EQ("请求异常", ToastView::visibleText());

    advance(0.2);  // 1.4 s: the one-second stay ends at 1.5 s, then a half-second fade
    EXPECT_EQ("请求异常", ToastView::visibleText());
    // At 2.0 s the half-second fade has ended, and the box is gone from its superview.
    advance(0.8);
    EXPECT_EQ("", ToastView::visibleText());
    EXPECT_EQ(nullptr, first->superview());

    // Once the box is removed, the same text is no longer a repeat and gets a new box.
    ToastView::showMessage("请求异常");
    EXPECT_NE(first, ToastView::lastBox());
    advance(0.6);
    EXPECT_EQ("请求异常", ToastView::visibleText());
}

// A different text removes the old box at once, with no fade.
TEST_F(ToastTest, DifferentTextReplacesAtOnceAndNilRemovesTheVisibleBox) {
    ToastView::showMessage("分享失败");
    advance(0.6);
    auto first = ToastView::lastBox();
    ToastView::showMessage("分享成功，10枚金币已存入您的钱包中");
    EXPECT_EQ(nullptr, first->superview());
    advance(0.6);
    EXPECT_EQ("分享成功，10枚金币已存入您的钱包中", ToastView::visibleText());
    EXPECT_EQ(1, boxesOnScreen());

    // A nil message removes the visible box and clears lastBox.
    ToastView::showMessage(pf::Value());
    EXPECT_EQ(nullptr, ToastView::lastBox());
    EXPECT_EQ(0, boxesOnScreen());
}

// An empty text is never treated as a repeat, so each call gets a new box.
TEST_F(ToastTest, EmptyTextIsNeverDroppedAndShowsASmallDarkBox) {
    ToastView::showMessage("");
    auto first = ToastView::lastBox();
    ASSERT_TRUE(first);
    advance(0.6);
    ToastView::showMessage("");
    EXPECT_NE(first, ToastView::lastBox());
    auto box = ToastView::lastBox();
    // 0.2 of the 375-point screen wide plus the margins, at least 20 high.
    EXPECT_DOUBLE_EQ(375 * 0.2 + 20, box->frame().width());
    EXPECT_GE(box->frame().height(), 20);
    // With only the test window up, that window hosts the box.
    EXPECT_EQ(&window(), box->window());
}

// On the 375 by 667 screen, the box's centre x is 187.5 and its top is 333.5.
TEST_F(ToastTest, BoxIsCentredHorizontallyWithItsTopAtHalfTheWindow) {
    ToastView::showMessage("请求异常");
    auto box = ToastView::lastBox();
    EXPECT_DOUBLE_EQ(375.0 / 2, box->frame().midX());
    EXPECT_DOUBLE_EQ(667.0 / 2, box->frame().y());
    // The background alpha is expected to be 0.8.
    EXPECT_DOUBLE_EQ(0.8 * 0 + 0.8, box->backgroundColor()->alpha());
}

// The keyboard-like window sits at level 10. The main window is made key again at 370, so the
// choice of host cannot rest on key status.
TEST_F(ToastTest, WhileAKeyboardWindowIsUpTheToastGoesThere) {
    auto keyboard = pf::make<KeyboardLikeWindow>();
    keyboard->setHidden(false);
    keyboard->windowLevel = 10;
    keyboard->makeKeyAndVisible();
    window().makeKeyWindow();
    ASSERT_GE(pf::UIWindow::windows().size(), 2u);
    ToastView::showMessage("请求异常");
    EXPECT_EQ(keyboard.get(), ToastView::lastBox()->window());
    // Clears the toast and hides the extra window, so neither stays up after the test.
    ToastView::reset();
    keyboard->setHidden(true);
}

class NavigationByNameTest : public AppTest {
protected:
    // Registers both probes so pushVC can find them by class name. The root goes inside a
    // navigation controller so pushes have a stack.
    void SetUp() override {
        AppTest::SetUp();
        pf::Class::registerClass(ParamProbeVC::staticClass());
        pf::Class::registerClass(SwitchProbeVC::staticClass());
        root = pf::make<pf::UIViewController>();
        nav = pf::make<pf::UINavigationController>(root);
        ui().setRoot(nav);
    }
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<pf::UINavigationController> nav;
};

TEST_F(NavigationByNameTest, ParametersAreSetBeforeTheScreenLoads) {
    pf::Dict object{{"isGotoUrl", "http://example.com/"}};
    auto pushed = vk::pushVC(*root, "ParamProbeVC", pf::Value(object));
    ASSERT_TRUE(pushed);
    advance(0.5);
    auto probe = std::dynamic_pointer_cast<ParamProbeVC>(pushed);
    ASSERT_TRUE(probe);
    EXPECT_EQ(pf::Value(object), probe->seenInViewDidLoad);
    // The stack now holds two screens: the root and the pushed screen.
    EXPECT_EQ(2u, nav->viewControllers().size());
    EXPECT_EQ(pushed.get(), nav->topViewController());
}

TEST_F(NavigationByNameTest, ANameNobodyRegisteredOpensNothing) {
    // None of these names gives a registered view-controller class. Each yields nullptr, and the
    // stack keeps only the root.
    for (const char* name : {"NoSuchScreen", "", "UIView", "Utility", "MoxTabBar"}) {
        EXPECT_EQ(nullptr, vk::pushVC(*root, name)) << name;
    }
    advance(0.5);
    EXPECT_EQ(1u, nav->viewControllers().size());
}

// For a switch-protocol screen, the object goes to initWithObject: and is not stored as
// parameters. So parameters stay nil.
TEST_F(NavigationByNameTest, SwitchProtocolScreensAreMadeWithInitWithObject) {
    auto pushed = std::dynamic_pointer_cast<SwitchProbeVC>(vk::pushVC(*root, "SwitchProbeVC", pf::Value(7)));
    ASSERT_TRUE(pushed);
    EXPECT_EQ(1, pushed->initCalls);
    EXPECT_EQ(pf::Value(7), pushed->initObject);
    EXPECT_TRUE(vk::parameters(*pushed).isNil());
}

// setParameters notifies key observers of "parameters", and the getter returns the new value.
TEST_F(NavigationByNameTest, ParametersChangesAreObservable) {
    int changes = 0;
    root->addKeyObserver("parameters", [&](pf::Object&, std::string_view, const pf::Value&, const pf::Value& v) {
        if (v == pf::Value("x")) ++changes;
    });
    vk::setParameters(*root, pf::Value("x"));
    EXPECT_EQ(1, changes);
    EXPECT_EQ(pf::Value("x"), vk::parameters(*root));
}

TEST_F(NavigationByNameTest, PopAndModalHelpers) {
    vk::pushVC(*root, "ParamProbeVC");
    advance(0.5);
    vk::popVC(*nav->topViewController());
    advance(0.5);
    EXPECT_EQ(1u, nav->viewControllers().size());

    bool done = false;
    // modalVC wraps the screen in the named container class. The completion runs once the
    // presentation finishes.
    auto presented = vk::modalVC(*root, "ParamProbeVC", "UINavigationController", pf::Value(), [&] { done = true; });
    ASSERT_TRUE(presented);
    advance(0.5);
    EXPECT_TRUE(done);
    EXPECT_TRUE(std::dynamic_pointer_cast<pf::UINavigationController>(presented));
    bool dismissed = false;
    vk::dismissModalVCWithSucceed(*root, [&] { dismissed = true; });
    advance(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(nullptr, root->presentedViewController());
}

// A step back or a dismissal asked of a screen on its way out (a reply landing mid-slide), or
// of one another screen covers, takes no other screen with it.
TEST_F(NavigationByNameTest, AScreenLeavingOrCoveredTakesNoOtherScreenWithIt) {
    auto first = vk::pushVC(*root, "ParamProbeVC");
    advance(0.5);
    auto second = vk::pushVC(*first, "ParamProbeVC");
    advance(0.5);
    {
        SCOPED_TRACE("popped, its slide running");
        // Second is already sliding out when popVC is asked of it. Its pop must not also take
        // first, so root and first remain.
        nav->popViewControllerAnimated(true);
        advance(0.1);
        vk::popVC(*second);
        advance(0.5);
        EXPECT_EQ(2u, nav->viewControllers().size());
    }
    {
        SCOPED_TRACE("covered by a push still sliding in");
        auto third = vk::pushVC(*first, "ParamProbeVC");
        advance(0.1);
        // First is covered by third, which is still sliding in. popVC on first does nothing, and
        // third stays on top.
        vk::popVC(*first);
        advance(0.5);
        EXPECT_EQ(3u, nav->viewControllers().size());
        EXPECT_EQ(third.get(), nav->topViewController());
    }
    {
        SCOPED_TRACE("in a presented stack being dismissed");
        auto presented = std::dynamic_pointer_cast<pf::UINavigationController>(
            vk::modalVC(*root, "ParamProbeVC", "UINavigationController"));
        ASSERT_TRUE(presented);
        advance(0.5);
        auto pushed = vk::pushVC(*presented->topViewController(), "ParamProbeVC");
        advance(0.5);
        int dismissals = 0;
        // The dismissal is asked at the pushed screen. The pop during the slide and the second
        // dismissal then change nothing. The completion runs once, the presented stack keeps its
        // two screens, and the main stack stays in the window.
        vk::dismissModalVCWithSucceed(*pushed, [&] { ++dismissals; });
        advance(0.1);
        vk::popVC(*pushed);
        vk::dismissModalVCWithSucceed(*presented->viewControllers().front(), [&] { ++dismissals; });
        advance(0.6);
        EXPECT_EQ(1, dismissals);
        EXPECT_EQ(2u, presented->viewControllers().size());
        EXPECT_EQ(nullptr, root->presentedViewController());
        EXPECT_EQ(3u, nav->viewControllers().size());
        EXPECT_EQ(&window(), nav->view()->window());
    }
}

}  // namespace
}  // namespace apptest
