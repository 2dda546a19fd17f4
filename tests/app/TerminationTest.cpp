// The program's quit path, which runs however its window goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/program/Termination.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/support/TestSandbox.h"

namespace {

// Whoever watches for the end hears it once (the caches trim their folders then), and a write
// asked for before the end, held back on its writer's thread, is on the disk when the quit path
// returns.
TEST(TerminationTest, TheQuitPathTellsTheWatchersAndLandsTheWritesAskedFor) {
    testsupport::TempSandbox sandbox("termination");
    int heard = 0;
    auto watcher = std::make_shared<pf::Object>();
    pf::NotificationCenter::defaultCenter().addObserver(watcher, pf::kWillTerminateNotification, nullptr,
                                                        [&](const pf::Notification&) { ++heard; });
    const std::string path = pf::FileUtil::join(sandbox.path(), "late.bin");
    pf::WorkQueue writer("termination-test");
    {
        testsupport::HeldDiskWriters held;
        writer.async([path, ticket = pf::DiskWrites::begin()] {
            pf::DiskWrites::pass();
            pf::FileUtil::writeFileAtomically(path, std::string_view("kept"));
        });
        EXPECT_TRUE(program::terminateApplication(nullptr));
        EXPECT_EQ(1, heard);
        EXPECT_TRUE(std::filesystem::exists(path)) << "the held write landed before the quit path returned";
    }
    pf::NotificationCenter::defaultCenter().removeObserver(watcher.get());
}

}  // namespace
