/*
 * Tests BLImageSize in two layers: static header rules that turn a few PNG, GIF or JPEG bytes into
 * a size, and the asynchronous probe that asks a fake server for just those bytes. When the server
 * ignores ranges, the probe downloads the whole picture once, which the image loader then caches;
 * a picture already on disk is answered without a request. The fixture starts the server, a
 * temporary folder and a loader, and serves four pictures. Its probe helper pumps the main run
 * loop until the completion fires.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/ReleaseWitness.h"
#include "tests/support/TestSandbox.h"
#include "widgets/BLImageSize.h"

namespace {

using vk::BLImageSize;

// Narrows each int to one byte, so headers can be written as hex literals.
pf::Bytes bytes(std::initializer_list<int> v) {
    pf::Bytes out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
// Copies the bytes one-for-one into a string, which is the body form the fake server takes.
std::string text(const pf::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ImageSizeRules, HeaderBytes) {
    // The PNG rule reads two big-endian 32-bit values: 0x00000140 is 320 and 0x000000F0 is 240.
    EXPECT_EQ(BLImageSize::pngSizeFromHeader(bytes({0, 0, 1, 0x40, 0, 0, 0, 0xF0})), (pf::CGSize{320, 240}));
    // Four bytes are too few for the PNG rule, so the size comes back as zero rather than partly
    // read.
    EXPECT_EQ(BLImageSize::pngSizeFromHeader(bytes({0, 0, 1, 0x40})), (pf::CGSize{}));
    // The GIF rule reads two little-endian 16-bit values: 0x012C is 300 and 0x00C8 is 200.
    EXPECT_EQ(BLImageSize::gifSizeFromHeader(bytes({0x2C, 0x01, 0xC8, 0x00})), (pf::CGSize{300, 200}));
    // 0x9C40 is 40000, which shows the full 16 bits are kept.
    EXPECT_EQ(BLImageSize::gifSizeFromHeader(bytes({0x40, 0x9C, 0x01, 0x00})), (pf::CGSize{40000, 1}));
    // With 97 bytes the JPEG rule cannot reach offsets 94 to 97, so it answers zero.
    pf::Bytes jpeg(97, 0);
    EXPECT_EQ(BLImageSize::jpegSizeFromHeader(jpeg), (pf::CGSize{}));
    jpeg.resize(98);
    jpeg[94] = 0x01, jpeg[95] = 0x00, jpeg[96] = 0x02, jpeg[97] = 0x00;  // height 256, width 512
    EXPECT_EQ(BLImageSize::jpegSizeFromHeader(jpeg), (pf::CGSize{512, 256}));
    // At 210 bytes the size at 94 counts only once byte 21 holds 0xDB; until then the answer is
    // zero.
    jpeg.resize(210);
    EXPECT_EQ(BLImageSize::jpegSizeFromHeader(jpeg), (pf::CGSize{})) << "no quantisation table at 20";
    jpeg[21] = 0xDB;
    EXPECT_EQ(BLImageSize::jpegSizeFromHeader(jpeg), (pf::CGSize{512, 256}));
    // With 0xDB also at byte 90, the size moves to 163 to 166: height 0x000A is 10 and width
    // 0x0014 is 20.
    jpeg[90] = 0xDB;
    jpeg[163] = 0, jpeg[164] = 10, jpeg[165] = 0, jpeg[166] = 20;
    EXPECT_EQ(BLImageSize::jpegSizeFromHeader(jpeg), (pf::CGSize{20, 10}));
}

class ImageSizeProbe : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        ASSERT_TRUE(server.start());
        folder.emplace("blimagesize");
        // The loader's disk cache lives in the temporary folder, so TearDown releases the loader
        // before it removes the folder.
        pf::ImageLoader::Config config;
        config.diskFolder = (*folder / "pictures").string();
        loader = std::make_unique<pf::ImageLoader>(config);
        options.loader = loader.get();
        options.timeout = 5;

        // Real encoded pictures supply the headers the probe must parse: a 320 by 240 PNG and a 64
        // by 48 JPEG.
        png = pf::UIImage::imageWithColor(*pf::UIColor::redColor(), {320, 240})->pngData();
        jpeg = pf::UIImage::imageWithColor(*pf::UIColor::blueColor(), {64, 48})->jpegData(0.8);
        server.addFile("/p/pic.png", text(png), "image/png");
        // The same PNG under an upper-case extension checks that the extension is matched without
        // regard to case.
        server.addFile("/p/PIC.PNG", text(png), "image/png");
        // A minimal GIF whose size sits at bytes 6 to 9, padded to 64 bytes.
        pf::Bytes gif = bytes({'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0xC8, 0x00});
        gif.resize(64, 0);
        server.addFile("/p/anim.gif", text(gif), "image/gif");
        server.addFile("/p/photo", text(jpeg), "image/jpeg");
    }
    void TearDown() override {
        server.stop();
        loader.reset();
        folder.reset();
        UITest::TearDown();
    }
    // Runs the probe off the main thread and waits (bounded, real time) for its answer.
    pf::CGSize probe(const std::string& path) {
        // The completion writes to this local through a reference, so the loop below must not
        // return before it fires or the deadline passes.
        std::optional<pf::CGSize> answer;
        BLImageSize::downloadImageSizeWithURL(pf::Value(server.url(path)), [&](pf::CGSize s) { answer = s; }, options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            ui().loop().waitForPost(0.5);
            ui().loop().runOnce();
        }
        EXPECT_TRUE(answer) << "no answer for " << path;
        // If no answer comes, -1 by -1 is returned so that every size comparison fails visibly.
        return answer.value_or(pf::CGSize{-1, -1});
    }
    testsupport::FakeApiServer server;
    std::optional<testsupport::TempFolder> folder;
    std::unique_ptr<pf::ImageLoader> loader;
    BLImageSize::Options options;
    pf::Bytes png, jpeg;
};

TEST_F(ImageSizeProbe, HeaderRangesWhenTheServerHonoursThem) {
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{320, 240}));
    EXPECT_EQ(probe("/p/PIC.PNG"), (pf::CGSize{320, 240})) << "the extension is lower-cased";
    EXPECT_EQ(probe("/p/anim.gif"), (pf::CGSize{300, 200}));
    EXPECT_EQ(probe("/p/photo"), (pf::CGSize{64, 48})) << "no extension reads as JPEG";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u) << "one ranged request each";
    // The ranges match the offsets the header rules read: PNG 16 to 23, GIF 6 to 9, and the first
    // 210 bytes for JPEG.
    EXPECT_EQ(requests[0].header("Range"), "bytes=16-23");
    EXPECT_EQ(requests[1].header("Range"), "bytes=16-23");
    EXPECT_EQ(requests[2].header("Range"), "bytes=6-9");
    EXPECT_EQ(requests[3].header("Range"), "bytes=0-209");
}

TEST_F(ImageSizeProbe, WithoutRangesThePictureIsFetchedWholeOnceAndCached) {
    server.setHonourRanges(false);
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{320, 240}));
    // The ranged probe goes out first; when the whole file comes back instead, the picture is
    // fetched again and stored.
    EXPECT_EQ(server.requestCount(), 2u) << "the header probe, then the whole picture";
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{320, 240}));
    EXPECT_EQ(server.requestCount(), 2u) << "answered from the cache";
    // A whole JFIF file also reads through the JPEG rule.
    EXPECT_EQ(probe("/p/photo"), (pf::CGSize{64, 48}));
}

TEST_F(ImageSizeProbe, OnlyAPictureOnDiskIsAnsweredWithoutARequest) {
    const std::string url = server.url("/p/pic.png");
    auto small = pf::UIImage::imageWithColor(*pf::UIColor::greenColor(), {10, 10});
    // Held in memory alone: the server is asked all the same.
    loader->store(url, small, {}, false);
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{320, 240}));
    EXPECT_EQ(server.requestCount(), 1u);
    // On disk: answered from memory, then, once memory is cleared, from the disk copy.
    loader->store(url, small, small->pngData(), true);
    // Waiting for the disk write makes the next probe find the stored copy.
    loader->waitForDiskWrites();
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{10, 10}));
    loader->clearMemory();
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{10, 10}));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ImageSizeProbe, CapErrorsAndRefusals) {
    server.setHonourRanges(false);
    // 100 bytes is less than the PNG, so the whole-file fallback stops and answers zero.
    options.maxDownloadBytes = 100;
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{})) << "the full download is capped";
    // Restores a 1 MiB cap so that the later probes in this test are not cut short.
    options.maxDownloadBytes = 1 << 20;

    server.setFault("/p/pic.png", "", testsupport::Fault::httpError(404));
    EXPECT_EQ(probe("/p/pic.png"), (pf::CGSize{}));
    server.clearFaults();

    const std::size_t before = server.requestCount();
    // The overload without a completion runs synchronously and must not be called on the main
    // thread; it answers zero without sending anything.
    EXPECT_EQ(BLImageSize::downloadImageSizeWithURL(pf::Value(server.url("/p/pic.png")), options), (pf::CGSize{}))
        << "never on the main thread";
    // A URL value that is not a string is refused before any request is made.
    EXPECT_EQ(BLImageSize::downloadImageSizeWithURL(pf::Value(42), options), (pf::CGSize{}));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(BLImageSize::sharedBLImageSize(), BLImageSize::sharedBLImageSize());
}

// The caller's completion, and what it holds, is let go on the main thread, even when the work
// queue is done with its copy after the main thread ran the completion.
TEST_F(ImageSizeProbe, TheCompletionIsLetGoOnTheMainThread) {
    // The witness records when the last holder of its token is destroyed, and on which thread.
    testsupport::ReleaseWitness witness;
    std::optional<pf::CGSize> answer;
    BLImageSize::downloadImageSizeWithURL(
        pf::Value(server.url("/p/anim.gif")),
        [hold = witness.hold(), &answer](pf::CGSize size) {
            (void)hold;
            answer = size;
        },
        options);
    // Waits for the witness's token to be destroyed, not just for the answer to arrive, because
    // the work queue may still hold its copy of the completion after the main thread ran it.
    ASSERT_TRUE(testsupport::runLoopUntil([&] { return witness.died(); }));
    EXPECT_EQ(answer, (pf::CGSize{300, 200}));
    EXPECT_TRUE(witness.diedOnMainThread());
}

}  // namespace
