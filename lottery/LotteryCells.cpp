/*
 * Implements the lottery screens' table cells. Each declareClass registers the cell's outlets with
 * the runtime, and the picture cell also registers a named method, so the interface file can
 * connect its views and the long-press recognizer can reach its action by name. awakeFromNib then
 * wires touch handling once the outlets are set: the head row forwards its two buttons to its weak
 * delegate, and the picture cell adds a long-press recognizer. The static height helpers size the
 * text and picture cells from the main screen's width.
 */
#include "lottery/LotteryCells.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AccountForms.h"
#include "kit/core/NSString+Vk.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "tasks/DetailPage.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"
#include "widgets/BLImageSize.h"

namespace lottery {

namespace {

// Read on every call, so the heights below follow the screen's current bounds.
double screenWidth() { return pf::UIScreen::mainScreen()->bounds().width(); }

}  // namespace

// ----- the head row -----

void LotteryTableViewCell1::declareClass(pf::ClassBuilder<LotteryTableViewCell1>& c) {
    // Each outlet is bound by its name and view class to a weak member; the names must match the
    // interface file's connections.
    app::declareOutlet(c, "topImg", "UIImageView", &LotteryTableViewCell1::topImg);
    app::declareOutlet(c, "img", "UIImageView", &LotteryTableViewCell1::img);
    app::declareOutlet(c, "titleLabel", "UILabel", &LotteryTableViewCell1::titleLabel);
    app::declareOutlet(c, "applyCount", "UILabel", &LotteryTableViewCell1::applyCount);
    app::declareOutlet(c, "applyCondition", "UILabel", &LotteryTableViewCell1::applyCondition);
    app::declareOutlet(c, "applyButton", "UIButton", &LotteryTableViewCell1::applyButton);
    app::declareOutlet(c, "imgBtn", "UIButton", &LotteryTableViewCell1::imgBtn);
}

void LotteryTableViewCell1::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    // The handlers keep only a weak reference, so a button's handler never keeps its cell alive; a
    // tap after the cell is gone does nothing.
    std::weak_ptr<LotteryTableViewCell1> weak = weakSelf<LotteryTableViewCell1>();
    // The lambda captures weak by reference, which is valid only while awakeFromNib runs; the
    // inner handler copies weak and the action pointer. An outlet that is unset gets no handler.
    auto wire = [&weak](const std::weak_ptr<pf::UIButton>& outlet, void (LotteryTableViewCell1::*action)(pf::UIButton&)) {
        if (auto button = outlet.lock())
            vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak, action](pf::UIControl& control) {
                auto self = weak.lock();
                // The tap is forwarded only when the sending control is a UIButton, since the
                // cell's actions take one.
                auto* tapped = dynamic_cast<pf::UIButton*>(&control);
                if (self && tapped) ((*self).*action)(*tapped);
            });
    };
    wire(applyButton, &LotteryTableViewCell1::applyBtnDidClicked);
    wire(imgBtn, &LotteryTableViewCell1::imgBtnDidClicked);
}

void LotteryTableViewCell1::applyBtnDidClicked(pf::UIButton& button) {
    // Without a delegate, or once it has been released, the tap is dropped; the delegate's default
    // methods also do nothing.
    if (auto d = delegate.lock()) d->applyBtnAction(button);
}

void LotteryTableViewCell1::imgBtnDidClicked(pf::UIButton& button) {
    if (auto d = delegate.lock()) d->imgBtnAction(button);
}

// ----- the prize tiers -----

void LotteryTableViewCell2::declareClass(pf::ClassBuilder<LotteryTableViewCell2>& c) {
    app::declareOutlet(c, "oneCount", "UILabel", &LotteryTableViewCell2::oneCount);
    app::declareOutlet(c, "onePrize", "UILabel", &LotteryTableViewCell2::onePrize);
    app::declareOutlet(c, "twoCount", "UILabel", &LotteryTableViewCell2::twoCount);
    app::declareOutlet(c, "twoPrize", "UILabel", &LotteryTableViewCell2::twoPrize);
    app::declareOutlet(c, "threeCount", "UILabel", &LotteryTableViewCell2::threeCount);
    app::declareOutlet(c, "threePrize", "UILabel", &LotteryTableViewCell2::threePrize);
}

