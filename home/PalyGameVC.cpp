/*
 * Runs one round of the tap game on a modally presented screen. viewDidLoad builds the scene in
 * CreateSpitView and schedules the intro; playingGame chains three animations into startRound,
 * which starts a 0.01 s timer that slides the background, a three-second countdown and the tap
 * recogniser. timeOver sends the tap result to the server; the reply fills playGModel and
 * sharedata, showGameOver picks the result text, and openEnvelope animates the envelope before
 * growing the result panel. Every deferred block holds the screen weakly, and the destructor
 * invalidates the stored timer and delayed calls. The panel's buttons lead to leave, share and
 * replay, and a share notification disables the share button.
 */
#include "home/PalyGameVC.h"

#include <algorithm>
#include <cstdio>

#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/UserRecords.h"
#include "app/Utility.h"
#include "home/AttributedMarkup.h"
#include "home/PlayGate.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/NSString+Vk.h"
#include "kit/ui/UIColor+Vk.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/services/Services.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace home {

namespace {

// Formats one integer into a 256-byte buffer. The value is passed as an int to match %d, and
// snprintf truncates any longer result.
std::string formatted(const char* format, long long value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return buffer;
}

// Built once on first use and then shared. The tag names body, bold and red must match the tags in
// showGameOver's markup.
const StyleBook& resultStyles() {
    static const StyleBook book = [] {
        StyleBook b;
        pf::TextAttributes body;
        body.font = pf::UIFont::fontWithName("HelveticaNeue", 18);
        b["body"] = body;
        pf::TextAttributes bold;
        bold.font = pf::UIFont::fontWithName("HelveticaNeue-Bold", 30);
        b["bold"] = bold;
        pf::TextAttributes red;
        red.foregroundColor = pf::UIColor::redColor();
        b["red"] = red;
        return b;
    }();
    return book;
}

}  // namespace

// Makes the three actions and the isRMBPlayer flag reachable by name; the property is written back
// through boolValue.
void PalyGameVC::declareClass(pf::ClassBuilder<PalyGameVC>& c) {
    c.method("handleTap", [](PalyGameVC& vc) { vc.handleTap(); });
    c.method("timeOver", [](PalyGameVC& vc) { vc.timeOver(); });
    c.method("shareOk", [](PalyGameVC& vc) { vc.shareOk(); });
    c.property("isRMBPlayer", "BOOL", [](const PalyGameVC& vc) { return pf::Value(vc.isRMBPlayer); },
               [](PalyGameVC& vc, const pf::Value& v) { vc.isRMBPlayer = v.boolValue(); });
}

PalyGameVC::~PalyGameVC() {
    // Nothing scheduled by the game outlives it.
    for (const auto& timer : {palyTime, m_introCall, m_timeOverCall, m_closeCall})
        if (timer) timer->invalidate();
}

double PalyGameVC::titleHeight() const {
    // Falls back to a 375-point width before the view loads, which gives 157. A view 414 points
    // wide gives 200.
    const pf::UIView* v = viewIfLoaded();
    const double width = v ? v->bounds().width() : 375;
    return width > 375 ? 200 : 157;
}

void PalyGameVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    view()->setBackgroundColor(pf::UIColor::whiteColor());
    // The tap count starts at zero before any round can begin.
    touchNum = 0;
    CreateSpitView();
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    // Held weakly by the centre and removed with the screen, so a closed game hears nothing.
    pf::NotificationCenter::defaultCenter().addObserver(self(), kShareOkNotification, nullptr,
                                                        [weak](const pf::Notification&) {
                                                            if (auto self = weak.lock()) self->shareOk();
                                                        });
}

