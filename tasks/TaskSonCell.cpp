/*
 * Registers the sub-task row's outlets for the interface file and rounds its buttons once the file
 * has been loaded.
 */
#include "tasks/TaskSonCell.h"

#include "app/AccountForms.h"
#include "platform/ui/CALayer.h"
#include "tasks/TaskStyle.h"

namespace tasks {

namespace {

// The status button's radius, rounder than the shared button radius used for the pick and chat
// buttons.
constexpr double kStatusRadius = 8;

}  // namespace

void TaskSonCell::declareClass(pf::ClassBuilder<TaskSonCell>& c) {
    app::declareOutlet(c, "uplopButton", "UIButton", &TaskSonCell::uplopButton);
    app::declareOutlet(c, "lookImageButton", "UIButton", &TaskSonCell::lookImageButton);
    app::declareOutlet(c, "lookLogButton", "UIButton", &TaskSonCell::lookLogButton);
    app::declareOutlet(c, "statuButton", "UIButton", &TaskSonCell::statuButton);
    app::declareOutlet(c, "numberLabel", "UILabel", &TaskSonCell::numberLabel);
}

void TaskSonCell::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    // Outlets are weak, so each is locked and skipped when the interface file lacks it; the look
    // button keeps its square corners.
    for (const auto& weak : {uplopButton, lookLogButton}) {
        if (auto button = weak.lock()) {
            button->layer()->setCornerRadius(style::kButtonRadius);
            // Clipping makes the rounded layer crop the button's content as well.
            button->setClipsToBounds(true);
        }
    }
    if (auto button = statuButton.lock()) {
        button->layer()->setCornerRadius(kStatusRadius);
        button->setClipsToBounds(true);
    }
}

}  // namespace tasks
