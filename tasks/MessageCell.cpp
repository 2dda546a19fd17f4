/*
 * Connects the chat row's three labels by name and fills them from a MessageFrame's message.
 */
#include "tasks/MessageCell.h"

#include "app/AccountForms.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskStyle.h"

namespace tasks {

void MessageCell::declareClass(pf::ClassBuilder<MessageCell>& c) {
    app::declareOutlet(c, "userName", "UILabel", &MessageCell::userName);
    app::declareOutlet(c, "time", "UILabel", &MessageCell::time);
    app::declareOutlet(c, "conext", "UILabel", &MessageCell::conext);
}

void MessageCell::show(const MessageFrame& frame) {
    const auto& message = frame.message();
    // A frame without a message leaves the labels as a reused row last showed them.
    if (!message) return;
    if (auto label = userName.lock()) label->setText(message->isMine() ? kMine : kMerchant);
    if (auto label = time.lock()) {
        const std::string shown = shownText(message->get("time"));
        // A failed send shows the time, two spaces and 未发出, in brand red instead of grey.
        label->setText(frame.sendFailed ? shown + "  " + kNotSent : shown);
        label->setTextColor(frame.sendFailed ? style::brandRed() : style::greyText());
    }
    if (auto label = conext.lock()) label->setText(shownText(message->get("content")));
}

}  // namespace tasks
