/*
 * Runs the chat screen of one sub-task. viewDidLoad wires the outlets, the keyboard observer and
 * the table, reads the sub-task parameters and then loads the conversation. A loaded conversation
 * replaces `messages`. A send appends a local MessageFrame at once and marks it failed later if
 * the request fails or is refused. Every asynchronous callback holds the controller only weakly
 * and does nothing once it is gone. Row heights come from each MessageFrame, measured when its
 * message is set.
 */
#include "tasks/SendMessageVC.h"

#include "app/AccountForms.h"
#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/ui/UIControl+Vk.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/InterfaceFile.h"
#include "tasks/MessageCell.h"
#include "tasks/TaskStyle.h"
#include "widgets/JZAlbumViewController.h"

namespace tasks {

namespace {

constexpr const char* kCellIdentifier = "MessageCell";
constexpr double kTextInset = 8;  // the text starts this far in

}  // namespace

void SendMessageVC::declareClass(pf::ClassBuilder<SendMessageVC>& c) {
    app::declareOutlet(c, "tableView", "UITableView", &SendMessageVC::tableView);
    app::declareOutlet(c, "lookImagesButton", "UIButton", &SendMessageVC::lookImagesButton);
    app::declareOutlet(c, "sendButton", "UIButton", &SendMessageVC::sendButton);
    app::declareOutlet(c, "sendConent", "UITextField", &SendMessageVC::sendConent);
    c.method("lookAllImage:", [](SendMessageVC& vc) { vc.lookAllImage(); });
    c.method("keyboardHide:", [](SendMessageVC& vc) { vc.keyboardHide(); });
}

void SendMessageVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // Handlers capture this weak pointer so the button and the notification centre do not keep the
    // controller alive.
    std::weak_ptr<SendMessageVC> weak = weakSelf<SendMessageVC>();
    if (auto button = sendButton.lock()) {
        button->layer()->setCornerRadius(style::kButtonRadius);
        button->setClipsToBounds(true);
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->sendMessgae();
        });
    }
    if (auto button = lookImagesButton.lock()) {
        button->layer()->setCornerRadius(style::kButtonRadius);
        button->setClipsToBounds(true);
        app::forms::connectAction(button.get(), *this, "lookAllImage:");
    }
    auto me = std::static_pointer_cast<SendMessageVC>(self());
    if (auto table = tableView.lock()) {
        table->setDataSource(me);
        table->setDelegate(me);
        // An empty footer view stops the table from drawing separators below the last message.
        table->setTableFooterView(pf::make<pf::UIView>());
        table->allowsSelection = false;
        // Each new row is built from the MessageCell interface file and tagged with the
        // identifier, so dequeueReusableCellWithIdentifier can reuse it. A file that yields no
        // cell makes the factory return null.
        table->registerCellFactory(kCellIdentifier, [] {
            auto cell = std::dynamic_pointer_cast<pf::UITableViewCell>(pf::loadViewWithOwnOutlets(kCellIdentifier));
            if (cell) cell->setReuseIdentifier(kCellIdentifier);
            return cell;
        });
    }
    // The parameters must be read before requestList, because both the list path and the send path
    // take sonData's "id".
    sonData = vk::parameters(*this);
    pf::NotificationCenter::defaultCenter().addObserver(self(), pf::UIKeyboardWillChangeFrameNotification, nullptr,
                                                        [weak](const pf::Notification& note) {
                                                            if (auto self = weak.lock()) self->keyboardWillChangeFrame(note);
                                                        });
    if (auto field = sendConent.lock()) {
        field->setDelegate(me);
        // An 8-point-wide empty left view insets the typed text from the field's edge.
        field->setLeftView(pf::make<pf::UIView>(pf::CGRect{0, 0, kTextInset, 0}));
    }
    requestList();
}

