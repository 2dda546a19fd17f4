/*
 * Decides the goods detail button's state and action from the mode and the record, and reads the
 * user record out of an exchange reply.
 */
#include "mall/ExchangeRules.h"

#include "app/Utility.h"

namespace mall {

bool ExchangeRules::isClaimable(const GoodModel& model) {
    const pf::Value address = model.get("goto_url");
    // goto_url must be held as text; a number stored there fails the test.
    return model.get("is_goto").boolValue() && address.isString() && !address.textView().empty();
}

DetailButtonState ExchangeRules::buttonState(bool prizeMode, const GoodModel& model) {
    DetailButtonState state;
    // Exchange mode keeps the default: enabled, with the interface file's title.
    if (!prizeMode) return state;
    state.enabled = isClaimable(model);
    if (state.enabled) state.title = kClaimTitle;
    return state;
}

DetailAction ExchangeRules::actionFor(bool prizeMode, const GoodModel& model, bool guest) {
    if (prizeMode) return isClaimable(model) ? DetailAction::OpenClaimPage : DetailAction::None;
    return guest ? DetailAction::AskGuestToLogin : DetailAction::ConfirmExchange;
}

std::shared_ptr<app::CreateguestMolde> ExchangeRules::exchangedRecord(int httpStatus, const pf::Bytes& reply) {
    // Statuses 200 through 299 pass. For example, 304 or 500 gives null without reading the reply.
    if (httpStatus < 200 || httpStatus >= 300) return nullptr;
    return app::Utility::userRecordFromReply(reply, false);
}

}  // namespace mall
