/*
 * Runs a personal-information screen built from outlets. viewDidLoad wires the avatar, nickname,
 * register and row buttons once. viewWillAppear then calls showPersonView each time, which reloads
 * the stored user record, rebuilds the login or logout bar button and fills the labels through
 * showMydataView. Avatar uploads and nickname edits send requests whose reply records are saved
 * through Utility; an avatar reply also replaces the record shown.
 */
#include "app/PersonVC.h"

#include <cstdlib>
#include <string_view>

#include "app/AccountForms.h"
#include "app/AccountRecords.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"

namespace app {

namespace {

constexpr pf::CGSize kBarButtonSize{50, 44};

// The service number of the settings, when it is one: digits, "+", "-" and spaces only, so
// the address made from it can only ever be a phone call.
std::string servicePhone() {
    const char* value = std::getenv(PersonVC::kServicePhoneVariable);
    if (!value || !*value) return {};
    const std::string_view number(value);
    // One disallowed character rejects the whole value rather than being stripped. For example,
    // "400-123 4567" passes and "400.123" gives an empty result.
    if (number.find_first_not_of("0123456789+- ") != std::string_view::npos) return {};
    return std::string(number);
}

}  // namespace

void PersonVC::declareClass(pf::ClassBuilder<PersonVC>& c) {
    declareOutlet(c, "headIconImage", "UIButton", &PersonVC::headIconImage);
    declareOutlet(c, "userName", "UILabel", &PersonVC::userName);
    declareOutlet(c, "socerLabel", "UILabel", &PersonVC::socerLabel);
    declareOutlet(c, "starLabel", "UILabel", &PersonVC::starLabel);
    declareOutlet(c, "jianpin", "UILabel", &PersonVC::jianpin);
    declareOutlet(c, "jumpRegistere", "UIButton", &PersonVC::jumpRegistere);
    declareOutlet(c, "nameText", "UITextField", &PersonVC::nameText);
    c.method("loingOr", [](PersonVC& vc) { vc.loingOr(); });
    c.method("TextOver:", [](PersonVC& vc) { vc.TextOver(); });
    c.method("changePassWD:", [](PersonVC& vc) { vc.changePassWD(); });
    c.method("prizeAction:", [](PersonVC& vc) { vc.prizeAction(); });
    c.method("TelPhone:", [](PersonVC& vc) { vc.TelPhone(); });
}

pf::UIImagePtr PersonVC::imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size) {
    // Only the target width is used. A null picture, a width that is not positive, or a source
    // with no area returns null before any division.
    if (!image || size.width <= 0) return nullptr;
    const pf::CGSize original = image->size();
    if (original.width <= 0 || original.height <= 0) return nullptr;
    // The height keeps the aspect ratio: a 400×300 picture at width 100 becomes 100×75, drawn at
    // scale 1.
    const pf::CGSize scaled{size.width, original.height * size.width / original.width};
    // Begin, draw, take the image and end must stay in this order with no return between them, or
    // the context is left open.
    pf::UIGraphicsBeginImageContextWithOptions(scaled, false, 1);
    image->drawInRect({0, 0, scaled.width, scaled.height});
    auto result = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    return result;
}

void PersonVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    auto me = self<PersonVC>();
    std::weak_ptr<PersonVC> weak = me;
    if (auto avatar = headIconImage.lock()) {
        // The handler holds the screen weakly and does nothing once the screen has gone. It shows
        // the scaled picture on the button at once and hands the upload reply to showUploaded.
        avatar->addHandler(
            [weak](pf::UIControl&) {
                auto vc = weak.lock();
                if (!vc) return;
                account::AvatarChange::offer(vc, {
                    .scaled = account::guarded(vc, [](PersonVC& self, const pf::UIImagePtr& picture) {
                        if (auto button = self.headIconImage.lock()) button->setBackgroundImage(picture);
                    }),
                    .uploaded = account::guarded(vc, [](PersonVC& self, const pf::Bytes& reply) { self.showUploaded(reply); }),
                });
            },
            pf::UIControlEventTouchUpInside);
    }
    if (auto field = nameText.lock()) field->setDelegate(me);
    if (auto button = jumpRegistere.lock())
        button->addHandler(account::guarded(me, [](PersonVC& vc, pf::UIControl&) { vk::pushVC(vc, "RegisteredVC"); }),
                           pf::UIControlEventTouchUpInside);
    // Buttons are found by accessibility identifier. A missing view, or one that is not a
    // UIButton, reaches connectAction as null.
    for (const auto& [id, selector] : {std::pair{"person.password", "changePassWD:"}, std::pair{"person.prizes", "prizeAction:"},
                                       std::pair{"person.phone", "TelPhone:"}})
        forms::connectAction(dynamic_cast<pf::UIButton*>(account::viewWithIdentifier(*view(), id)), *this, selector);
}

void PersonVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (auto* content = viewIfLoaded(); content && !content->subviews().empty())
        forms::placeBelowBar(*this, *content->subviews().front());
}

void PersonVC::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    showPersonView();
}

void PersonVC::showPersonView() {
    userInfo = Utility::getUserInfo();
    const bool guest = Utility::Itistourists();
    if (auto button = jumpRegistere.lock()) button->setHidden(!guest);
    showMydataView();
    // Runs on each appearance, so the bar button is recreated with the right title for the current
    // guest state, for example after a login on another screen.
    m_barButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    m_barButton->setFrame({0, 0, kBarButtonSize.width, kBarButtonSize.height});
    m_barButton->setTitle(guest ? "登录" : "退出");
    m_barButton->setTitleColor(pf::UIColor::blackColor());
    m_barButton->setAccessibilityIdentifier("person.loginOrLogout");
    m_barButton->addHandler(account::guarded(self<PersonVC>(), [](PersonVC& vc, pf::UIControl&) { vc.loingOr(); }),
                            pf::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(pf::make<pf::UIBarButtonItem>(m_barButton));
}

void PersonVC::showMydataView() {
    // Without a record every lookup gives an empty value, and the labels show whatever shownNumber
    // and passbookTotal make of it.
    auto field = [this](const char* key) { return userInfo ? userInfo->get(key) : pf::Value(); };
    if (auto avatar = headIconImage.lock()) {
        pf::setBackgroundImageWithURL(*avatar, field("headpic").text(), pf::UIControlStateNormal, vk::image("用户头像.png"));
        avatar->layer()->setCornerRadius(avatar->frame().width() / 2);
        avatar->setClipsToBounds(true);
    }
    if (auto text = nameText.lock()) text->setText(field("nickname").text());
    if (auto label = socerLabel.lock()) label->setText(shownNumber(field("score")));
    if (auto label = starLabel.lock()) label->setText(shownNumber(field("star")));
    if (auto label = jianpin.lock()) label->setText(std::to_string(passbookTotal(field("passbook"))));
}

void PersonVC::loingOr() {
    if (Utility::Itistourists()) {
        vk::pushVC(*this, "LoginVC");
        return;
    }
    // Guests are sent to login. Otherwise the callback given to confirmLogout refreshes the whole
    // screen.
    account::confirmLogout(account::guarded(self<PersonVC>(), [](PersonVC& vc) { vc.showPersonView(); }));
}

void PersonVC::showUploaded(const pf::Bytes& reply) {
    auto record = Utility::getYourSelfObject<CreateguestMolde>(pf::Value::data(reply));
    // A reply without a record leaves the held one as it was.
    if (!record || !record->hasAnyField()) return;
    // The record is saved, its allowcount is passed on, and then it becomes the shown record.
    Utility::setSaveUserInfo(record);
    Utility::setPlayGameOverDay(record->get("allowcount"));
    userInfo = record;
    showMydataView();
}

bool PersonVC::textFieldShouldReturn(pf::UITextField&) {
    TextOver();
    return true;
}

void PersonVC::TextOver() {
    auto field = nameText.lock();
    if (!field) return;
    field->resignFirstResponder();
    ApiCall call;
    // Sends the nickname as typed, with the token. On success a reply with any field becomes the
    // stored record, but userInfo and the labels change only at the next showPersonView.
    call.path = formatApiPath("/user.php?action=modifynickname&nickname=%@&token=%@", {field->text(), Utility::getToken()});
    call.overlayView = view();
    call.succeeded = [](const pf::Bytes& reply) {
        auto record = Utility::getYourSelfObject<CreateguestMolde>(pf::Value::data(reply));
        if (record && record->hasAnyField()) Utility::setSaveUserInfo(record);
    };
    sendApiRequest(std::move(call));
}

void PersonVC::changePassWD() { vk::pushVC(*this, "ChangePassWordVC"); }

// Guests are sent to login instead of the prizes screen.
void PersonVC::prizeAction() { vk::pushVC(*this, Utility::Itistourists() ? "LoginVC" : "PrizeVC"); }

void PersonVC::TelPhone() {
    const std::string number = servicePhone();
    if (number.empty()) return;
    const std::string address = "tel:" + number;
    auto application = pf::UIApplication::sharedApplication();
    if (application && application->canOpenURL(address)) application->openURL(address);
}

}  // namespace app
