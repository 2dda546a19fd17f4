// The mall tab end to end: the first load and its chain, the featured boxes, the filters,
// pull-to-refresh, load-more and the footer, overtaken and failed replies, and the list on
// every screen profile.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/UIViewController+Vk.h"
#include "platform/foundation/Json.h"
#include "tests/mall/MallTestSupport.h"

namespace malltest {
namespace {

// Builds a gettoplist reply with `count` records, numbered from 1, whose price text is the number
// times 100; for a count of 4, record 1 costs "100" and record 4 costs "400", which the
// featured-box checks read back with the coin suffix.
std::string goodsJson(int count) {
    std::string out = R"({"goods": [)";
    for (int i = 1; i <= count; ++i) {
        // Commas go only between records, so a count of 0 gives an empty goods array.
        if (i > 1) out += ",";
        out += R"({"id": )" + std::to_string(i) + R"(, "name": "精选)" + std::to_string(i) + R"(", "price": ")" +
               std::to_string(i * 100) + R"(", "thumbnail": "{{BASE}}/images/goods1.png"})";
    }
    return out + "]}";
}

TEST_F(MallTest, FirstLoadSendsTheGoodsAtOnceAndTheFilterChainInOrder) {
    // The goods go out with the region list, without waiting for it.
    server.setFault("/goods.php", "getzonelist", Fault::hold(), 1);
    tapTab(kMallTab);
    // Both conditions are needed: the held request is the region list and the goods request went
    // out beside it, so the two /goods.php requests counted next are exactly those two.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1 && !goodsRequests().empty(); }));
    EXPECT_EQ(2u, server.requestCount("/goods.php"));
    server.releaseHeld();
    settle();
    // The filter lists and the featured goods follow one by one.
    std::vector<std::string> chain;
    // Dropping getgoodslist leaves only the chain actions, in the order the server received them,
    // so the comparison checks their order as well as their set.
    for (const auto& r : server.requests("/goods.php"))
        if (r.action() != "getgoodslist") chain.push_back(r.action());
    EXPECT_EQ((std::vector<std::string>{"getzonelist", "getcustomertypelist", "gettypelist", "gettoplist"}), chain);

    const RecordedRequest goods = lastGoodsRequest();
    EXPECT_EQ("1", goods.queryValue("previous"));
    EXPECT_EQ("30", goods.queryValue("next"));
    // Filters not yet chosen are sent as the literal text "(null)", not left out or empty.
    for (const char* key : {"zoneid", "typeid", "customertypeid"}) EXPECT_EQ("(null)", goods.queryValue(key)) << key;
    // No goods.php request of the whole load carries a token key.
    for (const auto& r : server.requests("/goods.php")) EXPECT_FALSE(r.hasQuery("token")) << r.action();

    EXPECT_EQ(pf::Value(mall::MallViewController::kTitle).text(), mallScreen().title());
    EXPECT_EQ(30u, list().goodList.size());
    EXPECT_EQ(4u, list().zoneList.size());
    EXPECT_EQ(4u, list().customertypeList.size());
    EXPECT_EQ(4u, list().typeList.size());
    // 75 goods at 30 a page leave two more pages, so the footer must exist after the first.
    EXPECT_TRUE(list().loadMoreFooter()) << "75 goods: more than one page";
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(mallScreen().view().get()));
    // The drop-down bar shows the three section titles before any choice is made.
    for (const char* title : {"地区", "商家类型", "奖品类型"}) EXPECT_TRUE(driver().findByText(title)) << title;

    // Rows show name, subtitle and cost as the server sent it (a text or a number).
    auto first = std::dynamic_pointer_cast<mall::ShoppingCell>(table().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ("充电宝", first->title.lock()->text());
    EXPECT_EQ("10000毫安", first->conText.lock()->text());
    EXPECT_EQ("200金币", first->needMoney.lock()->text());
    auto third = std::dynamic_pointer_cast<mall::ShoppingCell>(table().cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(third);
    EXPECT_EQ("400金币", third->needMoney.lock()->text());  // `point` sent as a number
    EXPECT_EQ(mall::ShoppingList::kRowHeight, table().rectForRowAtIndexPath({0, 0}).height());

    // A row opens the goods detail with its record.
    driver().tapView(first.get());
    advance(0.6);
    auto* detail = dynamic_cast<mall::ShoppingDetailVC*>(nav(kMallTab).topViewController());
    ASSERT_TRUE(detail);
    // The detail receives the very record held at goodList[0], compared through vk::parameters.
    EXPECT_EQ(list().goodList[0], vk::parameters(*detail).as<mall::GoodModel>());
}

TEST_F(MallTest, FeaturedBoxesFillAndOpenOnlyForExactlyFourRecords) {
    // Fresh mall screens on the home tab's stack, which is on screen.
    auto root = nav(0).viewControllers().front();
    for (int count : {3, 4, 5}) {
        SCOPED_TRACE(count);
        server.setReply("/goods.php", "gettoplist", goodsJson(count));
        auto another = std::dynamic_pointer_cast<mall::MallViewController>(vk::pushVC(*root, "MallViewController"));
        ASSERT_TRUE(another);
        advance(0.6);
        // The wait and the idle run let the whole chain through gettoplist finish before the head
        // view is read.
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        mall::ShoppingHeadView& head = *another->list()->headView;
        EXPECT_EQ(static_cast<std::size_t>(count), another->list()->headeList.size());
        // Only exactly four records fill the boxes; with 3 or 5 headeList still holds every record
        // but the labels stay empty.
        const bool filled = count == 4;
        EXPECT_EQ(filled ? "100金币" : "", head.moneyLable[0].lock()->text());
        EXPECT_EQ(filled ? "精选4" : "", head.introLable[3].lock()->text());
        EXPECT_EQ(filled ? "400金币" : "", head.moneyLable[3].lock()->text());

        // The fourth box opens the detail only when the boxes were filled; otherwise the top
        // controller is no detail.
        driver().tapView(head.button[3].lock().get());
        advance(0.6);
        auto* top = dynamic_cast<mall::ShoppingDetailVC*>(nav(0).topViewController());
        EXPECT_EQ(filled, top != nullptr);
        if (top) {
            EXPECT_EQ(another->list()->headeList[3], vk::parameters(*top).as<mall::GoodModel>());
        }
        // Popping back to the root leaves the same stack for the next count.
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
    }
}

TEST_F(MallTest, AFilterChoiceChangesOnlyItsKeyAndReloadsFromPageOne) {
    openMall();
    // Loading page 2 first puts 60 rows on the list, so the row count after the choice shows the
    // old pages were replaced, not appended to.
    loadMore();
    settle();
    ASSERT_EQ(60u, list().goodList.size());

    // chooseFilter takes a section and a row; going by the keys checked after each call, section 0
    // sets zoneid, 1 customertypeid and 2 typeid.
    chooseFilter(1, 1);  // merchant type "餐饮", id "1"
    settle();
    RecordedRequest r = lastGoodsRequest();
    // A choice restarts at page 1 and sets only its own key; the other two stay "(null)".
    EXPECT_EQ("1", r.queryValue("previous"));
    EXPECT_EQ("1", r.queryValue("customertypeid"));
    EXPECT_EQ("(null)", r.queryValue("zoneid"));
    EXPECT_EQ("(null)", r.queryValue("typeid"));
    EXPECT_TRUE(driver().findByText("餐饮"));
    EXPECT_EQ(18u, list().goodList.size()) << "the page-2 rows of before are gone";
    EXPECT_FALSE(list().loadMoreFooter()) << "18 of 18 held";

    chooseFilter(0, 2);  // region "上海", id "2"
    settle();
    r = lastGoodsRequest();
    EXPECT_EQ("2", r.queryValue("zoneid"));
    // The merchant type chosen earlier is kept when the region changes.
    EXPECT_EQ("1", r.queryValue("customertypeid"));

    // A wider choice later brings paging back.
    chooseFilter(1, 0);
    settle();
    chooseFilter(0, 0);
    settle();
    r = lastGoodsRequest();
    EXPECT_EQ("0", r.queryValue("zoneid"));
    EXPECT_EQ("0", r.queryValue("customertypeid"));
    EXPECT_EQ(30u, list().goodList.size());
    EXPECT_TRUE(list().loadMoreFooter()) << "a short result of one filter does not end paging for the next";
}

// Escape backs out of an open filter list as a tap beside it does: the list closes, the section
// keeps its title and no goods are asked for.
TEST_F(MallTest, EscapeClosesAnOpenFilterListWithoutChoosing) {
    openMall();
    const std::size_t asked = goodsRequests().size();
    vk::DropDownListView& bar = *list().dropDownView;
    // The section button is found by tag: kButtonTagBase plus the section index, here the second
    // section.
    auto* section = dynamic_cast<pf::UIButton*>(bar.viewWithTag(vk::DropDownListView::kButtonTagBase + 1));
    ASSERT_TRUE(section);
    const std::string title = section->currentTitle();
    // The tap opens the section's list; the advance gives its animation time.
    driver().tapView(section);
    advance(0.4);
    ASSERT_TRUE(bar.isShow());
    ASSERT_TRUE(driver().isOnScreen(bar.mTableView()));

    EXPECT_TRUE(driver().pressEscape());
    advance(0.4);
    EXPECT_FALSE(bar.isShow());
    EXPECT_FALSE(driver().isOnScreen(bar.mTableView()));
    // Both the list's table and its base view must leave the screen.
    EXPECT_FALSE(driver().isOnScreen(bar.mTableBaseView()));
    EXPECT_EQ(title, section->currentTitle());
    settle();
    // The count taken before opening must not grow: closing by escape chooses nothing.
    EXPECT_EQ(asked, goodsRequests().size());
    EXPECT_FALSE(driver().pressEscape()) << "nothing left to close";
}

// At the end of the whole list, a filter with fewer goods shows its rows, not the empty space
// beyond its shorter end.
TEST_F(MallTest, AFilterChoiceAtTheEndOfALongListShowsTheNewRows) {
    openMall();
    // Wheel events are aimed at the table's center so they scroll the goods list.
    const pf::CGPoint overList = driver().centerOf(&table());
    // The wheel at the end loads the next page each time, until all 75 are held.
    for (int turn = 0; turn < 5 && list().loadMoreFooter(); ++turn) {
        ASSERT_TRUE(driver().wheel(overList, {0, 100000}));
        settle();
    }
    ASSERT_EQ(75u, list().goodList.size());
    // One more turn after all rows are held scrolls to the very bottom, which the next assertion
    // pins before the choice.
    driver().wheel(overList, {0, 100000});
    advance(0.1);
    ASSERT_EQ(table().maximumContentOffset().y, table().contentOffset().y);

    chooseFilter(1, 1);  // merchant type "餐饮": 18 goods
    settle();
    ASSERT_EQ(18u, list().goodList.size());
    // After shrinking to 18 rows the offset must lie within the new maximum, or the visible range
    // would hold no cells.
    EXPECT_LE(table().contentOffset().y, table().maximumContentOffset().y);
    const auto cells = table().visibleCells();
    ASSERT_FALSE(cells.empty()) << "offset " << table().contentOffset().y << ", content " << table().contentSize().height;
    // Each visible cell must show one of the current rows' names, not a leftover of the longer
    // list.
    const std::vector<std::string> names = rowNames();
    for (const auto& cell : cells) {
        auto row = std::dynamic_pointer_cast<mall::ShoppingCell>(cell);
        ASSERT_TRUE(row);
        EXPECT_TRUE(driver().isOnScreen(row.get()));
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), row->title.lock()->text()));
    }
}

