/*
 * Drives one sub-task list page: viewDidLoad wires the table and pull-to-refresh, request fetches
 * the whole list, and cellForRowAtIndexPath binds each row's four buttons to row actions through
 * the button tag. Picking goes from the action sheet through the image picker into uploadImages,
 * keyed by sub-task id. Submitting runs SubmitTask step "0", then sendImageServer, which uploads
 * the pictures one at a time through uploadNext and uploadFinished, then step "1", whose success
 * clears the pictures and refreshes. Every callback holds the page weakly and stops when it is
 * gone.
 */
#include "tasks/TaskSonListVC.h"

#include <cstdio>

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/ui/UIControl+Vk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Services.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/InterfaceFile.h"
#include "tasks/TaskSonCell.h"
#include "tasks/TaskStyle.h"
#include "widgets/JZAlbumViewController.h"

namespace tasks {

namespace {

// Serves both as the reuse identifier and as the name of the interface file the cells are loaded
// from.
constexpr const char* kCellIdentifier = "TaskSonCell";
// Compared with the index the action sheet hands its handler: the album is pushed first and the
// camera second.
constexpr int kAlbum = 0;
constexpr int kCamera = 1;

// Fills a printf format with one count; a result longer than 95 bytes is cut by snprintf.
std::string formatted(const char* format, std::size_t n) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

void toast(const std::string& text) { app::ToastView::showMessage(pf::Value(text)); }

}  // namespace

void TaskSonListVC::declareClass(pf::ClassBuilder<TaskSonListVC>& c) {
    app::declareOutlet(c, "sonList", "UITableView", &TaskSonListVC::sonList);
}

void TaskSonListVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // Without an outlet from an interface file the page makes its own table filling the view and
    // keeps it as the outlet.
    auto list = sonList.lock();
    if (!list) {
        auto made = pf::make<pf::UITableView>(view()->bounds(), pf::UITableViewStyle::Plain);
        made->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(made);
        sonList = made;
        list = made;
    }
    auto me = std::static_pointer_cast<TaskSonListVC>(self());
    list->setDataSource(me);
    list->setDelegate(me);
    // Cells come from the interface file with their own outlets; the reuse identifier is set here
    // so dequeueing finds them again, and a load that is not a table cell yields null.
    list->registerCellFactory(kCellIdentifier, [] {
        auto cell = std::dynamic_pointer_cast<pf::UITableViewCell>(pf::loadViewWithOwnOutlets(kCellIdentifier));
        if (cell) cell->setReuseIdentifier(kCellIdentifier);
        return cell;
    });
    list->setSeparatorColor(pf::UIColor::clearColor());
    list->setSeparatorStyle(pf::UITableViewCellSeparatorStyle::None);
    list->setTableFooterView(pf::make<pf::UIView>());
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    // A pull always resets to page 1; the header is kept so replies can end it and a finished
    // submission can start it again.
    m_header = pf::RefreshHeader::attach(*list, [weak] {
        if (auto self = weak.lock()) {
            self->mpage = 1;
            self->request();
        }
    });
    m_header->beginRefreshing();
}

void TaskSonListVC::request() {
    app::ApiCall call;
    // The status filter is the page's sonID, or SubTaskStatus::kAll without sonData; there is no
    // footer, so the list is one request with a next of 10000.
    call.path = app::formatApiPath(
        "/task.php?action=GetSubTaskList&token=%@&id=%@&status=%zd&previous=%zd&next=10000",
        {app::Utility::getToken(), sonData ? sonData->get("TaskId") : pf::Value(),
         sonData ? sonData->get("sonID") : pf::Value(SubTaskStatus::kAll), mpage});
    call.overlayView = view();
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    // The header stops as soon as any response arrives, before success is judged, and again on
    // failure.
    call.arrived = [weak](const pf::HttpResponse&, const pf::Bytes&) {
        if (auto self = weak.lock(); self && self->m_header) self->m_header->endRefreshing();
    };
    call.succeeded = [weak](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->listArrived(reply);
    };
    call.failed = [weak] {
        if (auto self = weak.lock(); self && self->m_header) self->m_header->endRefreshing();
    };
    app::sendApiRequest(std::move(call));
}

