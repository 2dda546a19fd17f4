/*
 * Declares the fields the JSON mapping fills on the two task record classes, each with its
 * declared class name, and builds a type record by hand for pages that do not come from the
 * server.
 */
#include "tasks/TaskRecords.h"

namespace tasks {

void TaskTypeModel::declareClass(pf::ClassBuilder<TaskTypeModel>& c) {
    c.field("id", "NSString").field("name", "NSString");
}

// Sets both fields as given, with no conversion, so an id passed as text stays text.
std::shared_ptr<TaskTypeModel> TaskTypeModel::withIdName(const pf::Value& id, const pf::Value& name) {
    auto type = pf::make<TaskTypeModel>();
    type->set("id", id);
    type->set("name", name);
    return type;
}

void TaskDetailModel::declareClass(pf::ClassBuilder<TaskDetailModel>& c) {
    // The counts totalcount to claimcount are declared as numbers while award_count is text; the
    // mapping converts nothing, so readers still convert each count themselves.
    c.field("id", "NSString")
        .field("typeid", "NSString")
        .field("award", "NSString")
        .field("award_count", "NSString")
        .field("totalcount", "NSNumber")
        .field("singlemax", "NSNumber")
        .field("totalclaimcount", "NSNumber")
        .field("claimcount", "NSNumber")
        .field("company", "NSString")
        .field("area", "NSString")
        .field("endtime", "NSString")
        .field("taskurl", "NSString")
        .field("url", "NSString")
        .field("detail", "NSArray")
        .field("picurl", "NSString");
}

}  // namespace tasks
