/*
 * The home tab's screen: each appearance signs in silently, and the returned user record becomes
 * guestModel, from which the header, the four-button menu bar, the floating envelope button on the
 * app window and the paged list area (savings pot, rankings, how-to-play page, goods) are built.
 * Delayed steps go through later(), whose timers reach the screen only through a weak reference;
 * dealloc invalidates them and cancels every tracked HTTP task. Callbacks are wrapped by guarded
 * so they do nothing once the screen is gone. The play button is handed to a PlayGate that reads
 * coins from guestModel.
 */
#include "home/HomeVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "home/HomeSections.h"
#include "home/PlayGate.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/ui/UIColor+Vk.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "mall/GoodsRecords.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "widgets/SYQRCodeViewController.h"

namespace home {

namespace {

// Tags find the play and badge buttons in the loaded view; the menu buttons carry tags 100 to 103,
// which menuButtons() maps back to page indexes.
constexpr pf::NSInteger kPlayButtonTag = 201, kBadgeButtonTag = 202, kFirstMenuTag = 100;
constexpr std::size_t kPages = 4;
// Delays in seconds: the pot is rebuilt 0.35 s after each appearance, the message count asked 2 s
// after the view loads.
constexpr double kPotDelay = 0.35, kAdDelay = 0.1, kGoodsDelay = 0.1, kRankingDelay = 0.01, kCountDelay = 2.0;
constexpr double kMenuAnimation = 0.1;
// The ranking table starts 50 points down, under the 40-point segment control placed at y 5.
constexpr pf::CGFloat kSegmentHeight = 40, kRankTop = 50;

// The wrapper keeps only a weak reference to the screen; when the screen is gone the call is
// dropped instead of reaching a freed object.
template <class F>
auto guarded(const std::weak_ptr<HomeVC>& weak, F fn) {
    return [weak, fn = std::move(fn)](auto&&... args) {
        if (auto self = weak.lock()) fn(*self, std::forward<decltype(args)>(args)...);
    };
}

void setText(const std::weak_ptr<pf::UILabel>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
}

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    // Counts lead bytes (those not of the form 10xxxxxx) and cuts just before the one after the
    // first `count` characters. "中文12" with count 3: lead bytes at 0, 3, 6 and 7; the fourth ends
    // it, giving "中文1". A text of `count` characters or fewer comes back whole.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
    }
    return text;
}

// A button already released gets no handler.
void onTap(const std::weak_ptr<pf::UIButton>& weakButton, std::function<void()> fn) {
    if (auto button = weakButton.lock())
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [fn = std::move(fn)](pf::UIControl&) { fn(); });
}

}  // namespace

void HomeVC::declareClass(pf::ClassBuilder<HomeVC>& c) {
    app::declareOutlet(c, "IconImage", "UIImageView", &HomeVC::IconImage);
    app::declareOutlet(c, "tipLable", "UIImageView", &HomeVC::tipLable);
    app::declareOutlet(c, "username", "UILabel", &HomeVC::username);
    app::declareOutlet(c, "score", "UILabel", &HomeVC::score);
    app::declareOutlet(c, "star", "UILabel", &HomeVC::star);
    app::declareOutlet(c, "playNum", "UILabel", &HomeVC::playNum);
    app::declareOutlet(c, "lineLabel", "UILabel", &HomeVC::lineLabel);
    app::declareOutlet(c, "bgView", "UIView", &HomeVC::bgView);
    app::declareOutlet(c, "bgListView", "UIView", &HomeVC::bgListView);
    c.protocol("RFSegmentViewDelegate");
    // The flag is true only when a non-nil sender is passed, as a control does; a call with no
    // argument or a nil one gives false.
    c.method("playGame:", [](HomeVC& vc, pf::Args args) { vc.playGame(!args.empty() && !args[0].isNil()); });
    c.method("message:", [](HomeVC& vc) { vc.message(); });
    c.method("segmentViewSelectIndex:", [](HomeVC& vc, pf::Args args) {
        if (!args.empty()) vc.segmentViewSelectIndex(args[0].integerValue());
    });
}

// ----- lifecycle -----

void HomeVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    userRankingArray.clear();
    shareRankingArray.clear();
    segmentType = 0;
    isMyGoOut = false;
    // One gate per view load; it reads coins through coinRecord, which answers nullptr before
    // sign-in or once the screen is gone.
    m_gate = PlayGate::create(self<HomeVC>());
    m_gate->coinRecord = [weak = weakSelf<HomeVC>()] {
        auto self = weak.lock();
        return self ? self->guestModel : nullptr;
    };
    // Keeps the bar's y less kClosedY, so placeMenuBar sets y to base plus bgViewConstY and
    // kClosedY puts the bar back where the file placed it.
    if (auto bar = bgView.lock()) m_menuBarBaseY = bar->frame().y() - kClosedY;
    if (auto list = bgListView.lock()) list->setHidden(true);
    app::forms::connectAction(dynamic_cast<pf::UIButton*>(view()->viewWithTag(kPlayButtonTag)), *this, "playGame:");
    app::forms::connectAction(dynamic_cast<pf::UIButton*>(view()->viewWithTag(kBadgeButtonTag)), *this, "message:");
    // The badge image is hidden while the stored count is zero.
    if (auto tip = tipLable.lock()) tip->setHidden(app::Utility::getMessageNum().integerValue() == 0);
    later(kCountDelay, &HomeVC::requestMessageList);
}

void HomeVC::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    if (pf::UINavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
    setTitle(kTitle);
    setText(playNum, "今天还有" + std::to_string(app::Utility::hasPlayAllow()) + "次Quillmere的机会");
    signIn();
    // isMyGoOut is set when this screen opened the scanner or a goods detail; coming back from
    // there keeps the list area open and shows the envelope again, while any other appearance
    // closes the list area and clears the menu selection.
    if (isMyGoOut) {
        isMyGoOut = false;
        if (envelopeButton) envelopeButton->setHidden(false);
    } else {
        if (envelopeButton) {
            envelopeButton->setHidden(true);
            if (auto list = bgListView.lock()) list->setHidden(true);
            bgViewConstY = kClosedY;
            placeMenuBar();
        }
        if (auto selected = nowSelectButton.lock()) selected->setSelected(false);
    }
    // Rebuilt on every appearance so the pot shows the latest record.
    later(kPotDelay, &HomeVC::createSaveView);
}

