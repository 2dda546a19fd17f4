#pragma once
// The records of the lottery screens, filled by the JSON mapping from the reply keys of the same
// names. The mapping converts no types: a count or a flag the server sends as a number stays a
// number, so readers compare and show values through their text (`pf::Value::text`).
#include "app/UserRecords.h"
#include "platform/runtime/Record.h"

namespace lottery {

// The current daily draw, mapped from the whole reply of the draw request. `detail` is the
// draw's description: an array of {"type", "content"} dictionaries (type 0 a text paragraph,
// any other a picture address).
class EveryLotteryModel : public pf::Record {
    PF_OBJECT(EveryLotteryModel, pf::Record)
public:
    // True when at least one declared field came with the reply ({} or {"err_des": ""} give no
    // draw).
    bool hasAnyField() const;
    // A plain key-value fill from a dictionary: a value under "description" is the condition
    // (`joinDescription`), keys without a field are ignored.
    void fillFromDictionary(const pf::Dict& values);
};

// A prize notice: an entry of the notice list and, fetched by `publish_id`, the whole notice.
class AwardModel : public pf::Record {
    PF_OBJECT(AwardModel, pf::Record)
};

// An entry of the guide screen's lists: guides carry `id` and `name`, the joined-draw notices
// and the user's prizes `publish_id`, `title` and `content`.
class GetguideListModel : public pf::Record {
    PF_OBJECT(GetguideListModel, pf::Record)
};

// An article: a guide fetched by its id, or a notice built from a list entry.
class DetailGetguide : public pf::Record {
    PF_OBJECT(DetailGetguide, pf::Record)
};

using app::hasAnyDeclaredField;

}  // namespace lottery
