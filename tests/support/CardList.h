#pragma once
// A scrolling list of task-like cards (a white rounded card, a reward text and a rounded orange
// button each): the shapes that show a repaint's seams, for the tests of the window's picture.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace pf::test {

struct CardList {
    std::shared_ptr<UIScrollView> list;
    std::vector<std::shared_ptr<UILabel>> rewards;
    std::vector<std::shared_ptr<UIButton>> buttons;
};

// `count` cards 90 points apart in a list filling `frame`.
inline CardList makeCardList(const CGRect& frame, int count = 40) {
    CardList cards;
    cards.list = std::make_shared<UIScrollView>(frame);
    cards.list->setContentSize({frame.width(), count * 90.0});
    for (int i = 0; i < count; ++i) {
        auto card = std::make_shared<UIView>(CGRect{12, 8 + 90.0 * i, frame.width() - 24, 80});
        card->setBackgroundColor(UIColor::whiteColor());
        card->layer()->setCornerRadius(8);
        auto reward = std::make_shared<UILabel>(CGRect{12, 10, 200, 24});
        reward->setText("奖励" + std::to_string(100 + 10 * i) + "金币");
        reward->setFont(UIFont::systemFontOfSize(15));
        card->addSubview(reward);
        cards.rewards.push_back(reward);
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame({frame.width() - 124, 40, 88, 30});
        button->setTitle("做任务");
        button->setBackgroundColor(UIColor::colorWithRGBA(1, 0.5, 0.1, 1));
        button->layer()->setCornerRadius(15);
        card->addSubview(button);
        cards.buttons.push_back(button);
        cards.list->addSubview(card);
    }
    return cards;
}

}  // namespace pf::test
