/*
 * Maps sub-task statuses to page titles and to the actions they permit, and keeps picked proof
 * pictures per sub-task id in a map.
 */
#include "tasks/SubTaskStatus.h"

namespace tasks {

std::string SubTaskStatus::title(long status) {
    switch (status) {
    case kAll: return "全部";
    case kToSubmit: return "待提交";
    case kUnderReview: return "待审核";
    case kRejected: return "未通过";
    case kDone: return "已完成";
    default: return {};
    }
}

// A status sent as the text "2" or as the number 2 reads as 2 (未通过) either way.
long SubTaskStatus::of(const pf::Value& subTask) { return static_cast<long>(subTask["status"].integerValue()); }

std::string SubTaskStatus::idOf(const pf::Value& subTask) { return subTask["id"].text(); }

bool SubTaskStatus::allowsPictures(long status) { return status == kToSubmit || status == kRejected; }
bool SubTaskStatus::allowsSubmit(long status) { return status == kToSubmit || status == kRejected; }
bool SubTaskStatus::showsChat(long status) { return status == kRejected; }
bool SubTaskStatus::showsLook(long status) { return status == kToSubmit || status == kRejected; }

SubTaskProofs::AddResult SubTaskProofs::add(const std::string& subTaskId, const pf::UIImagePtr& picture) {
    // operator[] creates an empty list for a new id, so the first add always succeeds.
    auto& list = m_pictures[subTaskId];
    if (list.size() >= kMaxPictures) return AddResult::Full;
    list.push_back(picture);
    return AddResult::Added;
}

const std::vector<pf::UIImagePtr>& SubTaskProofs::pictures(const std::string& subTaskId) const {
    // A static empty list lets the returned reference outlive the call for an unknown id.
    static const std::vector<pf::UIImagePtr> none;
    auto it = m_pictures.find(subTaskId);
    return it == m_pictures.end() ? none : it->second;
}

}  // namespace tasks
