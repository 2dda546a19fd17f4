// When the headless tour may take a screen's picture: not while a toast, a turning spinner or a
// progress overlay says that the screen, or the step before, is still on its way.
#include <functional>

#include "app/ToastView.h"
#include "app/program/ScreenSettled.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIControls.h"
#include "tests/app/AppFixture.h"

namespace apptest {
namespace {

class ScreenSettledTest : public AppTest {
protected:
    bool settled() { return program::windowSettled(window()); }
};

// The last step's toast stays over the next screen for a while: that screen has not settled
// until the toast has faded out and left the window.
TEST_F(ScreenSettledTest, AToastLeavesTheScreenUnsettledUntilItHasGone) {
    ASSERT_TRUE(settled());
    app::ToastView::showMessage("游客身份，无需修改密码");
    advance(app::ToastView::kFadeDuration + 0.1);
    EXPECT_FALSE(settled()) << "wholly faded in, waiting to fade out";
    advance(1 + app::ToastView::kFadeDuration + 0.1);
    EXPECT_TRUE(settled()) << "faded out";
}

// A spinner turning where it can be seen, or a progress overlay, stands for something still to
// come; one stopped, hidden or outside the window does not.
TEST_F(ScreenSettledTest, ASpinnerTurningOnScreenOrAProgressOverlayLeavesItUnsettled) {
    struct Case {
        const char* what;
        std::function<void(pf::UIView& area)> show;
        bool settled;
    };
    const auto spinnerAt = [](pf::UIView& area, pf::CGPoint at, bool turning) {
        auto spinner = std::make_shared<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorViewStyle::Gray);
        spinner->setFrame({at.x, at.y, 20, 20});
        spinner->hidesWhenStopped = false;
        area.addSubview(spinner);
        if (turning) spinner->startAnimating();
    };
    const Case cases[] = {
        {"nothing", [](pf::UIView&) {}, true},
        {"a turning spinner", [&](pf::UIView& area) { spinnerAt(area, {100, 100}, true); }, false},
        {"a stopped spinner", [&](pf::UIView& area) { spinnerAt(area, {100, 100}, false); }, true},
        {"a turning spinner below the window", [&](pf::UIView& area) { spinnerAt(area, {100, 2000}, true); }, true},
        {"a turning spinner in a hidden view",
         [&](pf::UIView& area) {
             spinnerAt(area, {100, 100}, true);
             area.setHidden(true);
         },
         true},
        {"a progress overlay", [](pf::UIView& area) { pf::ProgressOverlay::showAddedTo(&area, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto area = std::make_shared<pf::UIView>(window().bounds());
        window().addSubview(area);
        c.show(*area);
        EXPECT_EQ(c.settled, settled());
        area->removeFromSuperview();
    }
}

}  // namespace
}  // namespace apptest
