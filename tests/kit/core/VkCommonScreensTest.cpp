/*
 * Exercises VkCommon's screen helpers against the platform UI layer. It covers openURL handing the
 * URL to the application's opener, the one shared progress overlay and its timed hiding, and calls
 * from other threads being posted to the main run loop. It also covers the overload that runs a
 * work block off the main thread and a finish block on it. SetUp resets UI state and installs a
 * manual-clock main run loop but builds no window. Tests call makeWindow when they need a
 * controller, which lets one test first try the overlay with none.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kit/core/VkCommon.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ReleaseWitness.h"
#include "tests/support/TestSandbox.h"

using vk::VkCommon;

namespace {

struct ScreensTest : ::testing::Test {
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<pf::UIViewController> root;
    void SetUp() override {
        pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
        pf::UIApplication::resetUIState();
    }
    void TearDown() override { pf::UIApplication::resetUIState(); }
    void makeWindow() {
        window = pf::make<pf::UIWindow>();
        root = pf::make<pf::UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

}  // namespace

TEST_F(ScreensTest, OpenURLGoesToThePlatform) {
    std::string opened;
    // The opener is swapped for a capture that returns true, so both the URL openURL hands over
    // and openURL's result can be checked.
    pf::UIApplication::sharedApplication()->urlOpener = [&](const std::string& url) {
        opened = url;
        return true;
    };
    // The space passes through as it is; the URL reaches the opener unchanged.
    EXPECT_TRUE(VkCommon::openURL(pf::Value("http://example.com/a b")));
    EXPECT_EQ(opened, "http://example.com/a b");
    // A nil value opens nothing and gives false.
    EXPECT_FALSE(VkCommon::openURL(pf::Value()));
}

TEST_F(ScreensTest, OverlayNeedsAControllerAndIsShared) {
    // No window has been made yet, so no controller can host the overlay and the call returns
    // nullptr.
    EXPECT_EQ(VkCommon::showProgressOverlayTitle("t", "m", nullptr, false, 0), nullptr);
    makeWindow();
    auto overlay = VkCommon::showProgressOverlayTitle("Saving", "please wait", nullptr, true, 1.5f);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(VkCommon::progressOverlay(), overlay);
    EXPECT_EQ(overlay->mode(), pf::ProgressOverlayMode::Text);
    EXPECT_EQ(overlay->labelText(), "Saving");
    EXPECT_EQ(overlay->detailsLabelText(), "please wait");
    EXPECT_EQ(overlay->superview(), root->view().get());
    // The hide delay was 1.5, so advancing the manual clock by 2.5 goes past it.
    pf::RunLoop::main().advance(2.5);
    EXPECT_FALSE(overlay->isShowing());

    // Without texts the overlay keeps its mode; the spinner shortcut sets its own.
    auto again = VkCommon::showProgressOverlayTitle("", "", nullptr, false, 0);
    // After hiding, the next call reuses the same overlay, and with empty texts the overlay stays
    // in Text mode.
    EXPECT_EQ(again, overlay);
    EXPECT_EQ(again->mode(), pf::ProgressOverlayMode::Text);
    VkCommon::showProgressOverlayModeIndeterminateTitle("a", "", false);
    EXPECT_EQ(overlay->mode(), pf::ProgressOverlayMode::Indeterminate);
    VkCommon::hiddenProgressOverlay();
    pf::RunLoop::main().advance(1);
    EXPECT_FALSE(overlay->isShowing());
}

TEST_F(ScreensTest, CallsFromOtherThreadsReachTheMainThread) {
    makeWindow();
    std::thread([] {
        VkCommon::showProgressOverlayModeIndeterminateTitle("from", "worker", false);
        VkCommon::showAlertViewTitle("Title", "Message", "OK");
    }).join();
    // Calls from a worker are posted rather than run there, so nothing shows until the main run
    // loop is drained.
    EXPECT_TRUE(pf::UIAlertView::visibleAlerts().empty());
    pf::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(VkCommon::progressOverlay());
    EXPECT_EQ(VkCommon::progressOverlay()->labelText(), "from");
    const auto alerts = pf::UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title, "Title");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->cancelButtonIndex()), "OK");
}

TEST_F(ScreensTest, WorkBlockRunsOffTheMainThreadThenFinishes) {
    makeWindow();
    bool workedOffMain = false, finished = false;
    auto overlay = VkCommon::showProgressOverlayTitle(
        "Working", "", false, [&](const std::shared_ptr<pf::ProgressOverlay>&) { workedOffMain = !pf::RunLoop::isMainThread(); },
        [&] { finished = pf::RunLoop::isMainThread(); });
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(pf::RunLoop::main().waitForPost(5));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(workedOffMain);
    EXPECT_TRUE(finished);
    // Without a work block nothing is shown and the call returns nullptr.
    EXPECT_EQ(VkCommon::showProgressOverlayTitle("x", "", false, nullptr, [] {}), nullptr);
}

// What the caller's blocks hold is let go on the main thread, even when the worker is done with
// its copies after the main thread ran the finish block.
TEST_F(ScreensTest, WhatTheWorkAndFinishBlocksHoldIsLetGoOnTheMainThread) {
    makeWindow();
    testsupport::ReleaseWitness byWork, byFinish;
    bool finished = false;
    ASSERT_TRUE(VkCommon::showProgressOverlayTitle(
        "Working", "", false, [hold = byWork.hold()](const std::shared_ptr<pf::ProgressOverlay>&) { (void)hold; },
        [hold = byFinish.hold(), &finished] {
            (void)hold;
            finished = true;
        }));
    // Pumps the main loop until both captured handles have died; the ASSERT stops the test if that
    // never happens.
    ASSERT_TRUE(testsupport::runLoopUntil([&] { return byWork.died() && byFinish.died(); }));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(byWork.diedOnMainThread());
    EXPECT_TRUE(byFinish.diedOnMainThread());
}