void PalyGameVC::CreateSpitView() {
    pf::UIView& root = *view();
    const double W = root.bounds().width();
    const double H = root.bounds().height();
    const double T = titleHeight();

    // The strip is four screen heights tall and starts three heights above the top, so only its
    // bottom quarter shows. For H = 667 it starts at y = -2001 with a height of 2668, and
    // handleTimer slides it down until its top reaches 0.
    gameBG = pf::make<pf::UIView>(pf::CGRect{0, -3 * H, W, 4 * H});
    gameBG->setBackgroundColor(vk::colorFromHex(0xC8282C));  // under the picture
    // The picture is 50 points wider than the screen on each side.
    auto background = pf::make<pf::UIImageView>(pf::CGRect{-50, 0, W + 100, 4 * H});
    background->setImage(pf::UIImage::imageNamed("背景.png"));
    gameBG->addSubview(background);
    root.addSubview(gameBG);

    spirt = SpiritView::loadXib();
    const double h = spirt->bounds().height();
    // The envelope keeps the height from its interface file and sits 50 points above the bottom
    // with 50-point side margins. CreateView runs only after the frame is set.
    spirt->setFrame({50, H - h - 50, W - 100, h});
    spirt->CreateView();
    root.addSubview(spirt);

    // Both signs start just past the right edge (x = W) until playingGame slides them to the
    // centre. The go sign stays invisible (alpha 0) until the second intro step.
    readyImage = pf::make<pf::UIImageView>(pf::CGRect{W, H - 400, 320, 114});
    readyImage->setImage(vk::image("ready.png"));
    readyImage->setContentMode(pf::UIViewContentMode::ScaleAspectFit);
    root.addSubview(readyImage);

    goImage = pf::make<pf::UIImageView>(pf::CGRect{W, H - 400, 320, 114});
    goImage->setImage(vk::image("go.png"));
    goImage->setContentMode(pf::UIViewContentMode::ScaleAspectFit);
    goImage->setAlpha(0);
    root.addSubview(goImage);

    pourMeter = pf::make<pf::UIImageView>(pf::CGRect{W / 2 - 34, H / 2 - 220, 68, 75});
    // Frames whose image is not found are left out. The frames share the three-second duration, so
    // three frames get one second each.
    for (const char* name : {"3.png", "2.png", "1.png"})
        if (auto image = pf::UIImage::imageNamed(name)) pourMeter->animationImages.push_back(image);
    pourMeter->animationDuration = kRoundSeconds;
    pourMeter->animationRepeatCount = 1;
    pourMeter->setHidden(true);
    root.addSubview(pourMeter);

    // Starts at y = -200, above the screen for either title height (157 or 200); openEnvelope
    // moves it to y = 0.
    titleOverImage = pf::make<pf::UIImageView>(pf::CGRect{0, -200, W, T});
    titleOverImage->setImage(vk::image("结果标题.png"));
    titleOverImage->setHidden(true);
    root.addSubview(titleOverImage);

    auto cloud = pf::make<pf::UIImageView>(pf::CGRect{0, H - 70, W, 70});
    cloud->setImage(pf::UIImage::imageNamed("云.png"));
    // The cloud itself takes no touches.
    cloud->setUserInteractionEnabled(false);
    root.addSubview(cloud);

    const pf::CGRect sprite = spirt->frame();
    // Placed so its top overlaps the envelope's bottom by 15 points.
    instructionLabel = pf::make<pf::UILabel>(pf::CGRect{50, sprite.y() + sprite.height() - 15, W - 100, 50});
    instructionLabel->setText(kInstruction);
    instructionLabel->setTextAlignment(pf::NSTextAlignment::Center);
    instructionLabel->setTextColor(pf::UIColor::whiteColor());
    instructionLabel->setFont(pf::UIFont::systemFontOfSize(18));
    instructionLabel->setNumberOfLines(0);
    // On a narrow screen (320 points) the text needs a third line: the label grows upwards from
    // the same bottom edge instead of running off the screen.
    const pf::CGRect given = instructionLabel->frame();
    // For example, if the text needs 66 points against the given 50, y moves up by 16 and the
    // bottom edge stays put.
    const pf::CGFloat needed = pf::measureText(kInstruction, *instructionLabel->font(), given.width()).height;
    if (needed > given.height())
        instructionLabel->setFrame({given.x(), given.maxY() - needed, given.width(), needed});
    root.addSubview(instructionLabel);

    footerView = GameOverView::loadFromXib();
    footerView->setBackgroundColor(pf::UIColor::clearColor());
    // No advertisement button exists yet, so this frame spans the full height below the title.
    // openEnvelope recomputes it after createGameAd.
    footerView->setFrame(resultPanelFrame());
    footerView->setAlpha(0);
    root.addSubview(footerView);

    // The panel's commands, bound once.
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    if (auto out = footerView->outPlayButton.lock())
        vk::handleControlEvent(*out, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            // It slides away, and the window takes no taps meanwhile: the second click of a
            // double click on "离开" must not open the task card beneath.
            if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
        });
    if (auto share = footerView->shareButton.lock()) {
        // A shared result reads as done.
        share->setTitleColor(pf::UIColor::colorWithWhite(1, 0.55), pf::UIControlStateDisabled);
        vk::handleControlEvent(*share, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->showShareDone();
        });
    }
    if (auto replay = footerView->ageButton.lock())
        vk::handleControlEvent(*replay, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) PlayGate::replay(*self);
        });

    // Stored so the destructor can cancel it if the screen closes during the intro; playingGame
    // clears the handle when it fires.
    m_introCall = pf::RunLoop::main().performAfter(kIntroDelay, [weak] {
        if (auto self = weak.lock()) self->playingGame();
    });
}

