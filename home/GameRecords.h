#pragma once
// The records of the red-envelope game: the play reply and the share content it carries. The
// game advertisement (GameADModel) is the session store's record.
#include "platform/runtime/Record.h"

namespace home {

// The play reply, mapped from the whole reply: coins and stars held, what this round won
// (coins, stars, cash in yuan), the free rounds left today and the play code for the next round.
class playgameguestModel : public pf::Record {
    PF_OBJECT(playgameguestModel, pf::Record)
};

// The share content of a play reply (its "share" key): the message's text and page address.
class shareData : public pf::Record {
    PF_OBJECT(shareData, pf::Record)
};

}  // namespace home
