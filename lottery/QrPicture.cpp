/*
 * Finds a web address in a picture's QR code and offers to open it. qrAddressInPicture turns the
 * pixels to grey and hands them to the platform decoder. offerQrAddress then shows a two-button
 * sheet whose handler pushes the web screen with the address.
 */
#include "lottery/QrPicture.h"

#include <vector>

#include "app/UIViewController+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/services/QrDecoder.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"

namespace lottery {

std::optional<std::string> qrAddressInPicture(const pf::UIImage& picture) {
    const pf::ImagePixels pixels = pf::copyImagePixels(picture);
    // A picture that yields no pixels gives no address.
    if (pixels.width <= 0 || pixels.height <= 0) return std::nullopt;
    // Grey from the 0xAARRGGBB words (blue, green, red, alpha in memory).
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        // Rows are stepped by bytesPerRow, not width times 4, because rows may be padded.
        const std::uint8_t* row = pixels.bytes.data() + static_cast<std::size_t>(y) * pixels.bytesPerRow;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            grey[static_cast<std::size_t>(y) * pixels.width + x] =
                static_cast<std::uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
        }
    }
    const auto symbols = pf::QrDecoder::decodeGray(grey.data(), pixels.width, pixels.height, pixels.width);
    // Only the first decoded symbol counts. An "https" address passes the prefix test because it
    // starts with "http"; plain text or any other scheme gives nothing.
    if (symbols.empty() || symbols.front().rfind("http", 0) != 0) return std::nullopt;
    return symbols.front();
}

void offerQrAddress(pf::UIView& from, const pf::UIImagePtr& picture) {
    if (!picture) return;
    auto address = qrAddressInPicture(*picture);
    if (!address) return;
    auto sheet = pf::make<pf::UIActionSheet>("", std::weak_ptr<pf::UIActionSheetDelegate>(), kCancelTitle, "",
                                             std::vector<std::string>{kRecogniseTitle});
    std::weak_ptr<pf::UIView> weakFrom = from.weakSelf<pf::UIView>();
    // The address is copied into the handler and the view is held weakly, so the sheet does not
    // keep the view alive. If the view is gone by the time of the tap, nothing opens.
    sheet->handler = [weakFrom, text = *address](pf::UIActionSheet& s, pf::NSInteger index) {
        // Cancel, or any button whose title is not the recognise title, does nothing.
        if (index == s.cancelButtonIndex() || s.buttonTitleAtIndex(index) != kRecogniseTitle) return;
        auto view = weakFrom.lock();
        if (!view) return;
        if (pf::UIViewController* screen = vk::currentViewController(*view)) vk::pushVC(*screen, "WebVC", pf::Value(text));
    };
    // The sheet covers the whole window when the view is in one, and otherwise only the view
    // itself.
    pf::UIView* host = from.window() ? static_cast<pf::UIView*>(from.window()) : &from;
    sheet->showInView(host);
}

}  // namespace lottery
