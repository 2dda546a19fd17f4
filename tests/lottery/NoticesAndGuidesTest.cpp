// The prize notices, the guide screen's three lists and buttons, the article page they open and
// the two screens reached by name, end to end against the fake API server.
#include "kit/ui/UIImage+Vk.h"
#include "lottery/GuideViewController.h"
#include "lottery/LotteryRecords.h"
#include "lottery/LotteryRules.h"
#include "lottery/LotteryVC.h"
#include "lottery/NameOnlyScreens.h"
#include "lottery/WebNewVC.h"
#include "platform/ui/UIImageView.h"
#include "tests/lottery/LotteryFixture.h"

namespace lotterytest {
namespace {

using lottery::GuideViewController;
using lottery::LotteryVC;
using lottery::WebNewVC;

// Shared checks for the notice list, the guide screen and the article page, with a recordFor
// pf::Record of any registered class.
class NoticesTest : public LotteryTest {
protected:
    // Reads only the visible rows, in order, so a list longer than the screen shows only what
    // fits.
    static std::vector<std::string> rowTexts(pf::UITableView& table) {
        std::vector<std::string> out;
        for (const auto& path : table.indexPathsForVisibleRows())
            if (auto cell = table.cellForRowAtIndexPath(path)) out.push_back(cell->textLabel()->text());
        return out;
    }
    // Whether two pictures are the same resource (the banners differ in size or colour).
    static bool samePicture(const pf::UIImagePtr& a, const pf::UIImagePtr& b) {
        // Two null pictures count as the same; a null and a real picture do not.
        if (!a || !b) return a == b;
        // Compares pixel size and one pixel at (4, 4), which is enough to tell the banners apart.
        return a->pixelWidth() == b->pixelWidth() && a->pixelHeight() == b->pixelHeight() && a->pixel(4, 4) == b->pixel(4, 4);
    }
    // The article page's header picture.
    static pf::UIImagePtr headerPicture(WebNewVC& page) {
        // The header is the first subview of the outer scroll view. An empty scroll view means the
        // article was never built.
        if (page.bgScorll->subviews().empty()) return nullptr;
        auto* header = dynamic_cast<pf::UIImageView*>(page.bgScorll->subviews().front().get());
        return header ? header->image() : nullptr;
    }
    // Null when the top screen is not an article page.
    std::shared_ptr<WebNewVC> article() { return std::dynamic_pointer_cast<WebNewVC>(top()->self<pf::UIViewController>()); }
    // Creates an empty record of the class and sets the fields one by one, in the order given.
    std::shared_ptr<pf::Record> record(const pf::Class& cls, std::initializer_list<pf::Dict::Entry> fields) {
        auto r = std::dynamic_pointer_cast<pf::Record>(cls.create());
        for (const auto& [k, v] : fields) r->set(k, v);
        return r;
    }
};

// ----- the notice list -----

TEST_F(NoticesTest, NoticeListShowsTheNoticesAndAPullReplacesThem) {
    auto notices = open<LotteryVC>("LotteryVC");
    ASSERT_TRUE(notices);
    EXPECT_EQ(LotteryVC::kTitle, notices->title());
    const auto sent = server.requests("/lottery.php", "getpublishlist");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("user-token", sent.front().queryValue("token"));
    auto table = notices->tableview.lock();
    // The two rows come from the fake server's fixture list.
    EXPECT_EQ((std::vector<std::string>{"6月16日中奖公告", "6月15日中奖公告"}), rowTexts(*table));
    EXPECT_FALSE(notices->refreshFooter());  // one page: the footer went with the first list
    EXPECT_EQ(2u, notices->dataArray.size());

    server.setReply("/lottery.php", "getpublishlist", R"({"publish":[{"publish_id":"13","title":"6月17日中奖公告"}]})");
    // A header pull asks for page 1 again.
    notices->refreshHeader()->beginRefreshing();
    settle();
    EXPECT_EQ(2u, server.requestCount("/lottery.php", "getpublishlist"));
    // The new reply replaces the list instead of adding to it.
    EXPECT_EQ((std::vector<std::string>{"6月17日中奖公告"}), rowTexts(*table));
    // The header stops refreshing once the reply is in.
    EXPECT_FALSE(notices->refreshHeader()->isRefreshing());
}

// An object is the server's answer: its notices as the mapping gives them (an object under
// "publish" is one notice, never the whole reply), and the list is one page, so the footer goes.
// Anything else is no answer: nothing shows and the footer still offers the list.
TEST_F(NoticesTest, FirstRepliesWithoutANoticeArray) {
    struct Case {
        const char* reply;
        std::vector<std::string> titles;
        bool footer;
    };
    const Case cases[] = {
        {R"({"count":1,"title":"bogus"})", {}, false},
        {R"({"publish":null})", {}, false},
        {R"({"publish":{"title":"one"}})", {"one"}, false},
        {"[]", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.setReply("/lottery.php", "getpublishlist", c.reply);
        auto notices = open<LotteryVC>("LotteryVC");
        ASSERT_TRUE(notices);
        std::vector<std::string> titles;
        // Each entry is read back as a record, so an object under publish shows up as one entry.
        for (const pf::Value& notice : notices->dataArray) titles.push_back(notice.as<pf::Record>()->get("title").text());
        EXPECT_EQ(c.titles, titles);
        // The table has one row for each stored notice.
        EXPECT_EQ(static_cast<pf::NSInteger>(c.titles.size()), notices->tableview.lock()->numberOfRowsInSection(0));
        EXPECT_EQ(c.footer, notices->refreshFooter() != nullptr);
        back();
    }
}

TEST_F(NoticesTest, AFooterPullWhileTheListLoadsSendsNothingMore) {
    // Holds the first list request so the footer can be pulled while it is still in flight.
    server.setFault("/lottery.php", "getpublishlist", testsupport::Fault::hold(), 1);
    auto* home = top();
    auto notices = std::dynamic_pointer_cast<LotteryVC>(vk::pushVC(*home, "LotteryVC"));
    ASSERT_TRUE(notices);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    advance(0.5);
    ASSERT_TRUE(notices->refreshFooter());
    // This pull comes while the first request is held, so paging refuses it.
    notices->refreshFooter()->beginRefreshing();
    advance(0.2);
    server.releaseHeld();
    settle();
    // One request shows the footer pull sent nothing.
    EXPECT_EQ(1u, server.requestCount("/lottery.php", "getpublishlist"));
    // The released reply still fills the list, and, being one page, removes the footer.
    EXPECT_EQ(2u, notices->dataArray.size());
    EXPECT_FALSE(notices->refreshFooter());
}

TEST_F(NoticesTest, ANoticeOpensAsAnArticle) {
    auto notices = open<LotteryVC>("LotteryVC");
    ASSERT_TRUE(notices);
    ASSERT_TRUE(driver().tapText("6月16日中奖公告"));
    settle();
    auto page = article();
    ASSERT_TRUE(page);
    EXPECT_EQ(WebNewVC::kNoticeTitle, page->title());
    const auto sent = server.requests("/lottery.php", "getpublish");
    ASSERT_EQ(1u, sent.size());
    // The id comes from the fixture's first notice, the one tapped.
    EXPECT_EQ("12", sent.front().queryValue("publish_id"));
    EXPECT_EQ("<html><body><center>6月16日中奖公告</center>恭喜<b>小明同学</b>获得充电宝！<br>"
              "奖品将在三个工作日内寄出。</body></html>",
              page->pageHtml());
    // Notices use the prize banner for their header picture.
    EXPECT_TRUE(samePicture(vk::image("PrizeBulletin.png"), headerPicture(*page)));
    ASSERT_TRUE(page->pageView());
    // The page takes its own height and the whole article scrolls in the outer view.
    EXPECT_EQ((pf::CGSize{375, page->pageView()->frame().height() + WebNewVC::kHeaderHeight}), page->bgScorll->contentSize());
    // The page itself takes no touches, so drags reach the outer scroll view.
    EXPECT_FALSE(page->pageView()->isUserInteractionEnabled());
}

TEST_F(NoticesTest, ANoticeThatCannotBeShown) {
    auto notice = record(lottery::AwardModel::staticClass(), {{"publish_id", pf::Value(12)}, {"title", pf::Value("t")}});
    {
        SCOPED_TRACE("no record in the reply: an empty page");
        // A reply holding only err_des maps to no record.
        server.setReply("/lottery.php", "getpublish", R"({"err_des":""})");
        auto page = open<WebNewVC>("WebNewVC", pf::Value(notice));
        ASSERT_TRUE(page);
        EXPECT_EQ(WebNewVC::kNoticeTitle, page->title());
        // With no record the page is still built, empty, and with the guide header instead of the
        // prize banner.
        EXPECT_EQ(lottery::kEmptyArticleHtml, page->pageHtml());
        EXPECT_TRUE(samePicture(vk::image("guide.png"), headerPicture(*page)));
        back();
    }
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "server stopped" : "error text");
        advance(2.0);  // the last toast has gone
        if (stopped)
            server.stop();
        else
            server.setFault("/lottery.php", "getpublish", testsupport::Fault::errDes("已下架"), 1);
        // Another notice each time: a stopped server is answered from a stored reply of the same
        // address.
        auto other = record(lottery::AwardModel::staticClass(), {{"publish_id", pf::Value(stopped ? 98 : 99)}});
        auto page = open<WebNewVC>("WebNewVC", pf::Value(other));
        ASSERT_TRUE(page);
        EXPECT_EQ(stopped ? "请求异常" : "已下架", toast());
        // A failed request builds neither the page nor the header.
        EXPECT_FALSE(page->pageView());
        EXPECT_TRUE(page->bgScorll->subviews().empty());
        back();
    }
}

TEST_F(NoticesTest, ClosedScreensReceiveNothing) {
    struct Case {
        const char* name;
        const char* action;
        const char* screen;
        pf::Value parameter;
    };
    const Case cases[] = {
        {"notice list", "getpublishlist", "LotteryVC", pf::Value()},
        {"article", "getpublish", "WebNewVC",
         pf::Value(record(lottery::AwardModel::staticClass(), {{"publish_id", pf::Value("12")}}))},
        {"joined list", "getjoinedlist", "GuideViewController", pf::Value(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Holds only this case's request until its screen has gone.
        server.setFault("/lottery.php", c.action, testsupport::Fault::hold(), 1);
        std::weak_ptr<pf::UIViewController> weak;
        {
            auto screen = vk::pushVC(*top(), c.screen, c.parameter);
            ASSERT_TRUE(screen);
            ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
            advance(0.5);
            weak = screen;
        }
        back();
        EXPECT_TRUE(weak.expired());
        server.releaseHeld();
        EXPECT_TRUE(waitForRequests());
        ui().runUntilIdle();
        EXPECT_EQ("", toast());
        // Only the home screen is left, so the late reply opened nothing.
        EXPECT_EQ(1u, nav(0).viewControllers().size());
    }
}

// ----- the guide screen -----

TEST_F(NoticesTest, GuideScreenShowsTheListItsNumberNames) {
    struct Case {
        const char* name;
        pf::Value parameter;
        const char* title;
        const char* action;  // null: no request
        const char* picture;  // null: the interface file's
        std::vector<std::string> rows;
    };
    // No parameter and 0 both give the guide list, and "2" as text is read like 2. A number with
    // no list gives an empty title, no request and no rows, though the three buttons still show.
    const Case cases[] = {
        {"no parameter", pf::Value(), "新手指南", "GetguideList", nullptr, {"如何抢红包", "如何做任务赚金币"}},
        {"0", pf::Value(0), "新手指南", "GetguideList", nullptr, {"如何抢红包", "如何做任务赚金币"}},
        {"1", pf::Value(1), "天天抽奖公告", "getjoinedlist", "PrizeBulletin.png", {"每日大奖：充电宝开奖公告"}},
        {"2 as text", pf::Value("2"), "我中奖", "getprizelist", "PrizeBulletin.png", {"恭喜您获得50元现金"}},
        {"another number", pf::Value(7), "", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        auto guide = open<GuideViewController>("GuideViewController", c.parameter);
        ASSERT_TRUE(guide);
        EXPECT_EQ(c.title, guide->title());
        if (c.action) {
            // Guide requests go to /guide.php and are not checked for a token; the two lottery
            // lists are.
            const auto sent = server.requests(std::string(c.action) == "GetguideList" ? "/guide.php" : "/lottery.php", c.action);
            ASSERT_EQ(1u, sent.size());
            if (std::string(c.action) != "GetguideList") {
                EXPECT_EQ("user-token", sent.front().queryValue("token"));
            }
        } else {
            // The sum covers both paths, so no request went anywhere.
            EXPECT_EQ(0u, server.requestCount("/guide.php") + server.requestCount("/lottery.php"));
        }
        // Without a picture of their own, cases expect the guide picture from the interface file.
        EXPECT_TRUE(samePicture(vk::image(c.picture ? c.picture : "guide.png"), guide->headImage.lock()->image()));
        EXPECT_EQ(c.rows, rowTexts(*guide->table.lock()));
        for (const char* id : {"guide.how", "guide.explain", "guide.problem"}) EXPECT_TRUE(driver().findById(id));
        back();
    }
}

TEST_F(NoticesTest, GuideRepliesWithoutTheirListAddNoRows) {
    struct Case {
        pf::Value type;
        const char* path;
        const char* action;
        const char* reply;
        std::vector<std::string> rowsAfter;  // after the sample list, then this reply
    };
    const Case cases[] = {
        // The guide list empties; the joined and prize lists stay as they were.
        {pf::Value(0), "/guide.php", "GetguideList", R"({"count":2,"name":"bogus"})", {}},
        {pf::Value(1), "/lottery.php", "getjoinedlist", R"({"data":[{"title":"wrong key"}]})", {"每日大奖：充电宝开奖公告"}},
        {pf::Value(2), "/lottery.php", "getprizelist", R"({"title":"bogus"})", {"恭喜您获得50元现金"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Clearing replies brings back the fixture lists for the first load.
        server.clearReplies();
        auto guide = open<GuideViewController>("GuideViewController", c.type);
        ASSERT_TRUE(guide);
        ASSERT_FALSE(rowTexts(*guide->table.lock()).empty());  // the sample list
        // The screen loads once per opening; the same request again brings the reply in.
        server.setReply(c.path, c.action, c.reply);
        // Calls the loader that matches the screen's type.
        switch (c.type.intValue()) {
        case 0: guide->requestguidelist(); break;
        case 1: guide->requestGetJoinedList(); break;
        default: guide->requestGetPrizeList(); break;
        }
        settle();
        EXPECT_EQ(c.rowsAfter, rowTexts(*guide->table.lock()));
        // The stored list matches the rows, so nothing is kept out of view.
        EXPECT_EQ(c.rowsAfter.size(), guide->dataArray.size());
        back();
    }
}

TEST_F(NoticesTest, GuideButtonsOpenAnEmptyNotice) {
    struct Case {
        const char* id;
        const char* parameter;
    };
    // Each button opens the article with its own number as text.
    for (const Case& c : {Case{"guide.how", "1"}, Case{"guide.explain", "2"}, Case{"guide.problem", "3"}}) {
        SCOPED_TRACE(c.id);
        auto guide = open<GuideViewController>("GuideViewController");
        // Cleared after opening, so the guide list's request does not count against the article.
        server.clearRequests();
        ASSERT_TRUE(driver().tapId(c.id));
        settle();
        auto page = article();
        ASSERT_TRUE(page);
        EXPECT_EQ(c.parameter, vk::parameters(*page).text());
        EXPECT_EQ(WebNewVC::kOtherTitle, page->title());
        EXPECT_EQ(lottery::kEmptyArticleHtml, page->pageHtml());
        EXPECT_TRUE(samePicture(vk::image("guide.png"), headerPicture(*page)));
        // The button's article is shown empty, without any request.
        EXPECT_EQ(0u, server.requestCount());
        back();
        // Two backs: one for the article and one for the guide screen.
        back();
    }
}

TEST_F(NoticesTest, GuideEntriesOpenTheirArticle) {
    {
        SCOPED_TRACE("a guide with an id is fetched");
        open<GuideViewController>("GuideViewController");
        ASSERT_TRUE(driver().tapText("如何抢红包"));
        settle();
        auto page = article();
        ASSERT_TRUE(page);
        const auto sent = server.requests("/guide.php", "GetguideDetails");
        ASSERT_EQ(1u, sent.size());
        // The id is the one in the fixture's first guide entry.
        EXPECT_EQ("1", sent.front().queryValue("id"));
        EXPECT_EQ(WebNewVC::kGuideTitle, page->title());
        EXPECT_TRUE(samePicture(vk::image("guide.png"), headerPicture(*page)));
        EXPECT_EQ("<html><body><center>如何抢红包</center>3秒内连续点击红包10次以上即可抢到。<br>每天有5次免费机会。"
                  "</body></html>",
                  page->pageHtml());
        back();
        back();
    }
    {
        SCOPED_TRACE("a prize without an id shows itself");
        open<GuideViewController>("GuideViewController", pf::Value(2));
        // Cleared so the prize list's request does not count.
        server.clearRequests();
        ASSERT_TRUE(driver().tapText("恭喜您获得50元现金"));
        settle();
        auto page = article();
        ASSERT_TRUE(page);
        // No request: the article is built from the entry the list already holds.
        EXPECT_EQ(0u, server.requestCount());
        EXPECT_EQ(WebNewVC::kNoticeTitle, page->title());
        EXPECT_TRUE(samePicture(vk::image("PrizeBulletin.png"), headerPicture(*page)));
        EXPECT_EQ("<html><body><center>恭喜您获得50元现金</center>现金已转入您的支付账户。<br>请在“我的”中查看余额。"
                  "</body></html>",
                  page->pageHtml());
        auto shown = vk::parameters(*page).as<lottery::DetailGetguide>();
        ASSERT_TRUE(shown);
        // The entry's guide_id is 5, yet it is not fetched; the third block shows that only an id
        // field starts a fetch.
        EXPECT_EQ("5", shown->get("guide_id").text());
        back();
        back();
    }
    {
        SCOPED_TRACE("a joined-draw entry with an id is fetched like a guide");
        // The id field is what leads this joined-list entry to be fetched.
        server.setReply("/lottery.php", "getjoinedlist", R"({"publish":[{"id":9,"title":"带编号的公告"}]})");
        open<GuideViewController>("GuideViewController", pf::Value(1));
        ASSERT_TRUE(driver().tapText("带编号的公告"));
        settle();
        auto page = article();
        ASSERT_TRUE(page);
        // The detail is fetched from /guide.php even though the list came from /lottery.php.
        ASSERT_EQ(1u, server.requestCount("/guide.php", "GetguideDetails"));
        EXPECT_EQ("9", server.requests("/guide.php", "GetguideDetails").front().queryValue("id"));
        EXPECT_EQ(WebNewVC::kGuideTitle, page->title());
        EXPECT_TRUE(samePicture(vk::image("guide.png"), headerPicture(*page)));
    }
}

// ----- the screens reached by name -----

TEST_F(NoticesTest, ScreensReachedByNameShowTheirContent) {
    auto bulletin = open<lottery::PrizeBulletinViewController>("PrizeBulletinViewController");
    ASSERT_TRUE(bulletin);
    EXPECT_EQ("中奖公告", bulletin->title());
    auto table = bulletin->tableView.lock();
    ASSERT_TRUE(table);
    // The screen shows five copies of one fixed title.
    EXPECT_EQ(std::vector<std::string>(5, "Quillmereapp10月第二周大奖公告"), rowTexts(*table));
    // The section header is 180 points tall.
    EXPECT_EQ(180, table->rectForHeaderInSection(0).height());
    ASSERT_TRUE(driver().tapText("Quillmereapp10月第二周大奖公告"));
    advance(0.5);
    EXPECT_EQ(bulletin.get(), top());  // a row does nothing
    // The screen's back button is found by its text.
    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.5);
    // Only the home screen remains after the back button.
    EXPECT_EQ(1u, nav(0).viewControllers().size());

    auto rank = open<lottery::RankViewController>("RankViewController");
    ASSERT_TRUE(rank);
    EXPECT_EQ("排行榜", rank->title());
    ASSERT_TRUE(driver().tapText("返回"));
    advance(0.5);
    EXPECT_EQ(1u, nav(0).viewControllers().size());
}

}  // namespace
}  // namespace lotterytest
