/*
 * Declares the JSON fields of three server records and implements small decisions of the account
 * screens that need no views. The withdrawal functions form a chain: verdict first compares value,
 * a lenient leading-number read, with the minimum, then asks accepted. accepted calls normalised
 * for the strict form and compares its cents with kMinimumCents. ListPaging keeps the last page
 * that arrived and a generation counter; each first or next call bumps the counter, so only the
 * newest ticket is current.
 */
#include "app/AccountRecords.h"

#include <cctype>

namespace app {

void MoneyListModel::declareClass(pf::ClassBuilder<MoneyListModel>& c) {
    c.field("id", "NSString").field("type", "NSString").field("amount", "NSString").field("createtime", "NSString");
}

void MyPassBookModel::declareClass(pf::ClassBuilder<MyPassBookModel>& c) {
    c.field("code", "NSString")
        .field("createtime", "NSString")
        .field("descriptionIphone", "NSString")
        .field("goodsid", "NSNumber")
        .field("name", "NSString")
        .field("point", "NSNumber")
        .field("thumbnail", "NSString")
        .field("title", "NSString");
}

void MessageModel::declareClass(pf::ClassBuilder<MessageModel>& c) {
    c.field("id", "NSNumber").field("title", "NSString").field("descriptionIphone", "NSString").field("createtime", "NSString");
}

std::string shownNumber(const pf::Value& value) {
    if (value.isNone()) return "0";
    std::string text = value.text();
    return text.empty() ? "0" : text;
}

long long passbookTotal(const pf::Value& passbook) {
    if (!passbook.isDict()) return 0;
    // For example, unuse 3, used 2 and expired 1 give 6.
    return passbook["unuse"].integerValue() + passbook["used"].integerValue() + passbook["expired"].integerValue();
}

double WithdrawAmount::value(std::string_view typed) { return pf::leadingReal(typed); }

// White space is trimmed at both ends before the shape is checked, so " 12.5 " is read as "12.5".
std::optional<std::string> WithdrawAmount::normalised(std::string_view typed) {
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.remove_suffix(1);
    const auto point = typed.find('.');
    std::string_view whole = typed.substr(0, point);
    // Without a point the fraction is empty. "10." also leaves an empty fraction, so it normalises
    // to "10".
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : typed.substr(point + 1);
    auto digitsOnly = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // ".5" fails because it has no whole part. Signs, exponents and a second point fail the digit
    // test: "1.2.3" has the fraction "2.3". Three or more decimals are refused.
    if (whole.empty() || !digitsOnly(whole) || !digitsOnly(fraction) || fraction.size() > 2) return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    std::string out(whole);
    // The fraction is kept as typed, so "12.50" keeps its trailing zero.
    if (!fraction.empty()) out += "." + std::string(fraction);
    return out;
}

std::optional<std::string> WithdrawAmount::accepted(std::string_view typed) {
    auto amount = normalised(typed);
    if (!amount) return std::nullopt;
    const auto point = amount->find('.');
    const std::string whole = amount->substr(0, point);
    // More digits than any minimum needs: large enough without reading it as a number.
    if (whole.size() > 12) return amount;
    // For example, "12.5" gives 1200 for the whole part plus 50 for the padded fraction, 1250, so
    // it is accepted; "9.99" gives 999, below 1000, so it is refused.
    long long cents = std::stoll(whole) * 100;
    if (point != std::string::npos) {
        std::string fraction = amount->substr(point + 1);
        // Padding to two digits makes one decimal mean tens of cents: "5" becomes "50".
        fraction.resize(2, '0');
        cents += std::stoll(fraction);
    }
    if (cents < kMinimumCents) return std::nullopt;
    return amount;
}

WithdrawAmount::Verdict WithdrawAmount::verdict(std::string_view typed) {
    // The value test comes first, so "abc" (value 0) is BelowMinimum rather than NotAnAmount.
    // "10.123" passes the value test, then fails accepted, so it is NotAnAmount.
    if (value(typed) < static_cast<double>(kMinimumCents) / 100) return Verdict::BelowMinimum;
    return accepted(typed) ? Verdict::Send : Verdict::NotAnAmount;
}

std::string ProfileForm::firstMissing() const {
    // Only a none value or the empty text is missing; a number, or a text of spaces, counts as
    // filled.
    auto missing = [](const pf::Value& v) { return v.isNone() || (v.isString() && v.textView().empty()); };
    if (missing(userName)) return "请填写您的姓名";
    if (xingbie == -1) return "请选择性别";
    if (missing(yearsStr)) return "请填写您的年龄";
    if (missing(cityStr)) return "请填写您的城市";
    if (missing(addressStr)) return "请填写您的地址";
    if (missing(jobStr)) return "请填写您的职业";
    if (missing(PayNum)) return "请填写您的支付宝账号";
    // The empty string is the all-filled signal, not a message.
    return {};
}

long ProfileForm::genderFromRecord(const pf::Value& gender) {
    if (gender.isNone()) return -1;
    if (!gender.isNumber() && !gender.isString()) return -1;
    if (gender.isString() && gender.textView().empty()) return -1;
    // A text such as "1" is read through integerValue. Only 0 and 1 survive; 2, for example, gives
    // -1.
    const long long code = gender.integerValue();
    return code == 1 || code == 0 ? static_cast<long>(code) : -1;
}

// A refresh asks for page 1 but leaves the loaded page alone; that only changes when a page
// arrives.
ListPaging::Ticket ListPaging::first() { return {1, ++m_generation}; }

// For example, after page 2 arrived this asks for page 3. If page 3 fails, the next call asks for
// page 3 again.
ListPaging::Ticket ListPaging::next() { return {m_loaded + 1, ++m_generation}; }

// The generation is not checked here; isCurrent is the separate test. A ticket for page 1 sets the
// loaded page back to 1.
void ListPaging::arrived(const Ticket& ticket) { m_loaded = ticket.page; }

}  // namespace app
