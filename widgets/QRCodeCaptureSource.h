#pragma once
// The camera behind the QR scan screen, as an interface: a source opens (or reports that there
// is no camera), is given the area of interest, starts and stops, and hands the screen the codes
// it reads there, on the main queue. `QRFrameCaptureSource` reads codes from grey frames handed
// to it (a camera feed, or a test), decoding them with zbar inside the area of interest.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace vk {

class QRCodeCaptureSource {
public:
    // One entry per code read, first first; an entry without text is a code that carried none.
    using CodesHandler = std::function<void(const std::vector<std::optional<std::string>>& codes)>;

    virtual ~QRCodeCaptureSource() = default;
    // False, with a description in `error`, when there is no camera or access is refused.
    virtual bool open(std::string* error) = 0;
    // The area read, as the capture output measures it: (top, left, height, width) as fractions
    // of the unrotated frame (so x and y of the rectangle are the vertical and horizontal parts).
    void setRectOfInterest(const pf::CGRect& rect) { m_rectOfInterest = rect; }
    const pf::CGRect& rectOfInterest() const { return m_rectOfInterest; }
    void setCodesHandler(CodesHandler handler) { m_handler = std::move(handler); }
    virtual void startRunning() { m_running = true; }
    virtual void stopRunning() { m_running = false; }
    bool isRunning() const { return m_running; }

    // Hands codes to the screen on the main queue, while running.
    void deliverCodes(std::vector<std::optional<std::string>> codes);

private:
    pf::CGRect m_rectOfInterest{0, 0, 1, 1};
    CodesHandler m_handler;
    bool m_running = false;
};

// Reads codes from grey frames with zbar, only inside the area of interest.
class QRFrameCaptureSource : public QRCodeCaptureSource {
public:
    bool open(std::string*) override { return true; }
    // `pixels`: 8-bit grey, `stride` bytes per row. Nothing happens while stopped.
    void pushGrayFrame(const std::uint8_t* pixels, int width, int height, int stride);
};

// Where scan screens get their camera. Without a factory (the desktop has no camera), screens
// take the no-camera path.
using QRCaptureSourceFactory = std::function<std::shared_ptr<QRCodeCaptureSource>()>;
void setQRCaptureSourceFactory(QRCaptureSourceFactory factory);
std::shared_ptr<QRCodeCaptureSource> makeQRCaptureSource();

}  // namespace vk
