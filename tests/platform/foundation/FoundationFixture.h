#pragma once
// Every foundation test starts from a fresh main run loop on a manual clock, an empty
// notification centre and its own temporary sandbox root (with a fresh standard settings store).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSandbox.h"

class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<pf::ManualClock>();
        pf::RunLoop::installMain(clock);
        pf::NotificationCenter::resetDefault();
        sandbox.emplace("pf-found");
        root = sandbox->path();
    }
    void TearDown() override { sandbox.reset(); }

    pf::RunLoop& loop() { return pf::RunLoop::main(); }

    std::shared_ptr<pf::ManualClock> clock;
    std::optional<testsupport::TempSandbox> sandbox;
    std::string root;
};
