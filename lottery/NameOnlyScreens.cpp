/*
 * Two fixed screens reached only by class name. The prize bulletin fills its interface file's
 * table from the constants in its header: five identical rows under a picture header. The rank
 * screen only styles its bar. Both declare leftBarButtonAction: by name, which pops the screen off
 * its stack.
 */
#include "lottery/NameOnlyScreens.h"

#include "app/AccountForms.h"
#include "app/UIViewController+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "lottery/LotteryStyle.h"
#include "platform/ui/UIImageView.h"

namespace lottery {

// The outlet fills the weak tableView from the interface file. The method entry lets the bar
// button reach leftBarButtonAction by its selector name.
void PrizeBulletinViewController::declareClass(pf::ClassBuilder<PrizeBulletinViewController>& c) {
    app::declareOutlet(c, "tableView", "UITableView", &PrizeBulletinViewController::tableView);
    c.method("leftBarButtonAction:", [](PrizeBulletinViewController& vc) { vc.leftBarButtonAction(); });
}

void PrizeBulletinViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    style::darkBar(*this);
    style::popItem(*this);
    // The outlet is weak, so the table becomes data source and delegate only while it is alive;
    // with no table connected the screen shows nothing.
    if (auto table = tableView.lock()) {
        table->setDataSource(self<PrizeBulletinViewController>());
        table->setDelegate(self<PrizeBulletinViewController>());
    }
}

void PrizeBulletinViewController::leftBarButtonAction() { vk::popVC(*this); }

pf::UITableViewCellPtr PrizeBulletinViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath) {
    // Every row uses the same identifier, so any reused cell fits; a new Value1 cell is made only
    // when nothing can be dequeued.
    pf::UITableViewCellPtr cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Value1, kCellIdentifier);
    cell->setBackgroundColor(pf::UIColor::whiteColor());
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    cell->textLabel()->setText(kRowText);
    cell->setAccessoryType(pf::UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<pf::UIView> PrizeBulletinViewController::viewForHeaderInSection(pf::UITableView& table, pf::NSInteger) {
    // The picture spans the table's full width at kHeaderHeight, the same 180 that
    // heightForHeaderInSection reports, so it fills its header exactly.
    auto picture = pf::make<pf::UIImageView>(pf::CGRect(0, 0, table.bounds().width(), kHeaderHeight));
    picture->setImage(vk::image("PrizeBulletin"));
    return picture;
}

void RankViewController::declareClass(pf::ClassBuilder<RankViewController>& c) {
    c.method("leftBarButtonAction:", [](RankViewController& vc) { vc.leftBarButtonAction(); });
}

void RankViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    style::darkBar(*this);
    style::popItem(*this);
}

void RankViewController::leftBarButtonAction() { vk::popVC(*this); }

}  // namespace lottery