TEST_F(MallTest, PullToRefreshReloadsPageOneWithTheChosenFilters) {
    openMall();
    // Choosing the first prize-type row sends typeid "0"; the load-more after it moves the list to
    // page 2, so the pull has pages to reset.
    chooseFilter(2, 0);  // prize type "全部奖品", id "0"
    settle();
    loadMore();
    settle();
    const std::size_t before = goodsRequests().size();
    pullToRefresh();
    settle();
    // The pull sends exactly one goods request, for page 1, keeping typeid "0" while zoneid stays
    // "(null)".
    ASSERT_EQ(before + 1, goodsRequests().size());
    const RecordedRequest r = lastGoodsRequest();
    EXPECT_EQ("1", r.queryValue("previous"));
    EXPECT_EQ("0", r.queryValue("typeid"));
    EXPECT_EQ("(null)", r.queryValue("zoneid"));
    EXPECT_FALSE(list().refreshHeader()->isRefreshing());
    EXPECT_EQ(30u, list().goodList.size());
}

TEST_F(MallTest, LoadMoreFollowsTheTotalAndAFailedPageIsAskedForAgain) {
    openMall();
    // The next getgoodslist, the load-more's page 2, loses its connection.
    server.setFault("/goods.php", "getgoodslist", Fault::drop(), 1);
    loadMore();
    settle();
    EXPECT_EQ("请求异常", toast());
    EXPECT_EQ(30u, list().goodList.size());
    // The page stays at 1 and the footer stops refreshing, so the next load-more asks for page 2
    // again.
    EXPECT_EQ(1, list().page());
    EXPECT_FALSE(list().loadMoreFooter()->isRefreshing());

    // Page 2 brings the list to 60 and page 3 to 75, that is 30 + 30 + 15.
    for (const auto& [page, rows] : {std::pair{"2", 60u}, std::pair{"3", 75u}}) {
        SCOPED_TRACE(page);
        loadMore();
        settle();
        EXPECT_EQ(page, lastGoodsRequest().queryValue("previous"));
        EXPECT_EQ(rows, list().goodList.size());
    }
    EXPECT_FALSE(list().loadMoreFooter()) << "75 of 75 held";
    EXPECT_EQ("话费卡 19号", list().goodList.back()->get("name").text());
}

