// What each list does with a reply whose list is empty, null, missing or a single object, and with
// a reply that is not a JSON object at all. Every case starts from a list that shows rows (and,
// where the list pages, offers more), or from one whose first load failed, asks for its first
// page again and checks the rows, the paging control and the message the user is left with.
//
// A JSON object is the server's answer: the list becomes what it makes of no rows (or of the one
// record the mapping makes of an object under its key, where the list appends what the mapping
// gives). Anything else is no answer: the rows, the page and the paging control stay.
#include <optional>
#include <string>

#include "app/program/ProgramClasses.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {
namespace {

class ListRepliesTest : public LaunchedAppTest {
public:
    void SetUp() override {
        program::registerAllClasses();
        LaunchedAppTest::SetUp();
        ASSERT_TRUE(waitForRequests());
        advance(6.0);  // the launch advertisement counts down over the window
        ASSERT_TRUE(waitForRequests());
    }

    pf::UIViewController* top() { return currentNav().topViewController(); }
    void open(const char* name, const pf::Value& parameter = pf::Value()) {
        vk::pushVC(*top(), name, parameter);
        advance(0.6);
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitForRequests());
        advance(0.6);
    }
    using LaunchedAppTest::server;
    using LaunchedAppTest::serveLongList;
    // The screen on top comes on screen again: another is pushed over it and goes.
    void comeBackTo() {
        currentNav().pushViewController(pf::make<pf::UIViewController>(), false);
        advance(0.3);
        currentNav().popViewControllerAnimated(false);
        advance(0.3);
    }
    pf::UITableView* tableById(const char* id) { return dynamic_cast<pf::UITableView*>(driver().findById(id)); }

    template <class Control>
    static Control* control(pf::UITableView& table) {
        for (const auto& sub : table.subviews())
            if (auto* found = dynamic_cast<Control*>(sub.get())) return found;
        return nullptr;
    }
};

using Fixture = ListRepliesTest;

// One list screen: how it is opened, how its first page is asked for again, and what it shows.
struct ListScreen {
    const char* name;
    const char* path;
    const char* action;
    const char* key;     // where the reply holds the list
    const char* record;  // one record of the list, as the server sends it
    void (*open)(Fixture&, const ListScreen&);
    pf::UITableView* (*table)(Fixture&);
    // Asks for the list's first page again, as the user does (a pull, or coming back to it).
    void (*reload)(Fixture&, pf::UITableView&);
    // What the list shows at its foot: "load-more" (its load-more footer), "header" (the message
    // list's header, which loads the next page), "empty view" (the balance log's footer view,
    // which ends the separators) or "nothing".
    std::string (*foot)(pf::UITableView&);
};

// The list's own record twice under a total of 50, so the list offers more after its first page.
void serveLongList(Fixture& t, const ListScreen& s) { t.serveLongList(s.path, s.action, s.key, s.record); }

void pull(Fixture&, pf::UITableView& table) {
    auto* header = Fixture::control<pf::RefreshHeader>(table);
    ASSERT_TRUE(header) << "no pull-to-refresh";
    header->beginRefreshing();
}
bool footerAttached(pf::UITableView& table) { return Fixture::control<pf::RefreshFooter>(table) != nullptr; }
std::string loadMore(pf::UITableView& table) { return footerAttached(table) ? "load-more" : "nothing"; }
// The balance log never pages: its whole log comes at once, above an empty footer view.
std::string emptyFooterView(pf::UITableView& table) {
    const auto& footer = table.tableFooterView();
    const bool empty = footer && footer->subviews().empty() && footer->bounds().height() == 0;
    return (empty ? "empty view" : "no empty view") + std::string(footerAttached(table) ? ", load-more" : "");
}

// What a list shows after a reply.
struct Shown {
    std::size_t rows;
    const char* foot;
    const char* toast;
};

// The replies. `%K` is the list's key, `%R` one record.
struct Reply {
    const char* name;
    const char* body;  // null: garbage bytes
};
const Reply kReplies[] = {
    {"total 0 without the key", R"({"count":0})"},
    {"null under the key", R"({"%K":null,"count":0})"},
    {"an empty array", R"({"%K":[],"count":0})"},
    {"one object under the key", R"({"%K":%R,"count":1})"},
    {"garbage", nullptr},
    {"an empty body", ""},
    {"a JSON array", "[%R]"},
    {"a JSON text", R"("%K")"},
};
constexpr std::size_t kAnswers = 4;  // the first replies are JSON objects; the rest are no answer

std::string bodyFor(const Reply& reply, const ListScreen& screen) {
    std::string body = reply.body;
    for (auto [mark, text] : {std::pair{"%K", screen.key}, std::pair{"%R", screen.record}})
        for (std::size_t at; (at = body.find(mark)) != std::string::npos;) body.replace(at, 2, text);
    return body;
}

struct Case {
    ListScreen screen;
    Shown before;
    // After each of the first `kAnswers` replies, in their order; after the others the list
    // shows what it showed before.
    Shown answered[kAnswers];
};

constexpr const char* kNoPrizes = "您还没有获得奖品哦！";
constexpr char kPrizeTable[] = "prize.table";
constexpr char kMoneyTable[] = "money.table";
constexpr char kMessageTable[] = "message.table";
constexpr char kGoodsTable[] = "mall.goods";
constexpr char kNoticeTable[] = "notices.table";
constexpr char kEarnTable[] = "earn.table";

template <const char* Id>
pf::UITableView* byId(Fixture& t) {
    return t.tableById(Id);
}

