/*
 * Runs the QR scan screen. The screen makes and opens a capture source, masks everything outside a
 * square box, and moves a scan line with a repeating 0.05-second timer. The source's codes reach
 * captureOutput on the main queue. The first non-empty code ends reading and goes to the success
 * block, and unusable results go to the fail block. The back button stops reading and calls the
 * cancel block. viewDidLoad opens the source before startSYQRCodeReading so that there is a
 * session to start.
 */
#include "widgets/SYQRCodeViewController.h"

#include "kit/ui/UIImage+Vk.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

namespace vk {

namespace {

// One flag serves every scanner instance, so all of them share the line's restart state.
bool g_lineRestart = true;  // main thread only

pf::CGFloat screenW() { return pf::UIScreen::mainScreen()->bounds().width(); }
pf::CGFloat screenH() { return pf::UIScreen::mainScreen()->bounds().height(); }

std::shared_ptr<pf::UIView> dimmingView(const pf::CGRect& frame) {
    auto v = std::make_shared<pf::UIView>(frame);
    v->setBackgroundColor(pf::UIColor::blackColor());
    v->setAlpha(0.3);
    return v;
}

}  // namespace

// Exposes the timer step and the cancel action by selector name.
void SYQRCodeViewController::declareClass(pf::ClassBuilder<SYQRCodeViewController>& c) {
    c.method("animationLine", &SYQRCodeViewController::animationLine);
    c.method("cancleSYQRCodeReading", &SYQRCodeViewController::cancleSYQRCodeReading);
}

SYQRCodeViewController::~SYQRCodeViewController() {
    // Stops codes and line ticks from outliving the screen.
    if (qrSession) qrSession->stopRunning();
    if (lineTimer) lineTimer->invalidate();
}

bool SYQRCodeViewController::lineRestartFlag() { return g_lineRestart; }
void SYQRCodeViewController::setLineRestartFlag(bool flag) { g_lineRestart = flag; }

void SYQRCodeViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    view()->setBackgroundColor(pf::UIColor::whiteColor());
    initUI();
    setOverlayPickerView();
    startSYQRCodeReading();
    initTitleView();
    createBackBtn();
}

pf::CGRect SYQRCodeViewController::getReaderViewBoundsWithSize(pf::CGSize size) {
    const pf::CGFloat W = screenW(), H = screenH();
    // Gives (top, left, height, width) as fractions of the screen, as the capture source expects.
    // On a 320×568 screen with a 200-point box, left is 60/320 = 0.1875 and width is 0.625.
    return {kBoxTop / H, ((W - size.width) / 2) / W, size.height / H, size.width / W};
}

void SYQRCodeViewController::initUI() {
    // Reuses an existing session when one is set. It is cleared first, so a failed open leaves
    // qrSession null and start and stop skip it.
    auto source = qrSession ? qrSession : makeQRCaptureSource();
    qrSession.reset();
    // Prefilled so that a missing source logs a description as well.
    std::string error = "no camera";
    if (!source || !source->open(&error)) {
        pf::log("没有摄像头-" + error);
        return;
    }
    std::weak_ptr<SYQRCodeViewController> weak = self<SYQRCodeViewController>();
    // The handler holds the screen weakly, so the source keeps it alive no other way.
    source->setCodesHandler([weak](const std::vector<std::optional<std::string>>& codes) {
        if (auto self = weak.lock()) self->captureOutput(codes);
    });
    source->setRectOfInterest(getReaderViewBoundsWithSize({kBoxSize, kBoxSize}));
    qrVideoPreviewLayer = std::make_shared<pf::UIView>(view()->bounds());
    qrVideoPreviewLayer->setBackgroundColor(pf::UIColor::blackColor());
    // Index 0 puts the black preview behind every overlay added later.
    view()->insertSubview(qrVideoPreviewLayer, 0);
    qrSession = std::move(source);
}

void SYQRCodeViewController::setOverlayPickerView() {
    const pf::CGFloat W = screenW(), H = screenH();
    const pf::CGFloat side = (W - kBoxSize) / 2;
    // The line is 300 points wide, centred horizontally, and starts at the box's top edge.
    line = std::make_shared<pf::UIImageView>(pf::CGRect{(W - 300) / 2, kBoxTop, 300, 11.25});
    line->setImage(image("ff_QRCodeScanLine.png"));
    view()->addSubview(line);

    // Four dim strips surround the box and leave it clear: full-width strips above and below, and
    // side strips as tall as the box.
    auto top = dimmingView({0, 0, W, kBoxTop});
    auto left = dimmingView({0, kBoxTop, side, kBoxSize});
    auto right = dimmingView({W - side, kBoxTop, side, kBoxSize});
    auto bottom = dimmingView({0, kBoxTop + kBoxSize, W, H - (kBoxTop + kBoxSize)});
    for (const auto& v : {top, left, right, bottom}) view()->addSubview(v);

    // The box's four inner corners, where the left and right strips meet the top and bottom ones.
    const pf::CGPoint corners[] = {{left->frame().maxX(), top->frame().maxY()},
                                   {right->frame().minX(), top->frame().maxY()},
                                   {left->frame().maxX(), bottom->frame().minY()},
                                   {right->frame().minX(), bottom->frame().minY()}};
    const char* names[] = {"ScanQR1.png", "ScanQR2.png", "ScanQR3.png", "ScanQR4.png"};
    for (int i = 0; i < 4; ++i) {
        auto mark = std::make_shared<pf::UIImageView>(image(names[i]));
        const pf::CGSize s = mark->image() ? mark->image()->size() : pf::CGSize{};
        // Each mark is centred on its corner. A missing image gives a zero-size frame at the
        // corner.
        mark->setFrame({corners[i].x - s.width / 2, corners[i].y - s.height / 2, s.width, s.height});
        view()->addSubview(mark);
    }

    auto hint = std::make_shared<pf::UILabel>(pf::CGRect{side, kBoxTop + kBoxSize + 25, kBoxSize, 20});
    hint->setBackgroundColor(pf::UIColor::clearColor());
    hint->setTextAlignment(pf::NSTextAlignment::Center);
    hint->setFont(pf::UIFont::boldSystemFontOfSize(13));
    hint->setTextColor(pf::UIColor::whiteColor());
    hint->setText("将二维码置于框内,即可自动扫描");
    view()->addSubview(hint);

    const pf::CGFloat V = view()->frame().width();
    auto border = std::make_shared<pf::UIView>(pf::CGRect{side - 1, kBoxTop, V - (W - kBoxSize) + 2, kBoxSize + 2});
    border->setBackgroundColor(nullptr);
    border->layer()->setBorderColor(pf::UIColor::greenColor());
    border->layer()->setBorderWidth(2);
    view()->addSubview(border);
}

