/*
 * Declares, for each record class, the property names and declared types the runtime maps replies
 * onto. It also implements the check for whether any of a record's own fields came with the reply,
 * which CreateguestMolde::hasAnyField uses.
 */
#include "app/UserRecords.h"

namespace app {

void CreateguestMolde::declareClass(pf::ClassBuilder<CreateguestMolde>& c) {
    c.field("headpic", "NSString")
        .field("id", "NSNumber")
        .field("nickname", "NSString")
        .field("name", "NSString")
        .field("passbook", "NSDictionary")
        .field("score", "NSNumber")
        .field("star", "NSNumber")
        .field("token", "NSString")
        .field("allowcount", "NSNumber")
        .field("balance", "NSNumber")
        .field("alipayid", "NSString")
        .field("wechatid", "NSString")
        .field("gender", "NSNumber")
        .field("age", "NSString")
        .field("city", "NSString")
        .field("addr", "NSString")
        .field("profession", "NSString");
}

bool hasAnyDeclaredField(const pf::Record& record) {
    // Only the class's own properties are checked, not inherited ones. The first value that is not
    // none ends the search, and a class with no own properties always answers false.
    for (const pf::Property& p : record.getClass().ownProperties())
        if (!p.get(record).isNone()) return true;
    return false;
}

bool CreateguestMolde::hasAnyField() const { return hasAnyDeclaredField(*this); }

void PassbookModel::declareClass(pf::ClassBuilder<PassbookModel>& c) {
    c.field("expired", "NSNumber").field("unuse", "NSNumber").field("used", "NSNumber");
}

void ErrObject::declareClass(pf::ClassBuilder<ErrObject>& c) { c.field("err_des", "NSString"); }

void GameADModel::declareClass(pf::ClassBuilder<GameADModel>& c) {
    c.field("ad_url", "NSString").field("link", "NSString");
}

}  // namespace app
