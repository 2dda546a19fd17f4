/*
 * Runs the change-password form. viewDidLoad styles the three secure fields and the button, wires
 * the button to changePWRequest, and re-evaluates whether the button is enabled on every text
 * change in any field. changePWRequest refuses guests and unequal entries with a toast. Otherwise
 * it sends the digest of the new password with the session token, and a success reply saves the
 * typed password and pops the screen.
 */
#include "app/ChangePassWordVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"

namespace app {

// The outlet names and the selector string must match the interface file; the selector is the same
// string passed to connectAction in viewDidLoad.
void ChangePassWordVC::declareClass(pf::ClassBuilder<ChangePassWordVC>& c) {
    declareOutlet(c, "oldPass", "UITextField", &ChangePassWordVC::oldPass);
    declareOutlet(c, "oKPass1", "UITextField", &ChangePassWordVC::oKPass1);
    declareOutlet(c, "oKPass2", "UITextField", &ChangePassWordVC::oKPass2);
    declareOutlet(c, "sendPassWD", "UIButton", &ChangePassWordVC::sendPassWD);
    c.method("changePWRequest:", [](ChangePassWordVC& vc) { vc.changePWRequest(); });
}

void ChangePassWordVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    auto old = oldPass.lock();
    auto p1 = oKPass1.lock();
    auto p2 = oKPass2.lock();
    for (const auto& field : {old, p1, p2}) {
        if (!field) continue;
        forms::styleField(*field);
        field->setSecureTextEntry(true);
    }
    if (auto button = sendPassWD.lock()) forms::styleButton(*button);
    forms::connectAction(sendPassWD.lock().get(), *this, "changePWRequest:");
    std::weak_ptr<ChangePassWordVC> weak = weakSelf<ChangePassWordVC>();
    // The closure holds the screen weakly, so the fields' observers do not keep it alive; after
    // the screen is gone, a text change does nothing.
    forms::whenTextsChange({old.get(), p1.get(), p2.get()}, [weak] {
        if (auto self = weak.lock()) self->updateSendButton();
    });
}

void ChangePassWordVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (auto* content = viewIfLoaded(); content && !content->subviews().empty())
        forms::placeBelowBar(*this, *content->subviews().front());
}

void ChangePassWordVC::updateSendButton() {
    auto old = oldPass.lock();
    auto p1 = oKPass1.lock();
    auto p2 = oKPass2.lock();
    auto button = sendPassWD.lock();
    if (!button) return;
    // For example, an old password of 5 characters keeps the button disabled even when both new
    // entries match.
    button->setEnabled(old && p1 && p2 && forms::characterCount(old->text()) >= 6 &&
                       forms::characterCount(p1->text()) >= 6 && forms::characterCount(p2->text()) >= 6 &&
                       p1->text() == p2->text());
}

void ChangePassWordVC::changePWRequest() {
    auto p1 = oKPass1.lock();
    auto p2 = oKPass2.lock();
    if (!p1 || !p2) return;
    // The guest test comes before the comparison, so a guest sees the guest message whatever the
    // two entries hold.
    if (Utility::Itistourists()) {
        ToastView::showMessage(kGuestText);
        return;
    }
    if (p1->text() != p2->text()) {
        ToastView::showMessage(kMismatchText);
        return;
    }
    const std::string typed = p2->text();
    ApiCall call;
    call.path = formatApiPath("/user.php?action=modifypwd&pwd=%@&token=%@", {vk::MD5(typed), Utility::getToken()});
    call.overlayView = view();
    auto self = this->self<ChangePassWordVC>();
    call.succeeded = [self, typed](const pf::Bytes&) {
        ToastView::showMessage(kDoneText);
        Utility::savePassword(pf::Value(typed));
        vk::popVC(*self);
    };
    sendApiRequest(std::move(call));
}

}  // namespace app