TEST_F(MallTest, AnOvertakenReplyIsDropped) {
    openMall();
    // The region choice's goods request is held on the server while the merchant-type choice is
    // answered.
    server.setFault("/goods.php", "getgoodslist", Fault::hold(), 1);
    chooseFilter(0, 1);  // region "杭州": held on the server
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    chooseFilter(1, 2);  // merchant type "数码": answered
    // The list leaves its first-page size of 30 only when the answered reply arrives.
    ASSERT_TRUE(waitUntil([this] { return list().goodList.size() != 30; }));
    const std::vector<std::string> shown = rowNames();
    // The answered request carried both filters, since a choice keeps the keys chosen before it.
    EXPECT_EQ(6u, shown.size()) << "region 1 and merchant type 2";

    // The released reply belongs to an older request; the rows stay, the footer stays gone and no
    // toast shows.
    server.releaseHeld();
    settle();
    EXPECT_EQ(shown, rowNames()) << "the reply for region 1 alone came last and was dropped";
    EXPECT_FALSE(list().loadMoreFooter());
    EXPECT_EQ("", toast());
}

TEST_F(MallTest, FailedGoodsRepliesKeepTheRows) {
    struct Case {
        const char* name;
        Fault fault;
        const char* toast;
    };
    // The err_des case brings the server's own error text as the toast; a lost connection and an
    // error page both give the generic toast.
    const Case cases[] = {
        {"err_des", Fault::errDes("%E5%95%86%E5%93%81%E5%B7%B2%E4%B8%8B%E6%9E%B6"), "商品已下架"},
        {"dropped connection", Fault::drop(), "请求异常"},
        {"error page", Fault::httpError(502), "请求异常"},
    };
    openMall();
    const std::vector<std::string> shown = rowNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast is reset before each case so toast() reads only this case's message.
        app::ToastView::reset();
        server.setFault("/goods.php", "getgoodslist", c.fault, 1);
        pullToRefresh();
        settle();
        EXPECT_EQ(c.toast, toast());
        EXPECT_EQ(shown, rowNames());
        EXPECT_FALSE(list().refreshHeader()->isRefreshing());
        // The footer stays, since the rows and their paging are kept.
        EXPECT_TRUE(list().loadMoreFooter());
        advance(2.0);
    }
}

