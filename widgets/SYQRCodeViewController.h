#pragma once
// A full-screen scanner for QR and Code 128 codes: the camera picture under a dimmed overlay
// with a clear 200 x 200 window near the top, a moving scan line, a title and a back button. It
// reports the first code read inside the window through blocks its owner sets, and never
// dismisses itself. Without a camera it still shows everything and waits for the back button.
// The decoded text is handed to the owner only; it is never logged.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "widgets/QRCodeCaptureSource.h"

namespace vk {

class SYQRCodeViewController : public pf::UIViewController {
    PF_OBJECT(SYQRCodeViewController, pf::UIViewController)
public:
    using ScannerBlock = std::function<void(SYQRCodeViewController&)>;
    using SuccessBlock = std::function<void(SYQRCodeViewController&, const std::string& text)>;

    static constexpr pf::CGFloat kBoxSize = 200;
    static constexpr pf::CGFloat kBoxTop = 185;

    SYQRCodeViewController() = default;
    ~SYQRCodeViewController() override;

    ScannerBlock SYQRCodeCancleBlock;
    SuccessBlock SYQRCodeSuncessBlock;
    ScannerBlock SYQRCodeFailBlock;

    // The camera; null when opening it failed. Set one before the view loads to use it instead
    // of the process's capture-source factory.
    std::shared_ptr<QRCodeCaptureSource> qrSession;
    std::shared_ptr<pf::UIView> qrVideoPreviewLayer;
    std::shared_ptr<pf::UIImageView> line;
    std::shared_ptr<pf::Timer> lineTimer;
    std::shared_ptr<pf::UIButton> backButton;

    void viewDidLoad() override;
    void initUI();
    // The area of interest for a box of that size at the fixed top, as fractions of the screen:
    // (top / H, left / W, height / H, width / W).
    static pf::CGRect getReaderViewBoundsWithSize(pf::CGSize size);
    void setOverlayPickerView();
    void startSYQRCodeReading();
    void stopSYQRCodeReading();
    void cancleSYQRCodeReading();
    // The camera's report: the codes read, first first.
    void captureOutput(const std::vector<std::optional<std::string>>& codes);
    void animationLine();
    void initTitleView();
    void createBackBtn();

    // The scan line's restart flag, shared by every scanner of the process.
    static bool lineRestartFlag();
    static void setLineRestartFlag(bool flag);
};

}  // namespace vk