void HomeVC::viewWillDisappear(bool animated) {
    pf::UIViewController::viewWillDisappear(animated);
    if (pf::UINavigationController* nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

void HomeVC::dealloc() {
    // Timers and tasks are stopped first so no callback runs during teardown; the envelope lives
    // on the window, not in this view, so it is taken off here or it would stay on screen.
    for (const auto& timer : m_timers) timer->invalidate();
    for (const auto& task : m_tasks)
        if (task) task->cancel();
    if (envelopeButton) envelopeButton->removeFromSuperview();
    pf::UIViewController::dealloc();
}

// Each call appends one timer; the ones that already fired are pruned on the next call.
void HomeVC::later(double delay, void (HomeVC::*fn)()) {
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    m_timers.push_back(pf::RunLoop::main().performAfter(delay, [weak, fn] {
        if (auto self = weak.lock()) ((*self).*fn)();
    }));
    // Fired timers are dropped so the list stays short.
    std::erase_if(m_timers, [](const std::shared_ptr<pf::Timer>& t) { return !t->isValid(); });
}

void HomeVC::track(std::shared_ptr<pf::HttpTask> task) {
    // A null task is not kept.
    if (task) m_tasks.push_back(std::move(task));
}

// ----- sign-in and header -----

void HomeVC::signIn() {
    app::ApiCall call;
    call.path = signInPath();
    // The reply is turned into a user record by expectUserRecord before takeUserRecord sees it;
    // the callback is dropped when the screen is gone.
    call.succeeded = app::expectUserRecord(true, guarded(weakSelf<HomeVC>(), [](HomeVC& self, const std::shared_ptr<app::CreateguestMolde>& record) {
                                               self.takeUserRecord(record);
                                           }));
    track(app::sendApiRequest(std::move(call)));
}

void HomeVC::takeUserRecord(const std::shared_ptr<app::CreateguestMolde>& record) {
    guestModel = record;
    app::Utility::setSaveUserInfo(record);
    // Deferred to the next run-loop turn with a zero delay, so the menu is built after this
    // callback returns.
    later(0, &HomeVC::createMenuItem);
    app::Utility::setPlayGameOverDay(record->get("allowcount"));
}

void HomeVC::createMenuItem() {
    later(kAdDelay, &HomeVC::requestGetGame);
    showHeader();
    // envelopeButton doubles as the built-once flag. When no window allowed the envelope, this
    // runs again on the next record, and makeMenuButtons then returns early because the buttons
    // exist.
    if (!envelopeButton) {
        makeMenuButtons();
        createEnvelope();
    }
    showBadge();
}

void HomeVC::showHeader() {
    if (auto icon = IconImage.lock()) {
        // A corner radius of half the width makes the picture a circle.
        icon->layer()->setCornerRadius(icon->frame().width() / 2);
        icon->setClipsToBounds(true);
        pf::setImageWithURL(*icon, guestModel ? guestModel->get("headpic").text() : "", vk::image("用户头像.png"));
    }
    if (auto line = lineLabel.lock()) {
        line->setBackgroundColor(vk::colorFromHex(0xca3215));
        pf::CGRect f = line->frame();
        // Thinned to a half-point line.
        line->setFrame({f.x(), f.y(), f.width(), 0.5});
    }
    // Without a record only the picture placeholder and the line are set; the texts keep what they
    // showed.
    if (!guestModel) return;
    setText(username, guestModel->get("nickname").text());
    setText(score, "金币：" + guestModel->get("score").text());
    setText(star, "幸运星：" + guestModel->get("star").text());
}

// ----- message badge -----

void HomeVC::requestMessageList() {
    app::ApiCall call;
    call.path = app::formatApiPath("/user.php?action=getmessagelist&token=%@&previous=1&next=1", {app::Utility::getToken()});
    call.silentFailure = true;
    call.succeeded = guarded(weakSelf<HomeVC>(), [](HomeVC& self, const app::ApiReply& reply) {
        // A reply without a count tells none: the stored one stays.
        if (reply.json["count"].isNone()) {
            app::refuseReply();
            return;
        }
        // The count is taken from the reply by messageCountFromReply, stored, then the badge is
        // redrawn from the stored value.
        app::Utility::setSaveMessageNum(pf::Value(messageCountFromReply(reply.json)));
        self.showBadge();
    });
    track(app::sendApiRequest(std::move(call)));
}

void HomeVC::showBadge() {
    const long long count = app::Utility::getMessageNum().integerValue();
    auto tip = tipLable.lock();
    // The number label is made once, inside the badge image with its bounds; without the badge
    // outlet there is no label.
    if (!tipStr && tip) {
        tipStr = pf::make<pf::UILabel>(tip->bounds());
        tipStr->setTextAlignment(pf::NSTextAlignment::Center);
        tipStr->setFont(pf::UIFont::systemFontOfSize(8));
        tipStr->setBackgroundColor(pf::UIColor::clearColor());
        tipStr->setTextColor(pf::UIColor::whiteColor());
        tipStr->setAccessibilityIdentifier("homevc.badge");
        tip->addSubview(tipStr);
    }
    if (tipStr) {
        tipStr->setText(std::to_string(count));
        tipStr->setHidden(count == 0);
    }
    if (tip) tip->setHidden(count == 0);
}

void HomeVC::message() {
    // Opening the messages clears the stored count before the list is pushed.
    app::Utility::setSaveMessageNum(pf::Value(0));
    showBadge();
    vk::pushVC(*this, "MessageViewController");
}

// ----- the play gate and the game advertisement -----

void HomeVC::playGame(bool fromControl) {
    // Before viewDidLoad there is no gate, and a tap does nothing.
    if (m_gate) m_gate->playGame(fromControl);
}

void HomeVC::requestGetGame() {
    app::ApiCall call;
    call.path = "/ad.php?action=getgamead";
    call.silentFailure = true;
    call.succeeded = [](const app::ApiReply& reply) {
        auto ad = app::Utility::getYourSelfObject<app::GameADModel>(reply.json);
        // A reply with no advertisement in it leaves the stored one for the result panel.
        if (!ad || !app::hasAnyDeclaredField(*ad)) {
            app::refuseReply();
            return;
        }
        app::Utility::saveGameAd(ad);
    };
    track(app::sendApiRequest(std::move(call)));
}

// ----- menu, list area and floating button -----

std::vector<std::shared_ptr<pf::UIButton>> HomeVC::menuButtons() const {
    // One slot per page, indexed by tag less 100; subviews with other tags, such as the
    // separators, are ignored. Empty slots are erased, so a missing button shifts the later ones
    // down.
    std::vector<std::shared_ptr<pf::UIButton>> out(kPages);
    if (auto bar = bgView.lock())
        for (const auto& sub : bar->subviews())
            if (auto button = std::dynamic_pointer_cast<pf::UIButton>(sub)) {
                const pf::NSInteger k = button->tag() - kFirstMenuTag;
                if (k >= 0 && k < static_cast<pf::NSInteger>(kPages)) out[static_cast<std::size_t>(k)] = button;
            }
    std::erase(out, nullptr);
    return out;
}

void HomeVC::makeMenuButtons() {
    auto bar = bgView.lock();
    // Buttons are looked for through menuButtons, so ones from the interface file with tags 100 to
    // 103 count too.
    if (!bar || !menuButtons().empty()) return;  // made once, even when the floating button could not be
    static constexpr const char* kTitles[kPages] = {"存钱罐", "排行榜", "玩法介绍", "兑换商城"};
    // Four equal buttons across the view, 80 points down and 42 tall: 93.75 points each on a
    // 375-point view. A separator sits at each button's right edge except the last.
    const pf::CGFloat w = view()->bounds().width() / kPages;
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    for (std::size_t i = 0; i < kPages; ++i) {
        auto button = pf::make<pf::UIButton>(pf::CGRect{static_cast<double>(i) * w, 80, w, 42});
        button->setTitle(kTitles[i], pf::UIControlStateNormal);
        button->setTitleColor(pf::UIColor::whiteColor(), pf::UIControlStateNormal);
        button->titleLabel()->setFont(pf::UIFont::systemFontOfSize(15));
        button->setBackgroundColor(pf::UIColor::clearColor());
        button->setTag(kFirstMenuTag + static_cast<pf::NSInteger>(i));
        button->setBackgroundImage(vk::image("Quillmere-tabbutton.png"), pf::UIControlStateNormal);
        for (pf::UIControlState state : {pf::UIControlStateHighlighted, pf::UIControlStateSelected, pf::UIControlStateDisabled})
            button->setBackgroundImage(vk::image("Quillmere-tabbutton-down.png"), state);
        button->setAccessibilityIdentifier("homevc.menu." + std::to_string(i));
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside,
                               guarded(weak, [i](HomeVC& self, pf::UIControl&) { self.menuTapped(i); }));
        bar->addSubview(button);
        if (i + 1 < kPages) {
            const pf::CGRect f = button->frame();
            auto separator = pf::make<pf::UILabel>(pf::CGRect{f.x() + f.width() - 0.5, f.y() + 9, 1, 22});
            separator->setBackgroundColor(vk::colorFromHex(0xca3215)->colorWithAlphaComponent(0.8));
            bar->addSubview(separator);
        }
    }
    bar->layer()->setShadowColor(pf::UIColor::lightGrayColor());
    bar->layer()->setShadowPath(bar->bounds());
}

void HomeVC::placeMenuBar() {
    if (auto bar = bgView.lock()) {
        pf::CGRect f = bar->frame();
        bar->setFrame({f.x(), m_menuBarBaseY + bgViewConstY, f.width(), f.height()});
    }
}

void HomeVC::menuTapped(std::size_t index) {
    // Selection is decided by tag, so it holds even when menuButtons() has gaps; nowSelectButton
    // is taken by list position, which matches the tag only when all four buttons exist.
    for (const auto& button : menuButtons()) button->setSelected(button->tag() - kFirstMenuTag == static_cast<pf::NSInteger>(index));
    const auto buttons = menuButtons();
    if (index < buttons.size()) nowSelectButton = buttons[index];
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    // The animation opens the list area at kOpenY; on completion the pages are built once, the
    // scroll view jumps to the tapped page without animation, and the pot is rebuilt after a delay
    // when that page is the first.
    pf::UIView::animateWithDuration(
        kMenuAnimation,
        guarded(weak, [](HomeVC& self) {
            if (auto list = self.bgListView.lock()) list->setHidden(false);
            self.bgViewConstY = kOpenY;
            self.placeMenuBar();
        }),
        guarded(weak, [index](HomeVC& self, bool) {
            self.CreateSrcollviewItem();
            if (self.bgScrollView)
                self.bgScrollView->setContentOffset({static_cast<double>(index) * self.view()->bounds().width(), 0}, false);
            if (index == 0) self.later(kPotDelay, &HomeVC::createSaveView);
        }));
}

// Undoes what menuTapped opened, as an appearance that is not a return does.
void HomeVC::closeListArea() {
    if (envelopeButton) envelopeButton->setHidden(true);
    if (auto list = bgListView.lock()) list->setHidden(true);
    bgViewConstY = kClosedY;
    placeMenuBar();
    if (auto selected = nowSelectButton.lock()) selected->setSelected(false);
}

void HomeVC::createEnvelope() {
    // Made once and added to the app window so it floats above the screen, 55 points from the
    // right and 120 above the window's bottom; it stays hidden until the list area opens.
    if (envelopeButton) return;
    app::AppDelegate* delegate = app::AppDelegate::shared();
    if (!delegate || !delegate->window) return;
    const pf::CGFloat w = view()->bounds().width();
    const pf::CGFloat h = delegate->window->bounds().height();
    envelopeButton = pf::make<pf::UIButton>(pf::CGRect{w - 55, h - 120, 50, 68});
    envelopeButton->setImage(vk::image("Quillmere常驻按钮.png"), pf::UIControlStateNormal);
    envelopeButton->setImage(vk::image("Quillmere常驻按钮down.png"), pf::UIControlStateHighlighted);
    envelopeButton->setAccessibilityIdentifier("homevc.envelope");
    envelopeButton->setHidden(true);
    vk::handleControlEvent(*envelopeButton, pf::UIControlEventTouchUpInside,
                           guarded(weakSelf<HomeVC>(), [](HomeVC& self, pf::UIControl&) { self.closeListArea(); }));
    delegate->window->addSubview(envelopeButton);
}

void HomeVC::CreateSrcollviewItem() {
    if (envelopeButton) envelopeButton->setHidden(false);
    // The envelope is shown on every call, but the pages are built only the first time, and only
    // when the list area outlet exists.
    if (bgScrollView) return;
    auto list = bgListView.lock();
    if (!list) return;
    const pf::CGFloat w = view()->bounds().width();
    const pf::CGFloat h = list->bounds().height();
    bgScrollView = pf::make<pf::UIScrollView>(pf::CGRect{0, 0, w, h});
    bgScrollView->setBackgroundColor(pf::UIColor::clearColor());
    bgScrollView->pagingEnabled = true;
    // Paging with scrolling off: pages change only through the offset menuTapped sets.
    bgScrollView->scrollEnabled = false;
    bgScrollView->showsHorizontalScrollIndicator = false;
    list->addSubview(bgScrollView);
    auto page = [&](std::size_t i, std::shared_ptr<pf::UIView> v) {
        v->setFrame({static_cast<double>(i) * w, 0, w, h});
        v->setBackgroundColor(pf::UIColor::clearColor());
        bgScrollView->addSubview(v);
        return v;
    };
    saveView = page(0, pf::make<pf::UIView>());
    rankingView = page(1, pf::make<pf::UIView>());
    playGZView = std::static_pointer_cast<pf::UIWebView>(page(2, pf::make<pf::UIWebView>()));
    playGZView->setDelegate(self<HomeVC>());
    shoppingView = page(3, pf::make<pf::UIView>());
    // Four pages side by side, each the view's width.
    bgScrollView->setContentSize({kPages * w, h});
    createSaveView();
    // The ranking page is made before the goods page because loadingShopping uses ranktable as the
    // goods list's overlay view.
    createRankingView();
    playWebView();
    loadingShopping();
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    // Goods are asked for after a short delay with the value "1"; the timer goes into m_timers so
    // dealloc invalidates it too.
    m_timers.push_back(pf::RunLoop::main().performAfter(kGoodsDelay, [weak] {
        if (auto self = weak.lock(); self && self->shopping) self->shopping->shoppingData(pf::Value("1"));
    }));
}

// ----- savings pot -----

SaveMoney* HomeVC::pot() const {
    // The pot is found by type among the page's subviews rather than kept in a member.
    if (!saveView) return nullptr;
    for (const auto& sub : saveView->subviews())
        if (auto* p = dynamic_cast<SaveMoney*>(sub.get())) return p;
    return nullptr;
}

void HomeVC::createSaveView() {
    if (!saveView) return;
    // The old pot is removed first, so rebuilding on each appearance or after a redemption leaves
    // one pot.
    if (SaveMoney* old = pot()) old->removeFromSuperview();
    auto money = SaveMoney::loadXib();
    if (!money) return;
    const pf::CGFloat pageWidth = saveView->bounds().width();
    money->setFrame({0, 0, pageWidth, money->frame().height()});
    money->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth);
    saveView->addSubview(money);
    setText(money->scoreLabel, "金币     " + (guestModel ? guestModel->get("score").text() : std::string()));
    setText(money->Earnlabel, "幸运星     " + (guestModel ? guestModel->get("star").text() : std::string()));
    // Without a record or passbook all counts are 0. With used 2, unuse 1 and expired 0 the total
    // line reads "奖品中心     3".
    auto passbook = guestModel ? app::Utility::getYourSelfObject<app::PassbookModel>(guestModel->get("passbook")) : nullptr;
    const long long used = passbook ? passbook->get("used").integerValue() : 0;
    const long long unuse = passbook ? passbook->get("unuse").integerValue() : 0;
    const long long expired = passbook ? passbook->get("expired").integerValue() : 0;
    setText(money->prizeLabel, "奖品中心     " + std::to_string(used + unuse + expired));
    setText(money->prizeDetail, "已消费  " + std::to_string(used) + "   未消费  " + std::to_string(unuse) + "   已过期  " +
                                    std::to_string(expired));
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    onTap(money->Qrcode, guarded(weak, [](HomeVC& self) { self.scanCode(); }));
    onTap(money->CodeButtton, guarded(weak, [](HomeVC& self) { self.typeCode(); }));
    // Switches the tab bar to the mall; it needs nothing from this screen, so it is not guarded.
    onTap(money->EarnCOINS, [] {
        if (app::AppDelegate* d = app::AppDelegate::shared(); d && d->viewController())
            d->viewController()->setSelectedIndex(PlayGate::kMallTabIndex);
    });
    onTap(money->gotoJP, guarded(weak, [](HomeVC& self) {
              // A guest is sent to sign in instead of to the prizes.
              vk::pushVC(self, app::Utility::Itistourists() ? "LoginVC" : "PrizeVC");
          }));
}

