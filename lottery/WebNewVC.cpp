/*
 * Builds an article page from its parameter. viewDidLoad makes the scroll view and, by the
 * parameter's class, either fetches the article, builds it locally or goes straight to an empty
 * page. The fetched and local paths store the article as the screen's parameter through
 * articleArrived, and every path then runs genderRootView, which rebuilds the header, body and web
 * view inside the scroll view. Sizing takes two steps: genderRootView estimates the page height
 * from the HTML text, and webViewDidFinishLoad replaces it with the height the loaded document
 * reports.
 */
#include "lottery/WebNewVC.h"

#include <cstdlib>

#include "app/ApiRequest.h"
#include "app/UIViewController+Vk.h"
#include "kit/core/NSString+Vk.h"
#include "kit/ui/UIColor+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "lottery/Guarded.h"
#include "lottery/LotteryRecords.h"
#include "lottery/LotteryRules.h"
#include "lottery/LotteryStyle.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"

namespace lottery {

namespace {

pf::CGRect screenBounds() { return pf::UIScreen::mainScreen()->bounds(); }

// The article a reply maps onto. A reply that maps onto none still builds the (empty) page, but
// is not kept for offline use.
pf::Value articleOf(const pf::Bytes& reply, const pf::Class& cls) {
    auto article = wholeReplyRecord(reply, cls);
    if (!article) app::refuseReply();
    return pf::Value(article);
}

}  // namespace

// These entries make the three building steps callable by name as well as directly.
void WebNewVC::declareClass(pf::ClassBuilder<WebNewVC>& c) {
    c.method("requestAward", [](WebNewVC& vc) { vc.requestAward(); });
    c.method("requestguide", [](WebNewVC& vc) { vc.requestguide(); });
    c.method("genderRootView", [](WebNewVC& vc) { vc.genderRootView(); });
}

void WebNewVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    style::darkBarWithWhiteTitles(*this);
    view()->setBackgroundColor(pf::UIColor::whiteColor());
    pf::CGRect frame = view()->bounds();
    // The bar height is subtracted, so a 568-point screen gives a 504-point scroll view.
    frame.size.height = screenBounds().height() - kBarsHeight;
    bgScorll = pf::make<pf::UIScrollView>(frame);
    view()->addSubview(bgScorll);

    const pf::Value given = vk::parameters(*this);
    // AwardModel is tested first. A parameter of neither class gets the generic title and an empty
    // page at once.
    if (given.as<AwardModel>()) {
        setTitle(kNoticeTitle);
        requestAward();
    } else if (given.as<GetguideListModel>()) {
        setTitle(kGuideTitle);
        requestguide();
    } else {
        setTitle(kOtherTitle);
        genderRootView();
    }
}

void WebNewVC::requestAward() {
    auto notice = vk::parameters(*this).as<AwardModel>();
    // Without an AwardModel parameter there is nothing to fetch, and the scroll view stays empty.
    if (!notice) return;
    app::ApiCall call;
    call.path = app::formatApiPath("/lottery.php?action=getpublish&publish_id=%@", {notice->get("publish_id")});
    call.overlayView = view();
    // The handler reaches the screen through a weak reference wrapped by guarded. The reply is
    // mapped onto AwardModel, so the parameter keeps its class and the notice layout.
    call.succeeded = guarded(weakSelf<WebNewVC>(), [](WebNewVC& self, const pf::Bytes& reply) {
        self.articleArrived(articleOf(reply, AwardModel::staticClass()));
    });
    app::sendApiRequest(std::move(call));
}

void WebNewVC::requestguide() {
    auto entry = vk::parameters(*this).as<GetguideListModel>();
    if (!entry) return;
    const pf::Value id = entry->get("id");
    // An absent id, or one whose text is empty, means the entry carries its own article.
    if (id.isNone() || id.text().empty()) {
        // Joined-draw notices and own prizes carry their article with them.
        setTitle(kNoticeTitle);
        auto article = pf::make<DetailGetguide>();
        // The entry's keys are copied onto DetailGetguide's names so genderRootView reads both
        // kinds alike; publish_id becomes guide_id.
        article->set("guide_id", entry->get("publish_id"));
        article->set("detail_title", entry->get("title"));
        article->set("detail_content", entry->get("content"));
        articleArrived(pf::Value(article));
        return;
    }
    app::ApiCall call;
    call.path = app::formatApiPath("/guide.php?action=GetguideDetails&id=%@", {id});
    call.overlayView = view();
    call.succeeded = guarded(weakSelf<WebNewVC>(), [](WebNewVC& self, const pf::Bytes& reply) {
        self.articleArrived(articleOf(reply, DetailGetguide::staticClass()));
    });
    app::sendApiRequest(std::move(call));
}

