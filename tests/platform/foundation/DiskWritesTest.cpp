#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkQueue.h"
#include "tests/platform/foundation/FoundationFixture.h"

namespace fs = std::filesystem;
using DiskWritesTest = FoundationTest;

namespace {

// A write as the platform's writers queue one: the ticket rides in the closure, and the writer
// passes the gate just before it touches the disk.
void queueWrite(pf::WorkQueue& queue, const std::string& path) {
    queue.async([path, ticket = pf::DiskWrites::begin()] {
        pf::DiskWrites::pass();
        pf::FileUtil::writeFileAtomically(path, std::string_view("picture"));
    });
}

}  // namespace

TEST_F(DiskWritesTest, AWaitReturnsAtOnceWhenIdleAndCountsAWriteUntilItRanOrWasDropped) {
    EXPECT_EQ(pf::DiskWrites::pending(), 0u);
    EXPECT_TRUE(pf::DiskWrites::waitUntilIdle(0));  // idle: no wait at all

    auto ticket = pf::DiskWrites::begin();
    auto copy = ticket;  // a closure copied on its way to the writer
    EXPECT_EQ(pf::DiskWrites::pending(), 1u);
    ticket.reset();
    EXPECT_EQ(pf::DiskWrites::pending(), 1u) << "a copy still lives";
    EXPECT_FALSE(pf::DiskWrites::waitUntilIdle(0)) << "bounded while a write is pending";
    copy.reset();
    EXPECT_TRUE(pf::DiskWrites::waitUntilIdle(0));

    // Work dropped unrun (its queue stops first) lets go of its ticket too.
    {
        pf::WorkQueue queue("disk-writes-test");
        queue.async([ticket = pf::DiskWrites::begin()] {});
    }
    EXPECT_EQ(pf::DiskWrites::pending(), 0u);
}

// A held writer stops before it writes; somebody starting to wait ends the hold, and the held
// write lands before the wait returns.
TEST_F(DiskWritesTest, AWaitEndsAHoldAndReturnsOnceTheHeldWriteLanded) {
    const std::string path = pf::FileUtil::join(root, "pictures/a.png");
    pf::WorkQueue writer("disk-writes-test");
    testsupport::HeldDiskWriters held;
    queueWrite(writer, path);
    EXPECT_EQ(pf::DiskWrites::pending(), 1u);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
    EXPECT_TRUE(fs::exists(path));
}

// A writer that gathers writes before it writes hears each wait that finds writes pending, so it
// can write at once, and hears nothing more once its listener has gone. From before it hears the
// wait until the wait returns, a gatherer that looks sees somebody waiting and does not gather.
TEST_F(DiskWritesTest, AGatheringWriterHearsEachWaitUntilItsListenerGoes) {
    int heard = 0;
    bool waitingWhenHeard = false;
    auto listener = pf::DiskWrites::onWait([&] {
        ++heard;
        waitingWhenHeard = pf::DiskWrites::waiting();
    });
    EXPECT_TRUE(pf::DiskWrites::waitUntilIdle(0));
    EXPECT_EQ(heard, 0) << "nothing pending: nobody to hurry";
    auto ticket = pf::DiskWrites::begin();
    EXPECT_FALSE(pf::DiskWrites::waiting());
    EXPECT_FALSE(pf::DiskWrites::waitUntilIdle(0));
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(waitingWhenHeard);
    EXPECT_FALSE(pf::DiskWrites::waiting()) << "the wait has returned";
    listener.reset();
    EXPECT_FALSE(pf::DiskWrites::waitUntilIdle(0));
    EXPECT_EQ(heard, 1);
}

// A test's sandbox goes only once the writes the test started have landed, so nothing makes
// its folders again afterwards; the root then goes back to the one before.
TEST_F(DiskWritesTest, ASandboxIsRemovedOnlyAfterItsWritesLanded) {
    pf::WorkQueue writer("disk-writes-test");
    std::optional<testsupport::TempSandbox> inner;
    inner.emplace("pf-found-inner");
    const std::string innerRoot = inner->path();
    {
        testsupport::HeldDiskWriters held;
        queueWrite(writer, pf::FileUtil::join(pf::Sandbox::cachesLocation(), "ImageCache/a.png"));
        inner.reset();
    }
    writer.sync([] {});  // whatever was still held has run by now
    EXPECT_FALSE(fs::exists(innerRoot)) << "a write after the removal made the sandbox again";
    EXPECT_EQ(pf::Sandbox::homePath(), root);
}

// The standard settings store follows the sandbox: loaded in one, it writes nothing into that
// one once it is gone, however the next test resets the store.
TEST_F(DiskWritesTest, TheSettingsStoreWritesNothingIntoARemovedSandbox) {
    std::string innerRoot;
    {
        testsupport::TempSandbox inner("pf-found-inner");
        innerRoot = inner.path();
        ASSERT_TRUE(pf::UserDefaults::standard().set("launches", pf::Value(3)));
    }
    pf::UserDefaults::resetStandard();  // what a fixture's set-up does
    EXPECT_FALSE(fs::exists(innerRoot));
    EXPECT_TRUE(pf::UserDefaults::standard().object("launches").isNil()) << "the store is this sandbox's";
}
