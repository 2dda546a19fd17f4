#pragma once
// The records of the task centre, filled by the JSON mapping, which converts no types: a count
// may arrive as a number or a text, so readers go through explicit conversions.
#include "platform/runtime/Record.h"

namespace tasks {

// One task type of the type list: `id` and `name`.
class TaskTypeModel : public pf::Record {
    PF_OBJECT(TaskTypeModel, pf::Record)
public:
    // A type made here (the "全部" page).
    static std::shared_ptr<TaskTypeModel> withIdName(const pf::Value& id, const pf::Value& name);
};

// A task as the task list, the task detail and the home tab's cards know it: `id`, `typeid`,
// `award`, `award_count`, the counts `totalcount`, `singlemax`, `totalclaimcount`,
// `claimcount`, `company`, `area`, `endtime`, `taskurl`, `url` (the detail picture), `detail`
// (the description items) and `picurl` (the card picture).
class TaskDetailModel : public pf::Record {
    PF_OBJECT(TaskDetailModel, pf::Record)
};

}  // namespace tasks
