#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/services/UIWebView.h"
#include "tests/platform/services/ServicesFixture.h"
#include "tests/support/FakeApiServer.h"

using testsupport::Fault;

namespace {

struct Recorder : pf::UIWebViewDelegate {
    int finished = 0;
    std::vector<pf::HttpError::Code> failures;
    std::string heightAtFinish;
    void webViewDidFinishLoad(pf::UIWebView& view) override {
        ++finished;
        heightAtFinish = view.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight");
    }
    void webViewDidFailLoadWithError(pf::UIWebView&, const pf::HttpError& error) override {
        failures.push_back(error.code);
    }
};

std::string pointScript(double x, double y) {
    char buf[720];  // room for any two %f fields
    std::snprintf(buf, sizeof buf, "document.elementFromPoint(%f, %f).src", x, y);
    return buf;
}

void collectTexts(const pf::UIView& view, std::vector<std::string>& out) {
    if (auto label = dynamic_cast<const pf::UILabel*>(&view)) out.push_back(label->text());
    for (const auto& sub : view.subviews()) collectTexts(*sub, out);
}

}  // namespace

class WebViewTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.start());
        view = pf::make<pf::UIWebView>(pf::CGRect{{0, 0}, {375, 667}});
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override {
        view.reset();
        server.stop();
        ServicesTest::TearDown();
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        collectTexts(*view, out);
        return out;
    }
    std::string eval(const std::string& script) { return view->stringByEvaluatingJavaScriptFromString(script); }

    testsupport::FakeApiServer server;
    std::shared_ptr<pf::UIWebView> view;
    std::shared_ptr<Recorder> recorder;
};

// The description page of a task: text, a picture, text, a picture, each after a line break,
// loaded without a base address; the screen becomes the delegate after loading, then sizes the
// view from scrollHeight and asks which picture lies under a long press.
TEST_F(WebViewTest, TwoPicturesAnswerScrollHeightAndElementFromPoint) {
    const std::string first = server.url("/images/detail1.png");  // 640 x 360 -> 320 x 180
    const std::string second = server.url("/images/task1.jpg");   // 640 x 400 -> 320 x 200
    const std::string body = "<br/>活动说明<br/><img src=\"" + first + "\" width=\"320px\" ><br/>第二段<b>加粗</b>" +
                             "<br/><img src=\"" + second + "\" style=\"width: 320px\" >";
    view->loadHTMLString("<html><body>" + body + "</body></html>");
    view->setDelegate(recorder);
    ASSERT_TRUE(waitUntil([&] { return recorder->finished > 0; }));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_TRUE(recorder->failures.empty());
    EXPECT_EQ(server.requestCount("/images/detail1.png"), 1u);
    EXPECT_EQ(server.requestCount("/images/task1.jpg"), 1u);

    // Reported once the pictures are in, so the height read in the callback is the final one.
    const std::string heightText = eval("document.body.scrollHeight");
    EXPECT_EQ(recorder->heightAtFinish, heightText);
    const int height = std::stoi(heightText);
    EXPECT_GT(height, 8 + 180 + 200 + 8 + 3 * 16);
    EXPECT_EQ(view->scrollView()->contentSize().height, height);

    // Walking down the page at x = 100: nothing, the first picture for its 180 points, nothing
    // (the text between), the second for 200 points, then the bottom margin.
    std::vector<std::pair<std::string, int>> runs;
    for (int y = 0; y < height; ++y) {
        std::string src = eval(pointScript(100, y + 0.5));
        if (runs.empty() || runs.back().first != src) runs.push_back({src, 0});
        ++runs.back().second;
    }
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1], std::make_pair(first, 180));
    EXPECT_EQ(runs[2].first, "");
    EXPECT_EQ(runs[3], std::make_pair(second, 200));
    EXPECT_EQ(runs[4], std::make_pair(std::string(), 8));
    // Beside the pictures (they are 320 wide from x = 8) and outside the page.
    const double secondTop = height - 8 - 200;
    EXPECT_EQ(eval(pointScript(327.5, secondTop + 1)), second);
    EXPECT_EQ(eval(pointScript(328.5, secondTop + 1)), "");
    EXPECT_EQ(eval(pointScript(-1, secondTop + 1)), "");

    const auto shown = texts();
    EXPECT_EQ(shown, (std::vector<std::string>{"活动说明", "第二段加粗"}));
}

