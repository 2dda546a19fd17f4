#pragma once
// The records of the submission page and the chat, filled by the JSON mapping (no type
// conversion: ids and statuses arrive as texts or numbers).
#include <memory>

#include "platform/runtime/Record.h"

namespace tasks {

// One page of the submission page: `sonID` (the status it lists, -1 for all), `sonTitle` and
// `TaskId` (the task's id).
class SonModel : public pf::Record {
    PF_OBJECT(SonModel, pf::Record)
};

// The whole reply of the sub-task list: the two tip lines `desc1` and `desc2`, and `task`, the
// sub-task dictionaries ("id", "status", "pic": [{"url": ...}]).
class TaskSonModel : public pf::Record {
    PF_OBJECT(TaskSonModel, pf::Record)
public:
    // `task` when it is an array, else an empty array.
    pf::Array subTasks() const;
};

// One chat message: `type` ("1" the user, anything else the merchant), `content` (shown),
// `text`, `time` (shown as it came) and `hideTime`.
class Message : public pf::Record {
    PF_OBJECT(Message, pf::Record)
public:
    // messageWithDictionary: / initWithDictionary: every key of the dictionary set on a new
    // record by key-value access (keys without a property are ignored).
    static std::shared_ptr<Message> messageWithDictionary(const pf::Value& dictionary);
    // message: with no dictionary.
    static std::shared_ptr<Message> message() { return messageWithDictionary(pf::Value()); }
    // Whether the user wrote it (`type` read as an integer is 1).
    bool isMine() const;
};

// The layout record of one chat row: the message and the row's height, computed once when the
// message is set (the text's height at 18 points within the screen width less 20, plus 40).
class MessageFrame : public pf::Object {
    PF_OBJECT(MessageFrame, pf::Object)
public:
    const std::shared_ptr<Message>& message() const { return m_message; }
    void setMessage(std::shared_ptr<Message> message);
    double cellHeight() const { return m_cellHeight; }
    // A local row whose send failed or was refused.
    bool sendFailed = false;

    // The height of a row showing the text, as the cell lays it out.
    static double heightForContent(const pf::Value& content);
    static constexpr double kFontSize = 18;
    static constexpr double kSideInsets = 20;  // the text spans the screen width less this
    static constexpr double kLinesHeight = 40;  // the sender and time lines

private:
    std::shared_ptr<Message> m_message;
    double m_cellHeight = 0;
};

}  // namespace tasks
