#pragma once
// One chat row: the sender ("我" or "商家"), the time and the text. Built from the interface
// file "MessageCell"; the text label spans the screen width less 20 at 18 points, and the
// sender and time lines take 40 points with the margins (the row height rule of MessageFrame).
#include <memory>

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "tasks/SubTaskRecords.h"

namespace tasks {

class MessageCell : public pf::UITableViewCell {
    PF_OBJECT(MessageCell, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UILabel> userName;
    std::weak_ptr<pf::UILabel> time;
    std::weak_ptr<pf::UILabel> conext;

    // Shows the row's message; a local row whose send did not go says so beside its time.
    void show(const MessageFrame& frame);

    static constexpr const char* kMine = "我";
    static constexpr const char* kMerchant = "商家";
    static constexpr const char* kNotSent = "未发出";
};

}  // namespace tasks
