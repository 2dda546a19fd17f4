#pragma once
// The mall's views that come from interface files named after their class: a goods row and the
// table header with the four featured boxes. Their outlets are their own properties (the file's
// owner is the top-level view itself). The older home screen's goods page shows both too.
#include <array>
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace mall {

// One goods row (reuse identifier "ShoppingCell"): picture, name, subtitle and cost.
class ShoppingCell : public pf::UITableViewCell {
    PF_OBJECT(ShoppingCell, pf::UITableViewCell)
public:
    static std::shared_ptr<ShoppingCell> loadFromXib();

    std::weak_ptr<pf::UIImageView> iconImage;
    std::weak_ptr<pf::UILabel> title;
    std::weak_ptr<pf::UILabel> conText;
    std::weak_ptr<pf::UILabel> needMoney;

    static constexpr const char* kReuseIdentifier = "ShoppingCell";
};

// The table header: four featured boxes, numbered 1 to 4 from the first. Each box has its
// artwork, the goods picture, the coin value, the goods name, a background and a button that
// covers it.
class ShoppingHeadView : public pf::UITableViewCell {
    PF_OBJECT(ShoppingHeadView, pf::UITableViewCell)
public:
    static std::shared_ptr<ShoppingHeadView> loadFromXib();

    static constexpr std::size_t kBoxes = 4;
    std::array<std::weak_ptr<pf::UIImageView>, kBoxes> bgImage;
    std::array<std::weak_ptr<pf::UIImageView>, kBoxes> iconImage;
    std::array<std::weak_ptr<pf::UILabel>, kBoxes> moneyLable;
    std::array<std::weak_ptr<pf::UILabel>, kBoxes> introLable;
    std::array<std::weak_ptr<pf::UIView>, kBoxes> bgView;
    std::array<std::weak_ptr<pf::UIButton>, kBoxes> button;

    // Rounds the box backgrounds (radius 4, clipped).
    void awakeFromNib() override;

    static constexpr double kBoxCornerRadius = 4;
};

}  // namespace mall
