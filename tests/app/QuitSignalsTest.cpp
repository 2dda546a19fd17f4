// A signal asking the program to end (a process manager's SIGTERM, a closed terminal's SIGHUP,
// Ctrl+C's SIGINT) reaches the main run loop as one call to quit, and the program then ends by
// that signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/program/QuitSignals.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSandbox.h"

namespace {

struct sigaction handlingOf(int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now;
}

TEST(QuitSignalsTest, EachSignalAsksTheMainLoopToQuitOnceAndIsHandledAsBeforeAfterwards) {
    pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const struct sigaction before = handlingOf(signal);
        int quits = 0;
        {
            program::QuitSignals signals([&quits] { ++quits; });
            ASSERT_EQ(0, ::raise(signal));
            EXPECT_TRUE(testsupport::runLoopUntil([&] { return quits > 0; }));
            ASSERT_EQ(0, ::raise(signal));
            EXPECT_EQ(signal, signals.received());
        }
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(1, quits) << "a second signal while the program quits asks nothing more";
        EXPECT_EQ(before.sa_handler, handlingOf(signal).sa_handler);
    }
}

// Started with a signal ignored (nohup, a shell's background job), the program leaves it so.
TEST(QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(0, ::sigaction(SIGHUP, &ignore, &before));
    int quits = 0;
    {
        program::QuitSignals signals([&quits] { ++quits; });
        EXPECT_EQ(SIG_IGN, handlingOf(SIGHUP).sa_handler);
        ASSERT_EQ(0, ::raise(SIGHUP));
        ASSERT_EQ(0, ::raise(SIGTERM));  // handed on after the SIGHUP, had that been handed on
        EXPECT_TRUE(testsupport::runLoopUntil([&] { return quits > 0; }));
        EXPECT_EQ(SIGTERM, signals.received());
    }
    EXPECT_EQ(SIG_IGN, handlingOf(SIGHUP).sa_handler);
    ::sigaction(SIGHUP, &before, nullptr);
}

// Whoever started the program sees it ended by the signal, caught or not.
TEST(QuitSignalsTest, TheProgramEndsByTheSignalThatAskedIt) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EXIT(
            {
                program::QuitSignals signals([] {});
                program::endBySignal(signal);
            },
            ::testing::KilledBySignal(signal), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