void SendMessageVC::requestList() {
    app::ApiCall call;
    call.path = app::formatApiPath("/task.php?action=GetTaskChat&token=%@&id=%@",
                                   {app::Utility::getToken(), sonData["id"]});
    call.overlayView = view();
    std::weak_ptr<SendMessageVC> weak = weakSelf<SendMessageVC>();
    call.succeeded = [weak](const app::ApiReply& reply) {
        if (auto self = weak.lock()) self->conversationArrived(reply);
    };
    app::sendApiRequest(std::move(call));
}

void SendMessageVC::conversationArrived(const app::ApiReply& reply) {
    // Only an array under "data" is a conversation; anything else leaves the list as it was.
    const auto mapped = reply.records("data", Message::staticClass());
    if (!mapped) {
        app::refuseReply();
        return;
    }
    // Local rows, including ones marked as failed, are dropped too: the reply's rows replace
    // everything.
    messages.clear();
    for (const pf::Value& message : *mapped) {
        auto frame = pf::make<MessageFrame>();
        frame->setMessage(message.as<Message>());
        messages.push(pf::Value(frame));
    }
    if (auto table = tableView.lock()) table->reloadData();
}

// Returns false only when the field exists and holds text, so callers may then lock it and read
// it. A missing field counts as empty and shows the toast.
bool SendMessageVC::refuseEmpty() {
    auto field = sendConent.lock();
    if (field && !field->text().empty()) return false;
    app::ToastView::showMessage(pf::Value(kEmptyText));
    return true;
}

void SendMessageVC::sendMessgae() {
    if (refuseEmpty()) return;
    // Type 1 makes the local row the user's own (isMine).
    sendMessageWithContent(sendConent.lock()->text(), 1);
}

bool SendMessageVC::textFieldShouldReturn(pf::UITextField&) {
    if (refuseEmpty()) return true;
    sendMessageWithContent(sendConent.lock()->text(), 1);
    // The new row is last, so messages.size() - 1 scrolls to it; with 3 rows that is row 2 of
    // section 0.
    if (auto table = tableView.lock(); table && !messages.empty())
        table->scrollToRowAtIndexPath({0, static_cast<pf::NSInteger>(messages.size()) - 1},
                                      pf::UITableViewScrollPosition::Bottom, true);
    return true;
}

std::string SendMessageVC::localTime() {
    pf::DateFormatter formatter;
    formatter.setDateFormat(kTimePattern);
    return formatter.stringFromDate(pf::Date{pf::RunLoop::main().clock().wallTime()});
}

void SendMessageVC::sendMessageWithContent(const std::string& content, int type) {
    auto message = pf::make<Message>();
    message->setValueForKey("content", pf::Value(content));
    message->setValueForKey("time", pf::Value(localTime()));
    // Stored as text, e.g. "1", which isMine still reads as the integer 1.
    message->setValueForKey("type", pf::Value(std::to_string(type)));
    auto row = pf::make<MessageFrame>();
    row->setMessage(message);
    // SendChat keeps only a weak pointer to the row; `messages` owns it once it is pushed below.
    SendChat(content, row);
    if (auto field = sendConent.lock()) field->setText("");
    messages.push(pf::Value(row));
    if (auto table = tableView.lock()) table->reloadData();
}

void SendMessageVC::SendChat(const std::string& content, const std::shared_ptr<MessageFrame>& row) {
    app::ApiCall call;
    call.path = app::formatApiPath("/task.php?action=SendChat&token=%@&id=%@&content=%@",
                                   {app::Utility::getToken(), sonData["id"], content});
    // The reply check runs here, so a refused send can mark its row.
    call.checkReply = false;
    std::weak_ptr<SendMessageVC> weak = weakSelf<SendMessageVC>();
    // If a reload replaced the rows before the reply came, the row is gone and no mark is made.
    std::weak_ptr<MessageFrame> weakRow = row;
    auto markFailed = [weak, weakRow] {
        auto self = weak.lock();
        auto failed = weakRow.lock();
        if (!self || !failed) return;
        failed->sendFailed = true;
        if (auto table = self->tableView.lock()) table->reloadData();
    };
    // With checkReply off, the raw bytes arrive here. A reply the check rejects marks the row, and
    // only an accepted one shows 发送成功.
    call.succeeded = [markFailed](const pf::Bytes& reply) {
        if (!app::Utility::checkoutDataIsok(reply)) {
            markFailed();
            return;
        }
        app::ToastView::showMessage(pf::Value(kSentText));
    };
    // A transport failure marks the row the same way as a refusal.
    call.failed = markFailed;
    app::sendApiRequest(std::move(call));
}

