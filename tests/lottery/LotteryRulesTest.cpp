// The lottery's decisions on their own: flags read by their text, the prize tiers, the join
// button, lists that must be arrays, the article markup and the notice paging.
#include <gtest/gtest.h>

#include "lottery/LotteryClasses.h"
#include "lottery/LotteryRules.h"
#include "lottery/LotteryCells.h"
#include "platform/foundation/Json.h"

namespace lotterytest {
namespace {

using namespace lottery;

// Copies the text byte for byte into the form the reply parser reads.
pf::Bytes bytesOf(std::string_view text) { return pf::Bytes(text.begin(), text.end()); }

// Null when the reply maps to no record or the record is not a draw.
std::shared_ptr<EveryLotteryModel> drawFrom(std::string_view json) {
    return std::dynamic_pointer_cast<EveryLotteryModel>(wholeReplyRecord(bytesOf(json), EveryLotteryModel::staticClass()));
}

TEST(LotteryRules, PrizeTierIsCashThenCoinsThenTheLabelsOwnText) {
    struct Case {
        const char* name;
        const char* json;
        const char* count;
        const char* prize;  // null: the label keeps its text
    };
    // The "flags absent" case shows the count is the field's text plus the suffix, so a missing
    // count leaves only the suffix.
    const Case cases[] = {
        {"both flags give cash", R"({"first_count":"1","is_first_prize_balance":"1","first_prize_balance":"50",
            "is_first_prize_point":"1","first_prize_point":"500"})", "1名", "50元现金"},
        {"coin flag only", R"({"first_count":2,"is_first_prize_balance":"0","is_first_prize_point":"1",
            "first_prize_point":300})", "2名", "300金币"},
        {"flags as numbers", R"({"first_count":"3","is_first_prize_balance":1,"first_prize_balance":8.5})", "3名",
         "8.5元现金"},
        {"neither flag", R"({"first_count":"4","is_first_prize_balance":"0","is_first_prize_point":"2"})", "4名", nullptr},
        {"flags absent", R"({"title":"x"})", "名", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = drawFrom(c.json);
        ASSERT_TRUE(draw);
        // Tier 1 reads only the first_ fields.
        const TierText text = tierText(*draw, 1);
        EXPECT_EQ(c.count, text.count);
        // A prize is present only when the cash or coin flag reads as 1. Otherwise the screen
        // keeps the label's own text.
        EXPECT_EQ(c.prize != nullptr, text.prize.has_value());
        if (c.prize && text.prize) {
            EXPECT_EQ(c.prize, *text.prize);
        }
    }
    // Tier 3 reads only its own third_ fields. First-tier cash does not carry into tier 3, and
    // tier 2, which has no fields here, has no prize.
    auto draw = drawFrom(R"({"third_count":"10","is_third_prize_point":"1","third_prize_point":"20",
        "is_first_prize_balance":"1","first_prize_balance":"50"})");
    EXPECT_EQ("20金币", tierText(*draw, 3).prize.value_or(""));
    EXPECT_FALSE(tierText(*draw, 2).prize);
}

TEST(LotteryRules, JoinButtonFollowsIsJoinedByItsText) {
    struct Case {
        pf::Value isJoined;
        JoinButtonState state;
    };
    // Only "0" or 0 and "1" or 1 change the button. Missing, null, other numbers and the empty
    // string leave it as it was.
    const Case cases[] = {
        {pf::Value(), JoinButtonState::Unchanged},     {pf::Value::null(), JoinButtonState::Unchanged},
        {pf::Value("0"), JoinButtonState::Open},       {pf::Value(0), JoinButtonState::Open},
        {pf::Value("1"), JoinButtonState::Joined},     {pf::Value(1), JoinButtonState::Joined},
        {pf::Value("2"), JoinButtonState::Unchanged},  {pf::Value(""), JoinButtonState::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isJoined.description());
        EXPECT_EQ(c.state, joinButtonState(c.isJoined));
    }
}

// A record is made only from an object that has at least one known field with a non-null value.
// Arrays, markup and empty input give none.
TEST(LotteryRules, WholeReplyRecordNeedsOneOfItsFields) {
    EXPECT_TRUE(drawFrom(R"({"title":"x"})"));
    EXPECT_TRUE(drawFrom(R"({"member_count":0})"));
    for (const char* reply : {"{}", R"({"err_des":""})", R"({"title":null})", "[]", "<html>", ""}) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(drawFrom(reply));
    }
}

TEST(LotteryRules, ArticleCentresTheTitleAndBreaksLines) {
    // The title is centred with its markup kept. Each newline in the body becomes one <br>, so a
    // blank line gives two.
    EXPECT_EQ("<html><body><center>T<b>!</b></center>a<br>b<br><br>c</body></html>", articleHtml("T<b>!</b>", "a\nb\n\nc"));
    // Empty input still gives the full page with an empty centre.
    EXPECT_EQ("<html><body><center></center></body></html>", articleHtml("", ""));
}

// Each method returns whether a request should be sent. Only start, an ended request, or a reply
// frees the next one; replyArrived returns true when the page should replace the list.
TEST(LotteryRules, NoticePagingDropsTheFooterAndIgnoresPullsWhileLoading) {
    NoticePaging paging;
    ASSERT_TRUE(paging.start());
    EXPECT_FALSE(paging.loadMore());  // the first request runs
    EXPECT_FALSE(paging.refresh());
    EXPECT_TRUE(paging.replyArrived());  // page 1 replaces
    EXPECT_FALSE(paging.hasFooter());
    EXPECT_FALSE(paging.loadMore());  // no footer any more
    ASSERT_TRUE(paging.refresh());
    EXPECT_EQ(1, paging.page());
    // Marks the request over without a reply, so a new refresh is allowed.
    paging.requestEnded();  // failed
    EXPECT_TRUE(paging.refresh());

    // After a failed first request the footer stays, so loadMore moves to page 2, and its reply is
    // appended.
    NoticePaging more;
    ASSERT_TRUE(more.start());
    more.requestEnded();  // the first request failed: the footer is still there
    ASSERT_TRUE(more.loadMore());
    EXPECT_EQ(2, more.page());
    EXPECT_FALSE(more.replyArrived());  // page 2 appends
}

TEST(LotteryRules, PictureRowHeightIsZeroWithoutAWidth) {
    // A zero width gives 0 instead of dividing by it.
    EXPECT_EQ(0, LotteryTableViewCell4::heightForImageSize({0, 100}));
    // 375-point screen: half of (375 - 80) at the picture's aspect ratio.
    EXPECT_DOUBLE_EQ(200.0 / 400.0 * 295 * 0.5, LotteryTableViewCell4::heightForImageSize({400, 200}));
}

}  // namespace
}  // namespace lotterytest

namespace lotterytest {
namespace {
// Filling from a plain dictionary maps description the same way a whole reply does, and drops
// unknown keys.
TEST(LotteryRules, PlainFillPutsDescriptionIntoTheCondition) {
    auto draw = pf::make<lottery::EveryLotteryModel>();
    draw->fillFromDictionary(pf::Dict{{"description", pf::Value("条件")}, {"nothing", pf::Value(1)}, {"title", pf::Value("t")}});
    EXPECT_EQ("t", draw->get("title").text());
    EXPECT_EQ("条件", draw->get("joinDescription").text());
}
}  // namespace
}  // namespace lotterytest
