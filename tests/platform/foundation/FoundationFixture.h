#pragma once
// Every foundation test starts from a fresh main run loop on a manual clock, an empty
// notification centre and its own temporary sandbox root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        pf::NotificationCenter::resetDefault();
        std::string pattern = (std::filesystem::temp_directory_path() / "pf-found-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setenv("APP_SANDBOX_ROOT", root.c_str(), 1);
        pf::UserDefaults::resetStandard();
    }
    void TearDown() override {
        pf::UserDefaults::resetStandard();
        unsetenv("APP_SANDBOX_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    pf::RunLoop& loop() { return pf::RunLoop::main(); }

    std::shared_ptr<pf::ManualClock> clock;
    std::string root;
};