// A reply that is not a JSON object is no page: a pull keeps the rows, a load-more keeps the
// page, nothing is said, and the refresh controls end.
TEST_F(MallTest, RepliesThatAreNoJsonObjectKeepTheRowsAndThePage) {
    struct Case {
        const char* name;
        std::string reply;
    };
    // Each reply is either unparsable or valid JSON that is not an object, and all are handled the
    // same way.
    const Case cases[] = {
        {"empty body", ""},
        {"garbage", "\x89not json"},
        {"deep nesting", std::string(5000, '[') + std::string(5000, ']')},
        {"an array", R"([{"id":1,"name":"数组"}])"},
        {"a text", R"("goods")"},
    };
    openMall();
    const std::vector<std::string> shown = rowNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply stays set for both the pull and the load-more of the case, until the replies
        // are cleared after the loop.
        server.setReply("/goods.php", "getgoodslist", c.reply);
        pullToRefresh();
        settle();
        EXPECT_EQ(shown, rowNames());
        EXPECT_FALSE(list().refreshHeader()->isRefreshing());
        loadMore();
        settle();
        EXPECT_EQ(shown, rowNames());
        // The page stays at 1 through every case.
        EXPECT_EQ(1, list().page()) << "the page that did not come is asked for again";
        ASSERT_TRUE(list().loadMoreFooter());
        EXPECT_FALSE(list().loadMoreFooter()->isRefreshing());
        // Unlike a dropped or failed reply, these replies show no toast.
        EXPECT_EQ("", toast());
    }
    // With the fixture reply back, a load-more asks for page 2 and brings 60 rows, showing the
    // page was never advanced by the bad replies.
    server.clearReplies();
    loadMore();
    settle();
    EXPECT_EQ("2", lastGoodsRequest().queryValue("previous"));
    EXPECT_EQ(60u, list().goodList.size());
}

