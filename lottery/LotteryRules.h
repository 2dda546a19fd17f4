#pragma once
// The decisions of the lottery screens, kept apart from the screens so they can be tested on
// their own: how the draw's flags and counts read, what each prize tier shows, which record a
// whole reply makes, what the article page's markup is, and the notice list's paging state.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lottery/LotteryRecords.h"
#include "platform/runtime/Value.h"

namespace lottery {

// Flags and counts are compared by their text: the server may send "1" or the number 1.
bool textIs(const pf::Value& value, std::string_view expected);

// What the draw's `is_joined` does to the join button.
enum class JoinButtonState {
    Unchanged,  // absent or any other value: the button keeps its title and touch handling
    Open,       // "0": "我要报名"
    Joined,     // "1": "已报名", no more touches
};
JoinButtonState joinButtonState(const pf::Value& isJoined);
inline constexpr const char* kJoinTitle = "我要报名";
inline constexpr const char* kJoinedTitle = "已报名";

// The three prize tiers of a draw: winner count text and, when one of its flags holds, the
// prize text (cash wins over coins; nothing keeps the label's own text).
struct TierText {
    std::string count;                 // "%@名"
    std::optional<std::string> prize;  // "%@元现金" or "%@金币"
};
TierText tierText(const EveryLotteryModel& draw, int tier);  // tier 1, 2 or 3

// The record the whole reply maps onto, or null when the reply maps to none (not a JSON
// object, or an object without any of the record's fields).
std::shared_ptr<pf::Record> wholeReplyRecord(const pf::Bytes& reply, const pf::Class& cls);

// The article page: the title centred on its own line, the content under it with every "\n"
// as "<br>". Both go in as they are, markup included (the server writes the notices).
std::string articleHtml(std::string_view title, std::string_view content);
// The page of the guide screen's buttons: nothing to show.
inline constexpr const char* kEmptyArticleHtml = "<html><body><center></body></html>";

// The notice list's paging: the notices come as one page, so the load-more footer goes after
// the first successful reply; a pull on the header starts over. A pull while a request runs is
// ignored, so the same list is never appended twice.
class NoticePaging {
public:
    // A pull on the header: true when a request should go.
    bool refresh();
    // A pull on the footer: true when a request should go.
    bool loadMore();
    // The first request when the screen opens.
    bool start() { return refresh(); }
    // A reply passed the check: whether its entries replace the list (else they are appended).
    bool replyArrived();
    // The request ended without usable entries (failure or error text).
    void requestEnded() { m_loading = false; }

    int page() const { return m_page; }
    bool hasFooter() const { return m_footer; }
    bool isLoading() const { return m_loading; }

private:
    int m_page = 1;
    bool m_footer = true;
    bool m_loading = false;
};

}  // namespace lottery
