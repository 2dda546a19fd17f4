#include "lottery/LotteryRecords.h"

namespace lottery {

void EveryLotteryModel::declareClass(pf::ClassBuilder<EveryLotteryModel>& c) {
    for (const char* name :
         {"lottery_id", "title", "pic_url", "pic_goto_url", "first_count", "second_count", "third_count",
          "is_first_prize_balance", "is_second_prize_balance", "is_third_prize_balance", "first_prize_balance",
          "second_prize_balance", "third_prize_balance", "is_first_prize_point", "is_second_prize_point",
          "is_third_prize_point", "first_prize_point", "second_prize_point", "third_prize_point", "is_point", "point",
          "is_star", "star", "is_register", "is_joined", "joinDescription", "member_count"})
        c.field(name, "NSString");
    c.field("detail", "NSArray");
    // A plain key-value fill (the test request) names the condition "description"; every other
    // unknown key is ignored.
    c.method("setValue:forUndefinedKey:", [](EveryLotteryModel& self, pf::Args args) {
        if (args.size() == 2 && args[1].text() == "description") self.set("joinDescription", args[0]);
    });
}

bool EveryLotteryModel::hasAnyField() const { return hasAnyDeclaredField(*this); }

void EveryLotteryModel::fillFromDictionary(const pf::Dict& values) {
    // The JSON mapping silences undefined keys of the classes it maps, so the condition's key is
    // taken here rather than left to the undefined-key handler alone.
    for (const auto& [key, value] : values) {
        if (key == "description")
            set("joinDescription", value);
        else if (getClass().property(key))
            setValueForKey(key, value);
    }
}

void AwardModel::declareClass(pf::ClassBuilder<AwardModel>& c) {
    c.field("publish_id", "NSString").field("title", "NSString").field("content", "NSString");
}

void GetguideListModel::declareClass(pf::ClassBuilder<GetguideListModel>& c) {
    c.field("id", "NSString")
        .field("name", "NSString")
        .field("publish_id", "NSString")
        .field("title", "NSString")
        .field("content", "NSString");
}

void DetailGetguide::declareClass(pf::ClassBuilder<DetailGetguide>& c) {
    c.field("guide_id", "NSString").field("detail_title", "NSString").field("detail_content", "NSString");
}

}  // namespace lottery