void SendMessageVC::lookAllImage() {
    pf::Array addresses;
    // Only entries whose "url" is a string are shown; others are skipped, and the pager opens at
    // the first picture.
    for (const pf::Value& picture : sonData["pic"].array())
        if (picture["url"].isString()) addresses.push(picture["url"]);
    auto pager = pf::make<vk::JZAlbumViewController>();
    pager->setCurrentIndex(0);
    pager->setImgArr(addresses);
    presentViewController(pager, true);
}

void SendMessageVC::keyboardWillChangeFrame(const pf::Notification& note) {
    const pf::Value end = pf::Value(note.userInfo)[pf::UIKeyboardFrameEndUserInfoKey];
    // The end frame must be four numbers (x, y, width, height); any other shape leaves the view
    // where it is.
    if (!end.isArray() || end.count() != 4) return;
    const pf::CGRect keyboard{end.at(0).doubleValue(), end.at(1).doubleValue(), end.at(2).doubleValue(),
                              end.at(3).doubleValue()};
    const double duration = pf::Value(note.userInfo)[pf::UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const auto curve =
        static_cast<unsigned>(pf::Value(note.userInfo)[pf::UIKeyboardAnimationCurveUserInfoKey].integerValue());
    auto root = view();
    pf::UIView* container = root->superview();
    // The keyboard's top edge in the coordinates the view's centre is given in.
    const double top = container ? container->convertRectFromView(keyboard, nullptr).y() : keyboard.y();
    std::weak_ptr<pf::UIView> weakView = root;
    // Shifting the curve 16 bits turns it into the animation-curve bits of the UIView animation
    // options, so the view moves with the keyboard.
    pf::UIView::animateWithDuration(duration, 0, pf::UIViewAnimationOptionBeginFromCurrentState | (curve << 16),
                                    [weakView, top] {
                                        // The view's centre goes half its height above the
                                        // keyboard's top, which puts the view's bottom edge on it:
                                        // with top 500 and height 800, the centre y is 100.
                                        if (auto v = weakView.lock())
                                            v->setCenter({v->center().x, top - v->bounds().height() / 2});
                                    });
}

void SendMessageVC::scrollViewWillBeginDragging(pf::UIScrollView&) {
    if (auto root = viewIfLoaded()) root->endEditing(true);
}

// A value that is not a MessageFrame gives null, which the height and cell methods treat as an
// empty row.
std::shared_ptr<MessageFrame> SendMessageVC::frameAt(std::size_t row) const { return messages.at(row).as<MessageFrame>(); }

pf::NSInteger SendMessageVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(messages.size());
}

pf::CGFloat SendMessageVC::heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) {
    auto frame = frameAt(static_cast<std::size_t>(indexPath.row));
    return frame ? frame->cellHeight() : 0;
}

pf::UITableViewCellPtr SendMessageVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    auto row = std::dynamic_pointer_cast<MessageCell>(cell);
    // A cell that is not a MessageCell is returned unfilled, and a failed dequeue gets a plain
    // cell so the table never receives null.
    if (!row) return cell ? cell : pf::make<pf::UITableViewCell>();
    if (auto frame = frameAt(static_cast<std::size_t>(indexPath.row))) row->show(*frame);
    return cell;
}

}  // namespace tasks
