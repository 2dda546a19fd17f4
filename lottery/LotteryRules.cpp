/*
 * Implements the lottery screens' decisions as plain functions over records and values. Flags
 * compare by text, each prize tier is read through a table of field names, a whole reply is mapped
 * onto one record, and an article's markup is assembled. NoticePaging holds the notice list's
 * page, footer and loading state. The screen must move it through refresh or loadMore, then
 * replyArrived or requestEnded.
 */
#include "lottery/LotteryRules.h"

#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/VkJSONParser.h"

namespace lottery {

bool textIs(const pf::Value& value, std::string_view expected) { return value.text() == expected; }

JoinButtonState joinButtonState(const pf::Value& isJoined) {
    if (textIs(isJoined, "0")) return JoinButtonState::Open;
    if (textIs(isJoined, "1")) return JoinButtonState::Joined;
    return JoinButtonState::Unchanged;
}

namespace {

struct TierFields {
    const char* count;
    const char* cashFlag;
    const char* cash;
    const char* coinFlag;
    const char* coins;
};

// One row per tier, in tier order; tierText indexes it with tier − 1.
constexpr TierFields kTiers[] = {
    {"first_count", "is_first_prize_balance", "first_prize_balance", "is_first_prize_point", "first_prize_point"},
    {"second_count", "is_second_prize_balance", "second_prize_balance", "is_second_prize_point",
     "second_prize_point"},
    {"third_count", "is_third_prize_balance", "third_prize_balance", "is_third_prize_point", "third_prize_point"},
};

}  // namespace

TierText tierText(const EveryLotteryModel& draw, int tier) {
    // Clamping keeps the index inside the table: tier 0 reads tier 1 and tier 5 reads tier 3.
    const TierFields& f = kTiers[std::clamp(tier, 1, 3) - 1];
    TierText out;
    out.count = draw.get(f.count).text() + "名";
    // Take first_count 3, is_first_prize_balance "1" and first_prize_balance 50: the tier reads
    // "3名" and "50元现金". When neither flag is "1", prize stays empty.
    if (textIs(draw.get(f.cashFlag), "1"))
        out.prize = draw.get(f.cash).text() + "元现金";
    else if (textIs(draw.get(f.coinFlag), "1"))
        out.prize = draw.get(f.coins).text() + "金币";
    return out;
}

std::shared_ptr<pf::Record> wholeReplyRecord(const pf::Bytes& reply, const pf::Class& cls) {
    // An empty key maps the reply's top level rather than a value under some key.
    auto parser = vk::VkJSONParser::objectWithKey(pf::Value(""), &cls);
    vk::parseToObjectWithParsers(reply, {parser});
    auto record = parser->result().as<pf::Record>();
    if (!record || !hasAnyDeclaredField(*record)) return nullptr;
    return record;
}

std::string articleHtml(std::string_view title, std::string_view content) {
    std::string body;
    body.reserve(content.size());
    // Only '\n' is converted; a "\r\n" pair keeps its '\r'.
    for (char ch : content) {
        if (ch == '\n')
            body += "<br>";
        else
            body += ch;
    }
    return "<html><body><center>" + std::string(title) + "</center>" + body + "</body></html>";
}

bool NoticePaging::refresh() {
    if (m_loading) return false;
    m_page = 1;
    m_loading = true;
    return true;
}

bool NoticePaging::loadMore() {
    if (m_loading || !m_footer) return false;
    // loadMore advances only while the footer is up. After the first reply clears it, pulls on the
    // footer send nothing.
    ++m_page;
    m_loading = true;
    return true;
}

bool NoticePaging::replyArrived() {
    m_loading = false;
    m_footer = false;
    return m_page == 1;
}

}  // namespace lottery
