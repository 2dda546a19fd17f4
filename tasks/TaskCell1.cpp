/*
 * Fills the task detail row from a task record and builds its caption rows in code. declareClass
 * binds the outlets by name from the interface file, and awakeFromNib styles the two buttons.
 * setModel fills the picture and labels, then rebuilds the caption rows under connetView one below
 * another, each made by genderCell. claimCountText builds the claim line as one attributed string,
 * and the link row gets a tap that copies the link and shows a toast. TaskView here only declares
 * its outlets.
 */
#include "tasks/TaskCell1.h"

#include "app/AccountForms.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "kit/core/NSString+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIScreen.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskStyle.h"

namespace tasks {

namespace {

// The caption rows: where the first one sits, and their font.
constexpr double kCaptionInset = 10;
constexpr double kCaptionFontSize = 15;

}  // namespace

// Each name here must match the outlet name used in the interface file for the field to be set.
void TaskCell1::declareClass(pf::ClassBuilder<TaskCell1>& c) {
    app::declareOutlet(c, "iconImage", "UIImageView", &TaskCell1::iconImage);
    app::declareOutlet(c, "title", "UILabel", &TaskCell1::title);
    app::declareOutlet(c, "perTitle", "UILabel", &TaskCell1::perTitle);
    app::declareOutlet(c, "speakTitle", "UILabel", &TaskCell1::speakTitle);
    app::declareOutlet(c, "connetView", "UIView", &TaskCell1::connetView);
    app::declareOutlet(c, "getTask", "UIButton", &TaskCell1::getTask);
    app::declareOutlet(c, "sumbitTask", "UIButton", &TaskCell1::sumbitTask);
}

void TaskView::declareClass(pf::ClassBuilder<TaskView>& c) {
    app::declareOutlet(c, "img", "UIImageView", &TaskView::img);
    app::declareOutlet(c, "taskLabel", "UILabel", &TaskView::taskLabel);
    app::declareOutlet(c, "taskTypeLabel", "UILabel", &TaskView::taskTypeLabel);
    app::declareOutlet(c, "prizeLabel", "UILabel", &TaskView::prizeLabel);
    app::declareOutlet(c, "bottomView", "UIView", &TaskView::bottomView);
    app::declareOutlet(c, "TouchButton", "UIButton", &TaskView::TouchButton);
}

void TaskCell1::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    // A button missing from the interface file is skipped rather than styled.
    for (const auto& weak : {getTask, sumbitTask}) {
        if (auto button = weak.lock()) {
            button->layer()->setCornerRadius(style::kButtonRadius);
            button->setClipsToBounds(true);
            button->setBackgroundColor(style::brandRed());
        }
    }
}

pf::NSAttributedStringPtr TaskCell1::claimCountText(const pf::Value& task) {
    auto record = task.object();
    // With no record object every field is empty, so the text is still built, only without its
    // numbers.
    auto field = [&](const char* name) { return record ? shownText(record->valueForKey(name)) : std::string(); };
    pf::TextAttributes red;
    red.foregroundColor = style::brandRed();
    auto text = pf::make<pf::NSAttributedString>();
    text->append("共" + field("totalcount") + "份，已认领");
    text->append(field("totalclaimcount"), red);
    text->append("份。每人最多可认领" + field("singlemax") + "份，您已认领");
    text->append(field("claimcount"), red);
    text->append("份");
    return text;
}

std::shared_ptr<pf::UIView> TaskCell1::genderCell(const std::string& caption, const std::string& value) {
    const double width = pf::UIScreen::mainScreen()->bounds().width() - 2 * kCaptionInset;
    const std::string text = caption + ":" + value;
    auto font = pf::UIFont::systemFontOfSize(kCaptionFontSize);
    // The height is the text's wrapped height at the row width, so a long value takes several
    // lines; the label allows any number of lines to match.
    const double height = vk::sizeWithFontByWidth(text, *font, width).height;
    auto row = pf::make<pf::UIView>(pf::CGRect{kCaptionInset, kCaptionInset, width, height});
    auto label = pf::make<pf::UILabel>(pf::CGRect{0, 0, width, height});
    label->setText(text);
    label->setFont(font);
    label->setTextColor(pf::UIColor::lightGrayColor());
    label->setNumberOfLines(0);
    row->addSubview(label);
    return row;
}

void TaskCell1::setModel(const pf::Value& task) {
    auto record = task.object();
    if (!record) return;
    auto field = [&](const char* name) { return record->valueForKey(name); };
    if (auto icon = iconImage.lock())
        pf::setImageWithURL(*icon, field("url").text(), nullptr, pf::ImageOptions::CacheMemoryOnly);
    if (auto label = title.lock()) label->setText(TaskCollectionViewCell::typeText(field("typeid")));
    if (auto label = perTitle.lock()) label->setText(TaskCollectionViewCell::prizeText(field("award_count")));
    if (auto label = speakTitle.lock()) label->setAttributedText(claimCountText(task));

    auto rows = connetView.lock();
    if (!rows) return;
    // The cell can be filled more than once, so the old caption rows are removed first to keep
    // them from piling up.
    vk::removeAllSubviews(*rows);
    const std::pair<const char*, std::string> captions[] = {
        {"任务发布单位", shownText(field("company"))},
        {"认领着地区限制", shownText(field("area"))},
        {"任务截止日期", shownText(field("endtime"))},
        {kLinkCaption, shownText(field("taskurl"))},
        {"任务详细介绍", ""},
    };
    // genderCell places every row at y = 10, and here each row is moved to the running y, so the
    // rows follow each other with no gap. With heights 18, 36 and 18 they start at 10, 28 and 64.
    double y = kCaptionInset;
    for (const auto& [caption, value] : captions) {
        auto row = genderCell(caption, value);
        pf::CGRect f = row->frame();
        row->setFrame({f.x(), y, f.width(), f.height()});
        y += f.height();
        rows->addSubview(row);
        if (caption == std::string_view(kLinkCaption)) {
            row->setAccessibilityIdentifier(kLinkRowId);
            // The link is copied into the tap closure when the row is built, so a tap copies the
            // value shown in that row.
            const std::string link = value;
            vk::addTapGestureWithBlock(*row, [link] {
                pf::Pasteboard::general().setString(link);
                app::ToastView::showMessage(pf::Value(kCopiedText));
            });
        }
    }
}

}  // namespace tasks