void PalyGameVC::playingGame() {
    m_introCall.reset();
    const double W = view()->bounds().width();
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    // Each animation starts in the previous one's completion. First both signs slide to the centre
    // (0.5 s), then ready hides and go appears (0.3 s), then go leaves to x = -W (0.5 s), and only
    // then does startRound run. With the 0.35 s delay, the round begins about 1.65 s after the
    // scene is built.
    pf::UIView::animateWithDuration(
        0.5,
        [weak, W] {
            if (auto self = weak.lock()) {
                for (const auto& sign : {self->readyImage, self->goImage}) {
                    pf::CGRect f = sign->frame();
                    sign->setFrame({W / 2 - f.width() / 2, f.y(), f.width(), f.height()});
                }
            }
        },
        [weak, W](bool) {
            auto self = weak.lock();
            // A completion that finds the screen gone stops the chain, so a closed game never
            // starts its round.
            if (!self) return;
            pf::UIView::animateWithDuration(
                0.3,
                [weak] {
                    if (auto self = weak.lock()) {
                        self->readyImage->setHidden(true);
                        self->goImage->setAlpha(1);
                    }
                },
                [weak, W](bool) {
                    auto self = weak.lock();
                    if (!self) return;
                    pf::UIView::animateWithDuration(
                        0.5,
                        [weak, W] {
                            if (auto self = weak.lock()) {
                                pf::CGRect f = self->goImage->frame();
                                self->goImage->setFrame({-W, f.y(), f.width(), f.height()});
                            }
                        },
                        [weak](bool) {
                            if (auto self = weak.lock()) self->startRound();
                        });
                });
        });
}

void PalyGameVC::startRound() {
    // Together with gameOver, this flag gives isRoundRunning.
    m_roundStarted = true;
    // Repeats every 0.01 s until timeOver or the destructor invalidates it.
    palyTime = pf::Timer::create<PalyGameVC>(0.01, true, self<PalyGameVC>(),
                                             [](PalyGameVC& self, pf::Timer&) { self.handleTimer(); });
    pf::RunLoop::main().addTimer(palyTime);
    pourMeter->setHidden(false);
    pourMeter->startAnimating();
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    // Stored so the destructor can cancel it; timeOver clears the handle when it fires.
    m_timeOverCall = pf::RunLoop::main().performAfter(kRoundSeconds, [weak] {
        if (auto self = weak.lock()) self->timeOver();
    });
    // Taps count only from here on: before, the sprite has no recogniser.
    auto tap = pf::make<pf::UITapGestureRecognizer>();
    tap->addAction([weak](pf::UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->handleTap();
    });
    spirt->addGestureRecognizer(tap);
}