// A filter choice answered with an object without goods is the server's answer for that
// filter: page 1 empties the list under the new title, and a single object is one good.
TEST_F(MallTest, AFilterChoiceAnsweredWithoutAGoodsArrayShowsWhatTheReplyHolds) {
    struct Case {
        const char* reply;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {R"({"goods":null,"count":0})", {}},
        {R"({"count":0})", {}},
        {R"({"goods":{"id":5,"name":"单件"},"count":1})", {"单件"}},
    };
    openMall();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Clearing the replies first lets the merchant-type choice below load its 19 fixture
        // goods, so each case starts from the same rows.
        server.clearReplies();
        chooseFilter(1, 2);  // merchant type "数码": its goods show
        settle();
        ASSERT_EQ(19u, rowNames().size());
        // The case's reply, sent with status 200, answers the next choice's request.
        server.setReply("/goods.php", "getgoodslist", c.reply, 200);
        chooseFilter(1, 1);  // merchant type "餐饮"
        settle();
        EXPECT_EQ("1", lastGoodsRequest().queryValue("customertypeid"));
        // An object without goods and a null goods both empty the list; a single object in place
        // of the array becomes one row.
        EXPECT_EQ(c.rows, rowNames());
        EXPECT_TRUE(driver().findByText("餐饮"));
        // A count of 0 or 1 leaves nothing more to load, so no footer.
        EXPECT_FALSE(list().loadMoreFooter());
        EXPECT_EQ("", toast());
    }
}

// A filter choice whose first page fails leaves the rows of the filter before under the new
// title; a load-more then starts the chosen filter from page 1 instead of appending its page 2
// to the other filter's rows.
struct FailedChoice {
    const char* name;
    Fault fault;
};
// Printing only the name keeps gtest's parameter output readable.
void PrintTo(const FailedChoice& c, std::ostream* out) { *out << c.name; }