// ----- codes -----

void HomeVC::scanCode() {
    if (envelopeButton) envelopeButton->setHidden(true);
    // Marks the trip so coming back from the scanner keeps the list area open.
    isMyGoOut = true;
    auto scanner = pf::make<vk::SYQRCodeViewController>();
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    scanner->SYQRCodeSuncessBlock = [weak](vk::SYQRCodeViewController& screen, const std::string& text) {
        if (auto self = weak.lock()) self->requestDuihuan(text);
        // The scanner closes once the redemption is sent; failure and cancel only close it.
        vk::dismissModalVC(screen);
    };
    scanner->SYQRCodeFailBlock = [](vk::SYQRCodeViewController& screen) { vk::dismissModalVC(screen); };
    scanner->SYQRCodeCancleBlock = [](vk::SYQRCodeViewController& screen) { vk::dismissModalVC(screen); };
    presentViewController(scanner, true);
}

void HomeVC::typeCode() {
    // The code entry: "取消" closes it and sends nothing, "确定" redeems what was typed (an empty
    // text too: the server answers it).
    m_codeEntry = std::make_shared<pf::UIAlertView>("", "", std::weak_ptr<pf::UIAlertViewDelegate>(), "取消",
                                                    std::vector<std::string>{"确定"});
    // The text field exists only in the text-input style, so the style is set before the field is
    // asked for.
    m_codeEntry->alertViewStyle = pf::UIAlertViewStyle::PlainTextInput;
    // m_codeEntry keeps the alert alive while it is shown.
    if (pf::UITextField* field = m_codeEntry->textFieldAtIndex(0)) {
        field->setPlaceholder(kCodePlaceholder);
        field->keyboardType = pf::UIKeyboardType::NumberPad;
    }
    m_codeEntry->handler = guarded(weakSelf<HomeVC>(), [](HomeVC& self, pf::UIAlertView& alert, pf::NSInteger index) {
        if (index == alert.cancelButtonIndex()) return;
        pf::UITextField* field = alert.textFieldAtIndex(0);
        std::string code = field ? field->text() : std::string();
        // Cut to kCodeMaxLength characters, not bytes, so no multibyte character is split.
        code = firstCharacters(code, kCodeMaxLength);
        self.requestDuihuan(code);
    });
    m_codeEntry->show();
}

