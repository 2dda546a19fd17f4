// The description page: the HTML it builds from detail items, the page as a table's footer
// measured from its own height, and the long press that finds a QR code in one of its pictures
// (pictures made with qrencode, served by the fake API server).
#include <string>
#include <vector>

#include "app/WebVC.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "tasks/DetailPage.h"
#include "tasks/TaskClasses.h"
#include "tests/app/LaunchedApp.h"

namespace taskstest {
namespace {

using tasks::DetailHtml::body;
using tasks::DetailHtml::page;

pf::Value item(const pf::Value& type, const pf::Value& content) {
    pf::Dict d;
    // A nil type or content leaves that key out of the dictionary, so cases can build entries
    // missing either field, e.g. item(pf::Value(), "A") holds only "content".
    if (!type.isNil()) d.set("type", type);
    if (!content.isNil()) d.set("content", content);
    return pf::Value(d);
}

// Wraps the entries in an array Value, the list shape body() reads; cases passing a dictionary or
// nil instead expect an empty body.
pf::Value items(std::initializer_list<pf::Value> list) { return pf::Value(pf::Array(list)); }

TEST(DetailHtmlTest, BodyFromItems) {
    struct Case {
        const char* name;
        pf::Value detail;
        double width;
        std::string body;
    };
    // The picture tag expected at 375 points, where the picture is 360px wide.
    const std::string img = R"(<img src="http://h/p.png" width="360px" >)";
    // The widths the cases fix: below 320 points a picture is 320px, from 320 through 399 it is
    // 360px, and 414 gives 410px. Each dictionary item adds a <br/> even when it yields nothing
    // (three rejected picture addresses give three), while entries that are not dictionaries add
    // none.
    const Case cases[] = {
        {"text, picture, text", items({item(0, "A"), item(1, "http://h/p.png"), item(0, "B")}), 375,
         "<br/>A<br/>" + img + "<br/>B"},
        {"no type is text", items({item(pf::Value(), "A")}), 375, "<br/>A"},
        {"type as text", items({item("1", "http://h/p.png"), item("0", "B")}), 375, "<br/>" + img + "<br/>B"},
        {"no content", items({item(0, pf::Value())}), 375, "<br/>"},
        {"number content", items({item(0, 12)}), 375, "<br/>12"},
        {"not a dictionary", items({pf::Value("A"), pf::Value(3), item(0, "B")}), 375, "<br/>B"},
        {"no list", pf::Value(), 375, ""},
        {"an object for a list", pf::Value(pf::Dict{{"type", 0}, {"content", "A"}}), 375, ""},
        {"narrow screen", items({item(1, "http://h/p.png")}), 300, R"(<br/><img src="http://h/p.png" width="320px" >)"},
        {"320 points", items({item(1, "http://h/p.png")}), 320, R"(<br/><img src="http://h/p.png" width="360px" >)"},
        {"399 points", items({item(1, "http://h/p.png")}), 399, R"(<br/><img src="http://h/p.png" width="360px" >)"},
        {"400 points", items({item(1, "https://h/p.png")}), 414, R"(<br/><img src="https://h/p.png" width="410px" >)"},
        {"address escaped as an attribute", items({item(1, R"(http://h/p.png?a=1&b="x"><script>)")}), 375,
         R"(<br/><img src="http://h/p.png?a=1&amp;b=&quot;x&quot;&gt;&lt;script&gt;" width="360px" >)"},
        {"picture not http", items({item(1, "javascript:alert(1)"), item(1, "file:///etc/passwd"), item(1, "")}),
         375, "<br/><br/><br/>"},
        {"markup kept", items({item(0, R"(<b>粗</b><font color="#f05e4b">红</font>)")}), 375,
         R"(<br/><b>粗</b><font color="#f05e4b">红</font>)"},
        {"scripts and frames dropped", items({item(0, "a<script>alert(1)</script>b<iframe src=\"http://x\">c</iframe>d")}),
         375, "<br/>abd"},
        {"handlers and script addresses dropped",
         items({item(0, R"h(<p onclick="x()" align="center">p</p><a href="javascript:x()">a</a><img src="http://h/q.png" onerror="x()">)h")}),
         375, R"(<br/><p align="center">p</p><a>a</a><img src="http://h/q.png">)"},
        {"forms go, their text stays", items({item(0, R"(<form action="http://x"><input name="a">t</form>)")}), 375,
         "<br/>t"},
        {"picture in text only when http", items({item(0, R"(<img src="data:image/png;base64,AA">x)")}), 375, "<br/>x"},
        {"stray angle bracket", items({item(0, "1 < 2 <3")}), 375, "<br/>1 &lt; 2 &lt;3"},
    };
    for (const Case& c : cases) {
        // Names the failing case, since all cases share one EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, body(c.detail, c.width));
    }
    // page() only wraps body() in html and body tags, so a nil detail still gives the empty shell.
    EXPECT_EQ("<html><body><br/>A</body></html>", page(items({item(0, "A")}), 375));
    EXPECT_EQ("<html><body></body></html>", page(pf::Value(), 375));
}

// A screen whose view is a table without rows, so the page is the table's footer at its top.
class TableScreen : public pf::UIViewController {
    PF_OBJECT(TableScreen, pf::UIViewController)
public:
    void loadView() override {
        // The table takes the screen's bounds, so the footer's width is the screen's, which the
        // footer test checks as 375.
        table = pf::make<pf::UITableView>(pf::UIScreen::mainScreen()->bounds(), pf::UITableViewStyle::Plain);
        setView(table);
    }
    std::shared_ptr<pf::UITableView> table;
};
// Nothing of TableScreen is declared to the class builder.
void TableScreen::declareClass(pf::ClassBuilder<TableScreen>&) {}

class DetailPageTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override {
        // Task classes are registered before the base SetUp launches the app.
        tasks::registerTaskClasses();
        LaunchedAppTest::SetUp();
        screen = pf::make<TableScreen>();
        nav(0).pushViewController(screen, false);
        // Lets the unanimated push settle before the page part is made.
        advance(0.5);
        pagePart = tasks::DetailPage::create();
    }
    void TearDown() override {
        // Released in reverse order of creation, before the launched app is torn down.
        pagePart.reset();
        screen.reset();
        LaunchedAppTest::TearDown();
    }
    std::string image(const char* name) { return server.url(std::string("/images/") + name); }
    void showPage(const pf::Value& detail) {
        // show() attaches the page to the table; the ASSERT below only leaves this helper on
        // timeout, so callers go on with an unloaded page.
        pagePart->show(*screen->table, detail);
        ASSERT_TRUE(waitUntil([&] { return pagePart->isLoaded(); }));
        advance(0.1);
    }
    // The picture views of the page, in page order.
    std::vector<pf::UIView*> pictures() {
        std::vector<pf::UIView*> out;
        collect(pagePart->webView().get(), out);
        return out;
    }
    static void collect(pf::UIView* v, std::vector<pf::UIView*>& out) {
        for (const auto& sub : v->subviews()) {
            // An image view is added before its own subviews are searched, so a depth-first walk
            // keeps the page order.
            if (dynamic_cast<pf::UIImageView*>(sub.get())) out.push_back(sub.get());
            collect(sub.get(), out);
        }
    }
    // Scrolls the table so the point of the page is on screen and long-presses it.
    void pressPagePoint(pf::CGPoint inPage) {
        // Scrolls so the point sits 200 points below the table's top, clamped at 0: y 500 gives
        // offset 300, y 12 gives offset 0.
        const double top = std::max(0.0, inPage.y - 200);
        screen->table->setContentOffset({0, top});
        advance(0.1);
        // Converted only after scrolling, since the offset moves the page within the window.
        const pf::CGPoint inWindow = pagePart->webView()->convertPointToView(inPage, nullptr);
        driver().longPress(inWindow);
        // The press fetches the picture again; waiting for the requests and the loader's downloads
        // lets the sheet appear, or not, before the caller checks.
        ASSERT_TRUE(waitForRequests());
        ASSERT_TRUE(waitUntil([] { return pf::viewImageLoader().downloadCount() == 0; }));
        advance(0.5);
    }
    void pressPicture(std::size_t index) {
        auto views = pictures();
        ASSERT_LT(index, views.size());
        // The picture's centre in page coordinates, which pressPagePoint turns into window
        // coordinates after scrolling.
        const pf::CGRect f = views[index]->convertRectToView(views[index]->bounds(), pagePart->webView().get());
        pressPagePoint({f.x() + f.width() / 2, f.y() + f.height() / 2});
    }
    // Null when no action sheet is shown, so tests use it as a yes or no.
    pf::UIActionSheet* sheet() { return driver().findByClass<pf::UIActionSheet>(); }

    std::shared_ptr<TableScreen> screen;
    std::shared_ptr<tasks::DetailPage> pagePart;
};

TEST_F(DetailPageTest, FooterTakesThePagesOwnHeight) {
    showPage(items({item(0, "第一步：关注公众号。"), item(1, image("detail1.png")), item(0, "第二步：截图上传。")}));
    auto web = pagePart->webView();
    ASSERT_EQ(web, screen->table->tableFooterView());
    const double own = web->contentSizeOfPage().height;
    EXPECT_GT(own, 200);  // the picture's height counts: 360 points wide, 202.5 high
    // The footer's height is the document's scrollHeight exactly, and within a point of the web
    // view's own content height.
    EXPECT_EQ(std::stod(web->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight")),
              web->frame().height());
    EXPECT_NEAR(own, web->frame().height(), 1.0);
    EXPECT_EQ(375, web->frame().width());
    EXPECT_EQ(web->frame().height(), pagePart->measuredHeight());
    EXPECT_EQ((pf::CGSize{375, web->frame().height()}), web->scrollView()->contentSize());
    EXPECT_FALSE(web->scrollView()->scrollEnabled);
    // With the web view taking no touches, presses reach the table, where the rebuild test finds
    // the long-press recogniser.
    EXPECT_FALSE(web->isUserInteractionEnabled());
    // The table has no rows, so its content is about the footer alone.
    EXPECT_NEAR(web->frame().height(), screen->table->contentSize().height, 1.0);
}

TEST_F(DetailPageTest, LongPressOnAQrPictureOffersTheLinkAndOpensIt) {
    showPage(items({item(0, "扫码关注"), item(1, image("qr-task-link.png"))}));
    pressPicture(0);
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(driver().findByText(tasks::kRecognizeTitle));
    ASSERT_TRUE(driver().tapText(tasks::kRecognizeTitle));
    advance(0.6);
    auto* top = dynamic_cast<app::WebVC*>(nav(0).topViewController());
    ASSERT_TRUE(top);
    // The address the served QR picture holds, opened in a pushed WebVC.
    EXPECT_EQ("http://127.0.0.1:9/task/7", top->loadedAddress());

    // Back on the page, a second press on the same picture behaves like the first; "取消" does
    // nothing.
    nav(0).popViewControllerAnimated(false);
    advance(0.5);
    pressPicture(0);
    ASSERT_TRUE(sheet());
    ASSERT_TRUE(driver().tapText(tasks::kCancelTitle));
    advance(0.6);
    // Cancelling pushes nothing and leaves the page's screen on top.
    EXPECT_EQ(screen.get(), nav(0).topViewController());
    EXPECT_FALSE(sheet());
}

TEST_F(DetailPageTest, PressesThatFindNoLinkDoNothing) {
    showPage(items({item(0, "说明文字"), item(1, image("qr-ftp.png")), item(1, image("detail1.png"))}));
    // Every press below must leave the stack at this size.
    const std::size_t before = nav(0).viewControllers().size();
    {
        SCOPED_TRACE("a code holding ftp text");
        pressPicture(0);
        EXPECT_FALSE(sheet());
    }
    {
        SCOPED_TRACE("a picture without a code");
        pressPicture(1);
        EXPECT_FALSE(sheet());
    }
    {
        SCOPED_TRACE("beside the pictures, on the text");
        // A press on text finds no picture, so no fetch reaches the server at all.
        const std::size_t fetches = server.requestCount();
        pressPagePoint({20, 12});
        EXPECT_FALSE(sheet());
        EXPECT_EQ(fetches, server.requestCount());
    }
    // None of the three presses pushed a screen.
    EXPECT_EQ(before, nav(0).viewControllers().size());
}

TEST_F(DetailPageTest, RebuildingThePageKeepsOneRecogniserAndANewPageWorks) {
    showPage(items({item(1, image("detail1.png"))}));
    // The second show replaces the first page on the same table.
    showPage(items({item(1, image("qr-task-link.png"))}));
    int presses = 0;
    for (const auto& r : screen->table->gestureRecognizers())
        if (dynamic_cast<pf::UILongPressGestureRecognizer*>(r.get())) ++presses;
    // Two shows leave one long-press recogniser on the table, not one per page.
    EXPECT_EQ(1, presses);
    // The recogniser left in place works for the picture of the newer page.
    pressPicture(0);
    EXPECT_TRUE(sheet());
}

TEST_F(DetailPageTest, APictureArrivingAfterThePageWentShowsNothing) {
    showPage(items({item(1, image("qr-task-link.png"))}));
    // The server now holds the picture request instead of answering it.
    server.setFault("/images/qr-task-link.png", "", testsupport::Fault::hold());
    // The press must fetch the picture again: out of both caches (its disk copy is written off
    // the main thread, so wait for it before clearing).
    ASSERT_TRUE(waitUntil([&] { return pf::viewImageLoader().diskContains(image("qr-task-link.png")); }));
    pf::viewImageLoader().clearMemory();
    pf::viewImageLoader().clearDisk();
    auto views = pictures();
    ASSERT_EQ(1u, views.size());
    const pf::CGRect f = views[0]->convertRectToView(views[0]->bounds(), nullptr);
    // Pressed in window coordinates directly; the picture is already on screen, so no scroll is
    // needed.
    driver().longPress({f.x() + f.width() / 2, f.y() + f.height() / 2});
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The page part goes away while its fetch is still held.
    pagePart.reset();
    server.releaseHeld();
    server.clearFaults();
    // The released reply is delivered and every download ends before the check.
    ASSERT_TRUE(waitUntil([] { return pf::viewImageLoader().downloadCount() == 0; }));
    advance(0.5);
    // The picture arrived for a page no longer there, so no sheet opens.
    EXPECT_FALSE(sheet());
}

}  // namespace
}  // namespace taskstest