void WebNewVC::articleArrived(const pf::Value& article) {
    // genderRootView reads the article from the parameter, so it must be stored first. A fetched
    // guide replaces the GetguideListModel with a DetailGetguide.
    vk::setParameters(*this, article);
    genderRootView();
}

void WebNewVC::genderRootView() {
    const pf::CGRect screen = screenBounds();
    const double width = screen.width();
    // Clears the previous build so a repeated call does not stack views.
    vk::removeAllSubviews(*bgScorll);

    const pf::Value article = vk::parameters(*this);
    auto notice = article.as<AwardModel>();
    auto detail = article.as<DetailGetguide>();
    // The guide picture shows for the guide title or when there is no article. A joined-draw
    // notice has kNoticeTitle and a DetailGetguide, so it gets the bulletin picture.
    const bool guidePicture = (!notice && !detail) || title() == kGuideTitle;
    auto header = pf::make<pf::UIImageView>(pf::CGRect(0, 0, width, kHeaderHeight));
    header->setImage(vk::image(guidePicture ? "guide.png" : "PrizeBulletin.png"));
    bgScorll->addSubview(header);

    m_body = pf::make<pf::UIView>(pf::CGRect(0, kHeaderHeight, width, screen.height()));
    m_body->setBackgroundColor(vk::colorFromHexString(style::kArticleBackground));
    bgScorll->addSubview(m_body);

    // The replaced web view stops reporting to this screen; webViewDidFinishLoad also ignores any
    // page but m_page.
    if (m_page) m_page->setDelegate(nullptr);
    // A height of 100 is a placeholder; the text estimate below and then the loaded height replace
    // it.
    m_page = pf::make<pf::UIWebView>(pf::CGRect(kPageInset, 0, width - 2 * kPageInset, 100));
    m_page->setDelegate(self<WebNewVC>());
    m_page->setBackgroundColor(pf::UIColor::clearColor());
    m_page->setOpaque(false);
    // The page takes no touches, so all scrolling goes to the outer scroll view.
    m_page->setUserInteractionEnabled(false);
    m_body->addSubview(m_page);

    if (notice)
        m_html = articleHtml(notice->get("title").text(), notice->get("content").text());
    else if (detail)
        m_html = articleHtml(detail->get("detail_title").text(), detail->get("detail_content").text());
    else
        m_html = kEmptyArticleHtml;
    m_page->loadHTMLString(m_html);

    // A first height from the markup's own text until the page tells its real one.
    const double first =
        vk::sizeWithFontByWidth(m_html, *pf::UIFont::systemFontOfSize(kMeasureFontSize), width - 2 * kPageInset).height +
        kFirstHeightExtra;
    pf::CGRect pageFrame = m_page->frame();
    pageFrame.size.height = first;
    m_page->setFrame(pageFrame);
    // Only an estimate taller than the space below the header grows the body and the scroll
    // content. For example, 600 > 568 − 120 = 448 gives a content height of 120 + 600 = 720.
    if (first > screen.height() - kHeaderHeight) {
        pf::CGRect bodyFrame = m_body->frame();
        bodyFrame.size.height = first;
        m_body->setFrame(bodyFrame);
        bgScorll->setContentSize(pf::CGSize{width, bodyFrame.y() + bodyFrame.height()});
    }
}

void WebNewVC::webViewDidFinishLoad(pf::UIWebView& page) {
    // A finish from a replaced web view is ignored.
    if (&page != m_page.get()) return;
    const double width = screenBounds().width();
    const double height =
        std::atof(page.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight").c_str()) + kLoadedHeightExtra;
    pf::CGRect frame = page.frame();
    frame.size.height = height;
    page.setFrame(frame);
    // Scrolling inside the page is turned off so the whole article scrolls with the outer view.
    page.scrollView()->scrollEnabled = false;
    page.setUserInteractionEnabled(false);
    page.scrollView()->setContentSize(pf::CGSize{width, height});
    // The outer content is the page plus the header, for example 950 + 120 = 1070.
    bgScorll->setContentSize(pf::CGSize{width, height + kHeaderHeight});
}

}  // namespace lottery
