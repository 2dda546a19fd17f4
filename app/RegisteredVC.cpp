/*
 * Drives the registration and password-reset form: viewDidLoad styles and wires the fields and
 * buttons, text changes recompute the two buttons' enabled state, getCodeEvent asks for an SMS
 * code and starts the countdown, and requesRegiter submits the form. The countdown is a chain of
 * one-shot timers kept in m_tick, each tick scheduling the next, with countdown and sendingCode as
 * the state they share. Callbacks that may outlive the screen reach it through weak references and
 * do nothing once it is gone.
 */
#include "app/RegisteredVC.h"

#include <cstdio>

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/UserRecords.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"
#include "kit/core/VkSystemInfo.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/services/DeviceIdentifier.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"

namespace app {

namespace {

// snprintf stops at 127 bytes plus the terminator, so a longer text is cut rather than written
// past the buffer.
std::string countdownTitle(int seconds) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, RegisteredVC::kCountdownFormat, seconds);
    return buffer;
}

}  // namespace

// The action strings declared here are the names connectAction looks up in viewDidLoad, so a
// method and its string must change together.
void RegisteredVC::declareClass(pf::ClassBuilder<RegisteredVC>& c) {
    declareOutlet(c, "phoneText", "UITextField", &RegisteredVC::phoneText);
    declareOutlet(c, "pass1", "UITextField", &RegisteredVC::pass1);
    declareOutlet(c, "pass2", "UITextField", &RegisteredVC::pass2);
    declareOutlet(c, "codeNum", "UITextField", &RegisteredVC::codeNum);
    declareOutlet(c, "getCode", "UIButton", &RegisteredVC::getCode);
    declareOutlet(c, "registerButton", "UIButton", &RegisteredVC::registerButton);
    declareOutlet(c, "bgScroll", "UIScrollView", &RegisteredVC::bgScroll);
    declareOutlet(c, "loginbutton", "UIButton", &RegisteredVC::loginbutton);
    c.method("getCodeEvent:", [](RegisteredVC& vc) { vc.getCodeEvent(); });
    c.method("requesRegiter", [](RegisteredVC& vc) { vc.requesRegiter(); });
    c.method("countdownEvent", [](RegisteredVC& vc) { vc.countdownEvent(); });
}

RegisteredVC::~RegisteredVC() {
    // A countdown never reaches a screen that has gone.
    if (m_tick) m_tick->invalidate();
}

// The screen's parameters read as a boolean; true selects the reset title, button text and request
// path.
bool RegisteredVC::isResetMode() const { return vk::parameters(*this).boolValue(); }

void RegisteredVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(isResetMode() ? kResetTitle : kRegisterTitle);
    styleTitleBar(*this);
    countdown = 60;
    // The form is placed below the bar itself; offsets then start at (0, 0) as the form expects.
    automaticallyAdjustsScrollViewInsets = false;

    auto phone = phoneText.lock();
    auto p1 = pass1.lock();
    auto p2 = pass2.lock();
    auto code = codeNum.lock();
    // The screen is the delegate of all four fields, so the two text field callbacks at the end
    // see every field and tell the password fields apart by address.
    std::shared_ptr<pf::UITextFieldDelegate> delegate = self<RegisteredVC>();
    for (const auto& field : {phone, p1, p2, code}) {
        if (!field) continue;
        forms::styleField(*field);
        field->setDelegate(delegate);
    }
    if (phone) phone->keyboardType = pf::UIKeyboardType::NumberPad;
    if (code) code->keyboardType = pf::UIKeyboardType::NumberPad;
    if (p1) p1->setSecureTextEntry(true);
    if (p2) p2->setSecureTextEntry(true);
    for (const auto& button : {getCode.lock(), registerButton.lock(), loginbutton.lock()})
        if (button) forms::styleButton(*button);
    if (auto button = registerButton.lock()) button->setTitle(isResetMode() ? "重置密码" : "注册");

    forms::connectAction(getCode.lock().get(), *this, "getCodeEvent:");
    forms::connectAction(registerButton.lock().get(), *this, "requesRegiter");

    // The text watchers, the login handler and the tap gesture all hold this weak reference, so
    // none of them keeps the screen alive.
    std::weak_ptr<RegisteredVC> weak = weakSelf<RegisteredVC>();
    // The code button is worked out again only when the number changes.
    forms::whenTextsChange({phone.get()}, [weak] {
        if (auto self = weak.lock()) self->updateCodeButton();
    });
    // A change in any of the four fields rechecks the submit button.
    forms::whenTextsChange({phone.get(), p1.get(), p2.get(), code.get()}, [weak] {
        if (auto self = weak.lock()) self->updateRegisterButton();
    });
    if (auto button = loginbutton.lock())
        button->addHandler(
            [weak](pf::UIControl&) {
                if (auto self = weak.lock()) vk::pushVC(*self, "LoginVC");
            },
            pf::UIControlEventTouchUpInside);

    // A tap on the form's background closes the keyboard and scrolls back to the top. Taps on
    // the fields and buttons stay theirs.
    vk::addTapGestureWithBlock(*view(), [weak] {
        if (auto self = weak.lock()) {
            self->endEditingAll();
            if (auto scroll = self->bgScroll.lock()) scroll->setContentOffset({0, 0}, true);
        }
    });
    // The loop covers every recognizer on the view, including the tap just added.
    for (const auto& recognizer : view()->gestureRecognizers()) {
        // Looks at the hit view and each of its ancestors up to the host, so a tap on a label
        // inside a button still counts as a tap on the button and is refused.
        recognizer->shouldBegin = [](pf::UIGestureRecognizer& r) {
            pf::UIView* host = r.view();
            if (!host) return true;
            pf::UIView* hit = host->hitTest(r.locationInView(host), nullptr);
            for (pf::UIView* v = hit; v && v != host; v = v->superview())
                if (dynamic_cast<pf::UIControl*>(v)) return false;
            return true;
        };
        // Touches still reach the views beneath even when the recognizer does begin.
        recognizer->cancelsTouchesInView = false;
    }
}