void HomeVC::requestDuihuan(const std::string& code) {
    app::ApiCall call;
    // The code is one query value: "&" or "=" in it stay data of this request.
    call.path = app::formatApiPath("/task.php?action=dotask&code=%@&token=%@", {code, app::Utility::getToken()});
    // The progress overlay covers the screen's view during the request.
    call.overlayView = view();
    call.succeeded = guarded(weakSelf<HomeVC>(), [](HomeVC& self, const pf::Bytes& reply) {
        // The toast comes before the record check, so every successful reply shows it, with or
        // without a user record.
        app::ToastView::showMessage(pf::Value(kRedeemedText));
        // Only a user record with its token replaces the session: a bare success reply would
        // otherwise sign the user out of every later request.
        auto record = app::Utility::userRecordFromReply(reply, true);
        if (!record) return;
        self.guestModel = record;
        app::Utility::setSaveUserInfo(record);
        self.later(0, &HomeVC::createMenuItem);
        app::Utility::setPlayGameOverDay(record->get("allowcount"));
        // The pot is rebuilt now with the new counts; the menu rebuild waits for the deferred
        // createMenuItem.
        self.createSaveView();
    });
    track(app::sendApiRequest(std::move(call)));
}

// ----- rankings -----

void HomeVC::createRankingView() {
    if (!rankingView) return;
    const pf::CGFloat w = rankingView->bounds().width(), h = rankingView->bounds().height();
    segmentButton = std::make_shared<vk::RFSegmentView>(pf::CGRect{5, 5, w - 10, kSegmentHeight},
                                                        std::vector<std::string>{"用户活跃度排行", "分享达人排行"});
    segmentButton->setTintColor(pf::UIColor::redColor());
    // A segment choice reaches segmentViewSelectIndex through the method declared in declareClass.
    segmentButton->delegate = self<HomeVC>();
    rankingView->addSubview(segmentButton);
    ranktable = pf::make<pf::UITableView>(pf::CGRect{0, kRankTop, w, h - kRankTop}, pf::UITableViewStyle::Plain);
    ranktable->setAccessibilityIdentifier("homevc.ranking");
    ranktable->setDataSource(self<HomeVC>());
    ranktable->setDelegate(self<HomeVC>());
    ranktable->setBackgroundColor(pf::UIColor::clearColor());
    ranktable->setSeparatorColor(pf::UIColor::clearColor());
    // Cells come from RankCell's interface file through the registered factory.
    ranktable->registerCellFactory(RankCell::kReuseIdentifier, [] { return RankCell::loadFromXib(); });
    rankingView->addSubview(ranktable);
    // Pulling down asks for the game ranking again; the share ranking has no pull refresh.
    m_rankHeader = pf::RefreshHeader::attach(*ranktable, guarded(weakSelf<HomeVC>(), [](HomeVC& self) { self.requestRanking(); }));
    later(kRankingDelay, &HomeVC::requestRanking);
}

