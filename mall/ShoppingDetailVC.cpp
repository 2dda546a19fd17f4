/*
 * Shows one goods record and runs the exchange for it. viewDidLoad takes the GoodModel parameter,
 * fixes prize mode from it, wires the back control and the button's disabled look, then fetches
 * the full record. showDetailViewDe fills every outlet from whatever model is current; it runs at
 * each layout pass and again when the fetch succeeds. A tap on the button goes through goPayItem,
 * which asks ExchangeRules for the action: the claim page, a sign-in prompt, or a confirmation
 * alert whose second button sends the exchange request. m_hidStatusBar records whether this screen
 * hid the status bar, so that disappearing and dealloc give it back only once.
 */
#include "mall/ShoppingDetailVC.h"

#include <cstdio>

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"
#include "kit/ui/UIControl+Vk.h"
#include "mall/ExchangeRules.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

namespace mall {

namespace {

// The accessibility identifier of the back control, which is looked up anywhere in the view tree.
constexpr const char* kBackControlId = "detail.back";

std::string quantities(const GoodModel& good) {
    // snprintf cuts the line at 159 bytes, so a longer text is truncated rather than overflowing
    // the buffer.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "商品总数:%d  已兑换:%d  余额:%d", good.get("totalcount").intValue(),
                  good.get("exchanged").intValue(), good.get("stock").intValue());
    return buffer;
}

// A fetched record counts when at least one of its fields came with the reply.
bool hasAnyField(const GoodModel& good) {
    // isfromPrize is skipped, so that flag alone never makes a fetched record count.
    for (const pf::Property& p : GoodModel::staticClass().ownProperties())
        if (p.name != "isfromPrize" && !p.get(good).isNone()) return true;
    return false;
}

// A depth-first search that checks the root before its subviews and returns the first match, or
// null when nothing matches.
pf::UIView* findById(pf::UIView& root, std::string_view id) {
    if (root.accessibilityIdentifier() == id) return &root;
    for (const auto& sub : root.subviews())
        if (pf::UIView* found = findById(*sub, id)) return found;
    return nullptr;
}

void setStatusBarHidden(bool hidden) {
    // Does nothing when there is no shared application.
    if (auto application = pf::UIApplication::sharedApplication()) application->statusBarHidden = hidden;
}

}  // namespace

// Exposes the outlets, the model and the flag as settable properties, and the two heights as
// read-only ones (their setter is null). Method names follow selector form, as in "goBack:".
void ShoppingDetailVC::declareClass(pf::ClassBuilder<ShoppingDetailVC>& c) {
    app::declareOutlet(c, "iconImage", "UIImageView", &ShoppingDetailVC::iconImage);
    app::declareOutlet(c, "name", "UILabel", &ShoppingDetailVC::name);
    app::declareOutlet(c, "typeLabel", "UILabel", &ShoppingDetailVC::typeLabel);
    app::declareOutlet(c, "money", "UILabel", &ShoppingDetailVC::money);
    app::declareOutlet(c, "tuihuanStautue", "UILabel", &ShoppingDetailVC::tuihuanStautue);
    app::declareOutlet(c, "jianjie", "UILabel", &ShoppingDetailVC::jianjie);
    app::declareOutlet(c, "goPay", "UIButton", &ShoppingDetailVC::goPay);
    app::declareOutlet(c, "bgSrollview", "UIScrollView", &ShoppingDetailVC::bgSrollview);
    c.property("model", "GoodModel", [](const ShoppingDetailVC& vc) { return pf::Value(vc.model); },
               [](ShoppingDetailVC& vc, const pf::Value& v) { vc.model = v.as<GoodModel>(); });
    c.property("isfromPrizeOK", "BOOL", [](const ShoppingDetailVC& vc) { return pf::Value(vc.isfromPrizeOK); },
               [](ShoppingDetailVC& vc, const pf::Value& v) { vc.isfromPrizeOK = v.boolValue(); });
    c.property("jianjieHeght", "CGFloat", [](const ShoppingDetailVC& vc) { return pf::Value(vc.jianjieHeght); },
               nullptr);
    c.property("allConHegtht", "CGFloat", [](const ShoppingDetailVC& vc) { return pf::Value(vc.allConHegtht); },
               nullptr);
    c.method("requestDetail", [](ShoppingDetailVC& vc) { vc.requestDetail(); });
    c.method("showDetailViewDe", [](ShoppingDetailVC& vc) { vc.showDetailViewDe(); });
    c.method("goPayItem", [](ShoppingDetailVC& vc) { vc.goPayItem(); });
    c.method("goBack:", [](ShoppingDetailVC& vc) { vc.goBack(); });
}

