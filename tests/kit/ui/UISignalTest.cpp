/*
 * Tests for the kit's UI signal routing: sendUISignal starts at a view or controller and walks
 * upward through superviews, the window and the owning controllers, and at each stop looks for a
 * handler selector built from the signal name. The fixture nests a plain button in content, in a
 * FooCell, in a table inside ScreenVC's view. ScreenVC has a class-and-action handler that can
 * mark the signal reached and answer YES, plus a generic fallback; KillerView marks signals dead.
 * Tests read the signal's hop count, recorded call path and return value after it comes back.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIView+VkUISignal.h"
#include "kit/ui/VkTabBarController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "tests/kit/ui/KitLifecycleHooks.h"
#include "tests/support/HarnessApp.h"

namespace {

// FooCell exists so its class name shows up in the call path and in the signal name built by
// SIGNAL<FooCell>().
class FooCell : public pf::UIView {
    PF_OBJECT(FooCell, pf::UIView)
public:
    using pf::UIView::UIView;
};
void FooCell::declareClass(pf::ClassBuilder<FooCell>&) {}

// A stop that kills every "tapped" signal it sees.
class KillerView : public pf::UIView {
    PF_OBJECT(KillerView, pf::UIView)
public:
    using pf::UIView::UIView;
    int seen = 0;
};
void KillerView::declareClass(pf::ClassBuilder<KillerView>& c) {
    // Matches on the action part alone, so it fires for signal.FooCell.tapped; setting isDead ends
    // the journey at this stop.
    c.method("handleUISignal_tapped:", [](KillerView& v, pf::Args a) {
        ++v.seen;
        a[0].as<vk::VkUISignal>()->isDead = true;
    });
}

class ScreenVC : public pf::UIViewController {
    PF_OBJECT(ScreenVC, pf::UIViewController)
public:
    int specific = 0;
    int generic = 0;
    bool take = true;
};
void ScreenVC::declareClass(pf::ClassBuilder<ScreenVC>& c) {
    // Runs for signal.FooCell.tapped; with take false it only counts, leaving the signal unreached
    // so it keeps travelling.
    c.method("handleUISignal_FooCell_tapped:", [](ScreenVC& vc, pf::Args a) {
        ++vc.specific;
        if (!vc.take) return;
        auto s = a[0].as<vk::VkUISignal>();
        s->isReach = true;
        s->returnYES();
    });
    // Fallback for any name; the tests show it is skipped when a specific handler on the same stop
    // runs.
    c.method("handleUISignal:", [](ScreenVC& vc, pf::Args) { ++vc.generic; });
}

class UISignalRouting : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        screen = pf::make<ScreenVC>();
        ui().setRoot(screen);
        table = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 320, 400});
        cell = pf::make<FooCell>(pf::CGRect{0, 0, 320, 44});
        content = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 320, 44});
        button = std::make_shared<pf::UIButton>(pf::CGRect{0, 0, 40, 40});
        screen->view()->addSubview(table);
        table->addSubview(cell);
        cell->addSubview(content);
        content->addSubview(button);
    }
    std::shared_ptr<ScreenVC> screen;
    std::shared_ptr<pf::UIView> table, content;
    std::shared_ptr<FooCell> cell;
    std::shared_ptr<pf::UIButton> button;
};

TEST_F(UISignalRouting, ButtonInCellReachesTheScreenThroughEveryStop) {
    // SIGNAL<FooCell>() yields the prefix signal.FooCell., so appending the action gives a
    // three-part name.
    const std::string name = vk::SIGNAL<FooCell>() + "tapped";
    EXPECT_EQ(name, "signal.FooCell.tapped");
    auto signal = vk::sendUISignal(*button, name, pf::Value(7));
    EXPECT_TRUE(signal->isReach);
    EXPECT_TRUE(signal->boolValue());
    EXPECT_EQ(screen->specific, 1);
    EXPECT_EQ(screen->generic, 0) << "only the first handler of a stop runs";
    // button, content, cell, table, the screen's view, the window, the screen
    EXPECT_EQ(signal->jump, 7u);
    // jump counts seven stops including the button, but callPath lists only the six after it: each
    // view as its class name followed by (0), then the controller name alone.
    const std::string path = " > UIView(0) > FooCell(0) > UIView(0) > UIView(0) > " + window().className() + "(0) > ScreenVC";
    EXPECT_EQ(signal->callPath, path);
    EXPECT_EQ(signal->description(), name + " > " + path);
    // The signal keeps its origin: the sending view and the controller it reached.
    EXPECT_TRUE(signal->isSentFrom(button.get()));
    EXPECT_EQ(signal->sourceView(), button);
    EXPECT_EQ(signal->sourceViewController(), screen.get());
    EXPECT_EQ(signal->object.intValue(), 7);
}

TEST_F(UISignalRouting, UnhandledSignalsTravelOnAndEndUnreached) {
    screen->take = false;
    auto signal = vk::sendUISignal(*button, "signal.FooCell.tapped");
    // With take false the specific handler still runs once, but the signal ends unreached and
    // answers NO.
    EXPECT_EQ(screen->specific, 1);
    EXPECT_FALSE(signal->isReach);
    EXPECT_FALSE(signal->boolValue());

    // Names without three parts, or without the prefix, only reach generic handlers.
    for (const char* odd : {"signal.tapped", "other.FooCell.tapped"}) {
        const int before = screen->generic;
        vk::sendUISignal(*button, odd);
        EXPECT_EQ(screen->generic, before + 1) << odd;
    }
    EXPECT_EQ(screen->specific, 1);
}

TEST_F(UISignalRouting, KilledSignalStopsAtTheNextStop) {
    // KillerView sits directly under the screen's view, so the path is inner then killer: jump is
    // 2 and ScreenVC never sees the signal.
    auto killer = pf::make<KillerView>(pf::CGRect{0, 0, 100, 100});
    screen->view()->addSubview(killer);
    auto inner = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 10, 10});
    killer->addSubview(inner);
    auto signal = vk::sendUISignal(*inner, "signal.FooCell.tapped");
    EXPECT_EQ(killer->seen, 1);
    EXPECT_TRUE(signal->isDead);
    EXPECT_EQ(screen->specific, 0);
    EXPECT_EQ(signal->jump, 2u);
    EXPECT_FALSE(signal->send()) << "a dead signal answers NO";
}

// The signal starts at a controller, not a view; after inner counts it, the navigation controller
// is the last stop, so jump is 2 and only it appears in callPath.
TEST_F(UISignalRouting, NavigationControllerEndsTheJourney) {
    auto inner = pf::make<ScreenVC>();
    inner->take = false;
    auto nav = pf::make<pf::UINavigationController>(inner);
    ui().setRoot(nav);
    auto signal = vk::sendUISignal(*inner, "signal.FooCell.tapped");
    EXPECT_EQ(inner->specific, 1);
    EXPECT_FALSE(signal->isReach);
    EXPECT_EQ(signal->callPath, " > UINavigationController");
    EXPECT_EQ(signal->jump, 2u);
}

// A view added straight to the window has no controller above it: the path is the view and the
// window, jump 2.
TEST_F(UISignalRouting, ViewOutsideAnyControllerEndsAtTheWindow) {
    auto loose = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 10, 10});
    window().addSubview(loose);
    auto signal = vk::sendUISignal(*loose, "signal.FooCell.tapped");
    EXPECT_FALSE(signal->isReach);
    EXPECT_EQ(signal->jump, 2u);
    EXPECT_EQ(screen->specific, 0);
    loose->removeFromSuperview();
}

// Setting an empty value afterwards leaves the text name space in place. preSelector replaces -
// and : with underscores and appends the view's tag, so a-b:c with tag 7 gives a_b_c_7.
TEST_F(UISignalRouting, NameSpaceGivesThePreSelectorAndCannotBeCleared) {
    button->setTag(7);
    vk::setNameSpace(*button, pf::Value("a-b:c"));
    vk::setNameSpace(*button, pf::Value());
    EXPECT_EQ(vk::nameSpace(*button), "a-b:c");
    auto signal = vk::sendUISignal(*button, "signal.FooCell.tapped");
    EXPECT_EQ(signal->preSelector, "a_b_c_7");
    // A number is refused as a name space, and a view without one gives no preSelector.
    vk::setNameSpace(*content, pf::Value(5));
    EXPECT_FALSE(vk::nameSpace(*content)) << "only a text is a name space";
    EXPECT_FALSE(vk::sendUISignal(*content, "signal.FooCell.tapped")->preSelector);
}

// boolValue reads what returnYES or returnNO stored; the text YES assigned directly reads as
// false. isKindOf matches a name prefix.
TEST_F(UISignalRouting, ReturnValueReadings) {
    auto signal = pf::make<vk::VkUISignal>();
    signal->returnValue = pf::Value("YES");
    EXPECT_FALSE(signal->boolValue());
    signal->returnNO();
    EXPECT_FALSE(signal->boolValue());
    signal->returnYES();
    EXPECT_TRUE(signal->boolValue());
    signal->name = "signal.FooCell.tapped";
    EXPECT_TRUE(signal->is("signal.FooCell.tapped"));
    EXPECT_TRUE(signal->isKindOf("signal.FooCell."));
    EXPECT_FALSE(signal->isKindOf("signal.Bar."));
    // Without a view or controller to visit, a signal arrives at once.
    EXPECT_TRUE(signal->send());
}

// The tab container's own handleUISignal: writes a line to stderr without marking the signal
// reached, so it travels past ScreenVC to the container; stderr is captured to check the logged
// method tag.
TEST_F(UISignalRouting, KitTabBarControllerLogsAndLetsTheSignalTravelOn) {
    kittest::installLifecycleHooks();
    auto child = pf::make<ScreenVC>();
    child->take = false;
    auto tabs = pf::make<vk::VkTabBarController>(std::vector<std::shared_ptr<pf::UIViewController>>{child},
                                                  pf::Array{pf::Value(pf::Dict{{"text", pf::Value("one")}})});
    ui().setRoot(tabs);
    auto leaf = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 10, 10});
    child->view()->addSubview(leaf);
    testing::internal::CaptureStderr();
    auto signal = vk::sendUISignal(*leaf, "signal.FooCell.tapped");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(child->specific, 1);
    EXPECT_FALSE(signal->isReach);
    EXPECT_TRUE(signal->callPath.ends_with(" > ScreenVC > VkTabBarController")) << signal->callPath;
    EXPECT_NE(log.find("-[VkTabBarController handleUISignal:] [Line "), std::string::npos) << log;
}

}  // namespace