// Script text in the page never runs and never shows; the only answers are the two questions.
TEST_F(WebViewTest, PageScriptsNeverRunAndOtherScriptsAnswerEmpty) {
    EXPECT_EQ(eval("document.body.scrollHeight"), "");  // nothing loaded yet
    view->setDelegate(recorder);
    view->loadHTMLString(
        "<html><head><title>标题</title><script>document.body.innerHTML='X'</script></head><body>"
        "<p>你好 <b>世界</b></p><SCRIPT type=\"text/javascript\">alert('hi')</SCRIPT>"
        "<style>p { color: red }</style><!-- <img src=\"" + server.url("/images/goods1.png") + "\"> -->"
        "<img src=\"javascript:alert(1)\" onerror=\"alert(2)\" width=\"50\" height=\"40\">"
        "<img src=\"goods2.png\" width=\"50\" height=\"40\"><script>never closed <p>lost</p>");
    ASSERT_TRUE(waitUntil([&] { return recorder->finished > 0; }));
    EXPECT_EQ(texts(), (std::vector<std::string>{"你好 世界"}));
    EXPECT_EQ(server.requestCount(), 0u);  // no picture was fetched: none has an http address

    // The paragraph's 16-point margins (the top one absorbs the body's 8), one line of text, the
    // line of two 40-point pictures side by side, the body's 8.
    const int line = static_cast<int>(std::ceil(pf::measureText("你好 世界", *pf::UIFont::systemFontOfSize(16), 359).height));
    const int height = std::stoi(eval("document.body.scrollHeight;"));
    EXPECT_EQ(height, 16 + line + 16 + 40 + 8);
    EXPECT_EQ(eval(pointScript(20, height - 8 - 20)), "javascript:alert(1)");
    EXPECT_EQ(eval(pointScript(70, height - 8 - 20)), "goods2.png");

    for (const char* script :
         {"document.title", "alert(1)", "document.body.innerHTML", "document.body.scrollWidth",
          "document.elementFromPoint(20, 20).href", "document.elementFromPoint(x, 20).src",
          "window.onload = function(){document.body.style.backgroundColor = '#000000';}", ""})
        EXPECT_EQ(eval(script), "") << script;
}

// Only http and https addresses load: anything else fetches nothing, keeps the page shown and
// reports a bad address.
TEST_F(WebViewTest, OtherSchemesLoadNothing) {
    view->setDelegate(recorder);
    view->loadHTMLString("<p>保留</p>");
    ASSERT_TRUE(waitUntil([&] { return recorder->finished == 1; }));
    const std::string height = eval("document.body.scrollHeight");

    const std::string port = std::to_string(server.port());
    for (const std::string& address : std::vector<std::string>{"tel:4008001234", "file:///etc/passwd", "javascript:alert(1)",
                                "ftp://127.0.0.1:" + port + "/user.php", "about:blank", "", "127.0.0.1:" + port + "/"})
        view->loadRequest(address);
    ASSERT_TRUE(waitUntil([&] { return recorder->failures.size() == 7; }));
    pf::RunLoop::main().runUntilIdle();
    for (auto code : recorder->failures) EXPECT_EQ(code, pf::HttpError::Code::BadAddress);
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"保留"});
    EXPECT_EQ(eval("document.body.scrollHeight"), height);
}

// An address is fetched off the main thread; a broken connection is reported, and reload
// fetches the page again, pictures included.
TEST_F(WebViewTest, AddressLoadsFailureAndReload) {
    view->setDelegate(recorder);
    server.setFault("/howtoplay.php", "", Fault::drop(), 1);
    view->loadRequest(server.url("/howtoplay.php"));
    EXPECT_TRUE(view->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !recorder->failures.empty(); }));
    EXPECT_EQ(recorder->finished, 0);
    EXPECT_FALSE(view->isLoading());

    view->reload();
    ASSERT_TRUE(waitUntil([&] { return recorder->finished == 1; }));
    EXPECT_EQ(server.requestCount("/howtoplay.php"), 2u);
    EXPECT_EQ(server.requestCount("/images/banner1.jpg"), 1u);
    const auto shown = texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "玩法说明");
    // The 750 x 300 banner at width 320 is 128 points tall and ends the page.
    const int height = std::stoi(eval("document.body.scrollHeight"));
    EXPECT_EQ(eval(pointScript(10, height - 8 - 1)), server.url("/images/banner1.jpg"));
    EXPECT_EQ(eval(pointScript(10, height - 8 - 129)), "");

    view->reload();
    ASSERT_TRUE(waitUntil([&] { return recorder->finished == 2; }));
    EXPECT_EQ(server.requestCount("/howtoplay.php"), 3u);
    EXPECT_EQ(eval("document.body.scrollHeight"), std::to_string(height));
}

// Whatever a page holds, it loads, lays out and answers; sizes stay bounded.
TEST_F(WebViewTest, HostilePagesLoadWithoutHarm) {
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<b><font color=\"#123\"><div>";
    deep += "深";
    const std::vector<std::string> pages = {
        "",
        "<",
        "</",
        "<<<>>>&&&;;;&#;&#x;&#99999999999;&#0;&#xD800;",
        std::string("bad \xff\xfe utf-8 \xe4\xb8 end"),
        "<img src=\"http://127.0.0.1:1/x.png\" width=\"1e308\" height=\"-5\" style=\"width:nan;height:99999999px\">",
        "<img src='unterminated",
        "<p align=center><!-- unterminated comment",
        "<b><i><p>unclosed <center>tags <h1>and</h2></p></p></div></b></b>",
        deep,
    };
    view->setDelegate(recorder);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        view->loadHTMLString(pages[i]);
        ASSERT_TRUE(waitUntil([&] { return recorder->finished == static_cast<int>(i) + 1; })) << i;
        const std::string height = eval("document.body.scrollHeight");
        ASSERT_FALSE(height.empty()) << i;
        EXPECT_GE(std::stoll(height), 16) << i;
        EXPECT_LE(std::stoll(height), 1000000) << i;
        EXPECT_EQ(eval(pointScript(1e300, -1e300)), "") << i;
    }
    EXPECT_EQ(texts(), std::vector<std::string>{"深"});
}

TEST(WebViewClass, CreatedByNameOnceRegistered) {
    pf::registerWebViewClass();
    const pf::Class* cls = pf::Class::named("UIWebView");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<pf::UIWebView>(cls->create()));
}
