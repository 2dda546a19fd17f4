#pragma once
// The web view: shows a page of the HTML subset the screens build (see WebViewDocument.h) from
// HTML text or from an http/https address. It never runs anything from the page: there is no
// script engine. It answers exactly two questions asked as script text:
//   "document.body.scrollHeight"              the laid-out height of the page in points, as
//                                             whole-number text ("" before anything loaded);
//                                             the page's own height, whatever the view's
//                                             height, so a view can be sized from it;
//   "document.elementFromPoint(x, y).src"     the address of the picture at that point of the
//                                             page ("" off pictures); x and y are page
//                                             coordinates: (0, 0) is the page's top-left
//                                             corner whatever the scroll offset.
// Every other script answers "".
//
// Loading is asynchronous: the page is fetched through the request centre (never stored in its
// reply store), read and laid out on the main queue, and its pictures are fetched through the
// views' image loader. The delegate hears webViewDidFinishLoad once the page is laid out and
// every picture has arrived or failed (as a browser's load event waits for pictures), so the
// scrollHeight read in it already counts the pictures' heights. A later change of the view's
// width lays the page out again (and the height may change) without a second callback.
// Addresses other than http/https load nothing: the page shown stays, and the delegate hears
// webViewDidFailLoadWithError with a bad-address error.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpTypes.h"
#include "platform/net/ImageLoader.h"
#include "platform/services/WebViewDocument.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

namespace pf {

class UIWebView;
class HttpTask;

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoadWithError(UIWebView&, const HttpError&) {}
};

class UIWebView : public UIView {
    PF_OBJECT(UIWebView, UIView)
public:
    UIWebView();
    explicit UIWebView(const CGRect& frame);
    ~UIWebView() override;

    // Held weakly.
    std::weak_ptr<UIWebViewDelegate> delegate;
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& d) { delegate = d; }

    // HTML text; relative picture addresses resolve against `baseURL` when it is an http/https
    // address, and load nothing otherwise.
    void loadHTMLString(const std::string& html, const std::string& baseURL = "");
    // An http/https address (see above for anything else).
    void loadRequest(const std::string& url);
    // Loads the last page again (the same HTML text, or the address fetched again).
    void reload();
    // Drops the load in progress; no callback follows for it.
    void stopLoading();
    bool isLoading() const { return m_loading; }
    // The address of the page shown or loading; "" for HTML text without a base address.
    const std::string& currentURL() const { return m_pageURL; }

    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // The page's scroll view; the screens turn its scrolling off and size the view from the
    // page's height.
    UIScrollView* scrollView() const { return m_scrollView.get(); }
    UIScrollView* contentScrollView() override { return m_scrollView.get(); }
    // Pictures wider than the view are scaled down to its width, keeping their aspect ratio.
    bool scalesPageToFit = false;

    // The laid-out page size in points (the scroll view's content size after layout).
    CGSize contentSizeOfPage();

    void layoutSubviews() override;

private:
    struct PictureItem {
        web::Picture spec;
        std::string address;  // resolved
        std::shared_ptr<UIImageView> view;
        std::shared_ptr<ImageLoadOperation> load;
        std::optional<CGSize> natural;  // points, once the picture arrived
    };
    struct RowItem {
        const web::Row* row = nullptr;
        web::Align align = web::Align::Left;
        std::shared_ptr<UILabel> label;  // text rows
        CGFloat measuredWidth = -1;
        CGFloat measuredHeight = 0;
        std::vector<std::size_t> pictures;  // picture rows: indexes into m_pictures
    };
    struct LastLoad {
        enum class Kind { None, Html, Address } kind = Kind::None;
        std::string text;  // HTML or address
        std::string base;
    };

    void setUp();
    void cancelLoads();
    void beginLoad();
    void show(web::Document document, const std::string& base);
    void pictureArrived(std::uint64_t generation, std::size_t index, const ImagePtr& image);
    void maybeFinish();
    void fail(const HttpError& error);
    void layoutPage();
    void ensureLayout();
    CGSize pictureSize(const PictureItem& item, CGFloat width) const;

    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIView> m_pageView;
    std::optional<web::Document> m_document;  // the page shown
    std::vector<RowItem> m_rows;
    std::vector<PictureItem> m_pictures;
    std::shared_ptr<HttpTask> m_task;
    LastLoad m_last;
    std::string m_pageURL;
    std::uint64_t m_generation = 0;
    std::size_t m_picturesPending = 0;
    bool m_loading = false;
    bool m_building = false;
    bool m_pageDirty = false;
    CGFloat m_laidOutWidth = -1;
    CGSize m_pageSize;
};

using UIWebViewPtr = std::shared_ptr<UIWebView>;

// Makes the class known by its name "UIWebView", so interface files can hold web views (the
// platform UI layer registers its own classes but cannot see this one). Safe to call often.
void registerWebViewClass();

}  // namespace pf
