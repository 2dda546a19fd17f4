/*
 * Implements the Mine tab cells' outlet and selector declarations, the menu cell's reset on reuse,
 * and the logout cell's button handling. The logout button calls outLoging directly through a
 * handler added in awakeFromNib. logoutBtnDidClicked only forwards to an optional delegate.
 */
#include "app/MineTableViewCells.h"

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"

namespace app {

void MineTableViewCell1::declareClass(pf::ClassBuilder<MineTableViewCell1>& c) {
    declareOutlet(c, "img", "UIImageView", &MineTableViewCell1::img);
    declareOutlet(c, "title", "UILabel", &MineTableViewCell1::title);
}

void MineTableViewCell2::declareClass(pf::ClassBuilder<MineTableViewCell2>& c) {
    declareOutlet(c, "titleLabel", "UILabel", &MineTableViewCell2::titleLabel);
    declareOutlet(c, "infoLabel", "UILabel", &MineTableViewCell2::infoLabel);
    declareOutlet(c, "arrowImg", "UIImageView", &MineTableViewCell2::arrowImg);
    declareOutlet(c, "lineLabel", "UILabel", &MineTableViewCell2::lineLabel);
}

// MineViewController's menu rows hide the info, arrow or line and may grey the info per row; this
// reset keeps one row's settings from showing on the next row that reuses the cell.
void MineTableViewCell2::prepareForReuse() {
    pf::UITableViewCell::prepareForReuse();
    if (auto info = infoLabel.lock()) {
        info->setHidden(false);
        info->setTextColor(account::color(account::kBrandRed));
    }
    if (auto arrow = arrowImg.lock()) arrow->setHidden(false);
    if (auto line = lineLabel.lock()) line->setHidden(false);
}

void MineTableViewCell3::declareClass(pf::ClassBuilder<MineTableViewCell3>& c) {
    // Both selectors are registered so the interface file's connections resolve, though the
    // actions are empty.
    c.method("rechargeBtnDidClicked:", [](MineTableViewCell3& cell) { cell.rechargeBtnDidClicked(); });
    c.method("buyBtnDidClicked:", [](MineTableViewCell3& cell) { cell.buyBtnDidClicked(); });
}

void MineTableViewCell4::declareClass(pf::ClassBuilder<MineTableViewCell4>& c) {
    declareOutlet(c, "title", "UILabel", &MineTableViewCell4::title);
    declareOutlet(c, "info", "UILabel", &MineTableViewCell4::info);
}

void MineTableViewCell5::declareClass(pf::ClassBuilder<MineTableViewCell5>& c) {
    declareOutlet(c, "logoutButton", "UIButton", &MineTableViewCell5::logoutButton);
    c.method("outLoging:", [](MineTableViewCell5& cell) { cell.outLoging(); });
    c.method("logoutBtnDidClicked:", [](MineTableViewCell5& cell) { cell.logoutBtnDidClicked(); });
}

void MineTableViewCell5::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    auto button = logoutButton.lock();
    if (!button) return;
    std::weak_ptr<MineTableViewCell5> weak = weakSelf<MineTableViewCell5>();
    // The handler captures the cell weakly, so the button the cell owns does not keep the cell
    // alive.
    button->addHandler(
        [weak](pf::UIControl&) {
            if (auto cell = weak.lock()) cell->outLoging();
        },
        pf::UIControlEventTouchUpInside);
}

void MineTableViewCell5::outLoging() {
    account::confirmLogout([] {
        // The first tab is selected only when the app delegate and its root tab controller both
        // exist.
        if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->viewController())
            delegate->viewController()->setSelectedIndex(0);
    });
}

void MineTableViewCell5::logoutBtnDidClicked() {
    // Does nothing when no delegate is set.
    if (auto d = delegate.lock()) d->logoutBtnAction(*this);
}

}  // namespace app
