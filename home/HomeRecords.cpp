/*
 * Declares, for each home record, the keys the JSON mapping reads from a reply and the type each
 * is declared with; every key here is declared a text except the draw's "member_count", declared a
 * number.
 */
#include "home/HomeRecords.h"

namespace home {

// Same two keys as LaunchADModel: a picture address and the page it opens.
void ADModel::declareClass(pf::ClassBuilder<ADModel>& c) { c.field("img_url", "NSString").field("img_link", "NSString"); }

void FeastModelNew::declareClass(pf::ClassBuilder<FeastModelNew>& c) {
    c.field("is_show", "NSString").field("caption", "NSString").field("link", "NSString");
}

void LotteryModel::declareClass(pf::ClassBuilder<LotteryModel>& c) {
    c.field("title", "NSString")
        .field("lottery_id", "NSString")
        .field("pic_resume_url", "NSString")
        .field("member_count", "NSNumber");
}

void TaskModel::declareClass(pf::ClassBuilder<TaskModel>& c) {
    c.field("taskid", "NSString")
        .field("title", "NSString")
        .field("typeid", "NSString")
        .field("pic", "NSString")
        .field("startime", "NSString")
        .field("endtime", "NSString")
        .field("award", "NSString")
        .field("award_count", "NSString");
}

void LaunchADModel::declareClass(pf::ClassBuilder<LaunchADModel>& c) {
    c.field("img_url", "NSString").field("img_link", "NSString");
}

}  // namespace home
