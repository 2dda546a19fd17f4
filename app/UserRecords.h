#pragma once
// The records of the session store: the user record as the server sends it, its voucher
// counters, the server's error object and the game advertisement kept in the object cache.
// Plain property holders filled by the JSON mapping, which converts no types: a number stays a
// number even where a text is declared, so readers go through explicit conversions.
#include "platform/runtime/Record.h"

namespace app {

// Whether the record has at least one declared field that is neither nil nor null: a record
// mapped from a reply that has none holds nothing a screen reads.
bool hasAnyDeclaredField(const pf::Record& record);

// The user record of the signed-in user or the guest, with the session token inside it.
class CreateguestMolde : public pf::Record {
    PF_OBJECT(CreateguestMolde, pf::Record)
public:
    pf::Value token() const { return get("token"); }
    void setToken(const pf::Value& token) { set("token", token); }
    // True when at least one of the record's fields came with the reply (a reply from which no
    // record maps, such as {} or {"ok": 1}, gives none).
    bool hasAnyField() const;
};

// Voucher counters: expired, not yet used, used.
class PassbookModel : public pf::Record {
    PF_OBJECT(PassbookModel, pf::Record)
};

// The server's error object: one text, `err_des`.
class ErrObject : public pf::Record {
    PF_OBJECT(ErrObject, pf::Record)
};

// The game advertisement: picture address and link.
class GameADModel : public pf::Record {
    PF_OBJECT(GameADModel, pf::Record)
};

}  // namespace app
