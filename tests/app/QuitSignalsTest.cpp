// A signal asking the program to end (a process manager's SIGTERM, a closed terminal's SIGHUP,
// Ctrl+C's SIGINT) reaches the main run loop as one call to quit, and the program then ends by
// that signal; a second one ends it at once, unless it is a hang-up again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/program/QuitSignals.h"
#include "app/program/Termination.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSandbox.h"

namespace {

struct sigaction handlingOf(int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now;
}

// Also when the signal comes during start-up, before there is anything to quit: it is kept, and
// the quit follows as soon as the program says how to quit.
TEST(QuitSignalsTest, EachSignalAsksTheMainLoopToQuitOnceAndIsHandledAsBeforeAfterwards) {
    pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
    for (const bool duringStartUp : {false, true}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (duringStartUp ? ", during start-up" : ""));
            const struct sigaction before = handlingOf(signal);
            int quits = 0;
            {
                program::QuitSignals signals(duringStartUp ? nullptr : std::function<void()>([&quits] { ++quits; }));
                ASSERT_EQ(0, ::raise(signal));
                EXPECT_EQ(signal, signals.received());
                if (duringStartUp) signals.setQuit([&quits] { ++quits; });
                EXPECT_TRUE(testsupport::runLoopUntil([&] { return quits > 0; }));
            }
            pf::RunLoop::main().runUntilIdle();
            EXPECT_EQ(1, quits);
            EXPECT_EQ(before.sa_handler, handlingOf(signal).sa_handler);
        }
    }
}

// The quit path under way (waiting for a write to land), the user asks again, from anywhere: the program ends at once, by the second signal. A hang-up after
// the first signal is not the user asking again (a closing terminal hangs up twice, the kernel and
// then the shell): the quit path runs to its end.
TEST(QuitSignalsTest, ASecondSignalWhileTheQuitPathRunsEndsTheProgramAtOnceByThatSignalButAHangUpDoesNot) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int first;
        int second;
        bool endsAtOnce;
    };
    for (const Case& c : {Case{SIGINT, SIGINT, true}, Case{SIGTERM, SIGINT, true}, Case{SIGHUP, SIGTERM, true},
                          Case{SIGHUP, SIGHUP, false}, Case{SIGINT, SIGHUP, false}, Case{SIGTERM, SIGHUP, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
        const auto ended = [&c](int status) {
            return c.endsAtOnce ? ::testing::KilledBySignal(c.second)(status) : ::testing::ExitedWithCode(0)(status);
        };
        EXPECT_EXIT(
            {
                // As a terminal starts a program, whatever the test runner was started with.
                for (const int number : {c.first, c.second}) ::signal(number, SIG_DFL);
                pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
                pf::DiskWrites::Ticket unlanded = pf::DiskWrites::begin();
                // Sent to the process as the quit path starts waiting for the writes, which land
                // right after: a signal that ends the program has ended it by then.
                const pf::DiskWrites::Listener again = pf::DiskWrites::onWait([&c, &unlanded] {
                    ::kill(::getpid(), c.second);
                    unlanded.reset();
                });
                bool quitPathRan = false;
                program::QuitSignals signals([&quitPathRan] {
                    program::terminateApplication(nullptr);
                    quitPathRan = true;
                });
                ::kill(::getpid(), c.first);
                testsupport::runLoopUntil([&] { return quitPathRan; });
                std::_Exit(quitPathRan ? 0 : 1);
            },
            ended, "");
    }
    GTEST_FLAG_SET(death_test_style, style);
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

// Whoever started the program sees it ended by the signal, caught or not, and its standard error
// says the quit path ran.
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
            ::testing::KilledBySignal(signal), std::string(": quit on SIG") + sigabbrev_np(signal) + "\n");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
