#pragma once
// The records the account screens read from the server, and the small decisions those screens
// take apart from their views: how a withdrawal amount is read, which profile field is missing
// first, which page a list asks for next, and how an absent number is shown.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Record.h"

namespace app {

// One entry of the balance log ("log").
class MoneyListModel : public pf::Record {
    PF_OBJECT(MoneyListModel, pf::Record)
};

// One item the user won or exchanged ("passbook"), with its exchange code.
class MyPassBookModel : public pf::Record {
    PF_OBJECT(MyPassBookModel, pf::Record)
};

// One system message ("message"); the JSON key "description" fills `descriptionIphone`.
class MessageModel : public pf::Record {
    PF_OBJECT(MessageModel, pf::Record)
};

// A number the server may send as a number, a text or not at all, as the screens show it:
// absent, null or the empty text is "0", never "(null)".
std::string shownNumber(const pf::Value& value);

// The voucher total of a user record's `passbook` (unuse + used + expired); 0 when the record
// has no passbook or it is not a dictionary.
long long passbookTotal(const pf::Value& passbook);

// A withdrawal amount as typed, read two ways. Its value is the text's leading number, read as
// the platform reads any number text, so letters and the empty text are 0 and "10abc" is 10:
// a value below the minimum is told the minimum. A number too large for a double ("1e309", 310
// digits) is an infinity, so it is never told the minimum. What is sent is stricter: digits
// with an optional point and at most two decimals (white space around it is ignored), in its
// normal form, however many digits; a value of at least the minimum in any other form
// ("10.123", "1e3", "1e309") is not an amount.
struct WithdrawAmount {
    enum class Verdict { Send, BelowMinimum, NotAnAmount };

    // The text's leading number (white space, a sign, digits, a point, an exponent); 0 when
    // the text does not start with one, an infinity of its sign beyond a double's range.
    static double value(std::string_view typed);
    // The amount in its normal form ("010" gives "10", "12.50" stays "12.50", "10." gives "10"),
    // or nothing when the text is not a well-formed amount.
    static std::optional<std::string> normalised(std::string_view typed);
    // The normal form when it is at least the minimum, else nothing.
    static std::optional<std::string> accepted(std::string_view typed);
    // What the withdrawal does with the text: below the minimum by its value first, then
    // refused unless it is a well-formed amount.
    static Verdict verdict(std::string_view typed);

    static constexpr long long kMinimumCents = 1000;  // 10 yuan
};

// The values of the profile form and the order in which they are checked.
struct ProfileForm {
    pf::Value userName, yearsStr, cityStr, addressStr, jobStr, PayNum;
    long xingbie = -1;  // 1 "男", 0 "女", -1 none chosen

    // The message of the first missing value, in the order name, gender, age, city, address,
    // profession, payment account; empty when everything is filled. A value is missing when it
    // is absent, null or the empty text (spaces count as filled).
    std::string firstMissing() const;

    // The gender a user record's `gender` pre-selects: 1 and 0 as they are, anything else
    // (absent, null, another number) none.
    static long genderFromRecord(const pf::Value& gender);
};

// Paging of a list that asks page by page (`previous` from 1). The page to ask only advances
// after a page arrived, so a failed page is asked for again; a reply to a request that a
// newer one replaced is ignored.
class ListPaging {
public:
    struct Ticket {
        int page = 1;
        unsigned generation = 0;
    };
    // The request for the first page (a refresh) or for the page after the last one that came.
    Ticket first();
    Ticket next();
    // Whether a reply to the ticket is still wanted (no newer request was made since).
    bool isCurrent(const Ticket& ticket) const { return ticket.generation == m_generation; }
    // A page came: later `next` asks for the one after it.
    void arrived(const Ticket& ticket);
    int loadedPage() const { return m_loaded; }

private:
    int m_loaded = 0;
    unsigned m_generation = 0;
};

}  // namespace app
