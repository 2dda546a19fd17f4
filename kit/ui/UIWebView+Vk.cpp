#include "kit/ui/UIWebView+Vk.h"

namespace vk {

void clean(pf::UIWebView& webView, bool /*purgeCache*/) {
    // The delegate goes first and the empty page is loaded last: loading is deferred to the
    // main queue, so stopping after it would cancel the empty page and leave the old one shown.
    webView.delegate.reset();
    webView.stopLoading();
    webView.loadHTMLString("", "");
}

std::string innerHTML(pf::UIWebView& webView) {
    return webView.stringByEvaluatingJavaScriptFromString("document.documentElement.innerHTML");
}

std::string userAgent(pf::UIWebView& webView) {
    return webView.stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

}  // namespace vk
