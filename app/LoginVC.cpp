/*
 * Drives the sign-in form. viewDidLoad styles the phone and password fields, connects the login
 * button and the two tagged links to their actions, and refreshes the button's state whenever
 * either text changes. requestLognt sends the mobile number, the password digest and the device
 * identifier. Its success handler writes the returned record and the credentials through Utility
 * before leaving the screen. On every layout pass, the form's first subview is placed under the
 * title bar.
 */
#include "app/LoginVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"
#include "platform/services/DeviceIdentifier.h"
#include "platform/ui/UINavigationController.h"

namespace app {

// Outlet names and the three selector strings must match the interface file and the strings passed
// to connectAction below; two selectors end in a colon and requestLognt does not.
void LoginVC::declareClass(pf::ClassBuilder<LoginVC>& c) {
    declareOutlet(c, "phoneName", "UITextField", &LoginVC::phoneName);
    declareOutlet(c, "passWd", "UITextField", &LoginVC::passWd);
    declareOutlet(c, "loginButton", "UIButton", &LoginVC::loginButton);
    c.method("requestLognt", [](LoginVC& vc) { vc.requestLognt(); });
    c.method("forgetEvent:", [](LoginVC& vc) { vc.forgetEvent(); });
    c.method("registerqqqqq:", [](LoginVC& vc) { vc.registerqqqqq(); });
}

void LoginVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    // The form is placed below the bar itself; its offsets start at (0, 0).
    automaticallyAdjustsScrollViewInsets = false;
    auto phone = phoneName.lock();
    auto pass = passWd.lock();
    auto button = loginButton.lock();
    if (phone) {
        forms::styleField(*phone);
        phone->keyboardType = pf::UIKeyboardType::NumberPad;
    }
    if (pass) {
        forms::styleField(*pass);
        pass->setSecureTextEntry(true);
    }
    if (button) forms::styleButton(*button);
    forms::connectAction(button.get(), *this, "requestLognt");
    // The links are found by tag; the cast yields null when the tagged view is missing or is not a
    // button.
    forms::connectAction(dynamic_cast<pf::UIButton*>(view()->viewWithTag(kForgetLinkTag)), *this, "forgetEvent:");
    forms::connectAction(dynamic_cast<pf::UIButton*>(view()->viewWithTag(kRegisterLinkTag)), *this, "registerqqqqq:");

    std::weak_ptr<LoginVC> weak = weakSelf<LoginVC>();
    // Weak capture: a text change after the screen is gone does nothing.
    forms::whenTextsChange({phone.get(), pass.get()}, [weak] {
        if (auto self = weak.lock()) self->updateLoginButton();
    });
}

void LoginVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    auto* content = viewIfLoaded();
    if (!content || content->subviews().empty()) return;
    // The form scrolls where the screen is too short for it.
    pf::UIView& form = *content->subviews().front();
    forms::placeBelowBar(*this, form);
    // The content size is fitted to the subviews only when the form is a scroll view; a plain view
    // is just placed.
    if (auto* scroll = dynamic_cast<pf::UIScrollView*>(&form)) forms::fitContentToSubviews(*scroll);
}

void LoginVC::updateLoginButton() {
    auto phone = phoneName.lock();
    auto pass = passWd.lock();
    auto button = loginButton.lock();
    if (!button) return;
    button->setEnabled(phone && pass && !phone->text().empty() && !pass->text().empty());
}

void LoginVC::requestLognt() {
    auto phone = phoneName.lock();
    auto pass = passWd.lock();
    if (!phone || !pass) return;
    const std::string mobile = phone->text();
    const std::string typed = pass->text();

    ApiCall call;
    call.path = formatApiPath("/user.php?action=login&mobile=%@&pwd=%@&devicetoken=%@&platform=ios",
                              {mobile, vk::MD5(typed), pf::DeviceIdentifier::value()});
    call.overlayView = view();
    // The reply is handled even when the screen has gone meanwhile: the sign-in happened.
    auto self = this->self<LoginVC>();
    call.succeeded = expectUserRecord(true, [self, mobile, typed](const std::shared_ptr<CreateguestMolde>& record) {
        Utility::setSaveUserInfo(record);
        // The allowed play count is stored from the record's allowcount field, alongside the
        // record itself.
        Utility::setPlayGameOverDay(record->get("allowcount"));
        Utility::saveUsername(pf::Value(mobile));
        Utility::savePassword(pf::Value(typed));
        // Without a navigation controller, the record and credentials are still stored and the
        // screen stays.
        if (pf::UINavigationController* nav = self->navigationController()) nav->popToRootViewControllerAnimated(true);
    });
    sendApiRequest(std::move(call));
}

void LoginVC::forgetEvent() { vk::pushVC(*this, "RegisteredVC", pf::Value("1")); }

void LoginVC::registerqqqqq() { vk::pushVC(*this, "RegisteredVC", pf::Value("0")); }

}  // namespace app
