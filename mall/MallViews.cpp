/*
 * Registers the outlet properties of the goods row and of the featured header so that loading an
 * interface file can bind them, and builds each view from its interface file or, when that yields
 * nothing of the right class, by hand with fixed frames. Each of the header's four boxes is
 * reached through numbered properties ("bgImage1" to "bgImage4" and so on), which map to indices 0
 * to 3 of the arrays. The hand-built header calls awakeFromNib itself, so its boxes are rounded
 * like those of a loaded one.
 */
#include "mall/MallViews.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AccountForms.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/InterfaceFile.h"

namespace mall {

namespace {

// Declares one property per box, named after the stem plus the 1-based number: for example,
// "button3" is index 2. The getter locks the weak slot, so it returns a null value once the view
// is gone. The setter stores the value cast to ViewT.
template <class Owner, class ViewT>
void numberedOutlets(pf::ClassBuilder<Owner>& c, const char* stem, const char* type,
                     std::array<std::weak_ptr<ViewT>, ShoppingHeadView::kBoxes> Owner::*member) {
    for (std::size_t i = 0; i < ShoppingHeadView::kBoxes; ++i) {
        c.property(
            std::string(stem) + std::to_string(i + 1), type,
            [member, i](const Owner& o) { return pf::Value(std::static_pointer_cast<pf::Object>((o.*member)[i].lock())); },
            [member, i](Owner& o, const pf::Value& v) { (o.*member)[i] = v.template as<ViewT>(); });
    }
}

}  // namespace

// ----- ShoppingCell -----

void ShoppingCell::declareClass(pf::ClassBuilder<ShoppingCell>& c) {
    app::declareOutlet(c, "iconImage", "UIImageView", &ShoppingCell::iconImage);
    app::declareOutlet(c, "title", "UILabel", &ShoppingCell::title);
    app::declareOutlet(c, "conText", "UILabel", &ShoppingCell::conText);
    app::declareOutlet(c, "needMoney", "UILabel", &ShoppingCell::needMoney);
}

std::shared_ptr<ShoppingCell> ShoppingCell::loadFromXib() {
    // The cast is null both when the load fails and when the top-level view is of another class,
    // and either case falls through to the hand-built row.
    auto cell = std::dynamic_pointer_cast<ShoppingCell>(pf::loadViewWithOwnOutlets(staticClass().name()));
    if (!cell) {
        // Without its file the row still works: every part is made plainly.
        cell = pf::make<ShoppingCell>();
        // Returns the view so that it can be assigned to its weak outlet. The content view's
        // subview list is what keeps the view alive.
        auto add = [&](auto view) {
            cell->contentView()->addSubview(view);
            return view;
        };
        // The picture is an 80×80 square on the left, and the three labels are stacked at x 104,
        // each starting 28 points below the last.
        cell->iconImage = add(pf::make<pf::UIImageView>(pf::CGRect{12, 10, 80, 80}));
        cell->title = add(pf::make<pf::UILabel>(pf::CGRect{104, 12, 200, 22}));
        cell->conText = add(pf::make<pf::UILabel>(pf::CGRect{104, 40, 200, 20}));
        cell->needMoney = add(pf::make<pf::UILabel>(pf::CGRect{104, 68, 200, 20}));
    }
    // Set on both paths, so that the table's dequeue by this identifier matches either kind of
    // row.
    cell->setReuseIdentifier(kReuseIdentifier);
    return cell;
}

// ----- ShoppingHeadView -----

void ShoppingHeadView::declareClass(pf::ClassBuilder<ShoppingHeadView>& c) {
    numberedOutlets(c, "bgImage", "UIImageView", &ShoppingHeadView::bgImage);
    numberedOutlets(c, "iconImage", "UIImageView", &ShoppingHeadView::iconImage);
    numberedOutlets(c, "moneyLable", "UILabel", &ShoppingHeadView::moneyLable);
    numberedOutlets(c, "introLable", "UILabel", &ShoppingHeadView::introLable);
    numberedOutlets(c, "bgView", "UIView", &ShoppingHeadView::bgView);
    numberedOutlets(c, "button", "UIButton", &ShoppingHeadView::button);
}

std::shared_ptr<ShoppingHeadView> ShoppingHeadView::loadFromXib() {
    if (auto head = std::dynamic_pointer_cast<ShoppingHeadView>(pf::loadViewWithOwnOutlets(staticClass().name()))) return head;
    // Without its file the header is four plain boxes.
    auto head = pf::make<ShoppingHeadView>();
    head->setFrame({0, 0, 375, 196});
    for (std::size_t i = 0; i < kBoxes; ++i) {
        // The boxes form a 2×2 grid with column i % 2 and row i / 2. For i = 3, x is 8 + 184 = 192
        // and y is 8 + 94 = 102, so the last box ends at 188, inside the 196-point-high frame.
        const double x = 8 + static_cast<double>(i % 2) * 184;
        const double y = 8 + static_cast<double>(i / 2) * 94;
        auto box = pf::make<pf::UIView>(pf::CGRect{x, y, 175, 86});
        head->contentView()->addSubview(box);
        auto add = [&](auto view) {
            box->addSubview(view);
            return view;
        };
        // Kept weakly: the box is held by the content view it was added to.
        head->bgView[i] = box;
        head->bgImage[i] = add(pf::make<pf::UIImageView>(pf::CGRect{0, 0, 175, 86}));
        head->iconImage[i] = add(pf::make<pf::UIImageView>(pf::CGRect{8, 8, 70, 70}));
        head->moneyLable[i] = add(pf::make<pf::UILabel>(pf::CGRect{86, 16, 85, 22}));
        head->introLable[i] = add(pf::make<pf::UILabel>(pf::CGRect{86, 46, 85, 22}));
        // Added last, so it lies above the other subviews and takes every touch on the box.
        head->button[i] = add(pf::make<pf::UIButton>(pf::CGRect{0, 0, 175, 86}));
    }
    // Called directly so that the hand-built boxes get the same rounding as the loaded ones.
    head->awakeFromNib();
    return head;
}

void ShoppingHeadView::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    // Empty weak slots are skipped, so a file that lacks a box background still loads.
    for (const auto& weak : bgView)
        if (auto box = weak.lock()) {
            box->layer()->setCornerRadius(kBoxCornerRadius);
            box->setClipsToBounds(true);
        }
}

}  // namespace mall
