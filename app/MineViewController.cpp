/*
 * Builds the Mine tab as a fixed table of six sections, with a custom header row for the avatar,
 * the name and the user name. Row counts and heights come from two constant tables. On each
 * appearance for a signed-in user, the screen fetches the user record, stores it through Utility
 * and reloads; cells read that stored record when drawn. Rows are keyed by section times ten plus
 * row, both for building cells and for taps. Taps push screens by class name. The table stays
 * hidden until a reply to the fetch arrives.
 */
#include "app/MineViewController.h"

#include <algorithm>
#include <cstdio>

#include "app/AccountForms.h"
#include "app/AccountRecords.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/MineTableViewCells.h"
#include "app/MoxTabBarController.h"
#include "app/PersonVC.h"
#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/VkSystemInfo.h"
#include "kit/ui/UIImage+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

namespace app {

namespace {

// Rows per section and their heights in points (a zero height hides a row that still exists).
constexpr pf::NSInteger kRows[] = {1, 6, 6, 3, 1, 1};
// Indexed as kHeights[section][row]; heightForRowAtIndexPath checks against kRows first, so unused
// trailing entries are never read. Section 1 row 5 and section 2 rows 1 and 2 have zero height.
constexpr pf::CGFloat kHeights[6][6] = {
    {75},
    {58, 48, 48, 48, 48, 0},
    {58, 0, 0, 48, 48, 48},
    {58, 48, 48},
    {58},
    {115},
};
// The header's avatar: a square at the left, and the button laid over it.
constexpr pf::CGFloat kAvatarSide = 56;
constexpr pf::CGFloat kAvatarButtonHeight = 50;

// Fills one %s pattern with the value; snprintf truncates any output longer than 255 bytes.
std::string format(const char* pattern, const std::string& value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, value.c_str());
    return buffer;
}

// The header row: the platform's subtitle cell with a round avatar of fixed size, whatever
// size the loaded picture has, and an invisible button over it.
class MineHeaderCell : public pf::UITableViewCell {
    PF_OBJECT(MineHeaderCell, pf::UITableViewCell)
public:
    MineHeaderCell() : pf::UITableViewCell(pf::UITableViewCellStyle::Subtitle, MineViewController::kHeaderIdentifier) {
        avatarButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
        avatarButton->setAccessibilityIdentifier("mine.avatar");
        addSubview(avatarButton);
    }
    // With the 75-point header row, the avatar top is (75 - 56) / 2 = 9.5. Both labels start at x
    // = 15 + 56 + 15 = 86, the name at y = 37.5 - 26 = 11.5 and the detail at 41.5. In a 375-point
    // cell they are 375 - 86 - 15 = 274 wide.
    void layoutSubviews() override {
        pf::UITableViewCell::layoutSubviews();
        pf::UIImageView* avatar = imageView();
        const pf::CGFloat top = (bounds().height() - kAvatarSide) / 2;
        avatar->setFrame({15, top, kAvatarSide, kAvatarSide});
        avatar->layer()->setCornerRadius(kAvatarSide / 2);
        avatar->setClipsToBounds(true);
        const pf::CGFloat x = 15 + kAvatarSide + 15;
        const pf::CGFloat width = std::max<pf::CGFloat>(0, bounds().width() - x - 15);
        textLabel()->setFrame({x, bounds().height() / 2 - 26, width, 28});
        detailTextLabel()->setFrame({x, bounds().height() / 2 + 4, width, 20});
        // The button is sized from the avatar frame just set, 56 + 10 = 66 by 50 points from the
        // cell's corner, and raised above the image and labels so it gets the taps.
        avatarButton->setFrame({0, 0, avatar->frame().width() + 10, kAvatarButtonHeight});
        bringSubviewToFront(avatarButton.get());
    }
    std::shared_ptr<pf::UIButton> avatarButton;
};

void MineHeaderCell::declareClass(pf::ClassBuilder<MineHeaderCell>&) {}

}  // namespace

void MineViewController::declareClass(pf::ClassBuilder<MineViewController>& c) {
    declareOutlet(c, "tableView", "UITableView", &MineViewController::tableView);
    c.method("requestInfo", [](MineViewController& vc) { vc.requestInfo(); });
    c.method("pickImage", [](MineViewController& vc) { vc.pickImage(); });
}

void MineViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    auto table = tableView.lock();
    if (!table) return;
    auto me = self<MineViewController>();
    table->setDataSource(me);
    table->setDelegate(me);
    table->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    // The header cell and MineTableViewCell3 are left out; both are made in code when dequeuing
    // returns none.
    for (const pf::Class* cls : {&MineTableViewCell1::staticClass(), &MineTableViewCell2::staticClass(),
                                 &MineTableViewCell4::staticClass(), &MineTableViewCell5::staticClass()})
        table->registerNib(cls->name(), cls->name());
    table->setHidden(true);
}

