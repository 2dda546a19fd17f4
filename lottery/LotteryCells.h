#pragma once
// The cells of the lottery screens, each from the interface file named after its class, with
// its outlets as its own properties:
//   LotteryTableViewCell1  the draw's head row: picture, title, participants, condition, join
//   LotteryTableViewCell2  the draw's prize tiers: count and prize label per tier
//   LotteryTableViewCell3  a text paragraph (no list shows it)
//   LotteryTableViewCell4  a picture with a QR long press (no list shows it)
//   lotteryCell            a notice card (no list shows it)
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace lottery {

// Told about the head row's two buttons; both optional.
class LotteryTableViewCell1Delegate {
public:
    virtual ~LotteryTableViewCell1Delegate() = default;
    virtual void applyBtnAction(pf::UIButton& button) { (void)button; }
    virtual void imgBtnAction(pf::UIButton& button) { (void)button; }
};

class LotteryTableViewCell1 : public pf::UITableViewCell {
    PF_OBJECT(LotteryTableViewCell1, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> topImg;
    std::weak_ptr<pf::UIImageView> img;
    std::weak_ptr<pf::UILabel> titleLabel;
    std::weak_ptr<pf::UILabel> applyCount;
    std::weak_ptr<pf::UILabel> applyCondition;
    std::weak_ptr<pf::UIButton> applyButton;
    std::weak_ptr<pf::UIButton> imgBtn;
    std::weak_ptr<LotteryTableViewCell1Delegate> delegate;

    void awakeFromNib() override;
    void applyBtnDidClicked(pf::UIButton& button);
    void imgBtnDidClicked(pf::UIButton& button);
};

class LotteryTableViewCell2 : public pf::UITableViewCell {
    PF_OBJECT(LotteryTableViewCell2, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> oneCount, onePrize, twoCount, twoPrize, threeCount, threePrize;
};

class LotteryTableViewCell3 : public pf::UITableViewCell {
    PF_OBJECT(LotteryTableViewCell3, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> introduceLabel;
    // The text's height in the system font of 15 within the screen's width less 40 (at most
    // 1000 points).
    static double heightForLabelText(const std::string& text);
};

class LotteryTableViewCell4 : public pf::UITableViewCell {
    PF_OBJECT(LotteryTableViewCell4, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> img;

    // A two-second press with one finger looks for a QR code in the picture shown.
    void awakeFromNib() override;
    void longTapAction(pf::UIGestureRecognizer& recognizer);

    // The picture's height at half of the screen's width less 80 points. Its size is probed off
    // the main thread (the probe downloads); `completion` gets the height on the main queue, 0
    // when the size cannot be learned.
    static void heightForimg(const std::string& address, std::function<void(double)> completion);
    // The height for a known pixel size (0 for a zero width).
    static double heightForImageSize(pf::CGSize pixels);

    static constexpr double kPressSeconds = 2.0;
};

class lotteryCell : public pf::UITableViewCell {
    PF_OBJECT(lotteryCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIView> bgView;
    std::weak_ptr<pf::UIImageView> iconImgae;
    std::weak_ptr<pf::UILabel> scoreLabel, detailLable, namelabel, authorlabel;
};

}  // namespace lottery
