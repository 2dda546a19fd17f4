#pragma once
// A fixture for the core kit's stores and caches: its own sandbox folder (removed afterwards),
// a manual clock on the main run loop, an empty notification centre and a fresh standard
// user-defaults store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/CoreKit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/KeptEnvironment.h"
#include "tests/support/TestSandbox.h"

namespace kittest {

struct SandboxedTest : ::testing::Test {
    testsupport::KeptEnvironment environment;  // what a case sets (TZ...) goes with it
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>();
    std::optional<testsupport::TempSandbox> sandbox;
    std::string root;

    void SetUp() override {
        sandbox.emplace("kit1");
        root = sandbox->path();
        pf::RunLoop::installMain(clock);
        pf::NotificationCenter::resetDefault();
        vk::registerCoreKitClasses();
    }
    void TearDown() override { sandbox.reset(); }
    pf::RunLoop& loop() { return pf::RunLoop::main(); }
    // Runs main-queue work posted by other threads until `done` holds or a real-time bound
    // passes.
    template <class Pred>
    bool runUntil(Pred done, double realSeconds = 5) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            loop().runUntilIdle();
            if (done()) break;
            loop().waitForPost(realSeconds / 1000 * 10);
        }
        loop().runUntilIdle();
        return done();
    }
};

}  // namespace kittest