void PalyGameVC::handleTimer() {
    const pf::CGRect f = gameBG->frame();
    // Once the strip's top reaches 0, the timer keeps firing but moves nothing.
    if (f.y() >= 0) return;
    // For a 375×667 screen the strip starts at -2001 and moves 6.9 per tick, so 290 ticks, about
    // 2.9 s, bring it to 0. Wider screens move 12 per tick.
    const double step = view()->bounds().width() > 375 ? 12.0 : 6.9;
    gameBG->setFrame({f.x(), f.y() + step, f.width(), f.height()});
}

void PalyGameVC::handleTap() {
    // After timeOver sets gameOver, further taps neither count nor shake the envelope.
    if (gameOver) return;
    ++touchNum;
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    // The tap counts at once; only the shake is deferred. It rotates ±0.05 rad for 0.05 s each
    // way, reversing, 4 times, about 0.4 s in all.
    pf::MainQueue::async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto shake = pf::CABasicAnimation::animationWithKeyPath("transform.rotation.z");
        shake->fromValue = pf::Value(-0.05);
        shake->toValue = pf::Value(0.05);
        shake->duration = 0.05;
        shake->autoreverses = true;
        shake->repeatCount = 4;
        self->spirt->layer()->addAnimation(shake, "imageView");
    });
}

void PalyGameVC::timeOver() {
    m_timeOverCall.reset();
    // For example, 9 taps send type 1, while 10 or more send type 0. touchNum is read before
    // gameOver is set, on the same thread.
    requestPlaygameGuest(touchNum < kCatchTaps ? 1 : 0);
    gameOver = true;
    // Stops the strip. The result title is unhidden but still above the screen until openEnvelope
    // moves it down.
    if (palyTime) palyTime->invalidate();
    pourMeter->stopAnimating();
    pourMeter->setHidden(true);
    titleOverImage->setHidden(false);
}

void PalyGameVC::requestPlaygameGuest(int type) {
    const pf::Value code = app::Utility::getPlayCode();
    app::ApiCall call;
    // A play code that is missing, not text, or empty sends no playcode parameter.
    if (code.isString() && !code.textView().empty()) {
        // The stored code never travels as it is: only its double digest.
        call.path = app::formatApiPath("/user.php?action=playgame&token=%@&type=%d&playcode=%@",
                                       {app::Utility::getToken(), type, vk::MD5(vk::MD5(code.textView()))});
    } else {
        call.path = app::formatApiPath("/user.php?action=playgame&token=%@&type=%d", {app::Utility::getToken(), type});
    }
    call.cacheOption = 0;
    call.overlayView = view();
    call.checkReply = false;  // the play reply runs its own error test
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    call.succeeded = [weak](const pf::Bytes& body) {
        auto self = weak.lock();
        if (!self) return;
        // A reply that is not a JSON object is a failure, never a no-prize result.
        if (!vk::JSONValue(body).isDict()) {
            app::ToastView::showMessage(app::kRequestFailedText);
            self->failedAndClose();
            return;
        }
        // An error object with err_des ends here: its text is shown URL-unescaped, or raw when it
        // cannot be unescaped, and the screen closes after 0.35 s. Without err_des the reply is
        // read as a result.
        if (auto error = app::Utility::getYourSelfObject<app::ErrObject>(pf::Value::data(body))) {
            const pf::Value text = error->get("err_des");
            if (!text.isNone()) {
                const std::string raw = text.text();
                app::ToastView::showMessage(pf::Url::unescape(raw).value_or(raw));
                // Kept in m_closeCall so the destructor cancels it if the screen goes first.
                self->m_closeCall = pf::RunLoop::main().performAfter(0.35, [weak] {
                    if (auto self = weak.lock()) vk::dismissModalVC(*self);
                });
                return;
            }
        }
        self->playGModel = app::Utility::getYourSelfObject<playgameguestModel>(pf::Value::data(body));
        // The play code from this reply is stored for the next request, where it travels only as a
        // digest.
        if (self->playGModel) app::Utility::savePlayCode(self->playGModel->get("playcode"));
        auto parser = vk::VkJSONParser::objectWithKey(pf::Value("share"), &shareData::staticClass());
        // The "share" object is parsed from the same body, separately from the play result.
        vk::parseToObjectWithParsers(body, {parser});
        self->sharedata = parser->result().as<shareData>();
        // The result is shown before allowcount and the user record are saved.
        self->showGameOver();
        if (self->playGModel) {
            const pf::Value allow = self->playGModel->get("allowcount");
            // allowcount is saved as an integer only when the reply carries it.
            if (!allow.isNone()) app::Utility::setPlayGameOverDay(pf::Value(allow.integerValue()));
        }
        // Only a reply that carries record fields replaces the stored record: a bare result (only
        // a `point`, say) must not wipe the nickname and score.
        if (auto record = app::Utility::userRecordFromReply(body, false)) app::Utility::setSaveUserInfo(record);
    };
    call.failed = [weak] {
        if (auto self = weak.lock()) self->failedAndClose();
    };
    app::sendApiRequest(std::move(call));
}