void MineViewController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // A guest gets no fetch, so the table hidden in viewDidLoad stays hidden and the tab bar is
    // left as it is.
    if (Utility::Itistourists()) return;
    if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->viewController())
        delegate->viewController()->setTabBarHidden(false, false);
    requestInfo();
}

void MineViewController::requestInfo() {
    ApiCall call;
    call.path = formatApiPath("/user.php?action=getself&token=%@", {Utility::getToken()});
    call.overlayView = view();
    auto me = self<MineViewController>();
    // Shows the table once a reply arrives, whether or not the reply holds a user record.
    call.arrived = account::guarded(me, [](MineViewController& vc, const pf::HttpResponse&, const pf::Bytes&) {
        if (auto table = vc.tableView.lock()) table->setHidden(false);
    });
    // The record is stored even when the screen went meanwhile; only the redraw needs it.
    std::weak_ptr<MineViewController> weak = me;
    // The allowed play count is taken from the record's allowcount field; the reload then redraws
    // every row from the record just stored.
    call.succeeded = expectUserRecord(false, [weak](const std::shared_ptr<CreateguestMolde>& record) {
        Utility::setSaveUserInfo(record);
        Utility::setPlayGameOverDay(record->get("allowcount"));
        if (auto vc = weak.lock())
            if (auto table = vc->tableView.lock()) table->reloadData();
    });
    sendApiRequest(std::move(call));
}

pf::NSInteger MineViewController::numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) {
    return section >= 0 && section < 6 ? kRows[section] : 0;
}

pf::CGFloat MineViewController::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath path) {
    // For example, section 1 row 4 gives kHeights[1][4] = 48, while a row past kRows, such as
    // section 3 row 3, gives 0.
    if (path.section < 0 || path.section >= 6 || path.row < 0 || path.row >= kRows[path.section]) return 0;
    return kHeights[path.section][path.row];
}

pf::UITableViewCellPtr MineViewController::headerCell(pf::UITableView& table) {
    auto cell = std::dynamic_pointer_cast<MineHeaderCell>(table.dequeueReusableCellWithIdentifier(kHeaderIdentifier));
    // The handler is added only when the cell is created, so a reused header cell keeps exactly
    // one handler; it holds the screen weakly.
    if (!cell) {
        cell = pf::make<MineHeaderCell>();
        std::weak_ptr<MineViewController> weak = weakSelf<MineViewController>();
        cell->avatarButton->addHandler(
            [weak](pf::UIControl&) {
                if (auto vc = weak.lock()) vc->pickImage();
            },
            pf::UIControlEventTouchUpInside);
    }
    auto user = Utility::getUserInfo();
    cell->setBackgroundColor(pf::UIColor::whiteColor());
    cell->textLabel()->setFont(pf::UIFont::systemFontOfSize(22));
    cell->textLabel()->setText(user ? user->get("nickname").text() : std::string());
    cell->detailTextLabel()->setFont(pf::UIFont::systemFontOfSize(16));
    cell->detailTextLabel()->setTextColor(pf::UIColor::grayColor());
    cell->detailTextLabel()->setText(Utility::getUserName().text());
    pf::setImageWithURL(*cell->imageView(), user ? user->get("headpic").text() : std::string(), vk::image("头像"),
                        pf::ImageOptions::CacheMemoryOnly);
    return cell;
}