class FailedFilterChoiceTest : public MallTest, public ::testing::WithParamInterface<FailedChoice> {
protected:
    // The names of the fixture's goods of one merchant type, in the order the server pages them.
    std::vector<std::string> fixtureGoodsOfType(const std::string& type) {
        // Reads the same fixture file the server pages from and keeps, in file order, the names of
        // goods whose _customertypeid equals `type`.
        std::ifstream in(server.fixturesDir() + "/api/goods/getgoodslist.json", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> names;
        for (const pf::Value& good : pf::json::parse(pf::Bytes(text.begin(), text.end()))["goods"].array())
            if (good["_customertypeid"].text() == type) names.push_back(good["name"].text());
        return names;
    }
};

TEST_P(FailedFilterChoiceTest, NeverMixesTwoFiltersGoods) {
    // Type "3" is the one chosen at row 3 below; its 38 goods span two pages of 30.
    const std::vector<std::string> lifeGoods = fixtureGoodsOfType("3");
    ASSERT_EQ(38u, lifeGoods.size());
    openMall();
    const std::vector<std::string> unfiltered = rowNames();
    ASSERT_EQ(30u, unfiltered.size());
    ASSERT_TRUE(list().loadMoreFooter());
    // The first goods request after opening is the choice's page 1, which fails with this case's
    // fault.
    server.setFault("/goods.php", "getgoodslist", GetParam().fault, 1);
    chooseFilter(1, 3);  // merchant type "生活": 38 goods
    settle();
    // The failed choice leaves the unfiltered rows in place.
    EXPECT_EQ(unfiltered, rowNames());

    loadMore();
    settle();
    const RecordedRequest r = lastGoodsRequest();
    // The load-more after the failed choice asks for page 1 of the chosen filter, not page 2
    // appended to the unfiltered rows.
    EXPECT_EQ("1", r.queryValue("previous")) << "the chosen filter starts from its first page";
    EXPECT_EQ("3", r.queryValue("customertypeid"));
    // Page 1 holds the first 30 goods of the type in fixture order.
    EXPECT_EQ(std::vector<std::string>(lifeGoods.begin(), lifeGoods.begin() + 30), rowNames());
    ASSERT_TRUE(list().loadMoreFooter());
    loadMore();
    settle();
    // Page 2 completes all 38, after which no footer remains.
    EXPECT_EQ("2", lastGoodsRequest().queryValue("previous"));
    EXPECT_EQ(lifeGoods, rowNames());
    EXPECT_FALSE(list().loadMoreFooter()) << "38 of 38 held";
}

// The name lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Faults, FailedFilterChoiceTest,
                         ::testing::Values(FailedChoice{"drop", Fault::drop()}, FailedChoice{"garbage", Fault::garbage()},
                                           FailedChoice{"errdes", Fault::errDes("%E7%B9%81%E5%BF%99")}),
                         [](const ::testing::TestParamInfo<FailedChoice>& info) { return std::string(info.param.name); });

// A failed pull keeps the pages on screen, so the next load-more goes on after them.
TEST_F(MallTest, AFailedPullGoesOnAfterThePagesShown) {
    openMall();
    loadMore();
    settle();
    ASSERT_EQ(60u, list().goodList.size());
    // The pull's request loses its connection, so the 60 rows and their page stay.
    server.setFault("/goods.php", "getgoodslist", Fault::drop(), 1);
    pullToRefresh();
    settle();
    ASSERT_EQ(60u, list().goodList.size());
    loadMore();
    settle();
    // The next load-more goes on after the two pages shown, asking for page 3, and reaches 75
    // rows.
    EXPECT_EQ("3", lastGoodsRequest().queryValue("previous"));
    EXPECT_EQ(75u, list().goodList.size());
}

TEST_F(MallTest, AFailingFilterListEndsTheChainSilently) {
    struct Case {
        const char* action;
        Fault fault;
        std::size_t zones, merchantTypes, prizeTypes, featured, requests;
        const char* toast;
    };
    // The request counts follow the chain: a failing region list stops it after region and goods,
    // a dropped merchant-type list after three, while garbage and err_des replies let it reach all
    // five.
    const Case cases[] = {
        {"getzonelist", Fault::httpError(500), 0, 0, 0, 0, 2, ""},
        {"getcustomertypelist", Fault::drop(), 4, 0, 0, 0, 3, ""},
        // A reply that is not JSON passes the reply check: nothing maps, the chain goes on.
        {"gettypelist", Fault::garbage(), 4, 4, 0, 4, 5, ""},
        // The server's own error text is the reply check's toast.
        {"gettoplist", Fault::errDes("暂无推荐"), 4, 4, 4, 0, 5, "暂无推荐"},
    };
    auto root = nav(0).viewControllers().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Requests and faults are cleared for each case so counts and faults do not carry over;
        // this fault is set without a count.
        server.clearRequests();
        server.clearFaults();
        server.setFault("/goods.php", c.action, c.fault);
        auto another = std::dynamic_pointer_cast<mall::MallViewController>(vk::pushVC(*root, "MallViewController"));
        ASSERT_TRUE(another);
        advance(0.6);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        EXPECT_EQ(c.requests, server.requestCount("/goods.php"));
        EXPECT_EQ(c.zones, another->list()->zoneList.size());
        EXPECT_EQ(c.merchantTypes, another->list()->customertypeList.size());
        EXPECT_EQ(c.prizeTypes, another->list()->typeList.size());
        // The goods list does not depend on the chain, so the first page of 30 arrives in every
        // case.
        EXPECT_EQ(30u, another->list()->goodList.size());
        EXPECT_EQ(c.featured, another->list()->headeList.size());
        EXPECT_EQ(c.toast, toast());
        // The toast is reset after the check so the next case reads only its own.
        app::ToastView::reset();
        nav(0).popToRootViewControllerAnimated(false);
        ui().runUntilIdle();
    }
}