// ----- the cells no list shows -----

void LotteryTableViewCell3::declareClass(pf::ClassBuilder<LotteryTableViewCell3>& c) {
    app::declareOutlet(c, "introduceLabel", "UILabel", &LotteryTableViewCell3::introduceLabel);
}

double LotteryTableViewCell3::heightForLabelText(const std::string& text) {
    // Measured in the system font of size 15 within the screen's width less 40, so a 375-point
    // screen gives a 335-point measuring width. Heights over 1000 points are cut to 1000.
    const pf::CGSize size = vk::sizeWithFontByWidth(text, *pf::UIFont::systemFontOfSize(15), screenWidth() - 40);
    return std::min(size.height, 1000.0);
}

void LotteryTableViewCell4::declareClass(pf::ClassBuilder<LotteryTableViewCell4>& c) {
    app::declareOutlet(c, "img", "UIImageView", &LotteryTableViewCell4::img);
    c.method("longTapAction:", [](LotteryTableViewCell4& cell, pf::Args args) {
        // A call with no arguments, or whose first argument is not a gesture recognizer, is
        // ignored.
        if (auto recognizer = args.empty() ? nullptr : args[0].as<pf::UIGestureRecognizer>())
            cell.longTapAction(*recognizer);
    });
}

void LotteryTableViewCell4::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    // Targets the method registered as "longTapAction:" in declareClass, holding the cell weakly;
    // the press must last kPressSeconds (2 seconds) before it begins.
    auto press = pf::make<pf::UILongPressGestureRecognizer>(weakSelf(), "longTapAction:");
    press->minimumPressDuration = kPressSeconds;
    addGestureRecognizer(press);
}

void LotteryTableViewCell4::longTapAction(pf::UIGestureRecognizer& recognizer) {
    // A long press reports several states as the finger moves and lifts; acting only on Began
    // scans once per press.
    if (recognizer.state() != pf::UIGestureRecognizerState::Began) return;
    auto picture = img.lock();
    // Nothing to scan when the outlet is gone or shows no image.
    if (!picture || !picture->image()) return;
    tasks::offerLinkInImage(picture->image(), vk::currentViewController(*this));
}

double LotteryTableViewCell4::heightForImageSize(pf::CGSize pixels) {
    if (pixels.width <= 0) return 0;
    // Keeps the picture's aspect ratio at half of the screen's width less 80. A 400×200 picture on
    // a 375-point screen gives 200 / 400 × 295 × 0.5 = 73.75 points. A zero or negative width
    // returns 0 instead of dividing by it.
    return pixels.height / pixels.width * (screenWidth() - 80) * 0.5;
}

void LotteryTableViewCell4::heightForimg(const std::string& address, std::function<void(double)> completion) {
    // The completion is moved into the probe's callback and called with the computed height; an
    // empty completion is skipped.
    vk::BLImageSize::downloadImageSizeWithURL(pf::Value(address), [completion = std::move(completion)](pf::CGSize size) {
        if (completion) completion(heightForImageSize(size));
    });
}

void lotteryCell::declareClass(pf::ClassBuilder<lotteryCell>& c) {
    // The outlet names are registered exactly as spelled and must match the interface file's
    // connections.
    app::declareOutlet(c, "bgView", "UIView", &lotteryCell::bgView);
    app::declareOutlet(c, "iconImgae", "UIImageView", &lotteryCell::iconImgae);
    app::declareOutlet(c, "scoreLabel", "UILabel", &lotteryCell::scoreLabel);
    app::declareOutlet(c, "detailLable", "UILabel", &lotteryCell::detailLable);
    app::declareOutlet(c, "namelabel", "UILabel", &lotteryCell::namelabel);
    app::declareOutlet(c, "authorlabel", "UILabel", &lotteryCell::authorlabel);
}

}  // namespace lottery
