#include "app/WebVC.h"

#include "app/UIViewController+Vk.h"
#include "platform/net/HttpUrl.h"
#include "platform/ui/UIFont.h"

namespace app {

void WebVC::declareClass(pf::ClassBuilder<WebVC>& c) {
    c.property("webview", "UIView", [](const WebVC& vc) { return pf::Value(vc.webview.lock()); },
               [](WebVC& vc, const pf::Value& v) { vc.webview = v.as<pf::UIView>(); })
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
        auto page = pf::make<pf::UIView>(view()->bounds());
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
    scalesPageToFit = true;
    auto refresh = pf::make<pf::UIBarButtonItem>("刷新", pf::UIBarButtonItemStyle::Plain, weakSelf(), "reload");
    navigationItem()->setRightBarButtonItem(refresh);
}

void WebVC::load(const std::string& address) {
    if (!isLoadableAddress(address)) return;
    m_loadedAddress = address;
    ++m_loadCount;
    auto page = webview.lock();
    if (!page) return;
    if (!m_addressLabel) {
        m_addressLabel = pf::make<pf::UILabel>(page->bounds().insetBy(16, 16));
        m_addressLabel->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        m_addressLabel->setNumberOfLines(0);
        m_addressLabel->setFont(pf::UIFont::systemFontOfSize(14));
        m_addressLabel->setTextColor(pf::UIColor::darkGrayColor());
        m_addressLabel->setTextAlignment(pf::NSTextAlignment::Center);
        page->addSubview(m_addressLabel);
    }
    m_addressLabel->setText(address);
}

void WebVC::reload() {
    if (!m_loadedAddress.empty()) load(m_loadedAddress);
}

}  // namespace app