TEST_F(MallTest, AClosedListReceivesNothing) {
    auto root = nav(0).viewControllers().front();
    // An empty action holds every /goods.php request.
    server.setFault("/goods.php", "", Fault::hold());
    std::weak_ptr<mall::MallViewController> weak;
    {
        auto another = std::dynamic_pointer_cast<mall::MallViewController>(vk::pushVC(*root, "MallViewController"));
        ASSERT_TRUE(another);
        weak = another;
        advance(0.6);
        // The two held requests are the region list and the first goods page.
        ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));
    }
    nav(0).popViewControllerAnimated(false);
    ui().runUntilIdle();
    advance(0.5);
    EXPECT_TRUE(weak.expired());
    // Faults are cleared before the release so any further request would be answered; the count
    // staying at 2 shows none was sent.
    server.clearFaults();
    server.releaseHeld();
    ASSERT_TRUE(waitForRequests());
    ui().runUntilIdle();
    EXPECT_EQ(2u, server.requestCount("/goods.php")) << "no chain link after the screen went";
    EXPECT_EQ("", toast());
}

class MallProfileTest : public MallTest, public ::testing::WithParamInterface<pf::ScreenProfile> {
protected:
    // Each parameter sets the screen profile the fixture builds the app with.
    pf::ScreenProfile profile() const override { return GetParam(); }
};

TEST_P(MallProfileTest, TheListFillsTheScreenBetweenTheBars) {
    openMall();
    pf::UIView& root = *mallScreen().view();
    const pf::CGRect bar = list().dropDownView->frame();
    const pf::CGRect goods = table().frame();
    EXPECT_EQ(root.bounds().width(), bar.width());
    EXPECT_EQ(root.bounds().width(), goods.width());
    // The table starts kTableGap below the drop-down bar and ends at the bottom of the root view.
    EXPECT_EQ(bar.maxY() + mall::ShoppingList::kTableGap, goods.y());
    EXPECT_EQ(root.bounds().height(), goods.maxY());
    const pf::CGRect onScreen = root.convertRectToView(root.bounds(), nullptr);
    // The root's bottom in window coordinates must not pass the tab bar's top; 0.5 allows for
    // rounding.
    EXPECT_LE(onScreen.maxY(), tabs().tabBar()->convertRectToView(tabs().tabBar()->bounds(), nullptr).y() + 0.5);
    // Every featured box must lie within the root's width.
    for (const auto& box : list().headView->bgView) {
        const pf::CGRect f = box.lock()->convertRectToView(box.lock()->bounds(), &root);
        EXPECT_GE(f.x(), 0);
        EXPECT_LE(f.maxX(), root.bounds().width());
    }
}

// Test names are "w" followed by the profile's width in whole points.
INSTANTIATE_TEST_SUITE_P(Profiles, MallProfileTest,
                         ::testing::Values(pf::ScreenProfile::phone35(), pf::ScreenProfile::phone47(),
                                           pf::ScreenProfile::phone55()),
                         [](const auto& info) { return "w" + std::to_string(static_cast<int>(info.param.width)); });

}  // namespace
}  // namespace malltest