// Only the detail fetch is cancelled. The exchange request is left to finish, since its reply
// updates the session.
ShoppingDetailVC::~ShoppingDetailVC() {
    if (m_detailTask) m_detailTask->cancel();
}

void ShoppingDetailVC::dealloc() {
    // A screen that goes without disappearing first still gives the status bar back.
    showStatusBar();
    pf::UIViewController::dealloc();
}

// ----- lifecycle -----

void ShoppingDetailVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // model is null when the parameter is not a GoodModel. requestDetail, showDetailViewDe and
    // goPayItem then return at once.
    model = vk::parameters(*this).as<GoodModel>();
    // Fixed here only once: replacing model with the fetched record later leaves prize mode as it
    // was.
    isfromPrizeOK = model && model->isfromPrize();
    wireControls();
    requestDetail();
}

void ShoppingDetailVC::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    setStatusBarHidden(true);
    // Set after hiding, so that showStatusBar knows it has something to undo.
    m_hidStatusBar = true;
    if (pf::UINavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}

void ShoppingDetailVC::viewWillDisappear(bool animated) {
    pf::UIViewController::viewWillDisappear(animated);
    showStatusBar();
    if (pf::UINavigationController* nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

void ShoppingDetailVC::showStatusBar() {
    // Idempotent: after viewWillDisappear has shown the bar, the call from dealloc does nothing.
    if (!m_hidStatusBar) return;
    m_hidStatusBar = false;
    setStatusBarHidden(false);
}

void ShoppingDetailVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    // Refilled at every layout pass, so the description is measured at the label's laid-out width.
    showDetailViewDe();
}

void ShoppingDetailVC::wireControls() {
    app::forms::connectAction(dynamic_cast<pf::UIButton*>(findById(*view(), kBackControlId)), *this,
                              "goBack:");
    // In prize mode the button may be disabled: it then looks it, as the account forms' do.
    if (auto button = goPay.lock()) app::forms::paleWhenDisabled(*button);
}

void ShoppingDetailVC::goBack() { vk::popVC(*this); }

// ----- the record -----

void ShoppingDetailVC::requestDetail() {
    if (!model) return;
    app::ApiCall call;
    // The id is read as an integer and put into the path with %d.
    call.path = app::formatApiPath("/goods.php?action=getgoods&goodsid=%d", {model->get("id").intValue()});
    call.overlayView = view();
    // A weak capture: once the screen is gone, the reply is ignored.
    std::weak_ptr<ShoppingDetailVC> weak = weakSelf<ShoppingDetailVC>();
    call.succeeded = [weak](const app::ApiReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto fetched = app::Utility::getYourSelfObject<GoodModel>(reply.json);
        // A reply that holds no goods record leaves the received one on screen, and is not kept.
        if (!fetched || !hasAnyField(*fetched)) {
            app::refuseReply();
            return;
        }
        // Replaces the whole record; prize mode stays as it was taken from the received one.
        self->model = fetched;
        self->showDetailViewDe();
    };
    m_detailTask = app::sendApiRequest(std::move(call));
}

void ShoppingDetailVC::showDetailViewDe() {
    // The outlets and view() are needed, so nothing is filled before the view is loaded or while
    // there is no record.
    if (!model || !isViewLoaded()) return;
    const GoodModel& good = *model;
    if (auto icon = iconImage.lock()) {
        // Asked again only for another address: this runs at every layout pass.
        const std::string picture = good.get("pic").text();
        if (picture != m_shownPicture) {
            m_shownPicture = picture;
            pf::setImageWithURL(*icon, picture);
        }
    }
    const pf::Value title = good.get("title");
    // The title line falls back to descriptionIphone when title is not a string.
    if (auto label = name.lock()) label->setText(title.isString() ? title.text() : good.get("descriptionIphone").text());
    if (auto label = typeLabel.lock()) label->setText(good.get("name").text());
    // The integer point value with the coin suffix: for example, 120 gives "120金币".
    if (auto label = money.lock()) label->setText(std::to_string(good.get("point").intValue()) + "金币");
    if (auto label = tuihuanStautue.lock()) label->setText(quantities(good));

    if (auto label = jianjie.lock()) {
        const std::string content = good.get("content").text();
        const double width = label->frame().width();
        // The height is 0 for an empty text or a label without a font. Otherwise it is measured at
        // the label's current width with no line limit.
        const double h = content.empty() || !label->font() ? 0 : vk::sizeWithFontByWidth(content, *label->font(), width).height;
        label->setText(content);
        label->setNumberOfLines(0);
        const pf::CGRect f = label->frame();
        // Keeps the label's origin and width and changes only its height.
        label->setFrame({f.x(), f.y(), f.width(), h});
        jianjieHeght = h;
        // For example, a 54-point description gives 54 + 30 = 84.
        allConHegtht = h + kContentExtra;
        if (auto scroll = bgSrollview.lock()) {
            const pf::CGRect b = view()->bounds();
            // The scrollable height is the view's height plus the description's: a 667-point view
            // with h = 54 gives 721.
            scroll->setContentSize({b.width(), b.height() + h});
        }
    }

    if (auto button = goPay.lock()) {
        std::weak_ptr<ShoppingDetailVC> weak = weakSelf<ShoppingDetailVC>();
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->goPayItem();
        });
        // ExchangeRules decides whether the button is enabled and, optionally, its title. With no
        // title, the one from the interface file stays.
        const DetailButtonState state = ExchangeRules::buttonState(isfromPrizeOK, good);
        button->setEnabled(state.enabled);
        if (state.title) {
            button->setTitle(*state.title, pf::UIControlStateNormal);
            button->setTitle(*state.title, pf::UIControlStateHighlighted);
        }
    }
}

