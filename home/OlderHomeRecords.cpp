/*
 * Turns a period-keyed ranking reply into ranking-row records, reads a message count from a count
 * reply, and sets up the older home screen's small views. rankingRows walks the fixed period table
 * in its order and fills DayModel records through the four fields that DayModel::declareClass
 * declares. The savings pot and the ranking cell load from interface files named after their
 * classes, with their outlets wired by their declareClass. GrabViewController only adds a styled
 * navigation bar and a back button that pops it.
 */
#include "home/OlderHomeRecords.h"

#include <array>
#include <cmath>

#include "app/AccountForms.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/foundation/Format.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UINavigationController.h"

namespace home {

namespace {

// One row of the period table: the key read from the reply, the row's title, and the sentence that
// starts the detail text for the game and the share kind.
struct Period {
    const char* key;
    const char* title;
    const char* gameSentence;
    const char* shareSentence;
};

// The order of this table is the order of the rows that rankingRows returns.
constexpr std::array<Period, 4> kPeriods{{
    {"day", "今日排名", "您本日参加Quillmere游戏", "您本日分享Quillmere游戏"},
    {"week", "本周排名", "您本周参加Quillmere游戏", "您本周分享Quillmere游戏"},
    {"month", "本月排名", "您本月参加Quillmere游戏", "您本月分享Quillmere游戏"},
    {"year", "年度排名", "您本年参加Quillmere游戏", "您本年分享Quillmere游戏"},
}};

constexpr double kCornerRadius = 4;

// Does nothing when the view is already gone. Clipping makes the 4-point corner radius cut the
// view's subviews too.
void round(const std::weak_ptr<pf::UIView>& weak) {
    if (auto v = weak.lock()) {
        v->layer()->setCornerRadius(kCornerRadius);
        v->setClipsToBounds(true);
    }
}

}  // namespace

void DayModel::declareClass(pf::ClassBuilder<DayModel>& c) {
    // These field names are the keys that rankingRows sets. "titleDetil" must keep this spelling
    // on both sides.
    c.field("count", "NSString").field("ranking", "NSString").field("titleStr", "NSString").field("titleDetil", "NSString");
}

void FeastModel::declareClass(pf::ClassBuilder<FeastModel>& c) {
    c.field("feast_button_caption", "NSString").field("feast_button_link", "NSString");
}

std::vector<std::shared_ptr<DayModel>> rankingRows(const pf::Value& reply, RankingKind kind) {
    std::vector<std::shared_ptr<DayModel>> rows;
    if (!reply.isDict()) return rows;
    // A reply that is not an object gives an empty list. For example, {"week": {"count": 3,
    // "ranking": 7}} with RankingKind::Game gives one row titled with the week title, with detail
    // made from the week's game sentence, then 3, then 次.
    for (const Period& period : kPeriods) {
        const pf::Value item = reply[period.key];
        if (!item.isDict()) continue;
        auto row = pf::make<DayModel>();
        // `count` and `ranking` are stored as they came, while the detail text uses the count's
        // intValue.
        row->set("count", item["count"]);
        row->set("ranking", item["ranking"]);
        row->set("titleStr", pf::Value(period.title));
        const char* sentence = kind == RankingKind::Game ? period.gameSentence : period.shareSentence;
        row->set("titleDetil", pf::Value(std::string(sentence) + std::to_string(item["count"].intValue()) + "次"));
        rows.push_back(std::move(row));
    }
    return rows;
}

long long messageCountFromReply(const pf::Value& reply) {
    if (!reply.isDict()) return 0;
    const long long count = reply["count"].integerValue();
    // A negative count is clamped, so -5 gives 0.
    return count > 0 ? count : 0;
}

// ----- SaveMoney -----

void SaveMoney::declareClass(pf::ClassBuilder<SaveMoney>& c) {
    app::declareOutlet(c, "bg1", "UIView", &SaveMoney::bg1);
    app::declareOutlet(c, "bg2", "UIView", &SaveMoney::bg2);
    app::declareOutlet(c, "bg3", "UIView", &SaveMoney::bg3);
    app::declareOutlet(c, "scoreLabel", "UILabel", &SaveMoney::scoreLabel);
    app::declareOutlet(c, "Earnlabel", "UILabel", &SaveMoney::Earnlabel);
    app::declareOutlet(c, "prizeLabel", "UILabel", &SaveMoney::prizeLabel);
    app::declareOutlet(c, "prizeDetail", "UILabel", &SaveMoney::prizeDetail);
    app::declareOutlet(c, "Qrcode", "UIButton", &SaveMoney::Qrcode);
    app::declareOutlet(c, "CodeButtton", "UIButton", &SaveMoney::CodeButtton);
    app::declareOutlet(c, "EarnCOINS", "UIButton", &SaveMoney::EarnCOINS);
    app::declareOutlet(c, "gotoJP", "UIButton", &SaveMoney::gotoJP);
}

std::shared_ptr<SaveMoney> SaveMoney::loadXib() {
    // The cast fails when the file's top-level view is not a SaveMoney, and null is then returned.
    auto pot = std::dynamic_pointer_cast<SaveMoney>(pf::loadViewWithOwnOutlets(staticClass().name()));
    if (!pot) return nullptr;
    // The rounding runs only after loading has connected the outlets; a background outlet that
    // stayed empty is skipped.
    round(pot->bg1);
    round(pot->bg2);
    round(pot->bg3);
    return pot;
}

// ----- RankCell -----

void RankCell::declareClass(pf::ClassBuilder<RankCell>& c) {
    app::declareOutlet(c, "bgview", "UIView", &RankCell::bgview);
    app::declareOutlet(c, "titileDetial", "UILabel", &RankCell::titileDetial);
    app::declareOutlet(c, "titleStr", "UILabel", &RankCell::titleStr);
}

std::shared_ptr<RankCell> RankCell::loadFromXib() {
    auto cell = std::dynamic_pointer_cast<RankCell>(pf::loadViewWithOwnOutlets(staticClass().name()));
    // When the file gives no RankCell, the cell is built in code. It gets a 300×70 background at
    // (10, 5), a title from x = 20 to 140, and a detail from x = 140 to 310, so the two labels
    // meet without overlapping.
    if (!cell) {
        cell = pf::make<RankCell>();
        auto bg = pf::make<pf::UIView>(pf::CGRect{10, 5, 300, 70});
        cell->contentView()->addSubview(bg);
        cell->bgview = bg;
        auto title = pf::make<pf::UILabel>(pf::CGRect{20, 10, 120, 60});
        auto detail = pf::make<pf::UILabel>(pf::CGRect{140, 10, 170, 60});
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(detail);
        cell->titleStr = title;
        cell->titileDetial = detail;
    }
    // Both paths get the same reuse identifier, so table dequeueing finds either kind.
    cell->setReuseIdentifier(kReuseIdentifier);
    return cell;
}

// ----- GrabViewController -----

void GrabViewController::declareClass(pf::ClassBuilder<GrabViewController>& c) {
    // Registers the selector name that the back button item targets in viewDidLoad.
    c.method("leftBarButtonAction:", [](GrabViewController& vc) { vc.leftBarButtonAction(); });
}

void GrabViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle("Quillmere");
    // The bar is styled only when the controller sits in a navigation controller.
    if (pf::UINavigationController* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(pf::UIBarStyle::BlackTranslucent);
        nav->navigationBar()->setTranslucent(false);
    }
    // The button reaches the controller through a weak pointer.
    auto back = std::make_shared<pf::UIBarButtonItem>("返回", pf::UIBarButtonItemStyle::Plain, weakSelf<GrabViewController>(),
                                                      "leftBarButtonAction:");
    back->tintColor = pf::UIColor::whiteColor();
    navigationItem()->setLeftBarButtonItem(back);
}

void GrabViewController::leftBarButtonAction() {
    // Does nothing when the controller is not in a navigation stack.
    if (pf::UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace home
