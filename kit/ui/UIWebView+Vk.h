#pragma once
// Web-view conveniences (the category `UIWebView(Vk)`): emptying a web view before it is let go,
// and two questions asked of its page as script text. Main thread.
#include <string>

#include "platform/services/UIWebView.h"

namespace vk {

// Forgets the delegate, stops the load in progress and shows an empty page (no base address),
// so nothing of the old page stays on screen and nobody hears of it again. The web view keeps no
// cached responses of its own (its pages are never stored, and its pictures live in the image
// loader's caches, which every picture of the application shares), so `purgeCache` has nothing
// further to drop.
void clean(pf::UIWebView& webView, bool purgeCache);

// The page's markup, as the page answers "document.documentElement.innerHTML".
std::string innerHTML(pf::UIWebView& webView);
// The browser's name, as the page answers "navigator.userAgent".
std::string userAgent(pf::UIWebView& webView);

}  // namespace vk