// Placement and content size are redone on each layout pass rather than once in viewDidLoad.
void RegisteredVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (auto scroll = bgScroll.lock()) {
        forms::placeBelowBar(*this, *scroll);
        forms::fitContentToSubviews(*scroll);
    }
}

void RegisteredVC::updateCodeButton() {
    auto phone = phoneText.lock();
    auto button = getCode.lock();
    if (!phone || !button) return;
    const std::size_t length = forms::characterCount(phone->text());
    // Counts characters, not bytes: the number needs more than 10 of them and must pass
    // Utility::isMobileNumber, and the button stays off while sendingCode is set.
    button->setEnabled(length > 10 && Utility::isMobileNumber(pf::Value(phone->text())) && !sendingCode);
}

void RegisteredVC::updateRegisterButton() {
    auto phone = phoneText.lock();
    auto p1 = pass1.lock();
    auto p2 = pass2.lock();
    auto code = codeNum.lock();
    auto button = registerButton.lock();
    if (!button) return;
    // A missing outlet disables the button, because every lock must succeed before any length is
    // checked.
    const bool ok = phone && p1 && p2 && code && forms::characterCount(p1->text()) >= 6 &&
                    forms::characterCount(p2->text()) >= 6 && forms::characterCount(phone->text()) == 11 &&
                    !code->text().empty();
    button->setEnabled(ok);
}

void RegisteredVC::setCodeTitle(const std::string& title) {
    auto button = getCode.lock();
    if (!button) return;
    button->setTitle(title, pf::UIControlStateNormal);
    // The countdown format holds a line break, so the label is allowed up to 10 lines;
    // setNeedsDisplay then redraws the button with its new title.
    button->titleLabel()->setNumberOfLines(10);
    button->setNeedsDisplay();
}

void RegisteredVC::getCodeEvent() {
    auto phone = phoneText.lock();
    auto button = getCode.lock();
    if (!phone || !button) return;
    // Interaction, not the enabled state, is switched off, so the button looks unchanged but takes
    // no taps until codeRequestFailed or the end of the countdown gives it back.
    button->setUserInteractionEnabled(false);

    ApiCall call;
    call.path = formatApiPath("/sms.php?action=auth&mobile=%@", {phone->text()});
    // The reply check runs here, so that a refused request gives the button back.
    call.checkReply = false;
    std::weak_ptr<RegisteredVC> weak = weakSelf<RegisteredVC>();
    call.arrived = [weak](const pf::HttpResponse&, const pf::Bytes& body) {
        // An empty response body gives the button back at once.
        if (body.empty())
            if (auto self = weak.lock()) self->codeRequestFailed();
    };
    call.succeeded = [weak](const pf::Bytes& body) {
        const bool ok = Utility::checkoutDataIsok(body);
        auto self = weak.lock();
        if (!self) return;
        // A reply the check refuses only gives the button back; no countdown starts.
        if (!ok) {
            self->codeRequestFailed();
            return;
        }
        // Shows 60 now and fires the first tick immediately; that tick shows 59 and then one tick
        // follows each second, so the title runs 60, 59, down to 1 and, a second after 1, turns to
        // kAgainTitle.
        self->setCodeTitle(countdownTitle(self->countdown));
        self->scheduleTick(0);
    };
    call.failed = [weak] {
        if (auto self = weak.lock()) self->codeRequestFailed();
    };
    sendApiRequest(std::move(call));
}

void RegisteredVC::codeRequestFailed() {
    if (auto button = getCode.lock()) button->setUserInteractionEnabled(true);
}

