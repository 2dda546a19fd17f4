/*
 * Declares the record fields the JSON mapping fills, and measures chat rows. A MessageFrame
 * computes its height once, in setMessage, so the table reads a stored number.
 */
#include "tasks/SubTaskRecords.h"

#include "kit/core/NSString+Vk.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"
#include "tasks/TaskRecords.h"

namespace tasks {

void SonModel::declareClass(pf::ClassBuilder<SonModel>& c) {
    c.field("sonID", "NSInteger").field("sonTitle", "NSString").field("TaskId", "NSString");
}

void TaskSonModel::declareClass(pf::ClassBuilder<TaskSonModel>& c) {
    c.field("desc1", "NSString").field("desc2", "NSString").field("task", "NSArray");
}

pf::Array TaskSonModel::subTasks() const {
    const pf::Value list = get("task");
    // A missing or non-array `task`, e.g. a dictionary, gives an empty list rather than failing.
    return list.isArray() ? list.array() : pf::Array();
}

void Message::declareClass(pf::ClassBuilder<Message>& c) {
    c.field("type", "NSString")
        .field("content", "NSString")
        .field("text", "NSString")
        .field("time", "NSString")
        .field("hideTime", "BOOL");
}

std::shared_ptr<Message> Message::messageWithDictionary(const pf::Value& dictionary) {
    auto message = pf::make<Message>();
    for (const auto& [key, value] : dictionary.dict()) message->setValueForKey(key, value);
    return message;
}

// Both the text "1" and the number 1 count as the user's; any other value is the merchant's.
bool Message::isMine() const { return get("type").integerValue() == 1; }

void MessageFrame::declareClass(pf::ClassBuilder<MessageFrame>&) {}

double MessageFrame::heightForContent(const pf::Value& content) {
    const pf::UIFontPtr font = pf::UIFont::systemFontOfSize(kFontSize);
    // On a 375-point-wide screen the text wraps within 355 points; a measured text height h gives
    // a row of h + 40.
    const double width = pf::UIScreen::mainScreen()->bounds().width() - kSideInsets;
    return vk::sizeWithFontByWidth(shownText(content), *font, width).height + kLinesHeight;
}

void MessageFrame::setMessage(std::shared_ptr<Message> message) {
    m_message = std::move(message);
    // Without a message the row is measured as for empty content.
    m_cellHeight = heightForContent(m_message ? m_message->get("content") : pf::Value());
}

}  // namespace tasks