void TaskSonListVC::listArrived(const app::ApiReply& reply) {
    // The whole reply is the list's record: an object without tips or sub-tasks is an empty
    // list with empty tips. A reply that is not a JSON object maps to none and changes nothing.
    auto record = app::Utility::getYourSelfObject<TaskSonModel>(reply.json);
    // No record: the reply is refused (not kept for offline use) and the last list stays on
    // screen.
    if (!record) {
        app::refuseReply();
        return;
    }
    // The new record replaces the old one wholesale, and the rows are rebuilt from its sub-tasks.
    getItemData = record;
    if (auto list = sonList.lock()) list->reloadData();
    // The tips travel as the whole record, posted after every accepted reply, even one with no
    // sub-tasks.
    pf::NotificationCenter::defaultCenter().post(kTipNotification, pf::Value(record));
}

pf::Value TaskSonListVC::subTaskAt(long row) const {
    // Before any reply, or for a negative row, the result is nil.
    if (!getItemData || row < 0) return pf::Value();
    return getItemData->subTasks().at(static_cast<std::size_t>(row));
}

pf::NSInteger TaskSonListVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return getItemData ? static_cast<pf::NSInteger>(getItemData->subTasks().size()) : 0;
}

pf::CGFloat TaskSonListVC::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) { return TaskSonCell::kRowHeight; }

pf::UITableViewCellPtr TaskSonListVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    auto row = std::dynamic_pointer_cast<TaskSonCell>(cell);
    // A cell that is not a TaskSonCell is returned as it is, or a plain cell when dequeueing gave
    // none, so the table always gets a cell.
    if (!row) return cell ? cell : pf::make<pf::UITableViewCell>();
    row->setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    const long index = static_cast<long>(indexPath.row);
    const pf::Value subTask = subTaskAt(index);
    const long status = SubTaskStatus::of(subTask);
    // The label shows the sub-task id after a hash; for example, id 42 shows as "#42".
    if (auto label = row->numberLabel.lock()) label->setText("#" + SubTaskStatus::idOf(subTask));

    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    using Action = void (TaskSonListVC::*)(long);
    // Each button is paired with its action and with the suffix of its accessibility identifier.
    const std::pair<std::weak_ptr<pf::UIButton>, std::pair<Action, const char*>> buttons[] = {
        {row->uplopButton, {&TaskSonListVC::upImage, "pick"}},
        {row->lookLogButton, {&TaskSonListVC::lookLog, "chat"}},
        {row->statuButton, {&TaskSonListVC::stautButto, "status"}},
        {row->lookImageButton, {&TaskSonListVC::lookImages, "look"}},
    };
    for (const auto& [weakButton, action] : buttons) {
        auto button = weakButton.lock();
        if (!button) continue;
        // The tag carries the row, so the handler reads the row from the control at tap time.
        button->setTag(index);
        // Row 2's pick button, for example, gets the identifier "subtask.2.pick".
        button->setAccessibilityIdentifier("subtask." + std::to_string(index) + "." + action.second);
        const Action method = action.first;
        // The handler captures only a weak page and the member pointer, so a tap after the page is
        // gone does nothing.
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak, method](pf::UIControl& control) {
            if (auto self = weak.lock()) ((*self).*method)(static_cast<long>(control.tag()));
        });
    }
    auto look = row->lookImageButton.lock();
    auto chat = row->lookLogButton.lock();
    auto submit = row->statuButton.lock();
    // Visibility is set both ways on every bind, because cells are reused across statuses.
    if (look) look->setHidden(!SubTaskStatus::showsLook(status));
    if (chat) chat->setHidden(!SubTaskStatus::showsChat(status));
    if (submit) {
        const std::string title = SubTaskStatus::title(status);
        // The title is set only for statuses at or past kToSubmit that have a title of their own.
        if (status >= SubTaskStatus::kToSubmit && !title.empty()) submit->setTitle(title);
        const bool active = SubTaskStatus::allowsSubmit(status);
        // Red only where submitting is allowed, grey otherwise.
        submit->setBackgroundColor(active ? style::brandRed() : style::greyText());
        // Under-review and done rows also lose the tap handler itself, on top of the allowsSubmit
        // check in stautButto.
        if (status == SubTaskStatus::kUnderReview || status == SubTaskStatus::kDone)
            vk::removeHandlerForEvent(*submit, pf::UIControlEventTouchUpInside);
    }
    return cell;
}