void HomeVC::requestRanking() {
    app::ApiCall call;
    call.path = app::formatApiPath("/user.php?action=getgameranking&token=%@", {app::Utility::getToken()});
    call.overlayView = ranktable;
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    call.arrived = guarded(weak, [](HomeVC& self, const pf::HttpResponse&, const pf::Bytes&) {
        // Ends the refresh for any response that arrives; a failure without a response ends it in
        // `failed`.
        if (self.m_rankHeader) self.m_rankHeader->endRefreshing();
    });
    call.succeeded = guarded(weak, [](HomeVC& self, const app::ApiReply& reply) {
        self.rankingArrived(RankingKind::Game, reply);
    });
    call.failed = guarded(weak, [](HomeVC& self) {
        if (self.m_rankHeader) self.m_rankHeader->endRefreshing();
        pf::ProgressOverlay::hideAllForView(self.view().get(), true);
    });
    track(app::sendApiRequest(std::move(call)));
}

void HomeVC::requestShareRanking() {
    app::ApiCall call;
    call.path = app::formatApiPath("/user.php?action=getshareranking&token=%@", {app::Utility::getToken()});
    call.overlayView = ranktable;
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    call.succeeded = guarded(weak, [](HomeVC& self, const app::ApiReply& reply) {
        self.rankingArrived(RankingKind::Share, reply);
    });
    call.failed = guarded(weak, [](HomeVC& self) { pf::ProgressOverlay::hideAllForView(self.view().get(), true); });
    track(app::sendApiRequest(std::move(call)));
}