// Used both for a network failure and for a reply that is not an object.
void PalyGameVC::failedAndClose() { vk::dismissModalVC(*this); }

void PalyGameVC::showGameOver() {
    const auto value = [this](const char* key) -> long long {
        // Without a model every key reads 0, which leads to the no-prize branch.
        return playGModel ? playGModel->get(key).integerValue() : 0;
    };
    const long long point = value("point");
    const long long star = value("pointstar");
    const long long cash = value("balance");
    const char* picture;
    const char* title;
    pf::NSAttributedStringPtr detail;
    std::string plain;
    // Order decides: point first, then pointstar, then balance. Any point of 1 or more takes this
    // branch, where 11 or more picks the first picture and title and 1 to 10 the second. For
    // example, point 0, star 2, cash 5 shows the star result with 2.
    if (point >= 11 || (point >= 1 && point <= 10)) {
        picture = point >= 11 ? "获奖-获奖01.png" : "获奖-获奖02.png";
        title = point >= 11 ? "人品大爆发" : "幸运女神降临";
        detail = attributedStringFromMarkup(
            formatted("您捡到的红包里有<red><bold> %d </bold></red>金币已放入您的钱包", point), resultStyles());
    } else if (star >= 1) {
        picture = "获奖-幸运星.png";
        title = "恭喜";
        detail = attributedStringFromMarkup(
            formatted("您捡到的红包里有<red><bold> %d </bold></red>枚幸运星已放入您的钱包", star), resultStyles());
    } else if (cash >= 1) {
        picture = "money.png";
        title = "恭喜";
        detail = attributedStringFromMarkup(
            formatted("您捡到的红包里有<red><bold> %d </bold></red>元钱已放入您的钱包", cash), resultStyles());
    } else {
        picture = "获奖-失败.png";
        title = "很遗憾";
        plain = "红包被别人抢走了，再接再厉";
    }
    if (auto icon = footerView->IconImage.lock()) icon->setImage(vk::image(picture));
    if (auto label = footerView->titileLable.lock()) label->setText(title);
    if (auto label = footerView->detailLabel.lock()) {
        // Only the no-prize branch leaves detail empty, and it shows plain text instead.
        if (detail) label->setAttributedText(detail);
        else label->setText(plain);
    }
    openEnvelope();
}

