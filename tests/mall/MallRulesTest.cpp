// The mall's decisions without a screen: paging with generations and filters, and what the
// goods detail's button does and when an exchange counts.
#include <gtest/gtest.h>

#include "app/AppClasses.h"
#include "mall/ExchangeRules.h"
#include "mall/GoodsPaging.h"
#include "mall/MallClasses.h"
#include "tests/app/AppFixture.h"

namespace malltest {
namespace {

using mall::ExchangeRules;
using mall::GoodModel;
using mall::GoodsFilter;
using mall::GoodsPaging;

// A fresh paging asks for page 1 with next=30; the unchosen filters' "(null)" text appears
// percent-encoded in the path.
TEST(GoodsPagingTest, UnchosenFiltersAreSentAsTheirTextAndChoicesOnlyChangeTheirOwnKey) {
    GoodsPaging paging;
    EXPECT_EQ("/goods.php?action=getgoodslist&next=30&previous=1&zoneid=%28null%29&typeid=%28null%29&customertypeid=%28null%29",
              GoodsPaging::path(paging.firstPage()));
    paging.choose(GoodsFilter::CustomerType, pf::Value("2"));
    // A number is sent as its integer part, so 7.9 becomes "7".
    paging.choose(GoodsFilter::Zone, pf::Value(7.9));  // the integer value, as decimal text
    const auto request = paging.firstPage();
    EXPECT_EQ("7", request.zoneid.text());
    EXPECT_EQ("2", request.customertypeid.text());
    // The prize type was never chosen and stays nil.
    EXPECT_TRUE(request.typeid_.isNil());

    // The constructor's value is what unchosen filters hold; with empty text each key is sent with
    // an empty value.
    GoodsPaging older(pf::Value(""));  // the older home screen sends empty values
    EXPECT_EQ("zoneid=&typeid=&customertypeid=", GoodsPaging::filterQuery(older.firstPage()));
}

TEST(GoodsPagingTest, GenerationsDropOvertakenRepliesAndFailedNextPagesGoBack) {
    GoodsPaging paging;
    const auto first = paging.firstPage();
    // No next page is offered while the first page is pending.
    EXPECT_FALSE(paging.nextPage()) << "no next page while the first is on its way";
    paging.arrived(first);
    const auto second = paging.nextPage();
    ASSERT_TRUE(second);
    EXPECT_EQ(2, second->page);
    EXPECT_TRUE(paging.isCurrent(*second));

    // A failed next page puts the page back to 1, so the next call again yields page 2.
    paging.failed(*second);
    EXPECT_EQ(1, paging.page()) << "a failed load-more asks for the same page again";
    const auto again = paging.nextPage();
    ASSERT_TRUE(again);
    EXPECT_EQ(2, again->page);

    // A pull overtakes the load-more: its reply no longer belongs to the list.
    const auto pull = paging.firstPage();
    EXPECT_FALSE(paging.isCurrent(*again));
    EXPECT_FALSE(paging.isCurrent(first));
    // Failing a request that is no longer current leaves the page and the pending first page as
    // they are.
    paging.failed(*again);  // an overtaken failure changes nothing
    EXPECT_EQ(1, paging.page());
    EXPECT_TRUE(paging.isFirstPagePending());
    paging.failed(pull);  // a failed first page leaves the rows and lets load-more run again
    EXPECT_FALSE(paging.isFirstPagePending());
}

TEST(GoodsPagingTest, MoreIsOfferedOnlyWhileTheTotalExceedsTheRowsHeld) {
    struct Case {
        long long total;
        std::size_t held;
        bool more;
    };
    // More is offered only when the total exceeds the rows held; a total of 4 with 30 held gives
    // none.
    for (const Case& c : {Case{75, 30, true}, Case{30, 30, false}, Case{0, 0, false}, Case{4, 30, false}}) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(c.more, GoodsPaging::hasMore(c.total, c.held));
    }
}

class ExchangeRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::registerAppClasses();
        mall::registerMallClasses();
    }
    // Builds a record that holds only is_goto and goto_url.
    static std::shared_ptr<GoodModel> good(pf::Value isGoto, pf::Value gotoUrl) {
        auto g = pf::make<GoodModel>();
        g->set("is_goto", isGoto);
        g->set("goto_url", gotoUrl);
        return g;
    }
};

TEST_F(ExchangeRulesTest, PrizeModeClaimsOnlyWithAPageAndNeverExchanges) {
    struct Case {
        const char* name;
        pf::Value isGoto, gotoUrl;
        bool claimable;
    };
    // is_goto counts when it is 1, "1" or true; goto_url must be non-empty text, and a number does
    // not count.
    const Case cases[] = {
        {"claimable", pf::Value(1), pf::Value("http://example.com/claim"), true},
        {"true as text", pf::Value("1"), pf::Value("http://example.com/claim"), true},
        {"no page", pf::Value(true), pf::Value(), false},
        {"empty page", pf::Value(true), pf::Value(""), false},
        {"page that is a number", pf::Value(true), pf::Value(5), false},
        {"not to be claimed", pf::Value(0), pf::Value("http://example.com/claim"), false},
        {"absent", pf::Value(), pf::Value(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = good(c.isGoto, c.gotoUrl);
        // In prize mode being a guest does not change the action.
        for (bool guest : {false, true}) {
            EXPECT_EQ(c.claimable ? mall::DetailAction::OpenClaimPage : mall::DetailAction::None,
                      ExchangeRules::actionFor(true, *g, guest));
        }
        // The button is enabled and carries a title only when the record is claimable.
        const auto state = ExchangeRules::buttonState(true, *g);
        EXPECT_EQ(c.claimable, state.enabled);
        EXPECT_EQ(c.claimable, state.title.has_value());
        // Outside prize mode the same record is exchanged as any other.
        EXPECT_TRUE(ExchangeRules::buttonState(false, *g).enabled);
        EXPECT_FALSE(ExchangeRules::buttonState(false, *g).title);
        EXPECT_EQ(mall::DetailAction::AskGuestToLogin, ExchangeRules::actionFor(false, *g, true));
        EXPECT_EQ(mall::DetailAction::ConfirmExchange, ExchangeRules::actionFor(false, *g, false));
    }
}

TEST_F(ExchangeRulesTest, AnExchangeCountsOnlyFor2xxRepliesThatHoldAUserRecord) {
    struct Case {
        int status;
        const char* body;
        bool counts;
    };
    // A score sent as text counts too; an empty object, an array, an HTML page and 302 or 502
    // statuses all yield no record.
    const Case cases[] = {
        {200, R"({"score": 280, "token": "t"})", true},
        {200, R"({"score": "280"})", true},
        {200, "{}", false},
        {200, "[1, 2]", false},
        {200, "<html>error</html>", false},
        {302, R"({"score": 280})", false},
        {502, R"({"score": 280})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.counts, ExchangeRules::exchangedRecord(c.status, apptest::bytesOf(c.body)) != nullptr);
    }
}

}  // namespace
}  // namespace malltest