// ----- picking and looking -----

void TaskSonListVC::upImage(long row) {
    selectRow = row;
    const pf::Value subTask = subTaskAt(row);
    // A row outside the list does nothing.
    if (subTask.isNil()) return;
    const long status = SubTaskStatus::of(subTask);
    // Under-review and done sub-tasks take no more pictures.
    if (status == SubTaskStatus::kUnderReview || status == SubTaskStatus::kDone) {
        toast(kRefusedText);
        return;
    }
    // Remembered for the picker, because the sheet and picker callbacks carry no row.
    m_pickFor = SubTaskStatus::idOf(subTask);
    std::vector<std::string> sources{"相册"};
    // The camera only where there is one.
    if (pf::Services::imagePicker().isSourceAvailable(pf::ImagePickerSource::Camera)) sources.push_back("相机");
    auto sheet = pf::make<pf::UIActionSheet>("", std::weak_ptr<pf::UIActionSheetDelegate>(), "取消", "", sources);
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    // The cancel index is read up front so the handler can tell a cancel tap apart from the
    // sources.
    const pf::NSInteger cancel = sheet->cancelButtonIndex();
    sheet->handler = [weak, cancel](pf::UIActionSheet&, pf::NSInteger index) {
        auto self = weak.lock();
        if (!self || index == cancel) return;
        // Index 1 can only be the camera, since the camera button is added only where the source
        // exists.
        if (index == kAlbum) self->pickImage();
        else if (index == kCamera) self->pickFromCamera();
    };
    // The sheet shows over the app delegate's root view controller when there is one, otherwise
    // over this page.
    pf::UIView* host = view().get();
    if (auto* delegate = app::AppDelegate::shared(); delegate && delegate->viewController())
        host = delegate->viewController()->view().get();
    sheet->showInView(host);
}

void TaskSonListVC::pickImage() { present(kAlbum); }

void TaskSonListVC::pickFromCamera() { present(kCamera); }

void TaskSonListVC::present(int source) {
    // Copied now, so a pick started for another row before this picker returns cannot redirect its
    // picture.
    const std::string subTaskId = m_pickFor;
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    pf::Services::imagePicker().present(
        source == kCamera ? pf::ImagePickerSource::Camera : pf::ImagePickerSource::SavedPhotosAlbum, true,
        [weak, subTaskId](const std::optional<pf::PickedImage>& picked) {
            auto self = weak.lock();
            if (!self || !picked) return;
            // The edited picture wins; an empty edit falls back to the original.
            self->picked(subTaskId, picked->edited.empty() ? picked->original : picked->edited);
        });
}

void TaskSonListVC::picked(const std::string& subTaskId, const pf::Bytes& picture) {
    // A picture that cannot be scaled (unreadable, no width) is dropped.
    auto proof = scaledProof(picture);
    if (!proof) return;
    // A full set for this sub-task refuses the picture with a toast and keeps the pictures already
    // held.
    if (uploadImages.add(subTaskId, proof) == SubTaskProofs::AddResult::Full) {
        toast(kFullText);
        return;
    }
    // Otherwise the toast reports how many pictures this sub-task now holds, for example 3 after
    // the third pick.
    toast(formatted("您已经选择%zd,最多可选5张", uploadImages.count(subTaskId)));
}

void TaskSonListVC::lookImages(long row) {
    selectRow = row;
    // Pictures are looked up by the row's sub-task id, so each row shows only its own.
    const auto& pictures = uploadImages.pictures(SubTaskStatus::idOf(subTaskAt(row)));
    if (pictures.empty()) {
        toast(kNoneText);
        return;
    }
    pf::Array items;
    for (const auto& picture : pictures) items.push(pf::Value(picture));
    auto pager = pf::make<vk::JZAlbumViewController>();
    // The album opens on the first picture.
    pager->setCurrentIndex(0);
    pager->setImgArr(items);
    presentViewController(pager, true);
}

void TaskSonListVC::lookLog(long row) {
    selectRow = row;
    const pf::Value subTask = subTaskAt(row);
    // The chat screen gets the row's sub-task dictionary; a row outside the list opens nothing.
    if (!subTask.isNil()) vk::pushVC(*this, "SendMessageVC", subTask);
}

