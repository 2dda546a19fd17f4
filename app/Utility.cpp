/*
 * Implements the session store's class methods over the one instance from shared(). The user
 * record and task-type list live in its two members, which are also exposed as runtime properties.
 * Names, play codes, message counts and daily free plays go to user defaults, the password digest
 * to the keychain, and the game advertisement to the object cache. Replies are parsed with the
 * kit's JSON parser under an empty key so that a whole reply maps onto one object. clearSession
 * ties these stores together for logout.
 */
#include "app/Utility.h"

#include <mutex>

#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/NSString+Vk.h"
#include "kit/core/VkJSONParser.h"
#include "kit/core/VkKeychain.h"
#include "kit/core/VkObjectCache.h"
#include "kit/core/VkUserDefaults.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"

namespace app {

void Utility::declareClass(pf::ClassBuilder<Utility>& c) {
    // Registers both members as runtime properties, so key-based access reads and writes the same
    // fields the static methods use.
    c.property("userInfo", "CreateguestMolde", [](const Utility& u) { return pf::Value(u.m_userInfo); },
               [](Utility& u, const pf::Value& v) { u.m_userInfo = v.as<CreateguestMolde>(); })
        .property("taskTypelist", "NSArray", [](const Utility& u) { return u.m_taskTypelist; },
                  [](Utility& u, const pf::Value& v) { u.m_taskTypelist = v; });
}

std::shared_ptr<Utility> Utility::shared() {
    static std::once_flag once;
    static std::shared_ptr<Utility>* instance = nullptr;
    // The heap-held pointer is never deleted, so the instance stays valid to the end of the
    // process; call_once creates it once even if the first calls race.
    std::call_once(once, [] { instance = new std::shared_ptr<Utility>(pf::make<Utility>()); });
    return *instance;
}

// ----- the user record -----

void Utility::setSaveUserInfo(const std::shared_ptr<CreateguestMolde>& record) {
    auto store = shared();
    // A tokenless record takes the previous record's token. That token is read before the
    // assignment drops the old record; a null record or one with a token replaces the old record
    // outright.
    if (record && record->token().isNone()) {
        const pf::Value oldToken = store->m_userInfo ? store->m_userInfo->token() : pf::Value();
        store->m_userInfo = record;
        if (!oldToken.isNone()) record->setToken(oldToken);
        return;
    }
    store->m_userInfo = record;
}

std::shared_ptr<CreateguestMolde> Utility::getUserInfo() { return shared()->m_userInfo; }

pf::Value Utility::getToken() {
    auto record = shared()->m_userInfo;
    if (!record) return pf::Value();
    const pf::Value token = record->token();
    // A stored token that is none (nil or null) is answered as plain nil.
    return token.isNone() ? pf::Value() : token;
}

bool Utility::Itistourists() {
    const pf::Value name = getUserName();
    // A saved name that is present but not a string counts as a signed-in user.
    return name.isNone() || (name.isString() && name.textView().empty());
}

// ----- task types -----

void Utility::setSaveTaskTypeList(const pf::Value& list) { shared()->m_taskTypelist = list; }

pf::Value Utility::getTaskTypeList() { return shared()->m_taskTypelist; }

std::string Utility::getTaskTypeListIemName(const pf::Value& typeId) {
    const pf::Value list = shared()->m_taskTypelist;
    const std::string wanted = typeId.text();
    // Items may be runtime objects read by key or plain dictionaries; any other item is skipped.
    // Both ids compare through text(), so ids of different kinds match when their texts are equal.
    for (const pf::Value& item : list.array()) {
        pf::Value id, name;
        if (auto object = item.object()) {
            id = object->valueForKey("id");
            name = object->valueForKey("name");
        } else if (item.isDict()) {
            id = item["id"];
            name = item["name"];
        }
        if (!id.isNone() && id.text() == wanted) return name.text();
    }
    return kOtherTaskName;
}

// ----- replies -----

pf::Value Utility::getYourSelfObject(const pf::Class& cls, const pf::Value& reply) {
    pf::Bytes bytes;
    // Data is used as it came. A dictionary is written back to JSON so that both take the same
    // parse path, and a failed write or any other kind of value answers nil.
    if (reply.isData()) {
        bytes = reply.bytes();
    } else if (reply.isDict()) {
        auto text = pf::json::write(reply);
        if (!text) return pf::Value();
        bytes.assign(text->begin(), text->end());
    } else {
        return pf::Value();
    }
    // The empty key maps the root of the reply rather than a member of it.
    auto parser = vk::VkJSONParser::objectWithKey(pf::Value(""), &cls);
    vk::parseToObjectWithParsers(bytes, {parser});
    const pf::Value result = parser->result();
    // A whole reply that is a JSON object gives one model; nothing else counts as a record.
    if (auto object = result.object(); object && object->isKindOf(cls)) return result;
    return pf::Value();
}

bool Utility::checkoutDataIsok(const pf::Bytes& reply) { return checkoutDataIsok(vk::JSONValue(reply)); }

bool Utility::checkoutDataIsok(const pf::Value& reply) {
    // Only a JSON object carries the error object; anything else passes.
    auto parser = vk::VkJSONParser::objectWithKey(pf::Value(""), &ErrObject::staticClass());
    vk::parseJSONToObjectWithParsers(reply, {parser});
    auto error = parser->result().as<ErrObject>();
    if (!error) return true;
    const pf::Value text = error->get("err_des");
    // An err_des that is missing, not text, or the empty text passes, so only a real message
    // blocks the reply.
    if (!text.isString() || text.textView().empty()) return true;
    // Escapes that do not decode to UTF-8 text leave the text as it came.
    const std::string shown = pf::Url::unescape(text.textView()).value_or(std::string(text.textView()));
    ToastView::showMessage(shown);
    return false;
}

std::shared_ptr<CreateguestMolde> Utility::userRecordFromReply(const pf::Bytes& reply, bool requireToken) {
    auto record = getYourSelfObject<CreateguestMolde>(pf::Value::data(reply));
    // A record that maps but carries no field at all, such as from {}, counts as no record.
    if (!record || !record->hasAnyField()) return nullptr;
    if (requireToken) {
        const pf::Value token = record->token();
        // A number token fails here, because only a non-empty string counts.
        if (!token.isString() || token.textView().empty()) return nullptr;
    }
    return record;
}

// ----- free plays per day -----

std::string Utility::todayKey() {
    // A fixed format: the week-based year depends on the locale's first weekday and minimal
    // days of the first week, so the POSIX locale and the Gregorian calendar keep the key the
    // same on every machine. The day is the device's own (its time zone).
    pf::DateFormatter formatter;
    formatter.setLocale("en_US_POSIX");
    formatter.setGregorian(true);
    formatter.setDateFormat("YYYY-MM-DD");
    return formatter.stringFromDate(pf::Date{pf::RunLoop::main().clock().wallTime()});
}

void Utility::setPlayGameOverDay(const pf::Value& allowCount) {
    if (allowCount.isNil()) return;
    vk::VkUserDefaults::userDefaultsWrite(allowCount, pf::Value(todayKey()));
}

long Utility::hasPlayAllow() {
    const pf::Value stored = vk::VkUserDefaults::userDefaultsRead(pf::Value(todayKey()));
    // Nothing stored under today's key means the default of 5; each new day reads a fresh key, so
    // earlier days' counts are not consulted.
    if (stored.isNil()) return kDefaultFreePlays;
    const long long count = stored.integerValue();
    // Negative counts clamp to 0; for example, a stored -2 gives 0 and a stored 3 gives 3.
    return count < 0 ? 0 : static_cast<long>(count);
}

// ----- saved credentials and small values -----

void Utility::saveUsername(const pf::Value& name) { vk::VkUserDefaults::userDefaultsWrite(name, pf::Value(kUserNameKey)); }

pf::Value Utility::getUserName() { return vk::VkUserDefaults::userDefaultsRead(pf::Value(kUserNameKey)); }

void Utility::savePassword(const pf::Value& typedPassword) {
    if (typedPassword.isNil()) return;
    auto keychain = vk::VkKeychain::sharedInstance();
    // A plain-text value that an older build may have left in the defaults file goes away.
    vk::VkUserDefaults::userDefaultsRemove(pf::Value(kPasswordKey));
    // The value's text decides. An empty text deletes the saved digest rather than storing a
    // digest of nothing.
    const std::string typed = typedPassword.text();
    if (typed.empty()) {
        keychain->deleteValueForKey(pf::Value(kPasswordKey));
        return;
    }
    // Only the digest is written, and getPassword hands it back as stored.
    keychain->writeValue(pf::Value(vk::MD5(typed)), pf::Value(kPasswordKey));
}

pf::Value Utility::getPassword() {
    const pf::Value digest = vk::VkKeychain::sharedInstance()->readValueForKey(pf::Value(kPasswordKey));
    // A missing, non-text or empty stored value answers nil.
    if (!digest.isString() || digest.textView().empty()) return pf::Value();
    return digest;
}

void Utility::savePlayCode(const pf::Value& code) { vk::VkUserDefaults::userDefaultsWrite(code, pf::Value(kPlayCodeKey)); }

pf::Value Utility::getPlayCode() { return vk::VkUserDefaults::userDefaultsRead(pf::Value(kPlayCodeKey)); }

void Utility::setSaveMessageNum(const pf::Value& count) {
    vk::VkUserDefaults::userDefaultsWrite(count, pf::Value(kMessageNumKey));
}

pf::Value Utility::getMessageNum() { return vk::VkUserDefaults::userDefaultsRead(pf::Value(kMessageNumKey)); }

void Utility::saveGameAd(const std::shared_ptr<GameADModel>& ad) {
    auto cache = vk::VkObjectCache::sharedInstance();
    // The class is registered on every save and every read before the cache touches the key, so
    // the cache can rebuild a GameADModel. A null ad registers the class but saves nothing,
    // leaving any earlier ad in place.
    cache->registerObjectClass(&GameADModel::staticClass());
    if (!ad) return;
    cache->saveObject(pf::Value(ad), pf::Value(kGameAdKey));
}

std::shared_ptr<GameADModel> Utility::getGameAd() {
    auto cache = vk::VkObjectCache::sharedInstance();
    cache->registerObjectClass(&GameADModel::staticClass());
    return cache->objectForKey(pf::Value(kGameAdKey)).as<GameADModel>();
}

bool Utility::isMobileNumber(const pf::Value& text) { return text.isString() && text.length() == 11; }

void Utility::clearSession() {
    // The empty text leaves an empty saved name, which Itistourists treats as a guest, and makes
    // savePassword delete the digest.
    saveUsername(pf::Value(""));
    savePassword(pf::Value(""));
    // Null drops the record outright, so getToken answers nil afterwards.
    setSaveUserInfo(nullptr);
    // Stored replies hold the old session's records and token.
    apiRequestCentre().store().clear();
}

}  // namespace app