// ----- the button -----

void ShoppingDetailVC::goPayItem() {
    if (!model) return;
    // The guest flag from Itistourists decides between the sign-in prompt and the confirmation.
    switch (ExchangeRules::actionFor(isfromPrizeOK, *model, app::Utility::Itistourists())) {
    case DetailAction::OpenClaimPage:
        // The record's goto_url is handed to the web screen as its "isGotoUrl" parameter.
        vk::pushVC(*this, "WebVC", pf::Value(pf::Dict{{"isGotoUrl", model->get("goto_url")}}));
        break;
    case DetailAction::None: break;
    case DetailAction::AskGuestToLogin: askGuestToLogin(); break;
    case DetailAction::ConfirmExchange: confirmExchange(); break;
    }
}

void ShoppingDetailVC::askGuestToLogin() {
    auto alert = pf::make<pf::UIAlertView>(kAlertTitle, kGuestMessage, std::weak_ptr<pf::UIAlertViewDelegate>(), kCancelTitle,
                                           std::vector<std::string>{kLoginTitle});
    std::weak_ptr<ShoppingDetailVC> weak = weakSelf<ShoppingDetailVC>();
    alert->handler = [weak](pf::UIAlertView&, pf::NSInteger index) {
        // Index 1 is the single other button (sign in); the cancel button is 0 and does nothing.
        if (auto self = weak.lock(); self && index == 1) vk::pushVC(*self, "LoginVC");
    };
    alert->show();
}

void ShoppingDetailVC::confirmExchange() {
    auto alert = pf::make<pf::UIAlertView>(kAlertTitle, kConfirmMessage, std::weak_ptr<pf::UIAlertViewDelegate>(),
                                           kCancelTitle, std::vector<std::string>{kExchangeTitle});
    std::weak_ptr<ShoppingDetailVC> weak = weakSelf<ShoppingDetailVC>();
    alert->handler = [weak](pf::UIAlertView&, pf::NSInteger index) {
        // Only the exchange button sends the request; cancelling leaves everything as it was.
        if (auto self = weak.lock(); self && index == 1) self->requestExchange();
    };
    alert->show();
}

void ShoppingDetailVC::requestExchange() {
    if (!model) return;
    app::ApiCall call;
    // The goods id goes in as %d and the session token as %@.
    call.path = app::formatApiPath("/goods.php?action=exchange&goodsid=%d&token=%@",
                                   {model->get("id").intValue(), app::Utility::getToken()});
    call.overlayView = view();
    // Starts at 0. arrived stores the response's status code there, and succeeded hands it to
    // exchangedRecord together with the body.
    auto status = std::make_shared<int>(0);
    call.arrived = [status](const pf::HttpResponse& response, const pf::Bytes&) { *status = response.statusCode; };
    // The coins are spent on the server whether or not the screen is still open, so the reply
    // updates the session in any case.
    call.succeeded = [status](const pf::Bytes& reply) {
        // A null record means the reply is unusable: the failure text is shown and the stored
        // session is left as it was.
        auto record = ExchangeRules::exchangedRecord(*status, reply);
        if (!record) {
            app::ToastView::showMessage(pf::Value(app::kRequestFailedText));
            return;
        }
        app::Utility::setSaveUserInfo(record);
        app::ToastView::showMessage(pf::Value(kExchangedText));
    };
    m_exchangeTask = app::sendApiRequest(std::move(call));
}

}  // namespace mall
