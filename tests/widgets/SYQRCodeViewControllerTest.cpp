/*
 * Tests the QR scanning screen as presented over a root controller on a 320 by 568 phone profile.
 * The camera is replaced by a QRFrameCaptureSource that the fixture installs through the
 * capture-source factory, so each test can push decoded codes or grey frames and ask whether
 * reading is running. The success, fail and cancel blocks record texts and counts in the fixture.
 * `deliver` runs the UI until idle, so those blocks have fired before any check. A second fixture
 * installs no source and checks that the screen still shows and cancels without a camera.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIImage+Vk.h"
#include "platform/ui/UIImage.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/HarnessApp.h"
#include "widgets/SYQRCodeViewController.h"

namespace {

using vk::SYQRCodeViewController;
using Codes = std::vector<std::optional<std::string>>;

class QRScanScreen : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
    void SetUp() override {
        UITest::SetUp();
        source = std::make_shared<vk::QRFrameCaptureSource>();
        // The factory hands back the one shared source each time, so the test drives and inspects
        // the exact object the scanner reads from; it is installed before the scanner is made and
        // presented.
        vk::setQRCaptureSourceFactory([this] { return source; });
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        scanner = pf::make<SYQRCodeViewController>();
        scanner->SYQRCodeSuncessBlock = [this](SYQRCodeViewController& s, const std::string& text) {
            EXPECT_EQ(&s, scanner.get());
            successes.push_back(text);
        };
        scanner->SYQRCodeFailBlock = [this](SYQRCodeViewController&) { ++failures; };
        scanner->SYQRCodeCancleBlock = [this](SYQRCodeViewController&) {
            // Pins the order of steps: reading must already be stopped when the cancel block runs.
            EXPECT_FALSE(source->isRunning()) << "reading stops before the cancel block";
            ++cancels;
        };
        root->presentViewController(scanner, false);
        // Presentation is not animated, but a tenth of a second lets the screen appear and start
        // reading before any test body runs.
        advance(0.1);
    }
    void TearDown() override {
        // Resetting the factory keeps this fixture's source from leaking into later tests, above
        // all the fixture that expects no camera.
        vk::setQRCaptureSourceFactory({});
        UITest::TearDown();
    }
    void deliver(Codes codes) {
        source->deliverCodes(std::move(codes));
        // Codes reach the blocks through the UI loop, so running it until idle makes the counters
        // current before the caller checks them.
        ui().runUntilIdle();
    }
    std::shared_ptr<vk::QRFrameCaptureSource> source;
    std::shared_ptr<pf::UIViewController> root;
    std::shared_ptr<SYQRCodeViewController> scanner;
    std::vector<std::string> successes;
    int failures = 0;
    int cancels = 0;
};

TEST_F(QRScanScreen, AreaOfInterestIsTheWindowOn320x568) {
    // The window is 200 square, with its left edge at (320 − 200) / 2 = 60 and its top at 185. The
    // normalised rect swaps axes: x = 185 / 568 and y = 60 / 320, and likewise width = 200 / 568
    // and height = 200 / 320.
    const pf::CGRect r = SYQRCodeViewController::getReaderViewBoundsWithSize({200, 200});
    EXPECT_DOUBLE_EQ(r.x(), 185.0 / 568);
    EXPECT_DOUBLE_EQ(r.y(), 60.0 / 320);
    EXPECT_DOUBLE_EQ(r.width(), 200.0 / 568);
    EXPECT_DOUBLE_EQ(r.height(), 200.0 / 320);
    // The source must receive exactly the rect the static method computes.
    EXPECT_EQ(source->rectOfInterest(), r);
    EXPECT_TRUE(source->isRunning());
    EXPECT_NE(driver().findByText("扫描二维码兑换金币"), nullptr);
    EXPECT_NE(driver().findByText("将二维码置于框内,即可自动扫描"), nullptr);
    // The scan line is inset 10 points on each side, so it is 320 − 2·10 = 300 wide, and it never
    // starts above the window's top at 185.
    const pf::CGRect line = scanner->line->frame();
    EXPECT_EQ(line.x(), 10);
    EXPECT_EQ(line.size, (pf::CGSize{300, 11.25}));
    EXPECT_GE(line.y(), 185) << "the line runs inside the window";
}

TEST_F(QRScanScreen, CornerMarksScanLineAndBackArrowHaveTheirPictures) {
    // Every picture name must load through vk::image, or a corner, the line or the back arrow
    // would be drawn blank.
    for (const char* name :
         {"ScanQR1.png", "ScanQR2.png", "ScanQR3.png", "ScanQR4.png", "ff_QRCodeScanLine.png", "商城详情-返回.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(vk::image(name));
    }
    EXPECT_TRUE(scanner->line->image());
    EXPECT_TRUE(scanner->backButton->backgroundImageForState(pf::UIControlStateNormal));
    // One mark of its picture's size on each corner of the window (60 to 260 across, 185 to 385
    // down on a 320-point screen), in the order top-left, top-right, bottom-left, bottom-right.
    std::vector<std::pair<double, double>> centres;
    // Each image view other than the scan line counts as a corner mark. The centres are gathered
    // in subview order, so the expected list also checks the order in which the marks were added.
    for (const auto& sub : scanner->view()->subviews()) {
        auto* mark = dynamic_cast<pf::UIImageView*>(sub.get());
        if (!mark || sub == scanner->line) continue;
        ASSERT_TRUE(mark->image());
        EXPECT_EQ(mark->frame().size, mark->image()->size());
        EXPECT_GT(mark->frame().width(), 0);
        centres.emplace_back(mark->frame().midX(), mark->frame().midY());
    }
    EXPECT_EQ(centres, (std::vector<std::pair<double, double>>{{60, 185}, {260, 185}, {60, 385}, {260, 385}}));
}

TEST_F(QRScanScreen, EmptyReadingFailsButKeepsScanning) {
    // An empty list of codes is one failure, yet both reading and the line timer carry on.
    deliver({});
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(source->isRunning());
    EXPECT_TRUE(scanner->lineTimer && scanner->lineTimer->isValid());
}

TEST_F(QRScanScreen, FirstCodeOnlyAndNeverLogged) {
    // Stderr is captured so the test can prove that the decoded text never reaches the log.
    testing::internal::CaptureStderr();
    // Two codes arrive in one delivery; only the first reaches the success block. Reading stops
    // and the line timer pointer is cleared.
    deliver({std::string("http://first"), std::string("http://second")});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(successes, std::vector<std::string>{"http://first"});
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(source->isRunning());
    EXPECT_FALSE(scanner->lineTimer);
    EXPECT_EQ(log.find("http://first"), std::string::npos) << log;
    // Once reading has stopped, the source passes nothing further on, so the success count stays
    // at one.
    deliver({std::string("http://later")});  // stopped: nothing more arrives
    EXPECT_EQ(successes.size(), 1u);
}

TEST_F(QRScanScreen, FirstCodeWithoutTextGoesToTheFailBlock) {
    // An empty first code goes to the fail block and the second code is ignored. Unlike an empty
    // list, this still stops reading.
    deliver({std::string(""), std::string("http://second")});
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(successes.empty());
    EXPECT_FALSE(source->isRunning());
}

TEST_F(QRScanScreen, BackButtonStopsThenCancels) {
    driver().tapView(scanner->backButton.get());
    advance(0.1);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(source->isRunning());
    // With the cancel block cleared, a second back tap after restarting still stops reading and
    // leaves the count at one.
    scanner->SYQRCodeCancleBlock = nullptr;
    scanner->startSYQRCodeReading();
    driver().tapView(scanner->backButton.get());
    advance(0.1);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(source->isRunning());
}

TEST_F(QRScanScreen, ScanLineRunsDownAndJumpsBack) {
    // Reading is stopped so its timer cannot move the line between the manual steps below.
    scanner->stopSYQRCodeReading();
    SYQRCodeViewController::setLineRestartFlag(false);
    pf::CGRect f = scanner->line->frame();
    f.origin.y = 375;
    scanner->line->setFrame(f);
    scanner->animationLine();
    EXPECT_EQ(scanner->line->frame().y(), 185);
    scanner->animationLine();
    EXPECT_EQ(scanner->line->frame().y(), 190);
    scanner->animationLine();
    EXPECT_EQ(scanner->line->frame().y(), 195);
}

TEST_F(QRScanScreen, FramesAreDecodedOnlyInsideTheWindow) {
    auto qr = pf::UIImage::imageWithContentsOfFile(testsupport::FakeApiServer::defaultFixturesDir() +
                                                   "/images/qr-howtoplay.png");
    ASSERT_TRUE(qr);
    const int W = 320, H = 568;
    // Builds a 320 by 568 grey frame, white (255) everywhere, with the fixture QR image drawn with
    // its top-left corner at (x0, y0). Pixels past the frame's right or bottom edge are dropped by
    // the bounds check.
    auto frameWithCodeAt = [&](int x0, int y0) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(W * H), 255);
        for (int y = 0; y < qr->pixelHeight(); ++y)
            for (int x = 0; x < qr->pixelWidth(); ++x) {
                const unsigned p = qr->pixel(x, y);
                // Grey is the plain mean of R, G and B; for example 0xFF808080 gives (128 + 128 +
                // 128) / 3 = 128.
                const int grey = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
                if (y0 + y < H && x0 + x < W) frame[static_cast<std::size_t>((y0 + y) * W + x0 + x)] = static_cast<std::uint8_t>(grey);
            }
        return frame;
    };
    // With its top at 368, the code overlaps the window (185 to 385) by only its first 17 rows, so
    // nothing decodes.
    auto outside = frameWithCodeAt(61, 368);  // mostly below the window
    // The last argument is the row stride, here equal to the width because rows are packed.
    source->pushGrayFrame(outside.data(), W, H, W);
    ui().runUntilIdle();
    EXPECT_TRUE(successes.empty());
    // At (61, 186) the code starts just inside the window's top-left corner at (60, 185).
    auto inside = frameWithCodeAt(61, 186);
    source->pushGrayFrame(inside.data(), W, H, W);
    ui().runUntilIdle();
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_TRUE(successes[0].starts_with("http")) << successes[0];
}

// This fixture installs no capture source, so the scanner finds none.
class QRScanScreenWithoutCamera : public pf::test::UITest {};

TEST_F(QRScanScreenWithoutCamera, ShowsEverythingAndWaitsForBack) {
    auto root = pf::make<pf::UIViewController>();
    ui().setRoot(root);
    auto scanner = pf::make<SYQRCodeViewController>();
    int cancels = 0;
    scanner->SYQRCodeCancleBlock = [&](SYQRCodeViewController&) { ++cancels; };
    testing::internal::CaptureStderr();
    root->presentViewController(scanner, false);
    advance(0.2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("没有摄像头-"), std::string::npos);
    // Without a camera there is no session and no preview layer, yet the title and the running
    // line timer still appear, and back still cancels.
    EXPECT_FALSE(scanner->qrSession);
    EXPECT_FALSE(scanner->qrVideoPreviewLayer);
    EXPECT_NE(driver().findByText("扫描二维码兑换金币"), nullptr);
    EXPECT_TRUE(scanner->lineTimer && scanner->lineTimer->isValid());
    driver().tapView(scanner->backButton.get());
    advance(0.1);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
