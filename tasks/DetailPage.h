#pragma once
// The description page of a task (and of the daily draw): a list of detail items turned into a
// small HTML page, shown in the platform web view as the footer of a table, and the QR code
// that a long press finds in one of its pictures.
//
// A detail item is a dictionary: "type" read as an integer (0 or absent: a text paragraph;
// anything else: a picture) and "content" (the paragraph's text, or the picture's address).
//
// Use from a screen that owns a table:
//
//   m_page = tasks::DetailPage::create();                 // the screen keeps it
//   m_page->show(*table, record->get("detail"));          // after each detail reply
//
// `show` builds a web view of the screen's size, loads the page into it without a base address
// and makes it the table's footer. Once the page (pictures included) has loaded, the view takes
// the page's own height ("document.body.scrollHeight"), is set as the footer again so the table
// takes that height, and its own scrolling and touches are turned off. The table then gets one
// long-press recogniser (once per table, however often the page is rebuilt): a press that
// begins on a picture of the page fetches that picture through the image loader and looks for
// a QR code in it; when the first code holds an http or https address with a host, an action
// sheet offers "识别二维码", which opens "WebVC" with that address. Anything else (a press beside
// the pictures, a picture that fails or holds no code, a code with other text) does nothing.
//
// A screen that shows a picture itself (not in a page) runs the same recognition with
// `offerLinkInImage(picture)`.
//
// What the page shows is the merchant's: text paragraphs keep their markup, but the builder
// keeps no scripts, frames, embedded objects, forms, event-handler attributes or script
// addresses, and a picture goes in (escaped as an attribute) only when its address is http or
// https. The platform web view runs no scripts in any case.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/ImageLoader.h"
#include "platform/runtime/Object.h"
#include "platform/services/UIWebView.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"

namespace tasks {

// ----- the HTML builder -----
namespace DetailHtml {

// The width attribute of a picture: "320px" below 320 points, "360px" from 320, "410px" from
// 400 points of screen width.
std::string pictureWidth(double screenWidth);
// The body: for each item in order, a text paragraph appends "<br/>" and its (cleaned) text, a
// picture appends "<br/>" and an img element with the address and the width above. Items that
// are not dictionaries are skipped; a missing "content" is the empty text.
std::string body(const pf::Value& detail, double screenWidth);
// "<html><body>" + body + "</body></html>".
std::string page(const pf::Value& detail, double screenWidth);
// A paragraph's markup as it goes into the page (see the header comment).
std::string cleanMarkup(std::string_view text);
// Whether an address may load as a picture of the page: http or https.
bool isPictureAddress(std::string_view address);

}  // namespace DetailHtml

// ----- the QR code in a picture -----
// The first code's text in the picture when it is an http or https address with a host.
std::optional<std::string> linkInImage(const pf::UIImagePtr& image);
// Runs the recognition on the picture and, when it finds a link, shows the sheet; "识别二维码"
// opens "WebVC" with the link from the top screen of the selected tab (else from `fallback`).
// Answers whether the sheet was shown.
bool offerLinkInImage(const pf::UIImagePtr& image, pf::UIViewController* fallback = nullptr);

inline constexpr const char* kRecognizeTitle = "识别二维码";
inline constexpr const char* kCancelTitle = "取消";

class DetailPage : public pf::Object, public pf::UIWebViewDelegate {
    PF_OBJECT(DetailPage, pf::Object)
public:
    static std::shared_ptr<DetailPage> create();
    ~DetailPage() override;

    // Builds a new page from the items and makes it the table's footer (the earlier page of
    // this object stops loading and goes).
    void show(pf::UITableView& table, const pf::Value& detail);

    // The page's web view (null before show).
    const std::shared_ptr<pf::UIWebView>& webView() const { return m_webView; }
    // The page's measured height once it has loaded (0 before).
    double measuredHeight() const { return m_height; }
    bool isLoaded() const { return m_loaded; }
    // Told after each page has loaded and been measured (optional).
    std::function<void(DetailPage&)> onLoaded;

    // The recogniser's action: only a press that begins acts.
    void longPressed(pf::UIGestureRecognizer& press);
    // The address of the picture under a point of the web view ("" off pictures).
    std::string pictureAddressAt(pf::CGPoint pointInWebView);

    void webViewDidFinishLoad(pf::UIWebView& webView) override;

private:
    void attachLongPress(pf::UITableView& table);
    void fetchAndRecognize(const std::string& address);

    std::weak_ptr<pf::UITableView> m_table;
    std::shared_ptr<pf::UIWebView> m_webView;
    // The table that already carries this page's recogniser.
    std::weak_ptr<pf::UITableView> m_pressTable;
    std::shared_ptr<pf::ImageLoadOperation> m_pictureLoad;
    double m_height = 0;
    bool m_loaded = false;
};

}  // namespace tasks
