// The balance log, the prize list and the message list end to end against the fake API server,
// and the small decisions behind them (withdrawal amounts, paging) on their own.
#include <limits>
#include <string>

#include "app/MessageViewController.h"
#include "app/MoenyListVC.h"
#include "app/PrizeVC.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/app/MineFixture.h"

namespace apptest {
namespace {

// Each case pairs typed text with what normalised() and accepted() return, and value_or("") folds
// "no value" into "" so both compare as strings. Leading zeros go ("0010.5" gives "10.5"), a bare
// trailing point goes ("10." gives "10") and outer spaces are trimmed, while an inner space, a
// sign, an exponent, a missing leading digit or a third decimal make it no amount. "9.99" and "0"
// normalise but are refused, so accepted() adds a lower bound on top of normalised(). The
// twenty-digit case shows that neither imposes a size limit.
TEST(AccountDecisionsTest, WithdrawalAmountsAreReadStrictlyAndNormalised) {
    struct Case {
        const char* typed;
        const char* normal;    // "" : not an amount
        const char* accepted;  // "" : refused
    };
    const Case cases[] = {
        {"10", "10", "10"},          {"12.50", "12.50", "12.50"}, {"0010.5", "10.5", "10.5"},
        {"10.", "10", "10"},         {" 15 ", "15", "15"},        {"9.99", "9.99", ""},
        {"0", "0", ""},              {"abc", "", ""},             {"10abc", "", ""},
        {"10.001", "", ""},          {".5", "", ""},              {"-10", "", ""},
        {"1e3", "", ""},             {"", "", ""},                {"10 0", "", ""},
        {"99999999999999999999", "99999999999999999999", "99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.normal, app::WithdrawAmount::normalised(c.typed).value_or(""));
        EXPECT_EQ(c.accepted, app::WithdrawAmount::accepted(c.typed).value_or(""));
    }
}

// The verdict checks the leading number against the minimum first and the form only after it. So
// "abc" (value 0) and "-20" are BelowMinimum, not NotAnAmount. "10abc" (value 10) clears the
// minimum and then fails on its form. The minimum lies above 9.999 and at most at 10.
TEST(AccountDecisionsTest, AWithdrawalIsJudgedByItsLeadingNumberBeforeItsForm) {
    using Verdict = app::WithdrawAmount::Verdict;
    struct Case {
        std::string typed;
        double value;
        Verdict verdict;
    };
    // value() overflows to plus or minus infinity, gives 0 for "1e-400" and gives 0 for text with
    // no leading number. So "1e309" clears the minimum and is then refused for its exponent, while
    // the 310 plain digits pass both checks.
    constexpr double kHuge = std::numeric_limits<double>::infinity();
    // Too large for a double: far above the minimum, never told it.
    const std::string digits310 = "1" + std::string(309, '0');
    const Case cases[] = {
        {"1e309", kHuge, Verdict::NotAnAmount}, {digits310, kHuge, Verdict::Send},
        {"-1e309", -kHuge, Verdict::BelowMinimum}, {"1e-400", 0, Verdict::BelowMinimum},
        {"abc", 0, Verdict::BelowMinimum},      {"", 0, Verdict::BelowMinimum},
        {"-20", -20, Verdict::BelowMinimum},    {".5", 0.5, Verdict::BelowMinimum},
        {"9.999", 9.999, Verdict::BelowMinimum}, {"1e-3", 0.001, Verdict::BelowMinimum},
        {"10abc", 10, Verdict::NotAnAmount},    {"1e3", 1000, Verdict::NotAnAmount},
        {"10.123", 10.123, Verdict::NotAnAmount}, {"+15", 15, Verdict::NotAnAmount},
        {"10", 10, Verdict::Send},              {" 12.50 ", 12.5, Verdict::Send},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_DOUBLE_EQ(c.value, app::WithdrawAmount::value(c.typed));
        EXPECT_EQ(c.verdict, app::WithdrawAmount::verdict(c.typed));
    }
}

// arrived() records the page of a request, and next() asks for the page after the last recorded
// one. A page that never arrives is therefore asked for again. Every new request replaces the one
// before it, whatever its page.
TEST(AccountDecisionsTest, PagingAdvancesOnlyAfterAPageCameAndIgnoresReplacedRequests) {
    app::ListPaging paging;
    auto first = paging.first();
    EXPECT_EQ(1, first.page);
    paging.arrived(first);
    auto second = paging.next();
    EXPECT_EQ(2, second.page);
    // The second page failed: it is asked for again.
    auto again = paging.next();
    EXPECT_EQ(2, again.page);
    // `second` and `again` both ask for page 2, yet only the latest is current: currency goes by
    // request, not by page number.
    EXPECT_FALSE(paging.isCurrent(second));
    // A refresh replaces a load in flight.
    auto refresh = paging.first();
    EXPECT_FALSE(paging.isCurrent(again));
    paging.arrived(refresh);
    // The refresh brought page 1, so paging continues from 2 again rather than from the page the
    // replaced load had reached.
    EXPECT_EQ(2, paging.next().page);
}

class AccountRecordsTest : public MineAppTest {
protected:
    template <class T>
    T* openList(const char* name, const pf::Value& parameter = pf::Value()) {
        // Opens the screen by class name, waits for its replies and casts it. The result is null
        // when the screen is of another type.
        auto screen = open(name, parameter);
        settle();
        return dynamic_cast<T*>(screen.get());
    }
    // Builds a list reply with `count` as the total and `n` items numbered from `first` under
    // `key`. For example, page(3, 1, 2, "passbook") holds count 3 and items 1 and 2 with codes C1
    // and C2. `extra` is pasted inside each item's object.
    static std::string page(int count, int first, int n, const char* key, const char* extra = "") {
        std::string items;
        for (int i = 0; i < n; ++i) {
            if (i) items += ",";
            items += "{\"id\":" + std::to_string(first + i) + ",\"goodsid\":" + std::to_string(first + i) +
                     ",\"code\":\"C" + std::to_string(first + i) + "\",\"title\":\"第" + std::to_string(first + i) +
                     "条\",\"description\":\"内容" + std::to_string(first + i) + "\"" + extra + "}";
        }
        return "{\"count\":" + std::to_string(count) + ",\"" + key + "\":[" + items + "]}";
    }
    // The page with its list sent as the JSON text of the array, which the mapping reads as
    // the array.
    static std::string asJsonText(const std::string& page, const char* key) {
        pf::Value reply = pf::json::parse(page);
        // The array under `key` is replaced by its own JSON text as a string value. A failed write
        // leaves an empty string there.
        reply.dict().set(key, pf::Value(pf::json::write(reply[key]).value_or("")));
        return pf::json::write(reply).value_or("");
    }
    // The pull-to-refresh header or load-more footer on a list.
    template <class T>
    static T* control(pf::UIView* in) {
        // Only the direct subviews are searched, and the first one of type T wins.
        for (const auto& sub : in->subviews())
            if (auto* found = dynamic_cast<T*>(sub.get())) return found;
        return nullptr;
    }
    static pf::RefreshHeader* header(pf::UIView* in) { return control<pf::RefreshHeader>(in); }
};

TEST_F(AccountRecordsTest, TheBalanceLogShowsEveryEntryAndAlwaysOffersTheWithdrawal) {
    signIn()->set("balance", pf::Value(12.5));
    auto* log = openList<app::MoenyListVC>("MoenyListVC", pf::Value("0"));
    ASSERT_TRUE(log);
    EXPECT_EQ("现金记录", log->title());
    EXPECT_TRUE(driver().findByText("12.5元"));
    // The log is fetched in a single request: page 1 with 10000000 in `next`, where the paged
    // lists below send 30 and 20.
    auto sent = server.requests("/user.php", "getbalancelog");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("1", sent[0].queryValue("previous"));
    EXPECT_EQ("10000000", sent[0].queryValue("next"));
    EXPECT_EQ("user-token", sent[0].queryValue("token"));
    EXPECT_EQ(3u, log->listData.size());
    // These are the three entries of the fake server's default log. Amounts show their sign and 元,
    // and times show to the minute.
    for (const char* text : {"提现", "-20元", "2016-06-17 09:12", "红包奖励", "5.5元", "+12元"}) EXPECT_TRUE(driver().findByText(text)) << text;

    auto* withdraw = dynamic_cast<pf::UIButton*>(driver().findById("money.withdraw"));
    ASSERT_TRUE(withdraw);
    EXPECT_TRUE(withdraw->isEnabled());
    driver().tapView(withdraw);
    // The push animation has to end before top() names the new screen.
    advance(0.6);
    EXPECT_EQ("WithdrawVC", top()->className());
    EXPECT_TRUE(vk::parameters(*top()).isNil());  // its withdrawal mode
    back();
    settle();
    EXPECT_EQ(2u, server.requestCount("/user.php", "getbalancelog"));  // every appearance

    // An error keeps the log shown; a reply without a log array empties it.
    server.setReply("/user.php", "getbalancelog", R"({"err_des":"余额记录暂不可用"})");
    driver().tapView(withdraw);
    advance(0.6);
    back();
    settle();
    EXPECT_EQ(3u, server.requestCount("/user.php", "getbalancelog"));
    EXPECT_EQ("余额记录暂不可用", toast());
    EXPECT_EQ(3u, log->listData.size());
    EXPECT_TRUE(driver().findByText("红包奖励"));
    // The same screen, still showing its three entries, comes back to a log of one object.
    server.setReply("/user.php", "getbalancelog", R"({"count":1,"log":{"type":"x"}})");
    driver().tapView(withdraw);
    advance(0.6);
    back();
    settle();
    EXPECT_EQ(4u, server.requestCount("/user.php", "getbalancelog"));
    // A `log` that is an object rather than an array empties the list, unlike the error reply
    // above, which kept it.
    EXPECT_EQ(0u, log->listData.size());
    EXPECT_FALSE(driver().findByText("红包奖励"));
}

TEST_F(AccountRecordsTest, PrizePagesAdvanceOnlyAfterAPageCameAndStopAtTheCount) {
    signIn();
    // Two of a total of three come on page 1, so the footer keeps offering more.
    server.setReply("/goods.php", "getpassbooklist", page(3, 1, 2, "passbook"));
    auto* prizes = openList<app::PrizeVC>("PrizeVC");
    ASSERT_TRUE(prizes);
    EXPECT_EQ("奖品管理", prizes->title());
    EXPECT_EQ(2u, prizes->exchageList.size());
    EXPECT_TRUE(prizes->offersMore());
    EXPECT_TRUE(driver().findByText("兑换码：C1"));
    auto sent = server.requests("/goods.php", "getpassbooklist");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("1", sent[0].queryValue("previous"));
    EXPECT_EQ("30", sent[0].queryValue("next"));

    // Page 2 fails: the list stays and the same page is asked for next time.
    server.setFault("/goods.php", "getpassbooklist", testsupport::Fault::drop(), 1);
    auto* footer = control<pf::RefreshFooter>(prizes->prizeTable.lock().get());
    ASSERT_TRUE(footer);
    footer->beginRefreshing();
    settle();
    EXPECT_EQ("请求异常", toast());
    EXPECT_EQ(2u, prizes->exchageList.size());
    // The footer stops refreshing on failure as well, so it can be pulled again.
    EXPECT_FALSE(footer->isRefreshing());
    server.setReply("/goods.php", "getpassbooklist", page(3, 3, 1, "passbook"));
    footer->beginRefreshing();
    settle();
    sent = server.requests("/goods.php", "getpassbooklist");
    // The requests are page 1, the dropped page 2 and page 2 again.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("2", sent[1].queryValue("previous"));
    EXPECT_EQ("2", sent[2].queryValue("previous"));
    EXPECT_EQ(3u, prizes->exchageList.size());
    EXPECT_FALSE(prizes->offersMore());  // all 3 came

    // A pull starts again from page 1 and replaces the list.
    server.setReply("/goods.php", "getpassbooklist", page(1, 9, 1, "passbook"));
    // A header pull asks for page 1, and its reply replaces the three items instead of being
    // appended to them.
    header(prizes->prizeTable.lock().get())->beginRefreshing();
    settle();
    EXPECT_EQ("1", server.requests("/goods.php", "getpassbooklist").back().queryValue("previous"));
    EXPECT_EQ(1u, prizes->exchageList.size());
}

TEST_F(AccountRecordsTest, EmptyAndMissingCountPagesEndTheListAndSaySoWhenEmpty) {
    struct Case {
        const char* reply;
        std::size_t items;
        const char* toast;
        bool more;
    };
    const Case cases[] = {
        {R"({"count":0,"passbook":[]})", 0, "您还没有获得奖品哦！", false},
        {R"({"passbook":[{"code":"X","goodsid":1}]})", 1, "", false},  // no count reads as 0
        {R"({"passbook":null,"count":0})", 0, "您还没有获得奖品哦！", false},
        // Only an array is appended: the first page is empty, and the total leaves the footer.
        {R"({"count":5,"passbook":{"code":"X"}})", 0, "您还没有获得奖品哦！", true},
        {R"({"count":"5","passbook":"oops"})", 0, "您还没有获得奖品哦！", true},
        // Not a JSON object: no page came, so nothing is said about the prizes.
        {R"([{"code":"X"}])", 0, "", true},
    };
    signIn();
    // Each case opens a fresh list and closes it again. The toast is cleared so that an empty
    // expected toast means this case showed none. A count sent as the string "5" still reads as a
    // total of 5, which keeps the footer with no items shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.setReply("/goods.php", "getpassbooklist", c.reply);
        auto* prizes = openList<app::PrizeVC>("PrizeVC");
        ASSERT_TRUE(prizes);
        EXPECT_EQ(c.items, prizes->exchageList.size());
        EXPECT_EQ(c.toast, toast());
        EXPECT_EQ(c.more, prizes->offersMore());
        back();
        clearToast();
    }
}

TEST_F(AccountRecordsTest, APrizeOpensTheGoodsDetailInPrizeMode) {
    signIn();
    auto* prizes = openList<app::PrizeVC>("PrizeVC");
    ASSERT_TRUE(prizes);
    ASSERT_EQ(2u, prizes->exchageList.size());
    // The default prize list's second entry has this title and goods id 2.
    ASSERT_TRUE(driver().tapText("无线蓝牙耳机"));
    advance(0.6);
    ASSERT_EQ("ShoppingDetailVC", top()->className());
    // The tapped prize is handed over as a GoodModel marked as coming from the prizes, filled from
    // the prize's own fields.
    auto good = vk::parameters(*top()).as<GoodModel>();
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->get("isfromPrize").boolValue());
    EXPECT_EQ("2", good->get("id").text());
    EXPECT_EQ("无线蓝牙耳机", good->get("title").text());
    EXPECT_EQ("蓝牙耳机", good->get("name").text());
    EXPECT_EQ("入耳式无线蓝牙耳机", good->get("descriptionIphone").text());
    EXPECT_EQ("2016-06-16", good->get("createtime").text());
    // The check is only that the image path appears within the thumbnail.
    EXPECT_NE(std::string::npos, good->get("thumbnail").text().find("/images/goods2.png"));
    EXPECT_TRUE(good->get("point").isNil());  // neither the cost nor the code is handed over
}

TEST_F(AccountRecordsTest, TheFirstMessagePageShowsItsEndLaterPagesAppend) {
    signIn();
    // 20 of a total of 25 come on the first page.
    server.setReply("/user.php", "getmessagelist", page(25, 1, 20, "message"));
    auto* messages = openList<app::MessageViewController>("MessageViewController");
    ASSERT_TRUE(messages);
    EXPECT_EQ("消息", messages->title());
    EXPECT_EQ(20u, messages->messageArr.size());
    auto table = messages->tableview.lock();
    advance(0.1);
    // The first page scrolls to its end, that is, to the content height less the visible height.
    // For example, 1200 against 568 points gives an offset of 632.
    const double end = table->contentSize().height - table->bounds().height();
    ASSERT_GT(end, 0);
    EXPECT_EQ(end, table->contentOffset().y);
    EXPECT_TRUE(driver().findByText("第20条"));
    EXPECT_TRUE(messages->offersMore());
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(messages->view().get()));

