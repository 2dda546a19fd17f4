/*
 * Tests that vk::clean on a web view empties the shown page, drops a load still queued, forgets
 * the delegate and leaves no URL, with purge both false and true. Recorder counts finished loads
 * so the test can prove no finish callback arrives after cleaning.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIWebView+Vk.h"
#include "tests/support/HarnessApp.h"

namespace {

struct Recorder : pf::UIWebViewDelegate {
    int finished = 0;
    void webViewDidFinishLoad(pf::UIWebView&) override { ++finished; }
};

class WebViewCategory : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        web = pf::make<pf::UIWebView>(pf::CGRect{0, 0, 320, 400});
        window().addSubview(web);
        recorder = std::make_shared<Recorder>();
        web->setDelegate(recorder);
    }
    std::shared_ptr<pf::UIWebView> web;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(WebViewCategory, CleanEmptiesThePageStopsTheLoadAndForgetsTheDelegate) {
    for (const bool purge : {false, true}) {
        web->setDelegate(recorder);
        web->loadHTMLString("<p>旧页面</p>");
        ui().runUntilIdle();
        ASSERT_NE(driver().findByText("旧页面"), nullptr);
        web->loadHTMLString("<p>还在加载</p>");  // still waiting for the main queue
        // finished is reset after queueing the second load, so any callback from that dropped load
        // would show up as a nonzero count.
        recorder->finished = 0;

        vk::clean(*web, purge);
        ui().runUntilIdle();
        EXPECT_EQ(driver().findByText("旧页面"), nullptr) << purge;
        EXPECT_EQ(driver().findByText("还在加载"), nullptr) << "the load in progress was dropped";
        EXPECT_TRUE(web->delegate.expired());
        EXPECT_EQ(recorder->finished, 0);
        EXPECT_FALSE(web->isLoading());
        EXPECT_EQ(web->currentURL(), "");
    }
}

}  // namespace
