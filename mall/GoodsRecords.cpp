/*
 * Declares the property names and types of the mall's records so the JSON mapping and class-name
 * lookups can fill them. Each declareClass lists fields only.
 */
#include "mall/GoodsRecords.h"

namespace mall {

void GoodModel::declareClass(pf::ClassBuilder<GoodModel>& c) {
    // The JSON key "description" fills `descriptionIphone` (the mapping's rule).
    c.field("content", "NSString")
        .field("createtime", "NSString")
        .field("descriptionIphone", "NSString")
        .field("expire_time", "NSString")
        .field("id", "NSNumber")
        .field("name", "NSString")
        .field("pic", "NSString")
        .field("point", "NSString")
        .field("price", "NSString")
        .field("stock", "NSString")
        .field("thumbnail", "NSString")
        .field("title", "NSString")
        .field("totalcount", "NSNumber")
        .field("exchanged", "NSNumber")
        .field("goto_url", "NSString")
        .field("is_goto", "NSNumber")
        .field("isfromPrize", "BOOL");
}

// The three filter records share the name and id pair that a drop-down entry needs.
void ZoneModel::declareClass(pf::ClassBuilder<ZoneModel>& c) { c.field("name", "NSString").field("id", "NSNumber"); }

void CustomertypeModel::declareClass(pf::ClassBuilder<CustomertypeModel>& c) {
    c.field("name", "NSString").field("id", "NSNumber");
}

void TypeModel::declareClass(pf::ClassBuilder<TypeModel>& c) { c.field("name", "NSString").field("id", "NSNumber"); }

}  // namespace mall
