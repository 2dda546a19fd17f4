/*
 * Builds task cards and lays them out two to a table row. fillRow loads a fresh card for each task
 * from the interface file, frames it with cardFrame, styles its corners and border, and fills it
 * with setModelNew. setModelNew also shrinks the reward's font through prizeFontSize when the text
 * is too wide. Each card's button reports the task's index through its tag to the caller's `open`
 * callback.
 */
#include "tasks/TaskCollectionViewCell.h"

#include <algorithm>

#include "app/AccountForms.h"
#include "app/Utility.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/InterfaceFile.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskStyle.h"

namespace tasks {

void TaskCollectionViewCell::declareClass(pf::ClassBuilder<TaskCollectionViewCell>& c) {
    app::declareOutlet(c, "img", "UIImageView", &TaskCollectionViewCell::img);
    app::declareOutlet(c, "taskStatus", "UILabel", &TaskCollectionViewCell::taskStatus);
    app::declareOutlet(c, "taskType", "UILabel", &TaskCollectionViewCell::taskType);
    app::declareOutlet(c, "taskPrize", "UILabel", &TaskCollectionViewCell::taskPrize);
    app::declareOutlet(c, "touchITiem", "UIButton", &TaskCollectionViewCell::touchITiem);
}

std::shared_ptr<TaskCollectionViewCell> TaskCollectionViewCell::loadFromXib() {
    // The cast yields null when the loaded view is not a TaskCollectionViewCell.
    return std::dynamic_pointer_cast<TaskCollectionViewCell>(pf::loadViewWithOwnOutlets("TaskCollectionViewCell"));
}

std::string TaskCollectionViewCell::typeText(const pf::Value& typeId) {
    return "任务类型：" + app::Utility::getTaskTypeListIemName(typeId);
}

std::string TaskCollectionViewCell::prizeText(const pf::Value& awardCount) { return "奖励" + shownText(awardCount) + "金币"; }

void TaskCollectionViewCell::setModelNew(const pf::Value& task) {
    auto record = task.object();
    if (!record) return;
    if (auto picture = img.lock())
        pf::setImageWithURL(*picture, record->valueForKey("picurl").text(), nullptr, pf::ImageOptions::CacheMemoryOnly);
    if (auto status = taskStatus.lock()) status->setText(kStatusText);
    if (auto type = taskType.lock()) type->setText(typeText(record->valueForKey("typeid")));
    if (auto prize = taskPrize.lock()) {
        prize->setText(prizeText(record->valueForKey("award_count")));
        if (!prize->font()) return;
        // The interface file's size is recorded before any shrink, so a later fill of the same
        // card starts again from it rather than from the shrunk size.
        if (m_prizeSize <= 0) m_prizeSize = prize->font()->pointSize();
        const double size = prizeFontSize(prize->text(), *prize->font(), m_prizeSize, prize->bounds().width());
        if (size != prize->font()->pointSize()) prize->setFont(prize->font()->fontWithSize(size));
    }
}

double TaskCollectionViewCell::prizeFontSize(const std::string& text, const pf::UIFont& font, double largest,
                                             double width) {
    double size = largest;
    while (size > kSmallestPrizeSize && pf::measureText(text, *font.fontWithSize(size), 0).width > width) size -= 1;
    // When largest is 9 or more, the loop stops at 9 at the lowest. When it is below 9, the loop
    // never runs and largest comes back unchanged: largest 8 gives 8.
    return std::max(size, std::min(largest, kSmallestPrizeSize));
}

pf::CGRect TaskCardGrid::cardFrame(int column, double screenWidth) {
    // Example for a 375-point screen: the width is (375 − 30) / 2 = 172.5, column 0 sits at x = 10
    // and column 1 at 10 + 172.5 + 10 = 192.5, leaving 10 points at the right.
    const double width = (screenWidth - 3 * kMargin) / 2;
    const double x = column == 0 ? kMargin : kMargin + width + kMargin;
    return {x, kTop, width, kCardHeight};
}

void TaskCardGrid::fillRow(pf::UITableViewCell& cell, const pf::Array& tasks, std::size_t row, double screenWidth,
                           const std::function<void(std::size_t index)>& open) {
    vk::removeAllSubviews(cell);
    for (int column = 0; column < 2; ++column) {
        const std::size_t index = 2 * row + static_cast<std::size_t>(column);
        // For an odd task count, the last row stops after its left card.
        if (index >= tasks.size()) break;
        auto card = TaskCollectionViewCell::loadFromXib();
        // If the interface file does not load, the row keeps any cards already added and the rest
        // are left out.
        if (!card) return;
        card->setFrame(cardFrame(column, screenWidth));
        card->layer()->setCornerRadius(style::kCardRadius);
        card->setClipsToBounds(true);
        card->layer()->setBorderColor(pf::UIColor::lightGrayColor());
        card->layer()->setBorderWidth(style::kCardBorderWidth);
        card->setModelNew(tasks.at(index));
        cell.addSubview(card);
        if (auto button = card->touchITiem.lock()) {
            button->setTag(static_cast<pf::NSInteger>(index));
            button->setAccessibilityIdentifier("task.card." + std::to_string(index));
            vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [open](pf::UIControl& control) {
                // The index is read from the tag at tap time, and an empty `open` makes the tap do
                // nothing.
                if (open) open(static_cast<std::size_t>(control.tag()));
            });
        }
    }
}

}  // namespace tasks
