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
#include "tests/support/TestSandbox.h"

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        sandbox.emplace("pf-net");
        root = sandbox->path();
        pf::Reachability::shared().setForced(std::nullopt);
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.stop();
        pf::Reachability::shared().setForced(std::nullopt);
        sandbox.reset();
    }

    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        return testsupport::runLoopUntil(done, seconds);
    }

    static unsigned permissions(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0xffff;
        return st.st_mode & 0777;
    }

    std::shared_ptr<pf::ManualClock> clock;
    std::optional<testsupport::TempSandbox> sandbox;
    std::string root;
    testsupport::FakeApiServer server;
};
