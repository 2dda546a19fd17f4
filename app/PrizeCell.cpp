/*
 * Binds a prize record to its list row: declareClass names the six outlets for the interface file,
 * and fill styles the background and the small icon, then writes the record's code, createtime and
 * title into the three labels. Each outlet is locked first, so a view that is gone is simply
 * skipped.
 */
#include "app/PrizeCell.h"

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"
#include "platform/net/UIImageView+RemoteImage.h"

namespace app {

void PrizeCell::declareClass(pf::ClassBuilder<PrizeCell>& c) {
    declareOutlet(c, "cellBg", "UIView", &PrizeCell::cellBg);
    declareOutlet(c, "ImageIcon", "UIImageView", &PrizeCell::ImageIcon);
    declareOutlet(c, "tuihuanma", "UILabel", &PrizeCell::tuihuanma);
    declareOutlet(c, "youxiaoqi", "UILabel", &PrizeCell::youxiaoqi);
    declareOutlet(c, "jieshao", "UILabel", &PrizeCell::jieshao);
    declareOutlet(c, "iconSamll", "UIImageView", &PrizeCell::iconSamll);
}

void PrizeCell::fill(const MyPassBookModel& item) {
    if (auto bg = cellBg.lock()) {
        bg->layer()->setCornerRadius(account::kButtonRadius);
        bg->setClipsToBounds(true);
        bg->layer()->setBorderColor(pf::UIColor::lightGrayColor());
    }
    if (auto icon = iconSamll.lock()) {
        pf::setImageWithURL(*icon, item.get("thumbnail").text());
        // Half the icon's width as the radius turns a square icon into a circle, using the frame
        // as it stands when fill runs.
        icon->layer()->setCornerRadius(icon->frame().width() / 2);
        icon->setClipsToBounds(true);
    }
    if (auto label = tuihuanma.lock()) label->setText("兑换码：" + item.get("code").text());
    if (auto label = youxiaoqi.lock()) label->setText("有效日期：" + item.get("createtime").text());
    if (auto label = jieshao.lock()) label->setText(item.get("title").text());
}

}  // namespace app