pf::UITableViewCellPtr MineViewController::menuCell(pf::UITableView& table, pf::NSIndexPath path) {
    auto user = Utility::getUserInfo();
    auto field = [&user](const char* name) { return user ? user->get(name) : pf::Value(); };
    auto heading = [&table](const char* icon, const std::string& text) {
        auto cell = std::dynamic_pointer_cast<MineTableViewCell1>(
            table.dequeueReusableCellWithIdentifier(MineTableViewCell1::staticClass().name(), {}));
        // A dequeued cell of another type, or none at all, is replaced by a plain cell so the
        // table still gets a row.
        if (!cell) return pf::UITableViewCellPtr(pf::make<pf::UITableViewCell>());
        if (auto img = cell->img.lock()) img->setImage(vk::image(icon));
        if (auto title = cell->title.lock()) title->setText(text);
        return pf::UITableViewCellPtr(cell);
    };
    // Built positionally as {title, info, arrow, line, greyInfo}, so case 14 shows an arrow, hides
    // the line and greys its count.
    struct Row {
        const char* title;
        std::string info;  // shown when not empty
        bool arrow = true;
        bool line = true;
        bool greyInfo = false;
    };
    auto menu = [&table](const Row& row) {
        auto cell = std::dynamic_pointer_cast<MineTableViewCell2>(
            table.dequeueReusableCellWithIdentifier(MineTableViewCell2::staticClass().name(), {}));
        if (!cell) return pf::UITableViewCellPtr(pf::make<pf::UITableViewCell>());
        if (auto title = cell->titleLabel.lock()) title->setText(row.title);
        if (auto info = cell->infoLabel.lock()) {
            // An empty info string hides the label. The grey colour is only set here, never
            // cleared; MineTableViewCell2's reuse reset restores the red.
            info->setHidden(row.info.empty());
            info->setText(row.info);
            if (row.greyInfo) info->setTextColor(pf::UIColor::grayColor());
        }
        if (auto arrow = cell->arrowImg.lock()) arrow->setHidden(!row.arrow);
        if (auto line = cell->lineLabel.lock()) line->setHidden(!row.line);
        return pf::UITableViewCellPtr(cell);
    };
    // Rows 21 and 22 reuse the MineTableViewCell4 interface cell with all its subviews removed,
    // shown at zero height.
    auto empty = [&table] {
        auto cell = table.dequeueReusableCellWithIdentifier(MineTableViewCell4::staticClass().name(), {});
        vk::removeAllSubviews(*cell);
        return cell;
    };

    // The key is section * 10 + row, so section 2 row 3 gives 23; keys stay distinct because no
    // section has more than six rows.
    switch (path.section * 10 + path.row) {
    case 10: return heading("账户图标", "我的账户");
    case 11: return menu({"现金账号  余额：", format("%s元", shownNumber(field("balance")))});
    case 12: return menu({"金币账号  余额：", format("%s枚", shownNumber(field("score"))), false});
    case 13: return menu({"幸运星  ", format("%s枚", shownNumber(field("star"))), false});
    case 14: return menu({"我的商品", std::to_string(passbookTotal(field("passbook"))), true, false, true});
    case 15: {
        // MineTableViewCell3 has no registered interface file, so this dequeue may return none and
        // a code-made cell is used; setting its reuse identifier lets later dequeues find it.
        auto cell = table.dequeueReusableCellWithIdentifier("MineTableViewCell3");
        if (!cell) cell = pf::make<MineTableViewCell3>();
        cell->setReuseIdentifier("MineTableViewCell3");
        return cell;
    }
    case 20: return heading("图标", "我的活动");
    case 21:
    case 22: return empty();
    case 23: return menu({"我参与的有奖活动", ""});
    case 24: return menu({"我的中奖记录", ""});
    case 25: return menu({"我参与的任务", "", true, false});
    case 30: return heading("设置图标", "我的设置");
    case 31: return menu({"完善个人资料", ""});
    case 32: return menu({"修改密码", "", true, false});
    case 40: {
        const std::string version = vk::VkSystemInfo::appVersion().value_or("");
        return heading("关于图标", format("关于Quillmere版本V%s", version));
    }
    default:
        // Section 5 row 0, key 50, lands here and gets the logout cell.
        return table.dequeueReusableCellWithIdentifier(MineTableViewCell5::staticClass().name(), {});
    }
}

pf::UITableViewCellPtr MineViewController::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath path) {
    pf::UITableViewCellPtr cell = path.section == 0 ? headerCell(table) : menuCell(table, path);
    // The two emptied rows keep their default selection style while every other row gets none;
    // every cell clips, so zero-height rows draw nothing outside their frame.
    const bool emptied = path.section == 2 && (path.row == 1 || path.row == 2);
    if (!emptied) cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    cell->setClipsToBounds(true);
    return cell;
}

void MineViewController::didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath path) {
    switch (path.section * 10 + path.row) {
    case 0: vk::pushVC(*this, "WithdrawVC", pf::Value("MinVC")); break;
    case 11: vk::pushVC(*this, "MoenyListVC", pf::Value("0")); break;
    // A guest tapping key 14 is sent to LoginVC instead of PrizeVC.
    case 14: vk::pushVC(*this, Utility::Itistourists() ? "LoginVC" : "PrizeVC"); break;
    case 23: vk::pushVC(*this, "GuideViewController", pf::Value(1)); break;
    case 24: vk::pushVC(*this, "GuideViewController", pf::Value(2)); break;
    case 25: {
        // The task centre, told that it was opened from here.
        auto tasks = vk::makeControllerNamed("TaskSuperVC", pf::Value());
        if (!tasks || !navigationController()) break;
        // The flag is set before the push. The case leaves without pushing when the controller
        // cannot be made or there is no navigation controller.
        tasks->setValueForKey("isFromMine", pf::Value(true));
        navigationController()->pushViewController(tasks, true);
        break;
    }
    case 31: vk::pushVC(*this, "PerfectInfo"); break;
    case 32: vk::pushVC(*this, "ChangePassWordVC"); break;
    default: break;
    }
}

pf::UIImagePtr MineViewController::imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size) {
    return PersonVC::imageWithImageSimple(image, size);
}

void MineViewController::pickImage() {
    std::weak_ptr<MineViewController> weak = weakSelf<MineViewController>();
    // After an upload, the user record is fetched again, which reloads the table from the
    // refreshed record.
    account::AvatarChange::offer(self<MineViewController>(), {
        .scaled = {},
        .uploaded = [weak](const pf::Bytes&) {
            if (auto vc = weak.lock()) vc->requestInfo();
        },
    });
}

}  // namespace app
