/*
 * Fills a message row from a MessageModel's createtime, title and descriptionIphone fields, and
 * rounds the row's background view once the interface file has loaded.
 */
#include "app/MessageTableViewCell.h"

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"

namespace app {

void MessageTableViewCell::declareClass(pf::ClassBuilder<MessageTableViewCell>& c) {
    declareOutlet(c, "bgView", "UIView", &MessageTableViewCell::bgView);
    declareOutlet(c, "time", "UILabel", &MessageTableViewCell::time);
    declareOutlet(c, "titile", "UILabel", &MessageTableViewCell::titile);
    declareOutlet(c, "neirong", "UILabel", &MessageTableViewCell::neirong);
}

void MessageTableViewCell::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    if (auto bg = bgView.lock()) bg->layer()->setCornerRadius(account::kButtonRadius);
}

std::string MessageTableViewCell::bodyText(const MessageModel& message) {
    // MessageViewController measures this same string for the row height, so changing the indent
    // changes both the shown text and the computed height.
    return "    " + message.get("descriptionIphone").text();
}

void MessageTableViewCell::fill(const MessageModel& message) {
    if (auto label = time.lock()) label->setText(message.get("createtime").text());
    if (auto label = titile.lock()) label->setText(message.get("title").text());
    if (auto label = neirong.lock()) label->setText(bodyText(message));
}

}  // namespace app
