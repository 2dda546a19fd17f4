/*
 * Each test gets its own ManualClock as the main run loop's clock and its own sandbox; root holds
 * the sandbox path. TearDown removes the sandbox.
 */
#pragma once
// A fresh main run loop on a manual clock and a temporary sandbox root per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSandbox.h"

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        sandbox.emplace("pf-svc");
        root = sandbox->path();
    }
    void TearDown() override { sandbox.reset(); }
    // Runs the main loop until done returns true or the time limit passes; the result reports
    // which.
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        return testsupport::runLoopUntil(done, seconds);
    }
    static unsigned permissions(const std::string& path) {
        struct stat st {};
        // 0xffff marks a failed stat, since a real mode masked with 0777 can never reach it.
        if (::stat(path.c_str(), &st) != 0) return 0xffff;
        return st.st_mode & 0777;
    }

    std::shared_ptr<pf::ManualClock> clock;
    std::optional<testsupport::TempSandbox> sandbox;
    std::string root;
};