void PalyGameVC::openEnvelope() {
    std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
    pf::UIView::animateWithDuration(
        2.0,
        [weak] {
            // The envelope's image change runs inside a 2-second animation.
            if (auto self = weak.lock()) self->spirt->changeImage();
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            const double W = self->view()->bounds().width();
            const double H = self->view()->bounds().height();
            const double T = self->titleHeight();
            // The round's instruction goes with the envelope: on a short screen the panel lies
            // over the place where it was.
            self->spirt->setHidden(true);
            self->instructionLabel->setHidden(true);
            // The panel is collapsed without animation to a zero-size point below the centre. The
            // next animation then grows it from there to its resting frame while it fades in.
            pf::UIView::performWithoutAnimation([&] { self->footerView->setFrame({W / 2, H / 2 + T, 0, 0}); });
            pf::UIView::animateWithDuration(0.35, [weak] {
                auto self = weak.lock();
                if (!self) return;
                pf::CGRect f = self->titleOverImage->frame();
                self->titleOverImage->setFrame({f.x(), 0, f.width(), f.height()});
                self->footerView->setAlpha(1);
                self->footerView->setFrame(self->resultPanelFrame());
            });
        });
    // Runs right after the 2-second animation starts, so the advertisement button exists when the
    // completion computes resultPanelFrame.
    createGameAd();
}

pf::CGRect PalyGameVC::resultPanelFrame() const {
    // Before the view loads, the bounds are an empty rectangle.
    const pf::CGRect bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : pf::CGRect{};
    const double T = titleHeight();
    double height = bounds.height() - T;
    // The game advertisement lies over the screen's bottom: the panel ends above it, so its
    // commands stay in sight and take taps.
    if (gameAdButton) height = std::min(height, gameAdButton->frame().y() - (T - 20));
    return {0, T - 20, bounds.width(), height};
}

void PalyGameVC::createGameAd() {
    auto ad = app::Utility::getGameAd();
    // Without a stored advertisement no button is made, and the panel keeps its full height.
    if (!ad) return;
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();
    gameAdButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    gameAdButton->setFrame({0, H - 80, W, 80});
    // The button's normal-state background comes from the advertisement's ad_url.
    pf::setBackgroundImageWithURL(*gameAdButton, ad->get("ad_url").text(), pf::UIControlStateNormal);
    view()->addSubview(gameAdButton);
}

void PalyGameVC::showShareDone() {
    // The sheet and its single target are built on the first share only; later shares show the
    // same sheet.
    if (!activityView) {
        activityView = vk::HYActivityView::create(kShareSheetTitle, view());
        activityView->setNumberOfButtonPerLine(2);
        std::weak_ptr<PalyGameVC> weak = weakSelf<PalyGameVC>();
        auto target = pf::make<vk::ButtonView>(kShareTargetTitle, vk::image("share_platform_wechattimeline"),
                                               [weak](vk::ButtonView&) {
                                                   if (auto self = weak.lock()) {
                                                       // The scene value reaches the messaging service as
                                                       // its MessagingScene in goshareWeixin.
                                                       self->_scene = 1;
                                                       self->goshareWeixin();
                                                   }
                                               });
        activityView->addButtonView(target);
    }
    activityView->show();
}

void PalyGameVC::goshareWeixin() {
    pf::WebPageMessage message;
    // Without share data, the title and the link are sent empty.
    message.title = sharedata ? sharedata->get("content").text() : std::string();
    message.description = kShareDescription;
    if (auto thumb = pf::UIImage::imageNamed("IconShare.png")) message.thumbData = thumb->pngData();
    message.webpageUrl = sharedata ? sharedata->get("link").text() : std::string();
    message.mediaTagName = kShareMediaTag;
    message.scene = static_cast<pf::MessagingScene>(_scene);
    // The messaging app takes no message when it is missing or was never registered (no key):
    // the share failed, told as any failed share is, instead of a sheet that just closes.
    if (!pf::Services::messaging().sendWebPage(message)) app::ToastView::showMessage(app::AppDelegate::kShareFailedText);
}

void PalyGameVC::shareOk() {
    // Does nothing when the panel or its share button is gone. A disabled button takes the dimmed
    // title colour set in CreateSpitView.
    if (auto share = footerView ? footerView->shareButton.lock() : nullptr) share->setEnabled(false);
}

}  // namespace home
