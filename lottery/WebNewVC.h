#pragma once
// The article page that the notice and guide lists open, built in code: a header picture and
// the article as HTML in a web view, inside a vertical scroll view. What it shows depends on
// its parameter:
//   an AwardModel        the notice is fetched by its publish_id ("中奖公告")
//   a GetguideListModel  with an id, the guide is fetched ("新手指南"); without one (joined-draw
//                        notices, own prizes) the entry itself is the article ("中奖公告")
//   anything else        an empty page ("公告")
// The page is built once the article is known; until then the scroll view is empty. Markup in
// the title and content takes effect; the web view runs no page scripts.
#include <memory>

#include "platform/services/UIWebView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

namespace lottery {

class WebNewVC : public pf::UIViewController, public pf::UIWebViewDelegate {
    PF_OBJECT(WebNewVC, pf::UIViewController)
public:
    std::shared_ptr<pf::UIScrollView> bgScorll;

    void viewDidLoad() override;

    void requestAward();
    void requestguide();
    void genderRootView();
    void webViewDidFinishLoad(pf::UIWebView& page) override;

    // The page's web view (null before the page is built).
    pf::UIWebView* pageView() const { return m_page.get(); }
    // The HTML the page was built from.
    const std::string& pageHtml() const { return m_html; }

    static constexpr const char* kNoticeTitle = "中奖公告";
    static constexpr const char* kGuideTitle = "新手指南";
    static constexpr const char* kOtherTitle = "公告";
    static constexpr double kHeaderHeight = 120;
    static constexpr double kBarsHeight = 64;  // status and navigation bars
    static constexpr double kPageInset = 20;   // the web view's margin on each side
    static constexpr double kFirstHeightExtra = 100;
    static constexpr double kLoadedHeightExtra = 50;
    static constexpr double kMeasureFontSize = 20;

private:
    void articleArrived(const pf::Value& article);

    std::shared_ptr<pf::UIWebView> m_page;
    std::shared_ptr<pf::UIView> m_body;
    std::string m_html;
};

}  // namespace lottery
