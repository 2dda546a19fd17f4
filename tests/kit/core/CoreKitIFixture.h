#pragma once
// A fixture for the core kit's stores and caches: its own sandbox folder (removed afterwards),
// a manual clock on the main run loop, an empty notification centre and a fresh standard
// user-defaults store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/core/CoreKit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

namespace kittest {

struct SandboxedTest : ::testing::Test {
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>();
    std::string root;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kit1-XXXXXX").string();
        root = mkdtemp(pattern.data());
        setenv(pf::Sandbox::kRootVariable, root.c_str(), 1);
        pf::RunLoop::installMain(clock);
        pf::NotificationCenter::resetDefault();
        pf::UserDefaults::resetStandard();
        vk::registerCoreKitClasses();
    }
    void TearDown() override {
        pf::UserDefaults::resetStandard();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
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