void HomeVC::rankingArrived(RankingKind kind, const app::ApiReply& reply) {
    // A reply that is not a JSON object leaves the rows shown as they were. An object is the
    // server's answer: a period it does not hold as an object adds no row, so a game ranking
    // without any leaves the list empty.
    if (!reply.isObject()) {
        app::refuseReply();
        return;
    }
    auto rows = rankingRows(reply.json, kind);
    auto& target = kind == RankingKind::Game ? userRankingArray : shareRankingArray;
    // The share ranking appends, as it always has; it is asked for only while it is empty.
    if (kind == RankingKind::Game) target.clear();
    for (auto& row : rows) target.push_back(std::move(row));
    if (ranktable) ranktable->reloadData();
}

void HomeVC::segmentViewSelectIndex(pf::NSInteger index) {
    // The share ranking is asked for only when its segment is chosen while it has no rows. Any
    // index other than 0 shows the share rows.
    if (index == 1 && shareRankingArray.empty()) requestShareRanking();
    segmentType = static_cast<int>(index);
    if (ranktable) ranktable->reloadData();
}

pf::NSInteger HomeVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>((segmentType == 0 ? userRankingArray : shareRankingArray).size());
}

pf::UITableViewCellPtr HomeVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<RankCell>(table.dequeueReusableCellWithIdentifier(RankCell::kReuseIdentifier, indexPath));
    // When the dequeue gives no RankCell, a plain cell is answered so the table still gets a cell.
    if (!cell) return pf::make<pf::UITableViewCell>();
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    cell->setBackgroundColor(pf::UIColor::clearColor());
    const auto& rows = segmentType == 0 ? userRankingArray : shareRankingArray;
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of the current list comes back unfilled.
    if (row >= rows.size()) return cell;
    if (auto bg = cell->bgview.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    // Two lines: the title, then the ranking text.
    setText(cell->titleStr, rows[row]->get("titleStr").text() + "\n" + rows[row]->get("ranking").text());
    setText(cell->titileDetial, rows[row]->get("titleDetil").text());
    return cell;
}

