#pragma once
// A fresh main run loop on a manual clock and a temporary sandbox root per test.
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

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        std::string pattern = (std::filesystem::temp_directory_path() / "pf-svc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setenv("APP_SANDBOX_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("APP_SANDBOX_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            pf::RunLoop::main().runUntilIdle();
            if (done()) return true;
            double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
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
};
