#pragma once
// The result panel of the game: the prize picture, a title, a detail text and three commands
// (leave, share, play again) with a hint. A table cell used as a plain view, loaded from its
// interface file; four layout constants (title, detail and the two button rows) follow the
// screen kind.
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace home {

class GameOverView : public pf::UITableViewCell {
    PF_OBJECT(GameOverView, pf::UITableViewCell)
public:
    // The panel from the interface file "GameOverView" (built in code when the file is missing).
    static std::shared_ptr<GameOverView> loadFromXib();

    // Outlets.
    std::weak_ptr<pf::UIButton> outPlayButton;
    std::weak_ptr<pf::UIImageView> IconImage;
    std::weak_ptr<pf::UILabel> titileLable;
    std::weak_ptr<pf::UILabel> detailLabel;
    std::weak_ptr<pf::UIButton> ageButton;
    std::weak_ptr<pf::UIButton> shareButton;
    std::weak_ptr<pf::UILabel> tipsLabel;
    // The card behind the texts (a part of the file's layout, not a named outlet of the panel).
    std::weak_ptr<pf::UIView> card;

    // Layout constants: offsets of the title, the detail and the two button rows.
    double gongxiY = 0;
    double detailY = 0;
    double buttonY1 = 0;
    double buttonY2 = 0;

    void awakeFromNib() override;
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

    // Heights of the column's parts and the gaps between them, top to bottom.
    struct Column {
        double icon, iconGap, title, titleGap, detail, cardGap, rowGap, button, leaveGap, leave, tipsGap, tips;
        double height() const {
            return icon + iconGap + title + titleGap + detail + cardGap + rowGap + button + leaveGap + leave + tipsGap + tips;
        }
    };
    // As designed (the screen kind's offsets come on top), and the tighter one for a panel too
    // short for it: 320 x 480 with the game advertisement under the panel leaves 263 points,
    // and the detail keeps room for its two lines with the large number.
    static constexpr Column kRegularColumn{100, 8, 32, 4, 56, 14, 16, 44, 10, 40, 6, 18};
    static constexpr Column kCompactColumn{56, 2, 28, 0, 56, 8, 8, 38, 8, 34, 4, 16};

private:
    // Places the parts in the column; answers the column's bottom.
    double layoutColumn(const Column& column, bool withOffsets);
};

}  // namespace home
