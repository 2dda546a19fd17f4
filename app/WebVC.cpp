#include "app/WebVC.h"

#include "app/UIViewController+Vk.h"
#include "platform/net/HttpUrl.h"

namespace app {

void WebVC::declareClass(pf::ClassBuilder<WebVC>& c) {
    c.property("webview", "UIWebView", [](const WebVC& vc) { return pf::Value(vc.webview.lock()); },
               [](WebVC& vc, const pf::Value& v) { vc.webview = v.as<pf::UIWebView>(); })
        // Its back button only pops.
        .method("bakcVC:", [](WebVC& vc) {
            auto keep = vc.self();
            vk::popVC(vc);
        })
        .method("reload", [](WebVC& vc) { vc.reload(); });
}

void EarnDetailVC::declareClass(pf::ClassBuilder<EarnDetailVC>&) {}

bool WebVC::isLoadableAddress(const std::string& address) {
    auto url = pf::parseHttpUrl(address);
    return url && !url->host.empty();
}

void WebVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    if (!webview.lock()) {
        // No interface file: the page fills the view.
        auto page = pf::make<pf::UIWebView>(view()->bounds());
        page->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        view()->addSubview(page);
        webview = page;
    }
    const pf::Value params = vk::parameters(*this);
    if (params.isDict()) {
        const pf::Value address = params["isGotoUrl"];
        if (!address.isNil()) {
            setTitle(kPrizeTitle);
            load(address.text());
        }
    } else {
        setTitle(kAddressTitle);
        load(params.text());
    }
    if (auto page = webview.lock()) page->scalesPageToFit = true;
    auto refresh = pf::make<pf::UIBarButtonItem>("刷新", pf::UIBarButtonItemStyle::Plain, weakSelf(), "reload");
    navigationItem()->setRightBarButtonItem(refresh);
}

void WebVC::load(const std::string& address) {
    // Only web addresses: never a local file or a script address from a server's text.
    if (!isLoadableAddress(address)) return;
    auto page = webview.lock();
    if (!page) return;
    m_loadedAddress = address;
    ++m_loadCount;
    page->loadRequest(address);
}

void WebVC::reload() {
    // The web view reloads what it was given; with nothing loaded there is nothing to reload.
    auto page = webview.lock();
    if (!page || m_loadedAddress.empty()) return;
    ++m_loadCount;
    page->reload();
}

}  // namespace app