// ----- submitting -----

void TaskSonListVC::stautButto(long row) {
    selectRow = row;
    const pf::Value subTask = subTaskAt(row);
    // Statuses that do not allow submitting return without any message.
    if (!SubTaskStatus::allowsSubmit(SubTaskStatus::of(subTask))) return;
    const std::string subTaskId = SubTaskStatus::idOf(subTask);
    // With no picture yet, the user is told to pick first and no request is sent.
    if (uploadImages.count(subTaskId) == 0) {
        toast(kPickFirstText);
        return;
    }
    auto alert = pf::make<pf::UIAlertView>(kConfirmTitle, kConfirmMessage, std::weak_ptr<pf::UIAlertViewDelegate>(),
                                           "取消", std::vector<std::string>{"确认"});
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    alert->handler = [weak, subTaskId](pf::UIAlertView&, pf::NSInteger index) {
        // Index 1 is the confirm button; cancel and any other index do nothing.
        if (index != 1) return;
        // Step "0" starts the chain; the pictures are read from the store when it succeeds, not
        // captured here.
        if (auto self = weak.lock()) self->SubmitTask("0", subTaskId);
    };
    alert->show();
}

void TaskSonListVC::SubmitTask(const std::string& status, const std::string& subTaskId) {
    app::ApiCall call;
    call.path = app::formatApiPath("/task.php?action=SubmitTask&token=%@&id=%@&status=%@",
                                   {app::Utility::getToken(), subTaskId, status});
    call.overlayView = view();
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    // The status decides what success means: after "0" the uploads begin, after "1" the round
    // ends; a failed step only leaves the pictures in place.
    call.succeeded = [weak, status, subTaskId](const pf::Bytes&) {
        auto self = weak.lock();
        if (!self) return;
        if (status == "0") {
            // The pictures are taken at this moment, so ones picked while step "0" was running are
            // included.
            self->sendImageServer(subTaskId, self->uploadImages.pictures(subTaskId));
        } else {
            // Through: the pictures were proof for this round; a rejected sub-task gets new ones.
            self->uploadImages.clear(subTaskId);
            if (self->m_header) self->m_header->beginRefreshing();
        }
    };
    app::sendApiRequest(std::move(call));
}

void TaskSonListVC::sendImageServer(const std::string& subTaskId, std::vector<pf::UIImagePtr> pictures) {
    // An empty set starts nothing, so step "1" is never sent without pictures.
    if (pictures.empty()) return;
    // A new submission replaces any running one; counter indexes the next picture to send.
    m_submission = Submission{subTaskId, std::move(pictures), 0};
    uploadNext();
}

void TaskSonListVC::uploadNext() {
    if (!m_submission) return;
    // The progress overlay covers each single upload and is hidden again in uploadFinished.
    pf::ProgressOverlay::showAddedTo(view().get(), true);
    std::weak_ptr<TaskSonListVC> weak = weakSelf<TaskSonListVC>();
    // Only the current picture is sent; its task is held in m_upload while it runs.
    m_upload = uploadTaskPic(m_submission->subTaskId, m_submission->pictures.at(m_submission->counter),
                             [weak](UploadResult result) {
                                 if (auto self = weak.lock()) self->uploadFinished(result);
                             });
}

void TaskSonListVC::uploadFinished(UploadResult result) {
    pf::ProgressOverlay::hideAllForView(view().get(), true);
    m_upload.reset();
    // A result that arrives after the submission has ended is ignored.
    if (!m_submission) return;
    if (result != UploadResult::Uploaded) {
        // Any failure ends this submission before its step "1"; the pictures stay for a retry.
        m_submission.reset();
        return;
    }
    // Counted before the end test: with three pictures, counter goes 1, 2, 3, and the third result
    // sends step "1".
    ++m_submission->counter;
    if (m_submission->counter == m_submission->pictures.size()) {
        const std::string subTaskId = m_submission->subTaskId;
        // Cleared before step "1", so a late upload result cannot restart the uploads.
        m_submission.reset();
        toast(kDoneText);
        SubmitTask("1", subTaskId);
        return;
    }
    // Between pictures the toast reports the running count, then the next picture goes.
    toast(formatted("成功上传 %zd 张", m_submission->counter));
    uploadNext();
}

}  // namespace tasks