    // An error reply is shown by the reply check and asks for the same page again.
    server.setFault("/user.php", "getmessagelist", testsupport::Fault::errDes("稍后再试"), 1);
    header(table.get())->beginRefreshing();
    settle();
    EXPECT_EQ("稍后再试", toast());
    EXPECT_EQ(20u, messages->messageArr.size());

    // The next page comes as the JSON text of its list.
    server.setReply("/user.php", "getmessagelist", asJsonText(page(25, 21, 5, "message"), "message"));
    // The offset before the append is kept, to show that the appended page does not scroll the
    // list.
    const double before = table->contentOffset().y;
    header(table.get())->beginRefreshing();
    settle();
    auto sent = server.requests("/user.php", "getmessagelist");
    // The requests are page 1, the page 2 that got the error and page 2 again.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("1", sent[0].queryValue("previous"));
    EXPECT_EQ("20", sent[0].queryValue("next"));
    EXPECT_EQ("2", sent[1].queryValue("previous"));
    EXPECT_EQ("2", sent[2].queryValue("previous"));
    EXPECT_EQ(25u, messages->messageArr.size());
    EXPECT_FALSE(messages->offersMore());  // all 25 came
    EXPECT_NEAR(before, table->contentOffset().y, 60);  // later pages do not jump to the end
}

