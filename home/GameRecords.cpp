/*
 * Declares the keys the JSON mapping fills on the play reply and its share content: the play
 * reply's amounts as numbers and its play code as text, the share content as four texts.
 */
#include "home/GameRecords.h"

namespace home {

void playgameguestModel::declareClass(pf::ClassBuilder<playgameguestModel>& c) {
    c.field("score", "NSNumber")
        .field("star", "NSNumber")
        .field("point", "NSNumber")
        .field("pointstar", "NSNumber")
        .field("allowcount", "NSNumber")
        .field("balance", "NSNumber")
        .field("playcode", "NSString");
}

void shareData::declareClass(pf::ClassBuilder<shareData>& c) {
    c.field("title", "NSString").field("content", "NSString").field("img_url", "NSString").field("link", "NSString");
}

}  // namespace home
