/*
 * Binds the three label outlets of a balance-log row and writes one entry into them: its type, its
 * amount followed by 元, and its creation time.
 */
#include "app/MoenyCell.h"

#include "app/AccountForms.h"

namespace app {

void MoenyCell::declareClass(pf::ClassBuilder<MoenyCell>& c) {
    declareOutlet(c, "name", "UILabel", &MoenyCell::name);
    declareOutlet(c, "moneyStr", "UILabel", &MoenyCell::moneyStr);
    declareOutlet(c, "timeLabel", "UILabel", &MoenyCell::timeLabel);
}

// A label whose outlet has already been released is skipped; the other labels are still written.
void MoenyCell::fill(const MoneyListModel& entry) {
    if (auto label = name.lock()) label->setText(entry.get("type").text());
    if (auto label = moneyStr.lock()) label->setText(shownNumber(entry.get("amount")) + "元");
    if (auto label = timeLabel.lock()) label->setText(entry.get("createtime").text());
}

}  // namespace app
