/*
 * Implements the shared account-screen helpers: palette colour lookup, the identifier search, the
 * logout confirmation and the avatar change. The avatar flow runs offer, then the action-sheet
 * handler, the picker callback, the delayed upload and the HTTP reply handlers. Each of these
 * steps reaches the screen only through a weak pointer and stops once it is gone. upload shows a
 * progress overlay on the screen, and both reply paths hide it again through overlayHost, which
 * finds nothing when the screen has been released.
 */
#include "app/AccountScreenSupport.h"

#include <vector>

#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/PersonVC.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "kit/ui/UIColor+Vk.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Services.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"

namespace app::account {

namespace {

// Gives null once the screen was released, so hiding the overlay is then skipped.
pf::UIView* overlayHost(const std::weak_ptr<pf::UIViewController>& weak) {
    auto screen = weak.lock();
    return screen ? screen->view().get() : nullptr;
}

}  // namespace

pf::UIColorPtr color(const char* hex) { return vk::colorFromHexString(hex); }

pf::UIView* viewWithIdentifier(pf::UIView& root, std::string_view identifier) {
    // The search is depth-first: the root first, then subviews in order. The first match wins, so
    // a duplicate identifier resolves to the earliest view in that order.
    if (root.accessibilityIdentifier() == identifier) return &root;
    for (const auto& sub : root.subviews())
        if (pf::UIView* found = viewWithIdentifier(*sub, identifier)) return found;
    return nullptr;
}

void confirmLogout(std::function<void()> after) {
    auto alert = pf::make<pf::UIAlertView>("温馨提示", "确定要退出当前账号吗？", std::weak_ptr<pf::UIAlertViewDelegate>(),
                                           "取消", std::vector<std::string>{"退出 "});
    // Index 1 is the first button after cancel, "退出 "; cancel and any other index do nothing.
    alert->handler = [after = std::move(after)](pf::UIAlertView&, pf::NSInteger index) {
        if (index != 1) return;
        // The session is cleared before `after` runs, so `after` already sees the logged-out
        // state.
        Utility::clearSession();
        if (after) after();
    };
    alert->show();
}

void AvatarChange::offer(const std::shared_ptr<pf::UIViewController>& screen, Hooks hooks) {
    // The album is always offered; the camera is offered only when the picker service reports one.
    std::vector<std::string> sources{kAlbum};
    const bool camera = pf::Services::imagePicker().isSourceAvailable(pf::ImagePickerSource::Camera);
    if (camera) sources.emplace_back(kCamera);
    auto sheet = pf::make<pf::UIActionSheet>("", std::weak_ptr<pf::UIActionSheetDelegate>(), kCancel, "", sources);
    std::weak_ptr<pf::UIViewController> weak = screen;
    // The handler matches by title, not index, because the camera entry may be absent and shift
    // the positions. Cancel, or any other title, returns without opening the picker.
    sheet->handler = [weak, hooks = std::move(hooks)](pf::UIActionSheet& s, pf::NSInteger index) {
        const std::string title = s.buttonTitleAtIndex(index);
        pf::ImagePickerSource source;
        if (title == kAlbum) source = pf::ImagePickerSource::SavedPhotosAlbum;
        else if (title == kCamera) source = pf::ImagePickerSource::Camera;
        else return;
        // `true` asks for editing. A cancelled pick (no image), or a screen that went meanwhile,
        // ends the flow.
        pf::Services::imagePicker().present(source, true, [weak, hooks](const std::optional<pf::PickedImage>& picked) {
            if (!picked || weak.expired()) return;
            // A picture that does not decode or scale is dropped.
            auto scaled = PersonVC::imageWithImageSimple(pf::UIImage::imageWithData(picked->edited),
                                                         {kAvatarWidth, kAvatarWidth});
            if (!scaled) return;
            // The scaled hook runs before the upload starts, so the screen can show the new
            // picture at once.
            if (hooks.scaled) hooks.scaled(scaled);
            // The upload waits kUploadDelay (0.1 s) on the main run loop. The screen is locked
            // again then, so leaving it in that interval drops the upload.
            pf::RunLoop::main().performAfter(kUploadDelay, [weak, scaled, uploaded = hooks.uploaded] {
                if (auto screen = weak.lock()) upload(screen, scaled, uploaded);
            });
        });
    };
    // The sheet is shown in the app delegate's root controller view when there is one, else in the
    // screen's view; with neither, the host stays null.
    pf::UIView* host = nullptr;
    if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->viewController())
        host = delegate->viewController()->view().get();
    if (!host && screen) host = screen->view().get();
    sheet->showInView(host);
}

void AvatarChange::upload(const std::shared_ptr<pf::UIViewController>& screen, const pf::UIImagePtr& picture,
                          std::function<void(const pf::Bytes&)> uploaded) {
    // A null picture sends nothing and shows no overlay.
    if (!picture) return;
    pf::Bytes body = picture->pngData();
    // The length header is the PNG's byte count as text: 2048 bytes give "2048".
    const std::string length = std::to_string(body.size());
    pf::HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded;"}, {"Content-Length", length}};
    // The token passes through formatApiPath as an ordinary argument, so it is escaped as a query
    // component.
    const std::string address =
        apiAddress(formatApiPath("/user.php?action=setheadpic&token=%@", {Utility::getToken()}));
    std::weak_ptr<pf::UIViewController> weak = screen;
    if (screen) pf::ProgressOverlay::showAddedTo(screen->view().get(), true);
    auto finished = [weak, uploaded = std::move(uploaded)](const pf::HttpResponse& response, const pf::Bytes& reply) {
        if (pf::UIView* host = overlayHost(weak)) pf::ProgressOverlay::hideAllForView(host, true);
        // A status outside 200–299 shows the failure toast without reading the reply.
        if (response.statusCode < 200 || response.statusCode >= 300) {
            ToastView::showMessage(kRequestFailedText);
            return;
        }
        // A reply that the check refuses ends here without calling `uploaded`.
        if (!Utility::checkoutDataIsok(reply)) return;
        if (!isReplyObject(reply)) {
            // Garbage, an empty body or an array does not confirm the new picture.
            ToastView::showMessage(kRequestFailedText);
            return;
        }
        // `uploaded` runs only while the screen still lives.
        if (uploaded && !weak.expired()) uploaded(reply);
    };
    // A transport failure shows the toast even when the screen is gone; only hiding the overlay
    // depends on the screen.
    auto failed = [weak](const pf::HttpResponse&, const pf::HttpError&) {
        if (pf::UIView* host = overlayHost(weak)) pf::ProgressOverlay::hideAllForView(host, true);
        ToastView::showMessage(kRequestFailedText);
    };
    // Sending through sendApiUpload applies the upload time-out, counted from when the request is
    // actually sent.
    sendApiUpload(address, std::move(body), std::move(headers), std::move(finished), std::move(failed));
}

}  // namespace app::account
