/*
 * Holds the process-wide camera factory and turns grey frames into code lists that reach the scan
 * screen's handler on the main queue. A frame is cropped to the area of interest and decoded
 * there, and only frames that yield at least one text are delivered.
 */
#include "widgets/QRCodeCaptureSource.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/services/QrDecoder.h"

namespace vk {

namespace {
// A function-local static is built on first use, so setting or making a source works at any point
// in start-up.
QRCaptureSourceFactory& factorySlot() {
    static QRCaptureSourceFactory factory;
    return factory;
}
}  // namespace

void QRCodeCaptureSource::deliverCodes(std::vector<std::optional<std::string>> codes) {
    if (!m_running || !m_handler) return;
    // The handler is copied into the task, so a later setCodesHandler does not redirect codes
    // already posted. The running check happens when the codes are posted, not when the task runs.
    pf::MainQueue::async([handler = m_handler, codes = std::move(codes)] { handler(codes); });
}

void QRFrameCaptureSource::pushGrayFrame(const std::uint8_t* pixels, int width, int height, int stride) {
    if (!isRunning() || !pixels || width <= 0 || height <= 0 || stride < width) return;
    const pf::CGRect r = rectOfInterest();
    auto clampTo = [](double v, int limit) { return std::clamp(static_cast<int>(std::lround(v)), 0, limit); };
    // The rectangle's x and y are the vertical and horizontal parts. For {0.25, 0.1, 0.5, 0.8} on
    // a 640×480 frame, top = 120, left = 64, bottom = 360 and right = 576, so a 512×240 region
    // starting at row 120, column 64 is decoded.
    const int top = clampTo(r.x() * height, height);
    const int left = clampTo(r.y() * width, width);
    const int bottom = clampTo((r.x() + r.width()) * height, height);
    const int right = clampTo((r.y() + r.height()) * width, width);
    if (bottom <= top || right <= left) return;
    const auto texts =
        pf::QrDecoder::decodeGray(pixels + static_cast<std::ptrdiff_t>(top) * stride + left, right - left, bottom - top, stride);
    if (texts.empty()) return;  // nothing read in this frame
    std::vector<std::optional<std::string>> codes(texts.begin(), texts.end());
    deliverCodes(std::move(codes));
}

void setQRCaptureSourceFactory(QRCaptureSourceFactory factory) { factorySlot() = std::move(factory); }

std::shared_ptr<QRCodeCaptureSource> makeQRCaptureSource() {
    // Gives null when no factory is set, or when the factory itself returns null.
    return factorySlot() ? factorySlot()() : nullptr;
}

}  // namespace vk
