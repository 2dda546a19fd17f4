/*
 * Exercises the kit's three caching layers and its dispatch helper against a sandboxed fixture
 * with a controllable clock and main loop. VkMemoryCache is checked for evicting its oldest key
 * when it reaches its count bound and for emptying on a memory-warning notification. VkFileCache
 * is checked for turning keys into file names inside its own folder, for storing bytes, text and
 * record archives, and for cleaning by age and by total size. VkObjectCache is checked for
 * layering memory over disk, so that a fresh memory level over the same folder still finds saved
 * records. Background work is awaited by syncing an empty block onto its queue, by running the
 * loop, or by waiting for the disk-write counter to reach idle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "CoreKitIFixture.h"
#include "kit/core/NSString+Vk.h"
#include "kit/core/VkFileCache.h"
#include "kit/core/VkGCD.h"
#include "kit/core/VkMemoryCache.h"
#include "kit/core/VkObjectCache.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/runtime/Record.h"

namespace fs = std::filesystem;

namespace {

// A record with two string fields, title and img, stored as an archive in these tests; OtherRecord
// below is a second class, used to check that decoding matches only the class that was stored.
class GameAd : public pf::Record {
    PF_OBJECT(GameAd, pf::Record)
};
void GameAd::declareClass(pf::ClassBuilder<GameAd>& c) { c.field("title", "NSString").field("img", "NSString"); }
class OtherRecord : public pf::Record {
    PF_OBJECT(OtherRecord, pf::Record)
};
void OtherRecord::declareClass(pf::ClassBuilder<OtherRecord>& c) { c.field("x", "NSString"); }

// Builds a GameAd with only its title set; img stays unset.
std::shared_ptr<GameAd> ad(const char* title) {
    auto a = std::make_shared<GameAd>();
    a->set("title", title);
    return a;
}

struct Caches : kittest::SandboxedTest {
    void SetUp() override {
        kittest::SandboxedTest::SetUp();
        // Both record classes are registered before each test, so both are known to the runtime
        // whenever archives are written or read by class.
        pf::Class::registerClass(GameAd::staticClass());
        pf::Class::registerClass(OtherRecord::staticClass());
    }
    // Writes a file of `size` bytes whose modification time is `ago` seconds before the clock.
    void writeAged(const std::string& path, std::size_t size, double ago) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        // The time comes from the fixture's clock, the same clock the cleaners see when a test
        // calls clock->advance. Only whole seconds are kept, because tv_nsec is set to zero.
        const double when = clock->wallTime() - ago;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        // With flags 0, the first entry sets the access time and the second sets the modification
        // time; both get the same aged value.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    void clean(vk::VkFileCache& cache) {
        bool done = false;
        // The completion runs asynchronously, so runUntil pumps the loop until the flag flips, and
        // the test fails if it never does.
        cache.cleanDiskWithCompletionBlock([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
};

TEST_F(Caches, MemoryCacheEvictsOldestAndReplacesHeldKeys) {
    auto cache = vk::VkMemoryCache::create();
    // A default cache gets 48 inserts, but the count stays at 47, so the first key, k0, is the one
    // evicted. cacheKeys lists keys oldest first, so it now starts at k1.
    for (int i = 0; i < 48; ++i) cache->setObject(i, "k" + std::to_string(i));
    EXPECT_EQ(cache->cachedCount(), 47u);
    EXPECT_FALSE(cache->hasObjectForKey("k0"));
    EXPECT_EQ(cache->objectForKey("k47").intValue(), 47);
    EXPECT_EQ(cache->cacheKeys().at(0).text(), "k1");

    // A held key is replaced, not duplicated, and becomes the newest.
    cache->setObject("again", "k1");
    EXPECT_EQ(cache->cachedCount(), 47u);
    EXPECT_EQ(cache->cacheKeys().size(), 47u);
    EXPECT_EQ(cache->cacheKeys().at(46).text(), "k1");
    EXPECT_EQ(cache->objectForKey("k1").text(), "again");
    cache->setObject("x", "new");
    EXPECT_FALSE(cache->hasObjectForKey("k2"));  // the oldest went, not the replaced one
    EXPECT_TRUE(cache->hasObjectForKey("k1"));
    EXPECT_EQ(cache->cacheObjs().size(), 47u);

    // Removing a held key drops the count by one, and removing an absent key changes nothing, so
    // 47 becomes 46.
    cache->removeObjectForKey("k1");
    cache->removeObjectForKey("absent");
    EXPECT_EQ(cache->cachedCount(), 46u);
    // A nil value or a nil key is ignored rather than stored, so the count stays at 46.
    cache->setObject(pf::Value(), "nil");
    cache->setObject(1, pf::Value());
    EXPECT_EQ(cache->cachedCount(), 46u);
    cache->removeAllObjects();
    EXPECT_EQ(cache->cachedCount(), 0u);
}

TEST_F(Caches, MemoryCacheWithTinyBounds) {
    // Bounds of 0, 1 and 2 all behave alike here: after two inserts only the newer key, b,
    // remains, so even a zero bound keeps one entry.
    for (std::uint64_t bound : {0u, 1u, 2u}) {
        auto cache = vk::VkMemoryCache::create();
        cache->setMaxCacheCount(bound);
        cache->setObject(1, "a");
        cache->setObject(2, "b");
        EXPECT_EQ(cache->cachedCount(), 1u) << bound;
        EXPECT_EQ(cache->objectForKey("b").intValue(), 2) << bound;
    }
}

TEST_F(Caches, MemoryWarningEmptiesOnlyCachesThatAsk) {
    auto clears = vk::VkMemoryCache::create();
    auto keeps = vk::VkMemoryCache::create();
    // Caches empty themselves on a memory warning by default; this one opts out.
    keeps->setClearWhenMemoryLow(false);
    clears->setObject(1, "a");
    keeps->setObject(1, "a");
    // The post is handled at once: both counts are checked right after it, without running the
    // loop.
    pf::NotificationCenter::defaultCenter().post(pf::kDidReceiveMemoryWarningNotification);
    EXPECT_EQ(clears->cachedCount(), 0u);
    EXPECT_EQ(keeps->cachedCount(), 1u);
}

TEST_F(Caches, FileCacheRefusesKeysThatLeaveItsFolder) {
    auto cache = vk::VkFileCache::create("unit");
    // Keys with a separator, a parent or current-directory name, an absolute path, or no text at
    // all get no file name, so writes to them are dropped and reads of them miss.
    for (const char* key : {"../escape", "a/b", "/etc/passwd", "..", ".", ""}) {
        cache->setObject("data", key);
        EXPECT_FALSE(cache->fileNameForKey(key)) << key;
        EXPECT_FALSE(cache->hasObjectForKey(key)) << key;
        EXPECT_TRUE(cache->objectForKey(key).isNil()) << key;
    }
    // Nothing landed next to the cache folder, and the cache folder itself stays empty.
    EXPECT_FALSE(fs::exists(fs::path(pf::Sandbox::cachesPath()) / "escape"));
    EXPECT_EQ(cache->getDiskCount(), 0u);
}

// A key is a file name: one the file system can hold is stored whole, right up to its limit
// (the atomic write's temporary name must fit too); a longer one is refused for reading and
// writing alike, so it is never reported present and never leaves a stray file.
TEST_F(Caches, FileCacheKeysUpToTheFileNameLimit) {
    auto cache = vk::VkFileCache::create("unit");
    std::string wide;
    // Each of these characters takes three UTF-8 bytes, so 85 × 3 reaches the limit; the limit is
    // counted in bytes, not characters.
    for (int i = 0; i < 85; ++i) wide += "商";  // 255 bytes
    const struct {
        std::string key;
        bool stored;
    } cases[] = {
        {std::string(247, 'k'), true}, {std::string(255, 'k'), true}, {wide, true},
        {std::string(256, 'k'), false}, {wide + "x", false}, {std::string(4096, 'k'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.size());
        // Each key is written twice, first as text and then as a record archive under the same
        // name, and it is read back both ways.
        cache->setObject("data", c.key);
        EXPECT_EQ(cache->fileNameForKey(c.key).has_value(), c.stored);
        EXPECT_EQ(cache->hasObjectForKey(c.key), c.stored);
        const pf::Value read = cache->objectForKey(c.key);
        EXPECT_EQ(std::string(read.bytes().begin(), read.bytes().end()), c.stored ? "data" : "");
        cache->setObject(pf::Value(ad("长")), c.key);
        EXPECT_EQ(cache->objectForKey(c.key, &GameAd::staticClass()).isNil(), !c.stored);
    }
    // Three keys were stored and each was rewritten once, yet there are still only three files,
    // and the refused keys added none.
    EXPECT_EQ(cache->getDiskCount(), 3u);  // no temporary file left behind
}

// A refused key is logged once, by its length and a short digest: a key may hold a secret, so
// its text never reaches the log. A nil key is ignored without a word.
TEST_F(Caches, FileCacheLogsEachRefusedKeyOnceWithoutTheKey) {
    auto cache = vk::VkFileCache::create("unit");
    // A 13-byte prefix plus 290 filler bytes makes 303, the length the log is expected to report.
    const std::string longKey = "token-SECRET-" + std::string(290, 'k');  // 303 bytes
    const std::string pathKey = "../SECRET";
    testing::internal::CaptureStderr();
    // Across two rounds, each refused key meets setObject, objectForKey and hasObjectForKey, six
    // refusals in all, yet it must appear in the log only once.
    for (int i = 0; i < 2; ++i) {
        for (const std::string& key : {longKey, pathKey}) {
            cache->setObject("data", key);
            cache->objectForKey(key);
            cache->hasObjectForKey(key);
        }
        cache->setObject("data", pf::Value());
    }
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
    const auto count = [&logged](const std::string& text) {
        std::size_t n = 0;
        for (auto at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(2u, count("refused key")) << logged;
    EXPECT_EQ(1u, count("303 bytes (")) << logged;
    // The path key ../SECRET is 9 bytes long; each refused key gives exactly one line that carries
    // its length.
    EXPECT_EQ(1u, count("9 bytes (")) << logged;
}

TEST_F(Caches, FileCacheStoresDataTextAndRecords) {
    auto cache = vk::VkFileCache::create("unit");
    EXPECT_EQ(cache->diskCachePath(), pf::FileUtil::join(pf::Sandbox::cachesPath(), "unit"));
    // The default maximum age is 604800 seconds, which is seven days of 86400 seconds.
    EXPECT_DOUBLE_EQ(cache->maxCacheAge(), 604800);
    cache->setObject(pf::Value::data(pf::Bytes{1, 2, 3}), "bytes");
    cache->setObject("文字", "text");
    cache->setObject(pf::Value(ad("广告")), "record");
    EXPECT_EQ(cache->objectForKey("bytes").bytes(), (pf::Bytes{1, 2, 3}));
    const pf::Value text = cache->objectForKey("text");
    EXPECT_EQ(std::string(text.bytes().begin(), text.bytes().end()), "文字");
    EXPECT_EQ(cache->objectForKey("record", &GameAd::staticClass()).as<GameAd>()->get("title").text(), "广告");
    EXPECT_TRUE(cache->objectForKey("record", &OtherRecord::staticClass()).isNil());  // only as its class
    EXPECT_TRUE(cache->objectForKey("text", &GameAd::staticClass()).isNil());         // not an archive
    // Read without a class, the archive is returned as its raw bytes.
    EXPECT_TRUE(cache->objectForKey("record").isData());
    EXPECT_EQ(cache->getDiskCount(), 3u);
    // Three bytes of data plus the six UTF-8 bytes of the text already exceed five, before the
    // archive is even counted.
    EXPECT_GT(cache->getSize(), 5u);
    // Storing nil under a key deletes its file: after this and the removal of text, one file is
    // left.
    cache->setObject(pf::Value(), "bytes");
    EXPECT_FALSE(cache->hasObjectForKey("bytes"));
    cache->removeObjectForKey("text");
    cache->removeObjectForKey("never-there");
    EXPECT_EQ(cache->getDiskCount(), 1u);
    bool cleared = false;
    cache->clearDiskOnCompletion([&] { cleared = true; });
    ASSERT_TRUE(runUntil([&] { return cleared; }));
    // Clearing deletes the files but keeps the folder itself.
    EXPECT_TRUE(fs::is_directory(cache->diskCachePath()));
    EXPECT_EQ(cache->getDiskCount(), 0u);
}

TEST_F(Caches, CleaningByAgeKeepsFoldersAndFreshFiles) {
    auto cache = vk::VkFileCache::create("unit");
    const std::string dir = cache->diskCachePath();
    // The ages sit on either side of the seven-day default: 8 days is past it and 6 days is not.
    // The hidden file, at 30 days, shows that dot-files survive cleaning, and the subfolder shows
    // that only files are deleted.
    writeAged(dir + "/old", 10, 8 * 86400);
    writeAged(dir + "/fresh", 10, 6 * 86400);
    writeAged(dir + "/sub/old-inside", 10, 8 * 86400);
    writeAged(dir + "/.hidden", 10, 30 * 86400);
    clean(*cache);
    EXPECT_FALSE(fs::exists(dir + "/old"));
    EXPECT_TRUE(fs::exists(dir + "/fresh"));
    EXPECT_FALSE(fs::exists(dir + "/sub/old-inside"));
    EXPECT_TRUE(fs::is_directory(dir + "/sub"));
    EXPECT_TRUE(fs::exists(dir + "/.hidden"));

    // Going to the background cleans too; time moved on by two days, so "fresh" is 8 days old.
    clock->advance(2 * 86400);
    pf::NotificationCenter::defaultCenter().post(pf::kDidEnterBackgroundNotification);
    // The cleaning started by the notification runs on backIOFileQueue; syncing an empty block
    // there waits for it to finish before the check.
    vk::VkGCD::sharedInstance()->backIOFileQueue().sync([] {});
    EXPECT_FALSE(fs::exists(dir + "/fresh"));
}

TEST_F(Caches, CleaningBySizeDeletesOldestUntilBelowHalf) {
    auto cache = vk::VkFileCache::create("unit");
    // The limit is 102400 bytes and the ten 16384-byte files hold 163840. Cleaning deletes oldest
    // first until the total is under half the limit, 51200. Four files would be 65536 and three
    // are 49152, so f0 through f6 are deleted and f7, f8 and f9 stay.
    cache->setMaxCacheSize(100 * 1024);
    const std::string dir = cache->diskCachePath();
    for (int i = 0; i < 10; ++i) writeAged(dir + "/f" + std::to_string(i), 16384, 1000 - i);  // f0 oldest
    clean(*cache);
    int left = 0;
    for (int i = 0; i < 10; ++i) left += fs::exists(dir + "/f" + std::to_string(i));
    EXPECT_EQ(left, 3);
    EXPECT_TRUE(fs::exists(dir + "/f9"));
    EXPECT_TRUE(fs::exists(dir + "/f7"));
    EXPECT_FALSE(fs::exists(dir + "/f6"));
}

TEST_F(Caches, ObjectCacheAcrossARelaunch) {
    // The file cache has the default name, so its folder is named default under the sandbox caches
    // path.
    auto cache = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create());
    cache->registerObjectClass(&GameAd::staticClass());
    const auto first = ad("first");
    cache->saveObject(pf::Value(first), "KEY_GAME_AD");
    // The object cache turns a key into a file name by its MD5 hex digest, 32 characters long.
    const std::string file = pf::Sandbox::cachesPath() + "/default/" + vk::MD5("KEY_GAME_AD");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(vk::MD5("KEY_GAME_AD").size(), 32u);
    // The first read is served from memory and returns the very instance that was saved, not a
    // decoded copy.
    EXPECT_EQ(cache->objectForKey("KEY_GAME_AD").as<GameAd>(), first);  // the same object, from memory
    cache->saveObject(pf::Value(ad("second")), "KEY_GAME_AD");
    EXPECT_EQ(cache->objectForKey("KEY_GAME_AD").as<GameAd>()->get("title").text(), "second");
    // The second save replaced the entry under the same key, so memory holds one object.
    EXPECT_EQ(cache->memoryCache()->cachedCount(), 1u);

    // A relaunch: fresh levels over the same folder.
    auto relaunched = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create());
    // Right after the relaunch, the saved record is found only on disk.
    EXPECT_FALSE(relaunched->hasMemoryCachedForKey("KEY_GAME_AD"));
    EXPECT_TRUE(relaunched->hasCachedForKey("KEY_GAME_AD"));
    EXPECT_TRUE(relaunched->objectForKey("KEY_GAME_AD").isData());  // no class: the raw bytes
    // Memory is emptied so that the next read has to go to disk and decode.
    relaunched->memoryCache()->removeAllObjects();
    relaunched->registerObjectClass(&GameAd::staticClass());
    const auto back = relaunched->objectForKey("KEY_GAME_AD").as<GameAd>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get("title").text(), "second");
    // A successful decode is put back into the memory level.
    EXPECT_TRUE(relaunched->hasMemoryCachedForKey("KEY_GAME_AD"));
    relaunched->memoryCache()->removeAllObjects();
    relaunched->registerObjectClass(&OtherRecord::staticClass());
    EXPECT_TRUE(relaunched->objectForKey("KEY_GAME_AD").isNil());  // decoded only as its class

    // Neither the missing key nor the failed decode just before it adds anything to memory.
    EXPECT_TRUE(relaunched->objectForKey("missing").isNil());
    EXPECT_EQ(relaunched->memoryCache()->cachedCount(), 0u);
    // Deleting through the object cache removes the disk file as well.
    relaunched->deleteObjectForKey("KEY_GAME_AD");
    EXPECT_FALSE(fs::exists(file));
}

// A file cache keeps its files in the caches folder of the sandbox in use, so the shared one,
// made in an earlier sandbox, never writes into that one again; and what it writes or clears
// off the main thread counts as a disk write until it is done.
TEST_F(Caches, AFileCacheFollowsTheSandboxAndItsBackgroundWritesCount) {
    // The file cache is created in the fixture's sandbox and a second sandbox then takes over, so
    // the file must land under the later sandbox's Library/Caches.
    auto cache = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create("moving"));
    testsupport::TempSandbox later("kit1-later");
    const std::string file = later.path() + "/Library/Caches/moving/" + vk::MD5("k");
    {
        testsupport::HeldDiskWriters held;
        // The final true makes the save asynchronous: the disk write runs in the background, and
        // the memory entry is set by a later main-queue step.
        cache->saveObject(pf::Value(ad("later")), "k", true);
        // Counted from the call: a wait on the main thread needs no main-queue step to land it.
        EXPECT_EQ(pf::DiskWrites::pending(), 1u);
        ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
        EXPECT_TRUE(fs::exists(file));
        loop().runUntilIdle();  // the memory step
        EXPECT_TRUE(cache->hasMemoryCachedForKey("k"));
    }
    // Nothing was written under the fixture's own root, where the cache was created.
    EXPECT_FALSE(fs::exists(root + "/Library/Caches/moving"));
    {
        testsupport::HeldDiskWriters held;
        // clearDisk also runs off the main thread, and it counts as one pending write until the
        // file is gone.
        cache->fileCache()->clearDisk();
        EXPECT_EQ(pf::DiskWrites::pending(), 1u);
        ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(Caches, AsynchronousSaveAndDelayedWork) {
    auto cache = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create());
    // After an asynchronous save, neither level holds the key at once. Running the main loop sets
    // the memory entry, and syncing the back queue waits for the file write.
    cache->saveObject(pf::Value(ad("later")), "k", true);
    EXPECT_FALSE(cache->hasMemoryCachedForKey("k"));
    loop().runUntilIdle();
    EXPECT_TRUE(cache->hasMemoryCachedForKey("k"));
    vk::VkGCD::sharedInstance()->backQueue().sync([] {});
    EXPECT_TRUE(cache->hasFileCachedForKey("k"));

    auto gcd = vk::VkGCD::sharedInstance();
    std::atomic<bool> ran{false}, onBackQueue{false};
    // The delay is 1500 ms. Advancing the loop by 1.4 s and then by 0.1 s shows that the block
    // runs only once the full delay has passed, and that it runs on the back queue's worker.
    gcd->enqueueBackgroundWithDelay(1500, [&] {
        onBackQueue = gcd->backQueue().worker()->isCurrent();
        ran = true;
    });
    loop().advance(1.4);
    gcd->backQueue().sync([] {});
    EXPECT_FALSE(ran);
    loop().advance(0.1);
    gcd->backQueue().sync([] {});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onBackQueue);
    // Disk work has its own worker, separate from the general back queue.
    EXPECT_NE(gcd->backQueue().worker(), gcd->backIOFileQueue().worker());
    EXPECT_EQ(gcd->backIOFileQueue().worker()->label(), "com.Vk.taskQueue");

    std::vector<int> order;
    // MAIN returns the dispatcher, so calls chain. Blocks posted this way run in order on the next
    // loop pass, while the 500 ms foreground block waits for the clock to advance.
    gcd->MAIN()([&] { order.push_back(1); }).MAIN()([&] { order.push_back(2); });
    gcd->enqueueForegroundWithDelay(500, [&] { order.push_back(3); });
    loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop().advance(0.5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
