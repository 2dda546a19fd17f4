/*
 * Builds the submission screen from top to bottom: a header with the task picture and a dark strip
 * holding two tip labels, one sub-task list page per status in SubTaskStatus::kPages under the
 * segment controller's title strip, and the note label near the bottom. The task record comes from
 * the screen's parameters and is read once in viewDidLoad; its `taskurl` feeds the header and its
 * `id` goes to every page. The tip labels stay empty until a page posts
 * TaskSonListVC::kTipNotification, which updateTip turns into the two lines.
 */
#include "tasks/SumbitTaskVC.h"

#include "app/UIViewController+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/UIScreen.h"
#include "tasks/SubTaskRecords.h"
#include "tasks/SubTaskStatus.h"
#include "tasks/TaskDetailVC.h"
#include "tasks/TaskSonListVC.h"
#include "tasks/TaskStyle.h"

namespace tasks {

void SumbitTaskVC::declareClass(pf::ClassBuilder<SumbitTaskVC>&) {}

void SumbitTaskVC::viewDidLoad() {
    vk::WqSegmentController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(pf::UIColor::whiteColor());
    // The record must be read before buildHeader and setUpAllViewController, because both use it.
    // A missing or unreadable parameter leaves it null; the header then has no picture and every
    // page gets an empty task id.
    detalData = TaskDetailVC::recordFrom(vk::parameters(*this));
    buildHeader();
    setTitleScrollViewColor(style::brandRed());
    setNorColor(pf::UIColor::blackColor());
    setSelColor(pf::UIColor::whiteColor());
    setUpAllViewController();
    buildNote();
    // The observer captures only a weak pointer, so a notification posted after the screen is gone
    // does nothing.
    std::weak_ptr<SumbitTaskVC> weak = weakSelf<SumbitTaskVC>();
    // From any sender: every page of this screen reports its list's tips.
    pf::NotificationCenter::defaultCenter().addObserver(self(), TaskSonListVC::kTipNotification, nullptr,
                                                        [weak](const pf::Notification& note) {
                                                            if (auto self = weak.lock()) self->updateTip(note.object);
                                                        });
}

void SumbitTaskVC::buildHeader() {
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    const double W = screen.width();
    headerImage = pf::make<pf::UIImageView>(pf::CGRect{0, 0, W, kHeaderHeight});
    headerImage->setBackgroundColor(pf::UIColor::lightGrayColor());
    headerImage->setContentMode(pf::UIViewContentMode::ScaleAspectFill);
    headerImage->setClipsToBounds(true);
    if (detalData)
        pf::setImageWithURL(*headerImage, detalData->get("taskurl").text(), nullptr, pf::ImageOptions::CacheMemoryOnly);
    auto strip = pf::make<pf::UIView>(pf::CGRect{0, kStripTop, W, kStripHeight});
    strip->setBackgroundColor(pf::UIColor::blackColor());
    strip->setAlpha(kStripAlpha);
    headerImage->addSubview(strip);
    // The tip lines sit inside the strip, which runs from 140 to 200: they take 150 to 170 and 175
    // to 195, inset 10 points on each side.
    tipsOn = pf::make<pf::UILabel>(pf::CGRect{10, kTipsOnTop, W - 20, kTipHeight});
    tipsOn->setTextColor(pf::UIColor::whiteColor());
    tipsOn->setFont(pf::UIFont::systemFontOfSize(18));
    headerImage->addSubview(tipsOn);
    tipsDown = pf::make<pf::UILabel>(pf::CGRect{10, kTipsDownTop, W - 20, kTipHeight});
    tipsDown->setTextColor(pf::UIColor::whiteColor());
    tipsDown->setFont(pf::UIFont::systemFontOfSize(14));
    headerImage->addSubview(tipsDown);
    view()->addSubview(headerImage);
}

void SumbitTaskVC::setUpAllViewController() {
    const pf::Value taskId = detalData ? detalData->get("id") : pf::Value();
    for (long status : SubTaskStatus::kPages) {
        auto son = pf::make<SonModel>();
        son->set("sonID", pf::Value(status));
        son->set("sonTitle", pf::Value(SubTaskStatus::title(status)));
        son->set("TaskId", taskId);
        auto page = pf::make<TaskSonListVC>();
        page->sonData = son;
        page->setTitle(SubTaskStatus::title(status));
        addChildViewController(page);
    }
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    // The pages end where the note starts: the note is no overlay, no row hides under it.
    setUpContentViewFrame([screen](pf::UIView& content) {
        // Example on a screen 667 points high: the content runs from 200 to 200 + (667 − 100 −
        // 200) = 567, which is exactly the note's top at 667 − 100.
        content.setFrame({0, kHeaderHeight, screen.width(), screen.height() - kNoteFromBottom - kHeaderHeight});
    });
}

void SumbitTaskVC::buildNote() {
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    noteLabel = pf::make<pf::UILabel>(pf::CGRect{0, screen.height() - kNoteFromBottom, screen.width(), kNoteHeight});
    noteLabel->setBackgroundColor(pf::UIColor::whiteColor());
    noteLabel->setTextColor(style::noteOrange());
    noteLabel->setTextAlignment(pf::NSTextAlignment::Center);
    // 15 points, smaller only where the screen is too narrow for the note on one line.
    double size = 15;
    // Steps down half a point while the text, measured on one line, is wider than the screen less
    // 8. The loop stops at 10, so the note never goes below 10 points even when it still does not
    // fit.
    while (size > 10 && pf::measureText(kNote, *pf::UIFont::systemFontOfSize(size), 0).width > screen.width() - 8)
        size -= 0.5;
    noteLabel->setFont(pf::UIFont::systemFontOfSize(size));
    noteLabel->setText(kNote);
    view()->addSubview(noteLabel);
}

void SumbitTaskVC::updateTip(const pf::Value& record) {
    auto tips = record.as<TaskSonModel>();
    // A notification whose object is not a sub-task tips record is ignored, and the lines keep
    // their previous text.
    if (!tips) return;
    if (tipsOn) tipsOn->setText(shownText(tips->get("desc1")));
    if (tipsDown) tipsDown->setText(shownText(tips->get("desc2")));
}

}  // namespace tasks
