#pragma once
// The chat with the merchant about one sub-task, opened by name with the sub-task dictionary
// ("id", "pic"). The conversation loads once; each message is a row with its sender, time and
// text, measured once (MessageFrame). Sending shows the message at once as a local row, timed
// "yyyy-MM-dd hh:mm:ss" (hours 01 to 12 with no day period: 15:04 shows as 03:04), and sends
// it with the text exactly as typed; a row whose send fails or is refused is marked. The send
// button and the return key both refuse an empty text. The view follows the keyboard; the
// pictures button opens the sub-task's pictures in the pager.
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "tasks/SubTaskRecords.h"

namespace app {
struct ApiReply;
}

namespace tasks {

class SendMessageVC : public pf::UIViewController,
                      public pf::UITableViewDataSource,
                      public pf::UITableViewDelegate,
                      public pf::UITextFieldDelegate {
    PF_OBJECT(SendMessageVC, pf::UIViewController)
public:
    pf::Value sonData;  // the sub-task dictionary
    // One row each, in order (MessageFrame objects).
    pf::Array messages;

    std::weak_ptr<pf::UITableView> tableView;  // outlets
    std::weak_ptr<pf::UIButton> lookImagesButton;
    std::weak_ptr<pf::UIButton> sendButton;
    std::weak_ptr<pf::UITextField> sendConent;

    void viewDidLoad() override;
    void requestList();
    // The conversation's reply: an array under "data" replaces the rows, measured once each.
    void conversationArrived(const app::ApiReply& reply);
    void sendMessgae();
    void sendMessageWithContent(const std::string& content, int type);
    void SendChat(const std::string& content, const std::shared_ptr<MessageFrame>& row);
    void lookAllImage();
    void keyboardWillChangeFrame(const pf::Notification& note);
    void keyboardHide() {}

    bool textFieldShouldReturn(pf::UITextField& field) override;
    void scrollViewWillBeginDragging(pf::UIScrollView& scrollView) override;
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;

    // The local time of a sent row.
    static std::string localTime();

    static constexpr const char* kEmptyText = "内容不能为空!";
    static constexpr const char* kSentText = "发送成功";
    static constexpr const char* kTimePattern = "yyyy-MM-dd hh:mm:ss";

private:
    bool refuseEmpty();
    std::shared_ptr<MessageFrame> frameAt(std::size_t row) const;
};

}  // namespace tasks
