#pragma once
// The task card: the task's picture, "做任务", its type and its reward, with a button over the
// whole card. Built from the interface file "TaskCollectionViewCell" and used as a plain view,
// two cards a row (`TaskCardGrid`), by the task list and by the home tab.
//
//   // a table of tasks: rows = TaskCardGrid::rowCount(n), each TaskCardGrid::kRowHeight high
//   TaskCardGrid::fillRow(*cell, tasks, row, screenWidth, [weak](std::size_t index) { ...open... });
//
// A card's button carries the task's index in the list as its tag and the accessibility
// identifier "task.card.<index>".
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

namespace tasks {

class TaskCollectionViewCell : public pf::UICollectionViewCell {
    PF_OBJECT(TaskCollectionViewCell, pf::UICollectionViewCell)
public:
    // A new card from its interface file (null when the file is missing).
    static std::shared_ptr<TaskCollectionViewCell> loadFromXib();

    // Outlets.
    std::weak_ptr<pf::UIImageView> img;
    std::weak_ptr<pf::UILabel> taskStatus;
    std::weak_ptr<pf::UILabel> taskType;
    std::weak_ptr<pf::UILabel> taskPrize;
    std::weak_ptr<pf::UIButton> touchITiem;

    // Fills the card from a task record: the card picture (`picurl`, memory cache only, no
    // placeholder), "做任务", "任务类型：<type name>" and "奖励<award_count>金币". Null does nothing.
    void setModelNew(const pf::Value& task);

    static std::string typeText(const pf::Value& typeId);
    static std::string prizeText(const pf::Value& awardCount);
    // The largest size from `largest` down to kSmallestPrizeSize, a point at a time, at which
    // `text` fits `width` on one line in `font`'s face (the smallest when none does): a narrow
    // screen's card shows the whole reward in a smaller font instead of cutting it.
    static double prizeFontSize(const std::string& text, const pf::UIFont& font, double largest, double width);

    static constexpr const char* kStatusText = "做任务";
    static constexpr double kSmallestPrizeSize = 9;

private:
    // The reward's size as the interface file gives it (0 until the first fill).
    double m_prizeSize = 0;
};

// Two cards a row.
struct TaskCardGrid {
    static constexpr double kRowHeight = 154;
    static constexpr double kCardHeight = 144;
    static constexpr double kMargin = 10;   // left edge, and between the cards
    static constexpr double kTop = 5;

    // Rows for a number of tasks: half, rounded up.
    static std::size_t rowCount(std::size_t taskCount) { return (taskCount + 1) / 2; }
    // The card's frame in its row: column 0 or 1.
    static pf::CGRect cardFrame(int column, double screenWidth);
    // Replaces the row cell's cards with the cards of tasks 2*row and 2*row+1 (a right card only
    // when that task exists); a tap on a card calls `open` with the task's index.
    static void fillRow(pf::UITableViewCell& cell, const pf::Array& tasks, std::size_t row, double screenWidth,
                        const std::function<void(std::size_t index)>& open);
    // The identifier of the row cells.
    static constexpr const char* kCellIdentifier = "cellStr";
};

}  // namespace tasks
