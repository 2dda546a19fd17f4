#pragma once
// What a sub-task's status allows, and the pictures picked as its proof, apart from the screen.
//
// Status: -1 all (a list filter only), 0 "待提交", 1 "待审核", 2 "未通过", 3 "已完成". Pictures
// may be picked and submitted for 0 and 2; the chat shows for 2.
//
// Picked pictures belong to the sub-task, not to the row: they are kept under the sub-task's id
// (taken when the user taps), at most five, so a reload that reorders or shortens the rows
// never hands one sub-task's pictures to another.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Value.h"
#include "platform/ui/UIImage.h"

namespace tasks {

namespace SubTaskStatus {

inline constexpr long kAll = -1;
inline constexpr long kToSubmit = 0;
inline constexpr long kUnderReview = 1;
inline constexpr long kRejected = 2;
inline constexpr long kDone = 3;

// The statuses of the pages, in order.
inline constexpr long kPages[] = {kAll, kToSubmit, kUnderReview, kRejected, kDone};

// "全部", "待提交", "待审核", "未通过", "已完成"; "" for any other value.
std::string title(long status);
// A sub-task dictionary's status ("status" read as an integer).
long of(const pf::Value& subTask);
// A sub-task dictionary's id as text.
std::string idOf(const pf::Value& subTask);
bool allowsPictures(long status);  // 0 and 2
bool allowsSubmit(long status);    // 0 and 2
bool showsChat(long status);       // 2
bool showsLook(long status);       // 0 and 2

}  // namespace SubTaskStatus

class SubTaskProofs {
public:
    static constexpr std::size_t kMaxPictures = 5;
    enum class AddResult { Added, Full };

    // Adds a picture for the sub-task; a sixth is refused.
    AddResult add(const std::string& subTaskId, const pf::UIImagePtr& picture);
    // The sub-task's pictures (empty when none).
    const std::vector<pf::UIImagePtr>& pictures(const std::string& subTaskId) const;
    std::size_t count(const std::string& subTaskId) const { return pictures(subTaskId).size(); }
    // Forgets the sub-task's pictures (once its submission went through).
    void clear(const std::string& subTaskId) { m_pictures.erase(subTaskId); }

private:
    std::map<std::string, std::vector<pf::UIImagePtr>> m_pictures;
};

}  // namespace tasks