void HomeVC::didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

// ----- how to play -----

void HomeVC::playWebView() {
    // The how-to-play page comes from the API host; kPageScript runs after every load it finishes.
    if (playGZView) playGZView->loadRequest(app::apiAddress("/howtoplay.php"));
}

void HomeVC::webViewDidFinishLoad(pf::UIWebView& web) { web.stringByEvaluatingJavaScriptFromString(kPageScript); }

// ----- goods -----

void HomeVC::loadingShopping() {
    if (!shoppingView) return;
    const pf::CGFloat w = shoppingView->bounds().width(), h = shoppingView->bounds().height();
    mall::ShoppingListOptions options;
    options.host = shoppingView;
    options.overlayView = ranktable;
    options.barFrame = {0, 0, w, mall::ShoppingList::kBarHeight};
    const pf::CGFloat top = mall::ShoppingList::kBarHeight + mall::ShoppingList::kTableGap;
    // The table sits under the bar and its gap; its height is clamped at 0 on a short page.
    options.tableFrame = {0, top, w, std::max<pf::CGFloat>(0, h - top)};
    options.unchosenFilter = pf::Value("");
    std::weak_ptr<HomeVC> weak = weakSelf<HomeVC>();
    options.openDetail = [weak](const std::shared_ptr<mall::GoodModel>& good) {
        if (auto self = weak.lock()) {
            // Marks the trip so coming back from the detail keeps the list area open.
            self->isMyGoOut = true;
            vk::pushVC(*self, "ShoppingDetailVC", pf::Value(good));
        }
    };
    // The list is kept in `shopping`, loads its goods, then selects its "all" head.
    shopping = mall::ShoppingList::create(std::move(options));
    shopping->loadingShopping();
    shopping->allButtonHeadEvent();
}

}  // namespace home
