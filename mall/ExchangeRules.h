#pragma once
// What the goods detail's one button does, apart from the screen.
//
// - Prize mode (a record the prize list built from a won prize): the prize is claimed on a web
//   page, so the button is enabled and reads "领取奖品" only when the record says so (`is_goto`)
//   and names the page (`goto_url`, a non-empty text); otherwise it is disabled. In prize mode
//   the button never leads to an exchange.
// - Exchange mode: a guest is asked to sign in first; anyone else confirms the exchange.
// - An exchange counts only when the HTTP status is 2xx and the reply is a JSON object that maps
//   to a user record; anything else is a failure and the session stays as it was.
#include <memory>
#include <optional>
#include <string>

#include "app/UserRecords.h"
#include "mall/GoodsRecords.h"
#include "platform/runtime/Value.h"

namespace mall {

enum class DetailAction {
    OpenClaimPage,    // the web page of `goto_url`
    None,             // a prize that cannot be claimed here
    AskGuestToLogin,  // the guest alert
    ConfirmExchange,  // the confirmation, then the exchange request
};

struct DetailButtonState {
    bool enabled = true;
    std::optional<std::string> title;  // nothing: the interface file's title stays
};

class ExchangeRules {
public:
    // `is_goto` true and a non-empty `goto_url` text.
    static bool isClaimable(const GoodModel& model);
    static DetailButtonState buttonState(bool prizeMode, const GoodModel& model);
    static DetailAction actionFor(bool prizeMode, const GoodModel& model, bool guest);
    // The user record of an exchange reply, or null when the exchange did not happen.
    static std::shared_ptr<app::CreateguestMolde> exchangedRecord(int httpStatus, const pf::Bytes& reply);

    static constexpr const char* kClaimTitle = "领取奖品";
};

}  // namespace mall
