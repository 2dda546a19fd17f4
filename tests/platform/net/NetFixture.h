#pragma once
// Each network test gets a fresh main run loop on a manual clock, its own sandbox root and a
// fake API server on a loopback port. Waiting for worker threads goes through
// RunLoop::waitForPost with a bounded real time-out; nothing sleeps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/support/FakeApiServer.h"

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        std::string pattern = (std::filesystem::temp_directory_path() / "pf-net-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setenv("APP_SANDBOX_ROOT", root.c_str(), 1);
        pf::Reachability::shared().setForced(std::nullopt);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.stop();
        pf::Reachability::shared().setForced(std::nullopt);
        unsetenv("APP_SANDBOX_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Runs the main loop until `done` holds or `seconds` of real time pass.
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            pf::RunLoop::main().runUntilIdle();
            if (done()) return true;
            double left = std::chrono::duration<double>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            // Short slices: some conditions change on server threads without posting anything.
            pf::RunLoop::main().waitForPost(left < 0.01 ? left : 0.01);
        }
    }

    static unsigned permissions(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0xffff;
        return st.st_mode & 0777;
    }

    std::shared_ptr<pf::ManualClock> clock;
    std::string root;
    testsupport::FakeApiServer server;
};