TEST_F(AccountRecordsTest, ListsClosedBeforeTheirReplyReceiveNothing) {
    signIn();
    const std::pair<const char*, const char*> screens[] = {
        {"MoenyListVC", "getbalancelog"}, {"PrizeVC", "getpassbooklist"}, {"MessageViewController", "getmessagelist"}};
    // Each list is opened with its request held at the server and closed before the reply comes.
    // The held reply says count 0, which would make the prize list show its empty-list message if
    // it were delivered.
    for (const auto& [name, action] : screens) {
        SCOPED_TRACE(name);
        server.clearRequests();
        const std::string path = std::string(name) == "PrizeVC" ? "/goods.php" : "/user.php";
        server.setReply(path, action, R"({"count":0})");
        server.setFault(path, action, testsupport::Fault::hold(), 1);
        std::weak_ptr<pf::UIViewController> weak = open(name);
        // The request has to reach the server before the screen is closed, or nothing would be in
        // flight.
        ASSERT_TRUE(server.waitForRequestCount(1, 5));
        back();
        // Running the loop to idle finishes the pop, so the expired weak pointer shows that
        // nothing else holds the screen.
        ui().runUntilIdle();
        EXPECT_TRUE(weak.expired());
        server.releaseHeld();
        settle();
        EXPECT_EQ("", toast());  // not even the empty list's message
    }
}

}  // namespace
}  // namespace apptest
