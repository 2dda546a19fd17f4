#pragma once
// The session store: class methods over one hidden instance that every screen calls for the
// state that outlives a screen.
//
// - In memory only: the user record (`CreateguestMolde`, with the session token inside it) and
//   the task-type list. Nothing of the record is persisted: after a restart there is no token
//   until the first login, registration or guest-creation reply is stored.
// - In user defaults, through the kit's wrapper sent to VkUserDefaults (keys read
//   VKUSERDEFAULTS_<KEY>): the saved user name, the play code of the last game, the message
//   count and today's free plays (under today's date in the pattern "YYYY-MM-DD": week-based
//   year, month, day of the year).
// - In the keychain store: the MD5 digest of the saved password (never the typed text, never
//   the user-defaults file). The digest is what silent re-login sends.
// - In the kit's object cache: the game advertisement.
//
// It also owns the reply check every reply handler runs first (`checkoutDataIsok`) and the
// mapping of a whole reply onto one record (`getYourSelfObject`). Main thread only.
#include <memory>
#include <string>

#include "app/UserRecords.h"
#include "platform/runtime/Object.h"

namespace app {

class Utility : public pf::Object {
    PF_OBJECT(Utility, pf::Object)
public:
    // The shared instance (created once).
    static std::shared_ptr<Utility> shared();

    // ----- the user record and token -----
    // Stores the record. A record without a token (none at all; an empty text is a token)
    // receives the token of the record held before, written into the given object itself.
    // Storing null removes the record and with it the token.
    static void setSaveUserInfo(const std::shared_ptr<CreateguestMolde>& record);
    static std::shared_ptr<CreateguestMolde> getUserInfo();
    // The held record's token, or nil.
    static pf::Value getToken();
    // Guest test: the saved user name is absent, null or the empty text.
    static bool Itistourists();

    // ----- task types (records with `id` and `name`) -----
    static void setSaveTaskTypeList(const pf::Value& list);
    static pf::Value getTaskTypeList();
    // The name of the first type whose id text equals `typeId`; "其他任务" when none does.
    static std::string getTaskTypeListIemName(const pf::Value& typeId);

    // ----- replies -----
    // One model of the class from the whole reply: `reply` is reply data (pf::Value::data) or a
    // dictionary; nil for anything else or a reply that is not a JSON object.
    static pf::Value getYourSelfObject(const pf::Class& cls, const pf::Value& reply);
    template <class T>
    static std::shared_ptr<T> getYourSelfObject(const pf::Value& reply) {
        return getYourSelfObject(T::staticClass(), reply).template as<T>();
    }
    // The reply check: a non-empty `err_des` text is shown, percent-unescaped (as it came when
    // its escapes do not decode), as a toast, and the answer is false. Anything else passes.
    static bool checkoutDataIsok(const pf::Bytes& reply);
    // The same for a reply already read as JSON.
    static bool checkoutDataIsok(const pf::Value& reply);
    // The user record a reply carries, for handlers that expect one: null when no record maps
    // from it, or (with `requireToken`: login, registration, guest creation) when the record
    // has no non-empty token. The caller then reports "请求异常" and stores nothing.
    static std::shared_ptr<CreateguestMolde> userRecordFromReply(const pf::Bytes& reply, bool requireToken);

    // ----- free plays per day -----
    // Stores the value unchanged under today's key (nil stores nothing).
    static void setPlayGameOverDay(const pf::Value& allowCount);
    // Today's free plays: 5 when nothing is stored, 0 for a negative value.
    static long hasPlayAllow();
    // Today's key text ("2016-06-169" on 17 June 2016), the same whatever the process locale.
    static std::string todayKey();

    // ----- saved credentials and small values -----
    static void saveUsername(const pf::Value& name);
    static pf::Value getUserName();
    // Keeps the MD5 digest of the typed password in the keychain store; the empty text (what
    // logout writes) deletes it; nil changes nothing.
    static void savePassword(const pf::Value& typedPassword);
    // The saved digest, or nil.
    static pf::Value getPassword();
    static void savePlayCode(const pf::Value& code);
    static pf::Value getPlayCode();
    static void setSaveMessageNum(const pf::Value& count);
    static pf::Value getMessageNum();
    static void saveGameAd(const std::shared_ptr<GameADModel>& ad);
    static std::shared_ptr<GameADModel> getGameAd();
    // Exactly 11 characters (UTF-16 units); nothing else is tested.
    static bool isMobileNumber(const pf::Value& text);

    // Logout's part of the session: empty saved user name, saved password deleted, the
    // in-memory record dropped so the old token is not sent afterwards, and the request road's
    // reply store emptied (stored replies hold records and tokens).
    static void clearSession();

    static constexpr const char* kUserNameKey = "KEY_USER_NAME";
    static constexpr const char* kPasswordKey = "KEY_PASS_WORK";
    static constexpr const char* kPlayCodeKey = "KEY_playCode";
    static constexpr const char* kMessageNumKey = "messageNum";
    static constexpr const char* kGameAdKey = "KEY_GAME_AD";
    static constexpr const char* kOtherTaskName = "其他任务";
    static constexpr long kDefaultFreePlays = 5;

private:
    std::shared_ptr<CreateguestMolde> m_userInfo;
    pf::Value m_taskTypelist;
};

}  // namespace app
