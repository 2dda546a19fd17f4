/*
 * One screen with a single text field and a button serves two modes, fixed once in viewDidLoad
 * from the screen's parameter. In nickname mode the field takes a new nickname; otherwise it takes
 * a withdrawal amount and shows the user's balance as its placeholder. The button's sumbAction
 * checks the text and hands off to changeNickName or requestATM. Each of those builds an ApiCall
 * with the token, covers the view while it runs, and on success shows a message and pops through a
 * weak pointer. m_nicknameMode is the only state that viewDidLoad and sumbAction share.
 */
#include "app/WithdrawVC.h"

#include "app/AccountForms.h"
#include "app/AccountRecords.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"

namespace app {

void WithdrawVC::declareClass(pf::ClassBuilder<WithdrawVC>& c) {
    declareOutlet(c, "moenyText", "UITextField", &WithdrawVC::moenyText);
    declareOutlet(c, "subButton", "UIButton", &WithdrawVC::subButton);
    c.method("sumbAction:", [](WithdrawVC& vc) { vc.sumbAction(); });
    c.method("changeNickName", [](WithdrawVC& vc) { vc.changeNickName(); });
    c.method("requestATM", [](WithdrawVC& vc) { vc.requestATM(); });
}

void WithdrawVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    const pf::Value parameter = vk::parameters(*this);
    // Only a string parameter equal to kNicknameParameter picks nickname mode; a dictionary, nil
    // or any other string gives the withdrawal mode.
    m_nicknameMode = parameter.isString() && parameter.textView() == kNicknameParameter;
    styleTitleBar(*this);
    auto field = moenyText.lock();
    auto button = subButton.lock();
    if (m_nicknameMode) {
        setTitle(kNicknameTitle);
        if (field) {
            field->setPlaceholder("请输入新的昵称");
            field->keyboardType = pf::UIKeyboardType::Default;
        }
        if (button) button->setTitle("确认");
    } else {
        setTitle(kWithdrawTitle);
        auto user = Utility::getUserInfo();
        if (field) {
            // With no stored user, a nil Value goes to shownNumber in place of the balance.
            field->setPlaceholder("可最大提现额度" + shownNumber(user ? user->get("balance") : pf::Value()));
            field->keyboardType = pf::UIKeyboardType::DecimalPad;
        }
    }
    if (field) forms::styleField(*field);
    if (button) {
        button->layer()->setCornerRadius(account::kButtonRadius);
        button->setClipsToBounds(true);
    }
    // The button is wired to the same "sumbAction:" name that declareClass registers, so both
    // strings must change together.
    forms::connectAction(button.get(), *this, "sumbAction:");
}

void WithdrawVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    // Only the first subview of a loaded view is placed below the bar; an unloaded or empty view
    // is left alone.
    if (auto* content = viewIfLoaded(); content && !content->subviews().empty())
        forms::placeBelowBar(*this, *content->subviews().front());
}

void WithdrawVC::sumbAction() {
    auto field = moenyText.lock();
    // A vanished field reads as empty text, which in nickname mode ends in the empty-nickname
    // message and no request.
    const std::string text = field ? field->text() : std::string();
    if (m_nicknameMode) {
        if (text.empty()) ToastView::showMessage(kEmptyNickname);
        else changeNickName();
        return;
    }
    // Whatever reads as less than 10 (letters read as 0) is told the minimum; only a well-formed
    // amount of at least 10 goes out, in its normal form.
    switch (WithdrawAmount::verdict(text)) {
    case WithdrawAmount::Verdict::BelowMinimum: ToastView::showMessage(kAmountTooSmall); break;
    case WithdrawAmount::Verdict::NotAnAmount: ToastView::showMessage(kNotAnAmount); break;
    // requestATM reads the field again and sends the accepted normal form, not the raw text typed.
    case WithdrawAmount::Verdict::Send: requestATM(); break;
    }
}

void WithdrawVC::changeNickName() {
    auto field = moenyText.lock();
    if (!field) return;
    ApiCall call;
    // The nickname goes first and the token second, filling the two %@ in order.
    call.path = formatApiPath("/user.php?action=modifynickname&nickname=%@&token=%@", {field->text(), Utility::getToken()});
    call.overlayView = view();
    std::weak_ptr<WithdrawVC> weak = weakSelf<WithdrawVC>();
    // The message and the record update run even when the screen has already gone; only the pop
    // needs the screen.
    call.succeeded = [weak](const pf::Bytes& reply) {
        ToastView::showMessage(kNicknameChanged);
        // A reply from which no record maps leaves the held record as it was.
        auto record = Utility::getYourSelfObject<CreateguestMolde>(pf::Value::data(reply));
        if (record && record->hasAnyField()) Utility::setSaveUserInfo(record);
        if (auto vc = weak.lock()) vk::popVC(*vc);
    };
    sendApiRequest(std::move(call));
}

void WithdrawVC::requestATM() {
    auto field = moenyText.lock();
    const auto amount = WithdrawAmount::accepted(field ? field->text() : std::string());
    // Reached by name as well as from sumbAction, so it checks the amount itself: nothing is sent
    // unless WithdrawAmount accepts it.
    if (!amount) return;
    ApiCall call;
    // Here the token fills the first %@ and the amount the second, the reverse of the nickname
    // path.
    call.path = formatApiPath("/user.php?action=withdraw&token=%@&change=%@", {Utility::getToken(), *amount});
    call.overlayView = view();
    std::weak_ptr<WithdrawVC> weak = weakSelf<WithdrawVC>();
    call.succeeded = [weak](const pf::Bytes&) {
        ToastView::showMessage(kWithdrawSent);
        if (auto vc = weak.lock()) vk::popVC(*vc);
    };
    sendApiRequest(std::move(call));
}

}  // namespace app