const Case kCases[] = {
    // Page 1 empties the prizes; only an array is appended; the total removes the footer; an
    // empty list says so.
    {{"prize list", "/goods.php", "getpassbooklist", "passbook", R"({"code":"A","goodsid":1,"title":"奖品"})",
      [](Fixture& t, const ListScreen& s) {
          serveLongList(t, s);
          t.open("PrizeVC");
      },
      byId<kPrizeTable>, pull, loadMore},
     {2, "load-more", ""},
     {{0, "nothing", kNoPrizes}, {0, "nothing", kNoPrizes}, {0, "nothing", kNoPrizes}, {0, "load-more", kNoPrizes}}},
    // No entries when the reply holds no array of entries under "log"; the log never pages.
    {{"balance log", "/user.php", "getbalancelog", "log", R"({"id":"9","type":"提现","amount":"-1"})",
      [](Fixture& t, const ListScreen&) { t.open("MoenyListVC", pf::Value("12.5")); }, byId<kMoneyTable>,
      [](Fixture& t, pf::UITableView&) { t.comeBackTo(); },
      emptyFooterView},
     {3, "empty view", ""},
     {{0, "empty view", ""}, {0, "empty view", ""}, {0, "empty view", ""}, {0, "empty view", ""}}},
    // A pull loads the next page: only an array of messages is appended, and any answer's total
    // hides the header once every message is held.
    {{"messages", "/user.php", "getmessagelist", "message", R"({"id":9,"title":"通知"})",
      [](Fixture& t, const ListScreen& s) {
          serveLongList(t, s);
          t.open("MessageViewController");
      },
      byId<kMessageTable>, pull,
      [](pf::UITableView& table) -> std::string {
          auto* header = Fixture::control<pf::RefreshHeader>(table);
          return header && !header->isHidden() ? "header" : "nothing";
      }},
     {2, "header", ""},
     {{2, "nothing", ""}, {2, "nothing", ""}, {2, "nothing", ""}, {2, "nothing", ""}}},
    // Page 1 empties the goods and appends what the mapping gives; the total decides the footer.
    {{"goods list", "/goods.php", "getgoodslist", "goods", R"({"id":9,"name":"商品","point":"10"})",
      [](Fixture& t, const ListScreen&) { t.open("MallViewController"); }, byId<kGoodsTable>, pull, loadMore},
     {30, "load-more", ""},
     {{0, "nothing", ""}, {0, "nothing", ""}, {0, "nothing", ""}, {1, "nothing", ""}}},
    // The notices are one page: a reply replaces them, and the footer went with the first one.
    {{"prize notices", "/lottery.php", "getpublishlist", "publish", R"({"publish_id":"9","title":"公告"})",
      [](Fixture& t, const ListScreen&) { t.open("LotteryVC"); }, byId<kNoticeTable>, pull, loadMore},
     {2, "nothing", ""},
     {{0, "nothing", ""}, {0, "nothing", ""}, {0, "nothing", ""}, {1, "nothing", ""}}},
    // While no answer has come (the first load failed) the footer stays; the first answer
    // removes it.
    {{"prize notices after a failed first load", "/lottery.php", "getpublishlist", "publish",
      R"({"publish_id":"9","title":"公告"})",
      [](Fixture& t, const ListScreen& s) {
          t.server.setFault(s.path, s.action, testsupport::Fault::drop(), 1);
          t.open("LotteryVC");
      },
      byId<kNoticeTable>, pull, loadMore},
     {0, "load-more", ""},
     {{0, "nothing", ""}, {0, "nothing", ""}, {0, "nothing", ""}, {1, "nothing", ""}}},
    {{"earn-coins list", "/ios_score_activity.php", "getactivitylist", "activity", R"({"id":9,"name":"活动"})",
      [](Fixture& t, const ListScreen& s) {
          serveLongList(t, s);
          t.open("EarnCOINSVC");
      },
      byId<kEarnTable>, pull, loadMore},
     {2, "load-more", ""},
     {{0, "nothing", ""}, {0, "nothing", ""}, {0, "nothing", ""}, {1, "nothing", ""}}},
};

TEST_F(ListRepliesTest, EachListDoesWithAnAnswerWhatItDoesWithNoRowsAndKeepsItsRowsOtherwise) {
    for (const Case& c : kCases) {
        for (std::size_t r = 0; r < std::size(kReplies); ++r) {
            const Reply& reply = kReplies[r];
            SCOPED_TRACE(std::string(c.screen.name) + " / " + reply.name);
            server.clearFaults();
            server.clearReplies();
            c.screen.open(*this, c.screen);
            ASSERT_FALSE(HasFatalFailure());
            pf::UITableView* table = c.screen.table(*this);
            ASSERT_TRUE(table);
            ASSERT_EQ(c.before.rows, static_cast<std::size_t>(table->numberOfRowsInSection(0)));
            ASSERT_EQ(c.before.foot, c.screen.foot(*table));
            app::ToastView::reset();

            if (reply.body) server.setReply(c.screen.path, c.screen.action, bodyFor(reply, c.screen));
            else server.setFault(c.screen.path, c.screen.action, testsupport::Fault::garbage());
            const std::size_t sent = server.requestCount(c.screen.path, c.screen.action);
            c.screen.reload(*this, *table);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitUntil([&] { return server.requestCount(c.screen.path, c.screen.action) > sent; }));
            settle();

            const Shown& expected = r < kAnswers ? c.answered[r] : c.before;
            EXPECT_EQ(expected.rows, static_cast<std::size_t>(table->numberOfRowsInSection(0)));
            EXPECT_EQ(expected.foot, c.screen.foot(*table));
            EXPECT_EQ(expected.toast, app::ToastView::lastText());

            currentNav().popToRootViewControllerAnimated(false);
            advance(2.5);  // toasts fade
            ASSERT_TRUE(waitForRequests());
        }
    }
}

}  // namespace
}  // namespace apptest
