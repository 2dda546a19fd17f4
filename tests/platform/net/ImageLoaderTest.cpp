/*
 * Tests for the image loader, each on the fixture's sandbox, manual clock and fake server. SetUp
 * builds a request centre with its own store folder, then a loader whose config points at that
 * centre, and decodes a fixture PNG as the shared placeholder so results can be compared by
 * pointer. The tests drive setImage through FakeView, or load directly, and check what reached
 * each view, how many requests the server saw and what was left on disk. The disk-bounds subclass
 * plants cache files with chosen sizes and ages, then checks which ones cleanDisk keeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/ImageLoader.h"
#include "tests/platform/net/NetFixture.h"

using testsupport::Fault;

namespace {

// Stands in for an image view: records every picture it is given.
struct FakeView : pf::Object {
    // Every image handed to the view's setter, in order: the placeholder first, then any result.
    std::vector<pf::ImagePtr> shown;
    // Null until the setter has been called at least once.
    pf::ImagePtr current() const { return shown.empty() ? nullptr : shown.back(); }
};

}  // namespace

class ImageLoaderTest : public NetTest {
protected:
    // The centre is made before the loader because the loader's config holds the raw pointer
    // centre.get().
    void SetUp() override {
        NetTest::SetUp();
        pf::HttpRequestCentre::Config c;
        c.storeFolder = root + "/Library/Caches/RequestStore";
        centre = std::make_unique<pf::HttpRequestCentre>(c);
        loader = makeLoader();
        auto png = pf::FileUtil::readFile(testsupport::FakeApiServer::defaultFixturesDir() + "/images/sample.png");
        ASSERT_TRUE(png);
        placeholder = pf::WebImage::decode(*png).image;
        ASSERT_TRUE(placeholder);
    }
    void TearDown() override {
        // The loader goes first because it still points at the centre.
        loader.reset();
        centre.reset();
        NetTest::TearDown();
    }
    // Each call gives a loader with an empty memory cache but the same disk folder, which the disk
    // part of the first test relies on.
    std::unique_ptr<pf::ImageLoader> makeLoader() {
        pf::ImageLoader::Config c;
        c.diskFolder = root + "/Library/Caches/ImageCache";
        c.centre = centre.get();
        // Named, not left to the process-wide default: once an image view has loaded a picture
        // in this process, the default makes the views' pictures instead.
        c.decoder = &pf::WebImage::decode;
        return std::make_unique<pf::ImageLoader>(c);
    }
    // The setter lambda captures the view by reference, so the view must outlive the load; the
    // progress callback is left empty.
    void show(FakeView& view, const std::string& url, unsigned options = pf::ImageOptions::None,
              pf::ImageCompletion done = {}) {
        loader->setImage(
            view, url, placeholder, options, [&view](const pf::ImagePtr& image) { view.shown.push_back(image); },
            {}, std::move(done));
    }

    std::unique_ptr<pf::HttpRequestCentre> centre;
    std::unique_ptr<pf::ImageLoader> loader;
    pf::ImagePtr placeholder;
};

TEST_F(ImageLoaderTest, TenViewsShareOneDownloadAndASecondLoadSendsNothing) {
    const std::string url = server.url("/images/goods1.png");
    std::vector<std::shared_ptr<FakeView>> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(std::make_shared<FakeView>());
        show(*views.back(), url);
        EXPECT_EQ(views.back()->current(), placeholder);  // placeholder at once
    }
    // Done once no view still shows the placeholder, meaning every one has received the download.
    ASSERT_TRUE(waitUntil([&] {
        for (auto& v : views)
            if (v->current() == placeholder) return false;
        return true;
    }));
    // Ten views asking for one address led to a single request on the server.
    EXPECT_EQ(server.requestCount("/images/goods1.png"), 1u);
    for (auto& v : views) {
        ASSERT_TRUE(v->current());
        auto image = std::dynamic_pointer_cast<pf::WebImage>(v->current());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 300);
    }
    auto first = views[0]->current();

    // Memory: shown before setImage returns, no request.
    auto again = std::make_shared<FakeView>();
    // A memory hit: the test checks the view right after show returns, with no waiting.
    show(*again, url);
    EXPECT_EQ(again->current(), first);
    EXPECT_EQ(server.requestCount(), 1u);

    // Disk: a new loader with an empty memory reads the file, still no request.
    loader = makeLoader();
    auto fromDisk = std::make_shared<FakeView>();
    pf::ImageCacheType from = pf::ImageCacheType::None;
    show(*fromDisk, url, pf::ImageOptions::None,
         [&](const pf::ImagePtr&, const std::optional<pf::HttpError>&, pf::ImageCacheType f, const std::string&) {
             from = f;
         });
    ASSERT_TRUE(waitUntil([&] { return fromDisk->current() != placeholder; }));
    EXPECT_EQ(from, pf::ImageCacheType::Disk);
    EXPECT_EQ(server.requestCount(), 1u);
    // 0600 means read and write for the owner only.
    EXPECT_EQ(permissions(loader->diskPath(url)), 0600u);
}

TEST_F(ImageLoaderTest, FailuresLeaveThePlaceholder) {
    server.addFile("/images/not-a-picture.png", "<html>nope</html>", "image/png");
    server.setFault("/images/dropped.png", "", Fault::drop());
    // A missing file, a body that is not a picture although it is served as image/png, and a
    // dropped connection: three ways a load can fail.
    for (const char* path : {"/images/missing.png", "/images/not-a-picture.png", "/images/dropped.png"}) {
        SCOPED_TRACE(path);
        auto view = std::make_shared<FakeView>();
        bool done = false;
        std::optional<pf::HttpError> error;
        show(*view, server.url(path), pf::ImageOptions::None,
             [&](const pf::ImagePtr& image, const std::optional<pf::HttpError>& e, pf::ImageCacheType,
                 const std::string&) {
                 done = true;
                 error = e;
                 EXPECT_FALSE(image);
             });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(error);
        // A size of one means the setter was called only for the placeholder, so a failure never
        // calls it again.
        ASSERT_EQ(view->shown.size(), 1u);
        EXPECT_EQ(view->current(), placeholder);
        // A failed load leaves nothing in the disk cache.
        EXPECT_FALSE(pf::FileUtil::exists(loader->diskPath(server.url(path))));
    }
}

// As in the program: a loader made without a centre, and the application's requests through
// the shared centre. A slow picture host holds every picture connection, and a request of the
// application still reaches the server at once.
TEST_F(ImageLoaderTest, PicturesNeverHoldTheApplicationsRequestsBack) {
    // With no centre and no decoder set, the loader uses its own connections, as the shared loader
    // of the program does.
    pf::ImageLoader::Config config;
    config.diskFolder = root + "/pictures";
    auto pictures = std::make_unique<pf::ImageLoader>(config);
    server.setFault("/images/goods1.png", "", Fault::hold());
    std::vector<std::shared_ptr<pf::ImageLoadOperation>> loads;
    // A distinct query on each address keeps the loads from being merged into a single download,
    // as the ten views were in the first test.
    for (int i = 0; i < 16; ++i)
        loads.push_back(pictures->load(server.url("/images/goods1.png?n=" + std::to_string(i)), 0, {}, {}));
    // The loader keeps to its limit of connections at once.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == pf::ImageLoader::kConnections; }));
    bool answered = false;
    // Both callbacks set the flag because the test only asks whether the request was answered at
    // all, not whether it succeeded.
    pf::HttpRequestCentre::shared().get(
        server.url("/user.php?action=getself"), 0, [&](const pf::HttpResponse&, const pf::Bytes&) { answered = true; },
        [&](const pf::HttpResponse&, const pf::HttpError&) { answered = true; }, false);
    EXPECT_TRUE(waitUntil([&] { return answered; }, 5.0));
    // The held count has not changed, so the application's request did not take one of the picture
    // connections.
    EXPECT_EQ(server.heldCount(), static_cast<std::size_t>(pf::ImageLoader::kConnections));
    // The operations are dropped before the loader that made them.
    loads.clear();
    pictures.reset();
}

TEST_F(ImageLoaderTest, MemoryOnlyPicturesNeverReachTheDisk) {
    const std::string url = server.url("/images/task1.jpg");
    auto view = std::make_shared<FakeView>();
    show(*view, url, pf::ImageOptions::CacheMemoryOnly);
    ASSERT_TRUE(waitUntil([&] { return view->current() != placeholder; }));
    ASSERT_TRUE(view->current());
    // Memory still holds the picture even though nothing was written to disk.
    EXPECT_TRUE(loader->imageFromMemory(url));
    EXPECT_FALSE(pf::FileUtil::exists(loader->diskPath(url)));
}

// A loader without a folder of its own (the shared one) keeps its pictures in the caches of the
// sandbox in use when it writes them, so one made in an earlier sandbox never writes into that
// one again; and a picture counts as a disk write until it is on the disk.
TEST_F(ImageLoaderTest, WithoutAFolderPicturesGoToTheSandboxInUse) {
    pf::ImageLoader::Config config;
    config.centre = centre.get();
    config.decoder = &pf::WebImage::decode;
    // Built before `later` exists and given no folder, so where it writes depends on the sandbox
    // in use when it writes.
    auto loaderOfEarlierSandbox = std::make_unique<pf::ImageLoader>(config);
    testsupport::TempSandbox later("pf-net-later");
    const std::string downloaded = server.url("/images/goods1.png");
    const std::string stored = server.url("/images/stored.png");
    auto view = std::make_shared<FakeView>();
    loaderOfEarlierSandbox->setImage(*view, downloaded, placeholder, pf::ImageOptions::None,
                                     [&view](const pf::ImagePtr& image) { view->shown.push_back(image); });
    ASSERT_TRUE(waitUntil([&] { return view->current() != placeholder; }));
    // The downloaded picture's write must finish first, or it would make the pending count below
    // more than 1.
    ASSERT_TRUE(testsupport::waitForDiskWrites());
    {
        // While held, the stored picture's write is checked as exactly one pending write before
        // the test waits for it to finish.
        testsupport::HeldDiskWriters held;
        auto png = pf::FileUtil::readFile(testsupport::FakeApiServer::defaultFixturesDir() + "/images/sample.png");
        ASSERT_TRUE(png);
        loaderOfEarlierSandbox->store(stored, placeholder, *png);
        EXPECT_EQ(pf::DiskWrites::pending(), 1u);
        ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
    }
    // The trailing slash makes the prefix check match this folder only, not a sibling whose name
    // starts the same way.
    const std::string pictures = later.path() + "/Library/Caches/ImageCache/";
    for (const std::string& url : {downloaded, stored}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(loaderOfEarlierSandbox->diskPath(url).starts_with(pictures));
        EXPECT_TRUE(pf::FileUtil::exists(loaderOfEarlierSandbox->diskPath(url)));
    }
    // root belongs to the earlier sandbox, and no cache folder was ever made there.
    EXPECT_FALSE(std::filesystem::exists(root + "/Library/Caches/ImageCache"));
}

TEST_F(ImageLoaderTest, ANewAddressForTheSameViewWithdrawsTheOldOne) {
    // The hold keeps goods2's download in flight while the view is moved to goods3.
    server.setFault("/images/goods2.png", "", Fault::hold());
    auto view = std::make_shared<FakeView>();
    show(*view, server.url("/images/goods2.png"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    show(*view, server.url("/images/goods3.png"));
    ASSERT_TRUE(waitUntil([&] { return view->current() != placeholder; }));
    server.releaseHeld();
    // After releasing the hold, the test waits until the centre has nothing pending and then
    // drains the main loop, so a late goods2 result would have had its chance to reach the view.
    ASSERT_TRUE(waitUntil([&] { return centre->pendingCount() == 0; }));
    pf::RunLoop::main().runUntilIdle();
    // placeholder, placeholder, goods3: the held picture never lands on the view.
    ASSERT_EQ(view->shown.size(), 3u);
    EXPECT_EQ(loader->downloadCount(), 0u);
    // The withdrawn picture is not kept in memory either, even though the server did answer it.
    EXPECT_FALSE(loader->imageFromMemory(server.url("/images/goods2.png")));
}

TEST_F(ImageLoaderTest, ReportsProgressOnTheMainThread) {
    std::uint64_t lastReceived = 0, lastExpected = 0;
    bool onMain = true, done = false;
    auto op = loader->load(
        server.url("/images/ad.jpg"), pf::ImageOptions::None,
        [&](std::uint64_t received, std::uint64_t expected) {
            // Once any progress call arrives off the main thread, this stays false.
            onMain = onMain && pf::RunLoop::isMainThread();
            lastReceived = received;
            lastExpected = expected;
        },
        [&](const pf::ImagePtr& image, const std::optional<pf::HttpError>&, pf::ImageCacheType, const std::string&) {
            done = true;
            EXPECT_TRUE(image);
        });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(onMain);
    EXPECT_GT(lastReceived, 0u);
    // The last report has received equal to expected, so the final progress call covers the whole
    // body.
    EXPECT_EQ(lastReceived, lastExpected);
}

// ----- the disk cache's bounds -----

class ImageDiskBoundsTest : public ImageLoaderTest {
protected:
    static constexpr double kDay = 24 * 3600.0;

    // A cache file of `size` bytes last written `ageDays` before the manual clock's wall time.
    std::string putFile(const std::string& name, std::size_t size, double ageDays) {
        std::filesystem::create_directories(folder());
        std::string path = folder() + "/" + name;
        EXPECT_TRUE(pf::FileUtil::writeFileAtomically(path, pf::Bytes(size, 'x'), 0600));
        // Fractional seconds are turned into a system_clock time point, then into file_clock
        // through from_sys, which is the type last_write_time takes.
        auto wall = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(clock->wallTime() - ageDays * kDay));
        std::filesystem::last_write_time(
            path, std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(wall)));
        return path;
    }
    std::string folder() const { return root + "/Library/Caches/ImageCache"; }
    // Same folder as makeLoader but with a size bound and no decoder, since these tests only clean
    // the disk.
    std::unique_ptr<pf::ImageLoader> makeBoundedLoader(std::uint64_t maxBytes) {
        pf::ImageLoader::Config c;
        c.diskFolder = folder();
        c.centre = centre.get();
        c.maxDiskBytes = maxBytes;
        return std::make_unique<pf::ImageLoader>(c);
    }
};

TEST_F(ImageDiskBoundsTest, CleanDiskDropsExpiredFilesThenTheOldestUntilUnderHalf) {
    pf::ImageLoader::Config defaults;
    // The defaults are 7 days, and 100 << 20 = 104,857,600 bytes.
    EXPECT_EQ(defaults.maxDiskAgeSeconds, 7 * kDay);
    EXPECT_EQ(defaults.maxDiskBytes, 100u << 20);

    loader = makeBoundedLoader(1000);
    struct Case {
        const char* name;
        std::size_t size;
        double ageDays;
        bool kept;
    };
    // After the expired file goes, 1,200 bytes remain over a 1,000-byte bound: the oldest go
    // until less than 500 are left.
    const Case cases[] = {
        {"expired", 100, 7.5, false},
        {"oldest", 400, 6.5, false},
        {"older", 400, 2, false},
        {"newest", 400, 1, true},
    };
    // Traced: 1,300 bytes; expired is 7.5 days old against 7 and goes, leaving 1,200 over 1,000;
    // oldest goes, leaving 800, still not under 500; older goes, leaving 400, so the cleaning
    // stops and newest is kept.
    for (const auto& c : cases) putFile(c.name, c.size, c.ageDays);

    bool done = false, onMain = false;
    loader->cleanDisk([&] {
        done = true;
        onMain = pf::RunLoop::isMainThread();
    });
    // The callback has not run yet when cleanDisk returns.
    EXPECT_FALSE(done);  // the work runs off the main thread
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(onMain);
    for (const auto& c : cases) EXPECT_EQ(pf::FileUtil::exists(folder() + "/" + c.name), c.kept) << c.name;

    // Under the size bound only age counts; time moving on makes a kept file expire.
    clock->advance(6.5 * kDay);
    std::string young = putFile("young", 10, 0);
    done = false;
    loader->cleanDisk([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // newest was 1 day old; after 6.5 more it is 7.5 days old, past the 7-day limit, while young
    // is 0 days old and 10 bytes, well under the bound.
    EXPECT_FALSE(pf::FileUtil::exists(folder() + "/newest"));
    EXPECT_TRUE(pf::FileUtil::exists(young));
}

TEST_F(ImageDiskBoundsTest, LeavingTheForegroundCleansTheDisk) {
    // The same two files are written again on each pass, so each notification gets its own expired
    // file to remove.
    for (const char* name : {pf::kDidEnterBackgroundNotification, pf::kWillTerminateNotification}) {
        SCOPED_TRACE(name);
        std::string expired = putFile("expired", 10, 8);
        std::string fresh = putFile("fresh", 10, 1);
        pf::NotificationCenter::defaultCenter().post(name);
        // The test waits only for the 8-day file to go, then checks that the 1-day file survived
        // the same cleaning.
        ASSERT_TRUE(waitUntil([&] { return !pf::FileUtil::exists(expired); }));
        EXPECT_TRUE(pf::FileUtil::exists(fresh));
    }
}