void RegisteredVC::scheduleTick(double delay) {
    // Cancelling any pending timer first means only one chain of ticks ever runs.
    if (m_tick) m_tick->invalidate();
    std::weak_ptr<RegisteredVC> weak = weakSelf<RegisteredVC>();
    m_tick = pf::RunLoop::main().performAfter(delay, [weak] {
        if (auto self = weak.lock()) self->countdownEvent();
    });
}

void RegisteredVC::countdownEvent() {
    // The timer that fired is spent; clearing it leaves m_tick set only while a tick is actually
    // pending.
    m_tick.reset();
    // Reaching 1 ends the run: sendingCode clears, taps come back, the title becomes kAgainTitle
    // and countdown returns to 60 for the next request.
    if (countdown == 1) {
        sendingCode = false;
        if (auto button = getCode.lock()) button->setUserInteractionEnabled(true);
        setCodeTitle(kAgainTitle);
        countdown = 60;
        return;
    }
    // sendingCode is set from the first tick on and stays set until the run ends.
    sendingCode = true;
    --countdown;
    setCodeTitle(countdownTitle(countdown));
    scheduleTick(1.0);
}

void RegisteredVC::requesRegiter() {
    auto phone = phoneText.lock();
    auto p1 = pass1.lock();
    auto p2 = pass2.lock();
    auto code = codeNum.lock();
    if (!phone || !p1 || !p2 || !code) return;
    // Mismatched passwords stop here with a toast, and nothing is sent.
    if (p1->text() != p2->text()) {
        ToastView::showMessage(kMismatchText);
        return;
    }
    // The number and the password are copied now, so the success callbacks save what was submitted
    // rather than what the fields hold when the reply comes.
    const std::string mobile = phone->text();
    const std::string typed = p1->text();
    const bool reset = isResetMode();

    ApiCall call;
    // Both modes send the same four values, the number, the MD5 digest of the password, the device
    // identifier and the typed code; only the action in the path differs.
    call.path = formatApiPath(reset ? "/user.php?action=resetpwd&mobile=%@&pwd=%@&devicetoken=%@&auth=%@"
                                    : "/user.php?action=register&mobile=%@&pwd=%@&devicetoken=%@&auth=%@",
                              {mobile, vk::MD5(typed), pf::DeviceIdentifier::value(), code->text()});
    call.overlayView = view();
    auto self = this->self<RegisteredVC>();
    if (reset) {
        // The reset only changes the saved credentials; the record in memory stays as it was.
        call.succeeded = [self, mobile, typed](const pf::Bytes&) {
            ToastView::showMessage(kResetDoneText);
            Utility::saveUsername(pf::Value(mobile));
            Utility::savePassword(pf::Value(typed));
            // On success the stack returns to its root; outside a navigation stack the screen
            // stays where it is.
            if (pf::UINavigationController* nav = self->navigationController()) nav->popToRootViewControllerAnimated(true);
        };
    } else {
        // The callback receives the reply's user record; its allowcount goes to
        // setPlayGameOverDay, and the password is saved as typed, not as its digest.
        call.succeeded = expectUserRecord(true, [self, mobile, typed](const std::shared_ptr<CreateguestMolde>& record) {
            Utility::setSaveUserInfo(record);
            Utility::setPlayGameOverDay(record->get("allowcount"));
            Utility::saveUsername(pf::Value(mobile));
            Utility::savePassword(pf::Value(typed));
            if (pf::UINavigationController* nav = self->navigationController()) nav->popToRootViewControllerAnimated(true);
        });
    }
    sendApiRequest(std::move(call));
}

void RegisteredVC::endEditingAll() {
    // Ending editing on each field closes the keyboard, whichever field held it.
    for (const auto& field : {pass1.lock(), pass2.lock(), phoneText.lock(), codeNum.lock()})
        if (field) field->endEditing(true);
}

// Only a 640 by 960 screen counts as small.
bool RegisteredVC::isSmallScreen() const { return vk::VkSystemInfo::isScreenSize(640, 960); }

bool RegisteredVC::textFieldShouldBeginEditing(pf::UITextField& field) {
    const bool password = &field == pass1.lock().get() || &field == pass2.lock().get();
    // On a small screen a password field scrolls the form up by 100 points as editing begins;
    // other fields leave the offset alone, and editing is always allowed.
    if (password && isSmallScreen())
        if (auto scroll = bgScroll.lock()) scroll->setContentOffset({0, 100}, true);
    return true;
}

bool RegisteredVC::textFieldShouldReturn(pf::UITextField& field) {
    const bool password = &field == pass1.lock().get() || &field == pass2.lock().get();
    // Undoes that 100-point scroll for the password fields, then gives up the keyboard.
    if (password && isSmallScreen())
        if (auto scroll = bgScroll.lock()) scroll->setContentOffset({0, 0}, true);
    field.resignFirstResponder();
    return true;
}

}  // namespace app
