// The plain alert of the object category.
#include <gtest/gtest.h>

#include <thread>

#include "kit/core/NSObject+Vk.h"
#include "platform/ui/UIAlertView.h"
#include "tests/support/HarnessApp.h"

namespace {

// Runs on the UI harness, which supplies driver() for taps and ui() for running the main loop.
class ShowMessageTest : public pf::test::UITest {};

// With show false the alert is built but not displayed and has no delegate. The cancel title
// becomes button 0 and the other titles follow in order. An empty cancel title adds no cancel
// button, so cancelButtonIndex() is -1 and the first other title takes index 0.
TEST_F(ShowMessageTest, BuildsTheButtonsInOrderAndShowsOnlyWhenAsked) {
    auto hidden = vk::showMessage(false, "提示", "余额不足", "取消", {"充值", "稍后"});
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(pf::UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(hidden->title, "提示");
    EXPECT_EQ(hidden->message, "余额不足");
    EXPECT_TRUE(hidden->delegate.expired());
    ASSERT_EQ(hidden->numberOfButtons(), 3);
    EXPECT_EQ(hidden->cancelButtonIndex(), 0);
    EXPECT_EQ(hidden->buttonTitleAtIndex(1), "充值");
    EXPECT_EQ(hidden->buttonTitleAtIndex(2), "稍后");

    auto shown = vk::showMessage(true, "提示", "已复制", "确定", {});
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->numberOfButtons(), 1);
    ASSERT_TRUE(driver().tapText("确定"));  // no delegate: the tap only closes it
    EXPECT_FALSE(shown->isVisible());

    auto noCancel = vk::showMessage(false, "", "", "", {"好"});
    EXPECT_EQ(noCancel->cancelButtonIndex(), -1);
    EXPECT_EQ(noCancel->buttonTitleAtIndex(0), "好");
}

// From a background thread the alert is returned at once, but it stays hidden until the main loop
// runs its queued work.
TEST_F(ShowMessageTest, ACallFromAnotherThreadShowsOnTheMainThread) {
    std::shared_ptr<pf::UIAlertView> alert;
    std::thread([&] { alert = vk::showMessage(true, "t", "m", "OK", {}); }).join();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->isVisible());
    ui().runUntilIdle();
    EXPECT_TRUE(alert->isVisible());
}

}  // namespace