void SYQRCodeViewController::startSYQRCodeReading() {
    // Invalidating first keeps repeated starts from stacking timers.
    if (lineTimer) lineTimer->invalidate();
    // The timer holds the scanner weakly: a scanner that is gone stops its line.
    lineTimer = pf::Timer::create<SYQRCodeViewController>(
        0.05, true, self<SYQRCodeViewController>(), [](SYQRCodeViewController& s, pf::Timer&) { s.animationLine(); });
    pf::RunLoop::main().addTimer(lineTimer, pf::RunLoopMode::Default);
    if (qrSession) qrSession->startRunning();
    pf::log("start reading");
}

void SYQRCodeViewController::stopSYQRCodeReading() {
    if (lineTimer) {
        lineTimer->invalidate();
        lineTimer.reset();
    }
    if (qrSession) qrSession->stopRunning();
    pf::log("stop reading");
}

void SYQRCodeViewController::cancleSYQRCodeReading() {
    // Keeps the screen alive through the block, which may release it.
    auto keep = self<SYQRCodeViewController>();
    stopSYQRCodeReading();
    if (SYQRCodeCancleBlock) {
        // A copy is called so the block can replace or clear the member while it runs.
        auto block = SYQRCodeCancleBlock;
        block(*this);
    }
    pf::log("cancle reading");
}

void SYQRCodeViewController::captureOutput(const std::vector<std::optional<std::string>>& codes) {
    auto keep = self<SYQRCodeViewController>();
    // An empty list reports a failure but keeps scanning.
    if (codes.empty()) {
        if (SYQRCodeFailBlock) {
            auto block = SYQRCodeFailBlock;
            block(*this);
        }
        return;
    }
    // Reading stops before the first code is checked, so an empty first code also ends the scan.
    stopSYQRCodeReading();
    const std::optional<std::string>& first = codes.front();  // only the first code counts
    if (!first || first->empty()) {
        if (SYQRCodeFailBlock) {
            auto block = SYQRCodeFailBlock;
            block(*this);
        }
        return;
    }
    pf::log("--------- code read");
    if (SYQRCodeSuncessBlock) {
        auto block = SYQRCodeSuncessBlock;
        block(*this, *first);
    }
}

void SYQRCodeViewController::animationLine() {
    if (!line) return;
    pf::CGRect frame = line->frame();
    auto moveDown = [this](pf::CGRect f) {
        auto l = line;
        f.origin.y += 5;
        pf::UIView::animateWithDuration(0.05, [l, f] { l->setFrame(f); });
    };
    if (g_lineRestart) {
        frame.origin.y = kBoxTop;
        g_lineRestart = false;
        moveDown(frame);
    } else if (line->frame().y() < kBoxTop) {
        g_lineRestart = true;
    } else if (line->frame().y() >= 373) {
        frame.origin.y = kBoxTop;
        line->setFrame(frame);
        g_lineRestart = true;
    } else {
        moveDown(frame);
    }
}

void SYQRCodeViewController::initTitleView() {
    auto title = std::make_shared<pf::UILabel>(pf::CGRect{0, 45, screenW(), 20});
    title->setText("扫描二维码兑换金币");
    title->setFont(pf::UIFont::boldSystemFontOfSize(18));
    title->setTextColor(pf::UIColor::whiteColor());
    title->setTextAlignment(pf::NSTextAlignment::Center);
    view()->addSubview(title);
}

void SYQRCodeViewController::createBackBtn() {
    backButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    // A 34-point square near the top-left corner, level with the title.
    backButton->setFrame({20, 40, 34, 34});
    backButton->setBackgroundImage(image("商城详情-返回.png"), pf::UIControlStateNormal);
    // The button reaches the scanner weakly, so it keeps nothing alive.
    std::weak_ptr<SYQRCodeViewController> weak = self<SYQRCodeViewController>();
    // The button reaches the screen weakly, so a tap after the screen is gone does nothing.
    backButton->addHandler([weak](pf::UIControl&) {
        if (auto self = weak.lock()) self->cancleSYQRCodeReading();
    }, pf::UIControlEventTouchUpInside);
    view()->addSubview(backButton);
}

}  // namespace vk
