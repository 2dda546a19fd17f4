/*
 * Registers the panel's outlets and layout constants with the class runtime so an interface file
 * can set them, builds the panel in code when the file gives no GameOverView, sets per-screen
 * offsets in awakeFromNib and lays the parts out as one column from top to bottom. layoutSubviews
 * places the regular column with the offsets and, when its bottom passes the panel's height,
 * places the compact column without them. Outlets are weak references; the view hierarchy owns the
 * parts.
 */
#include "home/GameOverView.h"

#include <algorithm>

#include "platform/ui/InterfaceFile.h"
#include "kit/core/VkSystemInfo.h"

namespace home {

namespace {

// The getter locks the weak outlet, so a part already released reads as nil; the setter stores the
// value converted to T, again weakly.
template <class T>
void outlet(pf::ClassBuilder<GameOverView>& c, const char* name, const char* type, std::weak_ptr<T> GameOverView::*member) {
    c.property(
        name, type, [member](const GameOverView& v) { return pf::Value(std::static_pointer_cast<pf::Object>((v.*member).lock())); },
        [member](GameOverView& v, const pf::Value& value) { v.*member = value.as<T>(); });
}

// Setting a constant schedules a layout, so a value set by the interface file or later takes
// effect on the next pass.
void constant(pf::ClassBuilder<GameOverView>& c, const char* name, double GameOverView::*member) {
    c.property(
        name, "CGFloat", [member](const GameOverView& v) { return pf::Value(v.*member); },
        [member](GameOverView& v, const pf::Value& value) {
            v.*member = value.doubleValue();
            v.setNeedsLayout();
        });
}

}  // namespace

void GameOverView::declareClass(pf::ClassBuilder<GameOverView>& c) {
    outlet(c, "outPlayButton", "UIButton", &GameOverView::outPlayButton);
    outlet(c, "IconImage", "UIImageView", &GameOverView::IconImage);
    outlet(c, "titileLable", "UILabel", &GameOverView::titileLable);
    outlet(c, "detailLabel", "UILabel", &GameOverView::detailLabel);
    outlet(c, "ageButton", "UIButton", &GameOverView::ageButton);
    outlet(c, "shareButton", "UIButton", &GameOverView::shareButton);
    outlet(c, "tipsLabel", "UILabel", &GameOverView::tipsLabel);
    outlet(c, "card", "UIView", &GameOverView::card);
    constant(c, "gongxiY", &GameOverView::gongxiY);
    constant(c, "detailY", &GameOverView::detailY);
    constant(c, "buttonY1", &GameOverView::buttonY1);
    constant(c, "buttonY2", &GameOverView::buttonY2);
}

std::shared_ptr<GameOverView> GameOverView::loadFromXib() {
    // A loaded view of another class falls through to the panel built in code.
    if (auto panel = std::dynamic_pointer_cast<GameOverView>(pf::loadViewWithOwnOutlets(staticClass().name()))) return panel;
    // Without its file the panel still works: every part is made plainly.
    auto panel = pf::make<GameOverView>();
    // The size of the panel built in code; positions come later from its bounds in layoutColumn.
    panel->setFrame({0, 0, 375, 510});
    auto add = [&](auto view) {
        panel->addSubview(view);
        return view;
    };
    panel->card = add(pf::make<pf::UIView>());
    panel->IconImage = add(pf::make<pf::UIImageView>());
    panel->titileLable = add(pf::make<pf::UILabel>());
    panel->detailLabel = add(pf::make<pf::UILabel>());
    auto share = add(pf::make<pf::UIButton>());
    share->setTitle("分享");
    panel->shareButton = share;
    auto again = add(pf::make<pf::UIButton>());
    again->setTitle("再玩一次");
    panel->ageButton = again;
    auto out = add(pf::make<pf::UIButton>());
    out->setTitle("离开");
    panel->outPlayButton = out;
    panel->tipsLabel = add(pf::make<pf::UILabel>());
    // Called by hand so the panel built in code gets the same screen offsets and layout request as
    // one loaded from the file.
    panel->awakeFromNib();
    return panel;
}

void GameOverView::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    using vk::VkSystemInfo;
    // A screen of none of the three kinds keeps the offsets it already has: 0 by default, or the
    // values the file set.
    if (VkSystemInfo::isPhone6()) {
        gongxiY = 20, detailY = 20, buttonY1 = 30, buttonY2 = 30;
    } else if (VkSystemInfo::isPhone6P()) {
        gongxiY = 20, detailY = 20, buttonY1 = 40, buttonY2 = 40;
    } else if (VkSystemInfo::isPhone35()) {
        gongxiY = -10, detailY = -10, buttonY1 = 0, buttonY2 = 0;
    }
    setNeedsLayout();
}

void GameOverView::setSelected(bool selected, bool animated) { pf::UITableViewCell::setSelected(selected, animated); }

void GameOverView::layoutSubviews() {
    pf::UITableViewCell::layoutSubviews();
    // The column as designed, with the screen kind's offsets; where it does not fit the panel's
    // height (a small screen, or one whose bottom the game advertisement takes), the tighter
    // column, so the commands and the hint always stay on the panel.
    const double regular = layoutColumn(kRegularColumn, true);
    // Example: the regular column is 348 points plus the four offsets; on a 263-point panel it is
    // too tall, so the compact column (258 points) replaces it. The compact column is placed
    // whether or not it fits.
    if (regular > bounds().height()) layoutColumn(kCompactColumn, false);
}

double GameOverView::layoutColumn(const Column& c, bool withOffsets) {
    const double w = bounds().width();
    const double margin = 24;
    // Without offsets all four are 0, so the column is exactly Column::height() tall.
    const double title = withOffsets ? gongxiY : 0, detail = withOffsets ? detailY : 0;
    const double row1 = withOffsets ? buttonY1 : 0, row2 = withOffsets ? buttonY2 : 0;
    // A column: the prize picture overlapping the top of the card, the title and the detail on
    // the card, then the two rows of commands and the hint.
    if (auto v = IconImage.lock()) v->setFrame({(w - c.icon) / 2, 0, c.icon, c.icon});
    double y = c.icon + c.iconGap + title;
    if (auto v = titileLable.lock()) v->setFrame({margin, y, w - 2 * margin, c.title});
    y += c.title + c.titleGap + detail;
    if (auto v = detailLabel.lock()) v->setFrame({margin + 12, y, w - 2 * margin - 24, c.detail});
    y += c.detail;
    // The card starts at half the icon's height, so the icon overlaps its top, and ends cardGap
    // below the detail; its height is clamped at 0.
    if (auto v = card.lock()) v->setFrame({margin, c.icon / 2, w - 2 * margin, std::max(0.0, y + c.cardGap - c.icon / 2)});
    y += c.cardGap + c.rowGap + row1;
    // Share and play-again split the width left after both margins and a 12-point gap between
    // them: on a 375-point panel each is (375 - 48 - 12) / 2 = 157.5.
    const double half = (w - 2 * margin - 12) / 2;
    if (auto v = shareButton.lock()) v->setFrame({margin, y, half, c.button});
    if (auto v = ageButton.lock()) v->setFrame({margin + half + 12, y, half, c.button});
    y += c.button + c.leaveGap + row2;
    if (auto v = outPlayButton.lock()) v->setFrame({margin, y, w - 2 * margin, c.leave});
    y += c.leave + c.tipsGap;
    if (auto v = tipsLabel.lock()) v->setFrame({margin, y, w - 2 * margin, c.tips});
    // The bottom of the hint: Column::height() plus the four offsets when they are used.
    return y + c.tips;
}

}  // namespace home
